// The library's one logging helper.
//
// logLine(priority, "text %d", value) writes one record with the tag
// "Folvex" and the message "[<source base name>:<line>]: text <value>",
// where file and line are those of the call. The prefix is part of the
// printf format, so the compiler checks the arguments of every record.
#pragma once

#include <cstdarg>

namespace folvex {

// Platform log priorities the library uses.
enum LogPriority : int {
  kLogWarn = 5,
  kLogError = 6,
};

inline constexpr const char kLogTag[] = "Folvex";

// The file name without its directories. consteval: computed at compile
// time by every compiler (left to the optimiser, one of them walked the path
// on every call).
consteval const char* sourceBaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  return base;
}

// Where a record comes from: kept together so helpers that log on behalf of
// a caller can report the caller's place rather than their own.
struct LogSite {
  const char* file;
  unsigned line;
};

// Formats the message and hands priority, tag and text to the platform log.
void logPrint(int priority, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logPrintV(int priority, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

// Test seam: while a sink is set, records go to it instead of the platform log.
using LogSink = void (*)(int priority, const char* tag, const char* message, void* context);
void setLogSink(LogSink sink, void* context);

}  // namespace folvex

#define FOLVEX_LOG_SITE (::folvex::LogSite{::folvex::sourceBaseName(__FILE__), static_cast<unsigned>(__LINE__)})

#define logLine(priority, text, ...)                                                          \
  ::folvex::logPrint((priority), "[%s:%u]: " text, ::folvex::sourceBaseName(__FILE__),        \
                     static_cast<unsigned>(__LINE__) __VA_OPT__(, ) __VA_ARGS__)

// The same record attributed to a site captured elsewhere with FOLVEX_LOG_SITE.
#define logLineAt(site, priority, text, ...) \
  ::folvex::logPrint((priority), "[%s:%u]: " text, (site).file, (site).line __VA_OPT__(, ) __VA_ARGS__)
