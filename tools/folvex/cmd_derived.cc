// The derived grey images: edges and downsample.
#include <cstdint>
#include <vector>

#include "args.h"
#include "commands.h"
#include "folvex/folvex.h"
#include "frame_inputs.h"
#include "image_io.h"
#include "library.h"
#include "written_file.h"

namespace folvex::tool {

// Turns one picture into a grey PNG, either its edge bitmap or a copy reduced by a whole factor.
// Both commands read the image, take its grey pixels, let a library routine fill a buffer
// allocated beforehand, write that buffer and return a description of the file. The buffer and the
// PNG must agree on their sides: those of the source for edges, the reduced ones for downsample.
std::string runEdges(int argc, char** argv) {
  const Arguments args("edges", argc, argv, 2, {{"--size", true}, {"--json", false}});
  args.expectOperands(2, 2, "IN OUT.png [--size WxH]");
  const std::string& in = args.operands()[0];
  const std::string& out = args.operands()[1];
  const Image image = readImage(in, args.has("--size") ? parseFrameSize(args.value("--size")) : FrameSize{});
  const std::vector<uint8_t> grey = greyPixels(image);
  // The routine leaves the one-pixel border as it found it: black here.
  std::vector<uint8_t> edges(grey.size(), 0);
  edgeBitmapOf(grey.data(), image.width, image.height, edges.data());
  writeGreyImage(out, edges.data(), image.width, image.height);
  return describeWrittenFile({in, out, image.width, image.height, "grey edge bitmap"}, args.has("--json"));
}

std::string runDownsample(int argc, char** argv) {
  const Arguments args("downsample", argc, argv, 2, {{"--size", true}, {"--json", false}});
  args.expectOperands(3, 3, "IN FACTOR OUT.png [--size WxH]");
  const std::string& in = args.operands()[0];
  // Parsed before the image is read, so a factor outside 1 to kMaxSide ends in a usage error
  // without opening the input.
  const int32_t factor = parseInteger(args.operands()[1], "factor", 1, kMaxSide);
  const std::string& out = args.operands()[2];
  const Image image = readImage(in, args.has("--size") ? parseFrameSize(args.value("--size")) : FrameSize{});
  std::vector<uint8_t> grey = greyPixels(image);
  // Both sides are asked of the library instead of dividing here, so the buffer follows its rule
  // for sides that factor does not divide.
  const int32_t w = folvex_downsampled_size(image.width, factor);
  const int32_t h = folvex_downsampled_size(image.height, factor);
  std::vector<uint8_t> small(static_cast<size_t>(w) * static_cast<size_t>(h));
  downsampleGrey(grey.data(), image.width, image.height, factor, small.data());
  writeGreyImage(out, small.data(), w, h);
  return describeWrittenFile({in, out, w, h, "grey, 1/" + std::to_string(factor) + " size"}, args.has("--json"));
}

}  // namespace folvex::tool
