// The NV21 frame jobs: convert, to-nv21, rotate, mirror.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "frame_inputs.h"
#include "image_io.h"
#include "tool_error.h"
#include "written_file.h"
#include "library.h"

namespace folvex::tool {
namespace {

// Converts, encodes, rotates and mirrors frames in NV21, a full luma plane followed by interleaved
// V and U pairs at half resolution. Each command parses its arguments, reads the input with the
// optional --size, gets an NV21 buffer from nv21Frame, applies its library routine if it has one,
// and writes the result. convert writes a colour picture, while the other three share writeNv21,
// which chooses raw bytes or a picture by the output name. The returned text describes the file
// and is made after the write.
FrameSize sizeOption(const Arguments& args) {
  return args.has("--size") ? parseFrameSize(args.value("--size")) : FrameSize{};
}

// RGB565 output shown as a PNG: each field widened to 8 bits by repeating
// its top bits, the way the library reads RGB565 input.
std::vector<uint32_t> widenRgb565(const std::vector<uint8_t>& rgb565) {
  std::vector<uint32_t> argb(rgb565.size() / 2);
  for (size_t i = 0; i < argb.size(); ++i) {
    // The low byte comes first: bytes 0x00 0xF8 give v = 0xF800, so r5 is 31 and the other fields
    // are 0.
    const uint32_t v = rgb565[2 * i] | static_cast<uint32_t>(rgb565[2 * i + 1]) << 8;
    const uint32_t r5 = v >> 11, g6 = (v >> 5) & 0x3F, b5 = v & 0x1F;
    // Repeating the top bits makes the range reach both ends: 31 becomes 248 | 7 = 255 and 0 stays
    // 0, where a plain shift would stop at 248. Alpha is set to opaque.
    argb[i] = 0xFF000000u | (r5 << 3 | r5 >> 2) << 16 | (g6 << 2 | g6 >> 4) << 8 | (b5 << 3 | b5 >> 2);
  }
  return argb;
}

bool isPictureName(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  // A slash after the last dot means the dot belongs to a directory, so "out.d/frame" has no
  // extension and counts as raw.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
  std::string ext = path.substr(dot);
  // std::tolower is undefined for negative values other than EOF, which a plain char can hold for
  // non-ASCII bytes; hence the cast. ".PNG" matches as well.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

// An NV21 result goes out raw, or, for a .png or .jpg name, as the RGB
// picture the library's own conversion makes of it, for a person to look at.
std::string writeNv21(const std::string& in, const std::string& out, const std::vector<uint8_t>& frame, int32_t w,
                      int32_t h, bool json) {
  if (!isPictureName(out)) {
    writeFileAtomically(out, frame.data(), frame.size());
    return describeWrittenFile({in, out, w, h, "nv21"}, json);
  }
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<uint32_t> argb(count);
  nv21ToArgb(frame.data(), w, h, argb.data());
  writeColourImage(out, argb.data(), w, h);
  return describeWrittenFile({in, out, w, h, "rgb (from nv21)"}, json);
}

}  // namespace

std::string runConvert(int argc, char** argv) {
  const Arguments args("convert", argc, argv, 2,
                       {{"--size", true}, {"--half", false}, {"--rgb565", false}, {"--json", false}});
  args.expectOperands(2, 2, "IN.nv21 --size WxH [--half|--rgb565] OUT.png");
  // Refused before any file is read; otherwise the branches below would quietly let --rgb565 win.
  if (args.has("--half") && args.has("--rgb565")) throw usageError("convert: --half and --rgb565 exclude each other");
  const std::string& in = args.operands()[0];
  const std::string& out = args.operands()[1];
  const Image image = readImage(in, sizeOption(args));
  const std::vector<uint8_t> frame = nv21Frame(image, in);
  const int32_t w = image.width, h = image.height;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  // Starts out describing the full-size RGB case; the other two branches overwrite the fields that
  // differ.
  WrittenFile written{in, out, w, h, "rgb"};
  if (args.has("--rgb565")) {
    std::vector<uint8_t> rgb565(2 * count);
    nv21ToRgb565(frame.data(), w, h, rgb565.data());
    writeColourImage(out, widenRgb565(rgb565).data(), w, h);
    written.format = "rgb (from rgb565)";
  } else if (args.has("--half")) {
    // The description, the buffer and the PNG all need the halved sides: a 640x480 frame gives
    // 320x240, or 76800 pixels.
    written.width = w / 2;
    written.height = h / 2;
    std::vector<uint32_t> argb(static_cast<size_t>(w / 2) * static_cast<size_t>(h / 2));
    nv21ToArgbHalf(frame.data(), w, h, argb.data());
    writeColourImage(out, argb.data(), w / 2, h / 2);
  } else {
    std::vector<uint32_t> argb(count);
    nv21ToArgb(frame.data(), w, h, argb.data());
    writeColourImage(out, argb.data(), w, h);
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
  return writeNv21(in, out, frame, image.width, image.height, args.has("--json"));
}

std::string runRotate(int argc, char** argv) {
  const Arguments args("rotate", argc, argv, 2, {{"--size", true}, {"--json", false}});
  args.expectOperands(3, 3, "IN.nv21 --size WxH DEGREES OUT.nv21");
  const std::string& in = args.operands()[0];
  const std::string& out = args.operands()[2];
  const std::string& degrees = args.operands()[1];
  // Compared as text, so "090" is refused too, and std::stoi below only meets three strings it can
  // parse. The check stands before the read, so a wrong angle fails without opening the input.
  if (degrees != "0" && degrees != "90" && degrees != "180") {
    throw usageError("rotate: unsupported rotation " + degrees + " (the library turns by 0, 90 or 180 degrees clockwise)");
  }
  const int32_t rotation = std::stoi(degrees);
  const Image image = readImage(in, sizeOption(args));
  const std::vector<uint8_t> frame = nv21Frame(image, in);
  // A turn moves pixels but keeps their number, so one size fits every angle: 640x480 and 480x640
  // both take 460800 bytes.
  std::vector<uint8_t> turned(frame.size());
  rotateNv21(rotation, frame.data(), image.width, image.height, turned.data());
  // Only the quarter turn swaps the sides, 640x480 becoming 480x640. writeNv21 must get the new
  // sides, since it uses them to read the rows when it makes a picture.
  const bool quarter = rotation == 90;
  return writeNv21(in, out, turned, quarter ? image.height : image.width, quarter ? image.width : image.height,
                   args.has("--json"));
}

std::string runMirror(int argc, char** argv) {
  const Arguments args("mirror", argc, argv, 2, {{"--size", true}, {"--json", false}});
  args.expectOperands(2, 2, "IN.nv21 --size WxH OUT.nv21");
  const std::string& in = args.operands()[0];
  const std::string& out = args.operands()[1];
  const Image image = readImage(in, sizeOption(args));
  // Not const, unlike in the other commands: the mirror works in place, and the sides stay the
  // same.
  std::vector<uint8_t> frame = nv21Frame(image, in);
  mirrorNv21(frame.data(), image.width, image.height);
  return writeNv21(in, out, frame, image.width, image.height, args.has("--json"));
}

}  // namespace folvex::tool
