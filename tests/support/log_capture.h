// Collects the library's log records while in scope.
#pragma once

#include <string>
#include <vector>

#include "log/log.h"

namespace folvex::testing {

// A static callback, registered with the instance as its context pointer, appends each record the
// log delivers to a vector from construction until destruction. The destructor sets the sink to
// null, so captures must not overlap.
struct LogRecord {
  int priority;
  std::string tag;
  std::string message;
};

class LogCapture {
 public:
  LogCapture() { setLogSink(&LogCapture::collect, this); }
  ~LogCapture() { setLogSink(nullptr, nullptr); }
  // Copying is barred because the registered sink holds this object's address.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogRecord>& records() const { return records_; }
  void clear() { records_.clear(); }

 private:
  static void collect(int priority, const char* tag, const char* message, void* self) {
    static_cast<LogCapture*>(self)->records_.push_back({priority, tag, message});
  }
  std::vector<LogRecord> records_;
};

}  // namespace folvex::testing
