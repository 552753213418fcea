// Output files that appear under their name only when complete.
#pragma once

#include <cstddef>
#include <string>

namespace folvex::tool {

// A temporary file beside `target` (".<name>.XXXXXX" in the same directory,
// so the final rename cannot cross file systems). commit() flushes it and
// renames it over the target; if that never happens, the destructor and the
// interrupt handler remove it.
class TempFile {
 public:
  explicit TempFile(const std::string& target);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void write(const void* data, size_t size);
  void commit();

 private:
  std::string target_;
  std::string tempPath_;
  int fd_ = -1;
  bool committed_ = false;
};

// Removes the temporary file of the write in progress and ends the process
// on SIGINT, SIGTERM, SIGHUP and SIGPIPE.
void installInterruptCleanup();

}  // namespace folvex::tool
