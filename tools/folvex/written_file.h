// The summary that the file-writing subcommands print.
#pragma once

#include <cstdint>
#include <string>

namespace folvex::tool {

struct WrittenFile {
  std::string input;
  std::string output;
  int32_t width;   // of the output image
  int32_t height;
  std::string format;  // "grey png", "nv21", ...
};

// "IN -> OUT: WxH <format>" or, with json, the same as an object.
std::string describeWrittenFile(const WrittenFile& file, bool json);

}  // namespace folvex::tool
