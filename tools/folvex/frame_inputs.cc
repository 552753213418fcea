/*
 * Turns a decoded image of any pixel kind into the plain grey plane or the NV21 frame that the
 * library calls take. Both conversions switch on the image's kind: kinds that already hold the
 * wanted bytes are copied, and colour falls out of the switch to the library's converter. They
 * differ on odd sizes: the grey path pads, converts and crops, while the NV21 path refuses them
 * because the frame itself cannot have an odd side.
 */
#include "frame_inputs.h"

#include <algorithm>

#include "library.h"
#include "tool_error.h"

namespace folvex::tool {
namespace {

void requireEvenSize(const Image& image, const std::string& path) {
  if (image.width % 2 != 0 || image.height % 2 != 0) {
    throw fileError(path, "odd size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                              ": NV21 frames need an even width and height");
  }
}

size_t pixelCount(int32_t width, int32_t height) {
  // Both sides are widened before the multiplication, so the product is not computed in 32 bits.
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

}  // namespace

std::vector<uint8_t> greyPixels(const Image& image) {
  const size_t count = pixelCount(image.width, image.height);
  switch (image.kind) {
    case PixelKind::kGrey:
      return image.bytes;
    case PixelKind::kNv21:
      // NV21 stores the whole luma plane first, so the first width * height bytes are the grey
      // image.
      return std::vector<uint8_t>(image.bytes.begin(), image.bytes.begin() + static_cast<ptrdiff_t>(count));
    case PixelKind::kColour:
      break;
  }
  // The conversion needs even sizes. Luma is computed pixel by pixel, so an
  // odd image is padded by repeating its last column and row, converted, and
  // the luma of its own pixels taken back: exactly the library's values.
  const int32_t w = image.width + (image.width & 1);
  // Adds one to an odd side only: 5 x 4 becomes 6 x 4.
  const int32_t h = image.height + (image.height & 1);
  std::vector<uint32_t> padded;
  const std::vector<uint32_t>* source = &image.argb;
  if (w != image.width || h != image.height) {
    padded.resize(pixelCount(w, h));
    for (int32_t y = 0; y < h; ++y) {
      // Clamping to the last row, and below to the last column, repeats the edge pixels in the
      // padding.
      const int32_t sy = std::min(y, image.height - 1);
      for (int32_t x = 0; x < w; ++x) {
        padded[pixelCount(w, y) + static_cast<size_t>(x)] =
            image.argb[pixelCount(image.width, sy) + static_cast<size_t>(std::min(x, image.width - 1))];
      }
    }
    // An even image is read in place through this pointer and is not copied.
    source = &padded;
  }
  // Luma takes w * h bytes and chroma half as many: 6 x 4 needs 36. Even sides make the division
  // exact.
  std::vector<uint8_t> frame(pixelCount(w, h) * 3 / 2);
  argbToNv21(source->data(), w, h, frame.data());
  std::vector<uint8_t> grey(count);
  for (int32_t y = 0; y < image.height; ++y) {
    // Source rows are w apart and target rows image.width apart, which leaves out the padding
    // column; the loop bound leaves out the padding row.
    std::copy_n(frame.begin() + static_cast<ptrdiff_t>(pixelCount(w, y)), image.width,
                grey.begin() + static_cast<ptrdiff_t>(pixelCount(image.width, y)));
  }
  return grey;
}

std::vector<uint8_t> nv21Frame(const Image& image, const std::string& path, bool viaRgb565) {
  requireEvenSize(image, path);
  const size_t count = pixelCount(image.width, image.height);
  switch (image.kind) {
    case PixelKind::kNv21:
      return image.bytes;
    case PixelKind::kGrey: {
      // The whole frame starts at 128; copying the luma over the front leaves just the chroma at
      // that neutral value.
      std::vector<uint8_t> frame(count + count / 2, 128);
      std::copy(image.bytes.begin(), image.bytes.end(), frame.begin());
      return frame;
    }
    case PixelKind::kColour:
      break;
  }
  std::vector<uint8_t> frame(count + count / 2);
  if (viaRgb565) {
    // Packing drops the low bits of each channel, so this route can give other values than the
    // direct one.
    const std::vector<uint8_t> rgb565 = packRgb565(image.argb);
    rgb565ToNv21(rgb565.data(), image.width, image.height, frame.data());
  } else {
    argbToNv21(image.argb.data(), image.width, image.height, frame.data());
  }
  return frame;
}

}  // namespace folvex::tool
