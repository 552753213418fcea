// The subcommands. Each parses its own arguments (argv[2] onwards), does its
// job and returns what it prints on standard output; errors are thrown as
// ToolError, so nothing half-done reaches the terminal or a file.
#pragma once

#include <string>

namespace folvex::tool {

struct Command {
  const char* name;
  const char* synopsis;
  const char* summary;
  std::string (*run)(int argc, char** argv);
};

std::string runAnalyze(int argc, char** argv);
std::string runScan(int argc, char** argv);
std::string runEdges(int argc, char** argv);
std::string runDownsample(int argc, char** argv);
std::string runStats(int argc, char** argv);
std::string runCpu(int argc, char** argv);
std::string runConvert(int argc, char** argv);
std::string runToNv21(int argc, char** argv);
std::string runRotate(int argc, char** argv);
std::string runMirror(int argc, char** argv);

// All subcommands, in the order the usage text lists them; ends with a null name.
extern const Command kCommands[];

}  // namespace folvex::tool
