// The NV21 frame jobs: convert, to-nv21, rotate, mirror.
#include <cstdint>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "frame_inputs.h"
#include "image_io.h"
#include "tool_error.h"
#include "written_file.h"
#include "yuv/nv21_convert.h"

namespace folvex::tool {
namespace {

FrameSize sizeOption(const Arguments& args) {
  return args.has("--size") ? parseFrameSize(args.value("--size")) : FrameSize{};
}

// RGB565 output shown as a PNG: each field widened to 8 bits by repeating
// its top bits, the way the library reads RGB565 input.
std::vector<uint32_t> widenRgb565(const std::vector<uint8_t>& rgb565) {
  std::vector<uint32_t> argb(rgb565.size() / 2);
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint32_t v = rgb565[2 * i] | static_cast<uint32_t>(rgb565[2 * i + 1]) << 8;
    const uint32_t r5 = v >> 11, g6 = (v >> 5) & 0x3F, b5 = v & 0x1F;
    argb[i] = 0xFF000000u | (r5 << 3 | r5 >> 2) << 16 | (g6 << 2 | g6 >> 4) << 8 | (b5 << 3 | b5 >> 2);
  }
  return argb;
}

}  // namespace

std::string runConvert(int argc, char** argv) {
  const Arguments args("convert", argc, argv, 2,
                       {{"--size", true}, {"--half", false}, {"--rgb565", false}, {"--json", false}});
  args.expectOperands(2, 2, "IN.nv21 --size WxH [--half|--rgb565] OUT.png");
  if (args.has("--half") && args.has("--rgb565")) throw usageError("convert: --half and --rgb565 exclude each other");
  const std::string& in = args.operands()[0];
  const std::string& out = args.operands()[1];
  const Image image = readImage(in, sizeOption(args));
  const std::vector<uint8_t> frame = nv21Frame(image, in);
  const int32_t w = image.width, h = image.height;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  WrittenFile written{in, out, w, h, "rgb"};
  if (args.has("--rgb565")) {
    std::vector<uint8_t> rgb565(2 * count);
    nv21ToRgb565(frame.data(), rgb565.data(), w, h);
    writeColourImage(out, widenRgb565(rgb565).data(), w, h);
    written.format = "rgb (from rgb565)";
  } else if (args.has("--half")) {
    written.width = w / 2;
    written.height = h / 2;
    std::vector<int32_t> argb(static_cast<size_t>(w / 2) * static_cast<size_t>(h / 2));
    nv21ToArgb8888HalfSize(frame.data(), argb.data(), w, h);
    writeColourImage(out, reinterpret_cast<const uint32_t*>(argb.data()), w / 2, h / 2);
  } else {
    std::vector<int32_t> argb(count);
    nv21ToArgb8888(frame.data(), frame.data() + count, argb.data(), w, h);
    writeColourImage(out, reinterpret_cast<const uint32_t*>(argb.data()), w, h);
  }
  return describeWrittenFile(written, args.has("--json"));
}

std::string runToNv21(int argc, char** argv) {
  const Arguments args("to-nv21", argc, argv, 2, {{"--size", true}, {"--via-rgb565", false}, {"--json", false}});
  args.expectOperands(2, 2, "IN.png OUT.nv21 [--via-rgb565]");
  const std::string& in = args.operands()[0];
  const std::string& out = args.operands()[1];
  const Image image = readImage(in, sizeOption(args));
  const std::vector<uint8_t> frame = nv21Frame(image, in, args.has("--via-rgb565"));
  writeFileAtomically(out, frame.data(), frame.size());
  return describeWrittenFile({in, out, image.width, image.height, "nv21"}, args.has("--json"));
}

}  // namespace folvex::tool
