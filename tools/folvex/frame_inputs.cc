#include "frame_inputs.h"

#include "tool_error.h"

namespace folvex::tool {
namespace {

void requireEvenSize(const Image& image, const std::string& path) {
  if (image.width % 2 != 0 || image.height % 2 != 0) {
    throw fileError(path, "odd size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                              ": NV21 frames need an even width and height");
  }
}

}  // namespace

std::vector<uint8_t> greyPixels(const Image& image) {
  const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  switch (image.kind) {
    case PixelKind::kGrey:
      return image.bytes;
    case PixelKind::kNv21:
      return std::vector<uint8_t>(image.bytes.begin(), image.bytes.begin() + static_cast<ptrdiff_t>(count));
    case PixelKind::kColour:
      break;
  }
  throw ToolError("colour input is not supported yet");
}

std::vector<uint8_t> nv21Frame(const Image& image, const std::string& path, bool viaRgb565) {
  (void)viaRgb565;
  requireEvenSize(image, path);
  const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  switch (image.kind) {
    case PixelKind::kNv21:
      return image.bytes;
    case PixelKind::kGrey: {
      std::vector<uint8_t> frame(count + count / 2, 128);
      std::copy(image.bytes.begin(), image.bytes.end(), frame.begin());
      return frame;
    }
    case PixelKind::kColour:
      break;
  }
  throw ToolError("colour input is not supported yet");
}

}  // namespace folvex::tool
