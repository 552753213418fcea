// Errors of the command-line tool: one line for the user and an exit code.
#pragma once

#include <stdexcept>
#include <string>

namespace folvex::tool {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,  // bad input file, unwritable output
  kExitUsage = 2,    // unknown command or option, missing or malformed argument
};

// Thrown anywhere in the tool; main prints "folvex: <message>" and exits.
class ToolError : public std::runtime_error {
 public:
  explicit ToolError(const std::string& message, int exitCode = kExitFailure)
      : std::runtime_error(message), exitCode_(exitCode) {}
  int exitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

inline ToolError usageError(const std::string& message) { return ToolError(message, kExitUsage); }

// "<path>: <problem>", the form of every error about a file.
inline ToolError fileError(const std::string& path, const std::string& problem) {
  return ToolError(path + ": " + problem);
}

}  // namespace folvex::tool
