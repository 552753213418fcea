#include "log/log.h"

#include <atomic>
#include <cstdio>

#if defined(__ANDROID__)
#include <android/log.h>
#endif

namespace folvex {
namespace {

// A record longer than this is cut; no message of the library comes close.
constexpr int kMaxMessage = 512;

std::atomic<LogSink> gSink{nullptr};
std::atomic<void*> gSinkContext{nullptr};

void writePlatformLog(int priority, const char* tag, const char* message) {
#if defined(__ANDROID__)
  __android_log_write(priority, tag, message);
#else
  // No platform log here: one line per record on standard error, with the
  // priority letter the platform log would show (W for 5, E for 6).
  static const char kLetters[] = "??VDIWEFS";
  const char letter = (priority >= 0 && priority <= 8) ? kLetters[priority] : '?';
  std::fprintf(stderr, "%c/%s: %s\n", letter, tag, message);
#endif
}

}  // namespace

void setLogSink(LogSink sink, void* context) {
  gSinkContext.store(context);
  gSink.store(sink);
}

void logPrintV(int priority, const char* format, va_list args) {
  char message[kMaxMessage];
  std::vsnprintf(message, sizeof message, format, args);
  if (LogSink sink = gSink.load()) {
    sink(priority, kLogTag, message, gSinkContext.load());
    return;
  }
  writePlatformLog(priority, kLogTag, message);
}

void logPrint(int priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  logPrintV(priority, format, args);
  va_end(args);
}

}  // namespace folvex
