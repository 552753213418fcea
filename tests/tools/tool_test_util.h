// Running the folvex binary and making small image fixtures for its tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace folvex::testing {

struct ToolRun {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs the built tool with these arguments (no shell) and collects its
// standard output, standard error and exit code (128 + n on signal n).
ToolRun runTool(const std::vector<std::string>& args);

// A fresh directory for one test, removed with everything in it afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  // Names of the entries in the directory, sorted (temporary files included).
  std::vector<std::string> entries() const;

 private:
  std::string dir_;
};

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);

// A grey test picture with fine detail and flat areas: a document-like
// pattern of thin dark strokes on light paper, different for each seed.
std::vector<uint8_t> pagePattern(int32_t width, int32_t height, uint32_t seed);

// Colour pixels (0xFFRRGGBB) of a smooth colour field plus the page pattern.
std::vector<uint32_t> colourPattern(int32_t width, int32_t height, uint32_t seed);

// Encoders for fixtures: grey (1 channel) or RGB from ARGB values.
std::vector<uint8_t> greyPng(const std::vector<uint8_t>& pixels, int32_t width, int32_t height);
std::vector<uint8_t> colourPng(const std::vector<uint32_t>& argb, int32_t width, int32_t height);
std::vector<uint8_t> greyJpeg(const std::vector<uint8_t>& pixels, int32_t width, int32_t height, int quality);
std::vector<uint8_t> colourJpeg(const std::vector<uint32_t>& argb, int32_t width, int32_t height, int quality);

// Decoders the tests use to read the tool's PNG outputs back.
struct DecodedPng {
  int32_t width = 0;
  int32_t height = 0;
  int channels = 0;
  std::vector<uint8_t> pixels;
};
DecodedPng decodePng(const std::string& path);

// The directory of the bundled sample sequence.
std::string sampleSequenceDir();

}  // namespace folvex::testing
