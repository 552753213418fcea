/*
 * Runs the tool as a child process and gives tests the files and pictures to feed it and read
 * back. A run sends the child's output to temporary files, waits for it to end, then loads them.
 * Pictures start as a grey pattern computed from a seed, optionally gain colour, and go through
 * the tool's own encoders. PNG files are read back with libpng instead, so that check doesn't rest
 * on the tool's code.
 */
#include "tool_test_util.h"

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "image_io.h"

extern char** environ;

namespace folvex::testing {
namespace {

// A file that can't be opened gives an empty string, not an error, and readFile inherits this.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A linear congruential step modulo 2^32, where unsigned wraparound is intended. The low bits of
// such a generator repeat quickly, so the lowest eight are dropped; callers use the low bits of
// what remains.
uint32_t nextRandom(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

std::vector<uint8_t> toRgb(const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> rgb(argb.size() * 3);
  for (size_t i = 0; i < argb.size(); ++i) {
    // The casts keep only the low byte, and alpha is dropped: 0xFF102030 becomes 0x10, 0x20, 0x30.
    rgb[3 * i] = static_cast<uint8_t>(argb[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(argb[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(argb[i]);
  }
  return rgb;
}

}  // namespace

ToolRun runTool(const std::vector<std::string>& args) {
  char outPath[] = "/tmp/folvex-tool-out-XXXXXX";
  char errPath[] = "/tmp/folvex-tool-err-XXXXXX";
  // Files rather than pipes: the child can write any amount without blocking on a reader. mkstemp
  // fills in the X's, so the paths must be writable arrays.
  const int outFd = mkstemp(outPath);
  const int errFd = mkstemp(errPath);
  std::vector<std::string> argvStrings = {FOLVEX_TOOL_PATH};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once argvStrings is complete, since growing it could move the strings.
  // posix_spawn needs the null that follows as the end of the list.
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // Waiting comes before the files are read, otherwise the output could be incomplete.
  if (spawned == 0) waitpid(pid, &status, 0);
  close(outFd);
  close(errFd);
  // 127 stands for a tool that could not be started. A normal exit keeps its code, and death by
  // signal 6 gives 134.
  ToolRun run{spawned != 0 ? 127 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(outPath),
              slurp(errPath)};
  unlink(outPath);
  unlink(errPath);
  return run;
}

ScratchDir::ScratchDir() {
  char pattern[] = "/tmp/folvex-tool-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which matters in a destructor that
  // may run while a failed test unwinds.
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> ScratchDir::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
  // Directory iteration has no specified order, so sorting makes comparisons repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream bad, so this one check covers both opening and writing.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> readFile(const std::string& path) {
  const std::string text = slurp(path);
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> pagePattern(int32_t width, int32_t height, uint32_t seed) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 228);
  // Multiplying by an odd number modulo 2^32 maps different seeds to different starting states.
  uint32_t state = seed * 2654435761u + 1;
  // Lines of short strokes, one or two pixels wide, like print.
  for (int32_t y = 4; y + 8 < height; y += 12) {
    for (int32_t x = 3; x + 4 < width;) {
      // A glyph is 2 to 5 cells, each 4 pixels apart, followed by a 3-pixel gap. Two cells from x
      // = 3 sit at 3 and 7, and the next glyph starts at 14. The x + 4 bound keeps each
      // 3-pixel-wide cell inside the row; below 8 pixels of width nothing is drawn.
      const int32_t glyph = 2 + static_cast<int32_t>(nextRandom(state) % 4);
      for (int32_t k = 0; k < glyph && x + 4 < width; ++k, x += 4) {
        const uint32_t shape = nextRandom(state);
        for (int32_t r = 0; r < 7; ++r) {
          for (int32_t c = 0; c < 3; ++c) {
            // Five bits of shape switch the left, right, top, middle and bottom strokes of a 3 by
            // 7 cell; with all five clear the cell stays blank.
            const bool stroke = (c == 0 && (shape & 1)) || (c == 2 && (shape & 2)) || (r == 0 && (shape & 4)) ||
                                (r == 3 && (shape & 8)) || (r == 6 && (shape & 16));
            // The grey level comes from higher bits than the strokes, is shared by the whole cell,
            // and lies between 30 and 69.
            if (stroke) pixels[static_cast<size_t>(y + r) * width + x + c] = static_cast<uint8_t>(30 + (shape >> 8) % 40);
          }
        }
      }
      x += 3;
    }
  }
  return pixels;
}

std::vector<uint32_t> colourPattern(int32_t width, int32_t height, uint32_t seed) {
  const std::vector<uint8_t> grey = pagePattern(width, height, seed);
  std::vector<uint32_t> argb(grey.size());
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t g = grey[static_cast<size_t>(y) * width + x];
      // Three parts page to one part ramp, left to right in red and top to bottom in blue, while
      // green keeps the page unchanged. The largest result is (228 * 3 + 255) / 4 = 234, so it
      // fits a byte. A width of 1 would otherwise divide by zero.
      const uint32_t r = (g * 3 + static_cast<uint32_t>(x * 255 / (width > 1 ? width - 1 : 1))) / 4;
      const uint32_t b = (g * 3 + static_cast<uint32_t>(y * 255 / (height > 1 ? height - 1 : 1))) / 4;
      argb[static_cast<size_t>(y) * width + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  return argb;
}

std::vector<uint8_t> greyPng(const std::vector<uint8_t>& pixels, int32_t width, int32_t height) {
  return tool::encodePng(pixels.data(), width, height, 1);
}

std::vector<uint8_t> colourPng(const std::vector<uint32_t>& argb, int32_t width, int32_t height) {
  // The temporary from toRgb lives until the full expression ends, so its pointer stays valid
  // during the encoding.
  return tool::encodePng(toRgb(argb).data(), width, height, 3);
}

std::vector<uint8_t> greyJpeg(const std::vector<uint8_t>& pixels, int32_t width, int32_t height, int quality) {
  return tool::encodeJpeg(pixels.data(), width, height, 1, quality);
}

std::vector<uint8_t> colourJpeg(const std::vector<uint32_t>& argb, int32_t width, int32_t height, int quality) {
  return tool::encodeJpeg(toRgb(argb).data(), width, height, 3, quality);
}

DecodedPng decodePng(const std::string& path) {
  const std::vector<uint8_t> data = readFile(path);
  png_image image;
  // libpng's simplified reader requires a zeroed structure with the version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) throw std::runtime_error(image.message);
  DecodedPng out;
  out.width = static_cast<int32_t>(image.width);
  out.height = static_cast<int32_t>(image.height);
  out.channels = (image.format & PNG_FORMAT_FLAG_COLOR) ? 3 : 1;
  // Setting the format asks libpng to convert to 8-bit RGB or grey. It must precede the resize,
  // because PNG_IMAGE_SIZE is computed from it.
  image.format = out.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) throw std::runtime_error(image.message);
  return out;
}

// Adjacent literals join at compile time, so FOLVEX_SOURCE_DIR must be defined as a quoted string.
std::string sampleSequenceDir() { return FOLVEX_SOURCE_DIR "/samples/sequence"; }

}  // namespace folvex::testing
