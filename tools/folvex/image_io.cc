/*
 * Reads and writes the tool's image files. readImage loads the whole file, picks a decoder by raw
 * extension or by leading bytes, and the PNG, JPEG and Netpbm decoders describe their output as
 * Samples, which imageFromSamples reduces to 8-bit grey or packed colour; raw frames skip that
 * step. Size limits are checked before pixel buffers are allocated. The C libraries report errors
 * by longjmp into small runner functions, whose callers turn them into exceptions. On the way out,
 * the writers choose an encoder by extension and pass the finished bytes to writeFileAtomically.
 */
#include "image_io.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "temp_files.h"
#include "tool_error.h"

namespace folvex::tool {
namespace {

std::string lowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "a.b/frame" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  // tolower is undefined for negative values other than EOF, so bytes above 127 must pass through
  // unsigned char.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string sizeText(int64_t width, int64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// The sides arrive as 64-bit numbers, so the product with kMaxPixels on the other side is compared
// without 32-bit overflow.
void checkDimensions(const std::string& path, int64_t width, int64_t height) {
  if (width < 1 || height < 1) throw fileError(path, "empty image (" + sizeText(width, height) + ")");
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
    throw fileError(path, "image too large (" + sizeText(width, height) + ", at most " +
                              std::to_string(kMaxSide) + " per side and " + std::to_string(kMaxPixels) +
                              " pixels)");
  }
}

// Expects each channel in 0 to 255, as a larger value would spill into its neighbour. Alpha is set
// to opaque.
uint32_t packArgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

// ---- PNG ----

struct PngSource {
  // A read cursor over bytes owned by the caller; pos never passes size.
  const uint8_t* data;
  size_t size;
  size_t pos;
};

struct PngErrors {
  std::jmp_buf jump;
  char message[200];
};

// libpng requires that its error handler does not return. The text is copied into the caller's
// structure first, since the jump abandons the frames in between.
[[noreturn]] void pngFail(png_structp png, png_const_charp message) {
  PngErrors* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
  std::snprintf(errors->message, sizeof errors->message, "%s", message);
  std::longjmp(errors->jump, 1);
}

// Warnings are about chunks the rule ignores anyway (colour profiles and the
// like): the samples are read all the same.
void pngWarn(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, size_t count) {
  PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // Comparing with the remaining bytes, rather than adding count to pos, cannot overflow.
  // png_error does not return, so the copy below stays in bounds.
  if (count > source->size - source->pos) png_error(png, "read beyond end of data");
  std::memcpy(out, source->data + source->pos, count);
  source->pos += count;
}

// Holds everything the decoder allocates. It belongs to decodePng, so a longjmp inside
// runPngDecoder skips no destructor of these vectors.
struct PngPixels {
  int64_t width = 0;
  int64_t height = 0;
  bool tooLarge = false;
  int colourType = 0;
  int bitDepth = 0;
  std::vector<uint8_t> pixels;
  // Points into pixels, which therefore must not be resized once the rows are set.
  std::vector<png_bytep> rows;
  std::vector<uint8_t> palette;  // red, green, blue per entry
};

// The samples as stored: libpng's low-level reader with no transformation
// but unpacking depths below 8 to one byte per sample (and de-interlacing).
// Plain C-style state only between setjmp and longjmp; `out` lives in the
// caller. Returns false with `message` set when libpng reports an error.
bool runPngDecoder(const uint8_t* data, size_t size, PngPixels* out, char* message, size_t messageSize) {
  PngSource source{data, size, 0};
  PngErrors errors;
  errors.message[0] = '\0';
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, pngFail, pngWarn);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // Reached when either structure could not be created. With a null png there is nothing to free,
  // and libpng's destroy call accepts that.
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(message, messageSize, "out of memory");
    return false;
  }
  // setjmp returns 0 at first and 1 when pngFail jumps back. png and info were set before this
  // point and are not changed until they are destroyed, so their values still hold here.
  if (setjmp(errors.jump) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::snprintf(message, messageSize, "%s", errors.message);
    return false;
  }
  png_set_read_fn(png, &source, pngRead);
  png_read_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  // Checked from the header alone, before the buffers are sized from it. This counts as success;
  // decodePng then raises the error through checkDimensions, so the limits in both places must
  // agree.
  if (out->width < 1 || out->height < 1 || out->width > kMaxSide || out->height > kMaxSide ||
      out->width * out->height > kMaxPixels) {
    out->tooLarge = true;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  out->colourType = png_get_color_type(png, info);
  out->bitDepth = png_get_bit_depth(png, info);
  if (out->bitDepth < 8) png_set_packing(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Asked for after png_read_update_info, so it counts unpacked samples: a 1-bit row of 10 pixels
  // is stored in 2 bytes but needs 10 here.
  const size_t rowBytes = png_get_rowbytes(png, info);
  out->pixels.resize(rowBytes * static_cast<size_t>(out->height));
  out->rows.resize(static_cast<size_t>(out->height));
  for (size_t y = 0; y < out->rows.size(); ++y) out->rows[y] = out->pixels.data() + rowBytes * y;
  png_read_image(png, out->rows.data());
  png_colorp entries = nullptr;
  int count = 0;
  // The entries belong to info, so they are copied out before it is destroyed.
  if (png_get_PLTE(png, info, &entries, &count) != 0) {
    for (int i = 0; i < count; ++i) out->palette.insert(out->palette.end(), {entries[i].red, entries[i].green, entries[i].blue});
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

Image decodePng(const std::string& path, const std::vector<uint8_t>& data) {
  PngPixels decoded;
  char message[200];
  if (!runPngDecoder(data.data(), data.size(), &decoded, message, sizeof message)) {
    throw fileError(path, std::string("corrupt or truncated PNG (") + message + ")");
  }
  // Stops the empty and too large images that the decoder passed back without pixels.
  checkDimensions(path, decoded.width, decoded.height);
  Samples samples;
  switch (decoded.colourType) {
    case PNG_COLOR_TYPE_GRAY: samples.layout = SampleLayout::kGrey; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: samples.layout = SampleLayout::kGreyAlpha; break;
    case PNG_COLOR_TYPE_RGB: samples.layout = SampleLayout::kRgb; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: samples.layout = SampleLayout::kRgba; break;
    // Of PNG's five colour types only the palette one is left for the default.
    default: samples.layout = SampleLayout::kPalette; break;
  }
  samples.width = static_cast<int32_t>(decoded.width);
  samples.height = static_cast<int32_t>(decoded.height);
  // The largest sample of the depth: 1 bit gives 1, 4 bits give 15, 16 bits give 65535.
  samples.maxValue = (1u << decoded.bitDepth) - 1;
  samples.bytesPerSample = decoded.bitDepth == 16 ? 2 : 1;
  // Samples only borrows from decoded, which lives until imageFromSamples has built an image with
  // its own storage.
  samples.data = decoded.pixels.data();
  samples.palette = decoded.palette.data();
  samples.paletteSize = static_cast<int32_t>(decoded.palette.size() / 3);
  return imageFromSamples(samples, path);
}

// ---- JPEG ----

struct JpegErrors {
  // Must stay the first member: libjpeg hands back a pointer to the manager, and jpegFail casts it
  // to the whole structure.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which would end the process. The message is formatted before
// the jump, while the error's parameters are still at hand.
[[noreturn]] void jpegFail(j_common_ptr info) {
  JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// libjpeg only warns about damaged entropy data, and a truncated file decodes
// to grey padding with a warning: the tool refuses such input rather than
// measure padding. Warnings about harmless oddities (an unknown JFIF
// revision, stray bytes before a marker) pass.
void jpegMessage(j_common_ptr info, int level) {
  // Negative levels are warnings; zero and above are trace messages.
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      // Does not return, so control cannot run on into the default case.
      jpegFail(info);
    default:
      break;
  }
}

// tooLarge and unsupportedColours mark images that the decoder gave up on without an error of
// libjpeg's; pixels is then empty, and decodeJpeg has to throw.
struct JpegPixels {
  int64_t width = 0;
  int64_t height = 0;
  bool colour = false;
  bool tooLarge = false;
  bool unsupportedColours = false;
  std::vector<uint8_t> pixels;
};

// Plain C-style state only between setjmp and longjmp; `out` lives in the
// caller. Returns false with `message` set when libjpeg reports an error.
bool runJpegDecoder(const uint8_t* data, size_t size, JpegPixels* out, char* message) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegFail;
  errors.manager.emit_message = jpegMessage;
  errors.message[0] = '\0';
  if (setjmp(errors.jump) != 0) {
    // Copies the full array, so message must have room for JMSG_LENGTH_MAX bytes.
    std::memcpy(message, errors.message, sizeof errors.message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  out->width = info.image_width;
  out->height = info.image_height;
  // The same early check as for PNG: it comes before decompression starts and before pixels is
  // sized.
  if (out->width < 1 || out->height < 1 || out->width > kMaxSide || out->height > kMaxSide ||
      out->width * out->height > kMaxPixels) {
    out->tooLarge = true;
    jpeg_destroy_decompress(&info);
    return true;
  }
  // libjpeg has no conversion from these spaces to RGB, so they are turned away before an output
  // space is chosen.
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    out->unsupportedColours = true;
    jpeg_destroy_decompress(&info);
    return true;
  }
  out->colour = info.jpeg_color_space != JCS_GRAYSCALE;
  info.out_color_space = out->colour ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  // The output fields are valid only after jpeg_start_decompress.
  const size_t rowBytes = static_cast<size_t>(info.output_width) * static_cast<size_t>(info.output_components);
  out->pixels.resize(rowBytes * info.output_height);
  while (info.output_scanline < info.output_height) {
    // jpeg_read_scanlines advances output_scanline, so the target row is worked out afresh each
    // time.
    JSAMPROW row = out->pixels.data() + rowBytes * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

Image decodeJpeg(const std::string& path, const std::vector<uint8_t>& data) {
  JpegPixels decoded;
  char message[JMSG_LENGTH_MAX];
  if (!runJpegDecoder(data.data(), data.size(), &decoded, message)) {
    throw fileError(path, std::string("corrupt or truncated JPEG (") + message + ")");
  }
  // Runs before the colour space test, so an oversized CMYK file is reported as too large.
  checkDimensions(path, decoded.width, decoded.height);
  if (decoded.unsupportedColours) {
    throw fileError(path, "unsupported JPEG colour space (CMYK or YCCK; grey and colour JPEGs are read)");
  }
  Samples samples;
  samples.layout = decoded.colour ? SampleLayout::kRgb : SampleLayout::kGrey;
  samples.width = static_cast<int32_t>(decoded.width);
  samples.height = static_cast<int32_t>(decoded.height);
  // The decoder yields 8-bit samples, so maxValue and bytesPerSample keep their defaults.
  samples.data = decoded.pixels.data();
  return imageFromSamples(samples, path);
}

// ---- PGM / PPM (binary, 8 bits) ----

// Reads the next header number, skipping white space and # comments.
bool readHeaderNumber(const std::vector<uint8_t>& data, size_t& pos, int64_t& value) {
  while (pos < data.size()) {
    // Stops at the newline and not after it; the next round skips that as white space.
    if (data[pos] == '#') {
      while (pos < data.size() && data[pos] != '\n') ++pos;
    } else if (std::isspace(data[pos])) {
      ++pos;
    } else {
      break;
    }
  }
  // A sign or a letter fails here, as does the end of the data.
  if (pos >= data.size() || !std::isdigit(data[pos])) return false;
  value = 0;
  while (pos < data.size() && std::isdigit(data[pos])) {
    value = value * 10 + (data[pos] - '0');
    // Tested after every digit, which keeps value far from the 64-bit limit however long the
    // number is.
    if (value > (int64_t{1} << 31)) return false;
    ++pos;
  }
  return true;
}

// readImage has already matched "P5" or "P6", so data[1] exists and is one of the two digits.
Image decodeNetpbm(const std::string& path, const std::vector<uint8_t>& data) {
  const bool colour = data[1] == '6';
  const char* name = colour ? "PPM" : "PGM";
  size_t pos = 2;
  int64_t width = 0, height = 0, maxval = 0;
  // The short-circuit keeps the header order: width, height, then maximum value. pos is passed by
  // reference, so each call goes on where the last one stopped.
  if (!readHeaderNumber(data, pos, width) || !readHeaderNumber(data, pos, height) ||
      !readHeaderNumber(data, pos, maxval) || pos >= data.size() || !std::isspace(data[pos])) {
    throw fileError(path, std::string("corrupt ") + name + " header");
  }
  // Skipping more than one would be wrong, since a first pixel byte of 10 or 32 also looks like
  // white space.
  ++pos;  // the single white-space byte before the pixels
  if (maxval < 1 || maxval > 65535) {
    throw fileError(path, std::string("unsupported ") + name + " maximum value " + std::to_string(maxval) +
                              " (from 1 to 65535)");
  }
  checkDimensions(path, width, height);
  Samples samples;
  samples.layout = colour ? SampleLayout::kRgb : SampleLayout::kGrey;
  samples.width = static_cast<int32_t>(width);
  samples.height = static_cast<int32_t>(height);
  samples.maxValue = static_cast<uint32_t>(maxval);
  samples.bytesPerSample = maxval > 255 ? 2 : 1;
  // A 2 x 3 PPM with maximum value 1023 needs 6 * 3 * 2 = 36 bytes.
  const size_t needed = static_cast<size_t>(width * height) * (colour ? 3 : 1) * static_cast<size_t>(samples.bytesPerSample);
  const size_t present = data.size() - pos;
  // Only missing bytes are an error; whatever follows the pixels is ignored.
  if (present < needed) {
    throw fileError(path, std::string("truncated ") + name + " (" + std::to_string(present) + " of " +
                              std::to_string(needed) + " pixel bytes)");
  }
  samples.data = data.data() + pos;
  return imageFromSamples(samples, path);
}

// ---- raw frames ----

Image decodeRaw(const std::string& path, std::vector<uint8_t>&& data, const FrameSize& size) {
  // Raw data has no header, so the extension alone tells NV21 from grey.
  const bool nv21 = lowerExtension(path) == ".nv21";
  if (!size.given()) throw fileError(path, "raw frame needs --size WxH");
  checkDimensions(path, size.width, size.height);
  if (nv21 && (size.width % 2 != 0 || size.height % 2 != 0)) {
    throw fileError(path, "odd size " + sizeText(size.width, size.height) +
                              ": NV21 frames need an even width and height");
  }
  const int64_t pixels = int64_t{size.width} * size.height;
  const int64_t expected = nv21 ? pixels * 3 / 2 : pixels;
  // The length must match exactly, as it is the only test of a wrong --size: 640 x 480 takes
  // 307200 bytes as grey and 460800 as NV21.
  if (static_cast<int64_t>(data.size()) != expected) {
    throw fileError(path, std::to_string(data.size()) + " bytes do not match --size " +
                              sizeText(size.width, size.height) + " (" + (nv21 ? "NV21" : "grey") + " needs " +
                              std::to_string(expected) + ")");
  }
  Image image;
  image.kind = nv21 ? PixelKind::kNv21 : PixelKind::kGrey;
  image.width = size.width;
  image.height = size.height;
  image.bytes = std::move(data);
  return image;
}

std::string systemReason(int error) { return std::strerror(error); }

}  // namespace

// Splits at the first x, so "640x480x2" leaves "480x2" for the height and fails on its letter. The
// total pixel count is not checked here but in checkDimensions, once a frame is read.
FrameSize parseFrameSize(const std::string& text) {
  FrameSize size;
  const size_t x = text.find_first_of("xX");
  auto parseSide = [&](const std::string& part, int32_t& side) {
    // At most six digits keeps std::stol within range, so it cannot throw.
    if (part.empty() || part.size() > 6 || !std::all_of(part.begin(), part.end(), ::isdigit)) return false;
    const long value = std::stol(part);
    if (value < 1 || value > kMaxSide) return false;
    side = static_cast<int32_t>(value);
    return true;
  };
  if (x == std::string::npos || !parseSide(text.substr(0, x), size.width) ||
      !parseSide(text.substr(x + 1), size.height)) {
    throw usageError("--size " + text + ": expected WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxSide));
  }
  return size;
}

bool isRawPath(const std::string& path) {
  const std::string ext = lowerExtension(path);
  return ext == ".y" || ext == ".nv21";
}

bool isImagePath(const std::string& path) {
  const std::string ext = lowerExtension(path);
  return isRawPath(path) || ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".pgm" || ext == ".ppm";
}

std::vector<uint8_t> readWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fileError(path, "cannot open (" + systemReason(errno) + ")");
  struct stat info;
  // Asks about the open descriptor, so the answer concerns the very file that is read below.
  // Opening a directory for reading succeeds, which is why it is caught here.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw fileError(path, "is a directory, not an image file");
  }
  std::vector<uint8_t> data;
  // Every supported file is far smaller than the pixel cap allows; this
  // bounds what a stray device or huge file can make the tool read.
  const size_t limit = static_cast<size_t>(kMaxPixels) * 4;
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    // A read interrupted by a signal has delivered nothing and is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept aside because close may change errno.
      const int error = errno;
      ::close(fd);
      throw fileError(path, "cannot read (" + systemReason(error) + ")");
    }
    if (n == 0) break;
    data.insert(data.end(), chunk, chunk + n);
    // Checked after each chunk, so data passes the limit by at most 65536 bytes before the read
    // stops.
    if (data.size() > limit) {
      ::close(fd);
      throw fileError(path, "file too large");
    }
  }
  ::close(fd);
  return data;
}

// Raw names go first, because raw bytes could happen to begin like another format. All others are
// recognised by content, so a JPEG named .png still decodes.
Image readImage(const std::string& path, const FrameSize& rawSize) {
  std::vector<uint8_t> data = readWholeFile(path);
  if (isRawPath(path)) return decodeRaw(path, std::move(data), rawSize);
  if (data.empty()) throw fileError(path, "empty file");
  static const uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data.size() >= 8 && std::memcmp(data.data(), kPngMagic, 8) == 0) return decodePng(path, data);
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return decodeJpeg(path, data);
  if (data.size() >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6')) return decodeNetpbm(path, data);
  throw fileError(path, "unknown image format (expected PNG, JPEG, binary PGM/PPM, or raw .y/.nv21 with --size)");
}

// Converts samples of any layout and depth to 8 bits. Grey layouts fill bytes and the others fill
// argb; alpha is left out in both cases.
Image imageFromSamples(const Samples& samples, const std::string& path) {
  const uint32_t maxValue = samples.maxValue;
  const bool wide = samples.bytesPerSample == 2;
  // Step 2 as a table over every possible sample. Bytes up to 255 are their
  // own 8-bit values and need neither the table nor the check (which also
  // keeps valgrind quiet on libjpeg-turbo's SIMD output for 4:4:0 JPEGs: it
  // cannot follow that code and takes the samples for undefined).
  const bool plain = !wide && maxValue == 255;
  std::vector<uint8_t> to8(plain ? 0 : maxValue + 1);
  // Scales to 0 to 255, with half of maxValue added to round to nearest: 512 of 1023 gives (130560
  // + 511) / 1023 = 128. Even for 65535 the product fits in 32 bits.
  for (uint32_t s = 0; s < to8.size(); ++s) to8[s] = static_cast<uint8_t>((s * 255 + maxValue / 2) / maxValue);
  auto sample = [&](size_t i) -> uint32_t {
    // The index counts samples, not bytes. Two-byte samples have the high byte first, as PNG and
    // Netpbm store them.
    const uint32_t s = wide ? uint32_t{samples.data[2 * i]} << 8 | samples.data[2 * i + 1] : samples.data[i];
    // Must come before the table lookup in reduced, since to8 ends at maxValue.
    if (s > maxValue) {
      throw fileError(path, "corrupt image (sample " + std::to_string(s) + " above the maximum value " +
                                std::to_string(maxValue) + ")");
    }
    return s;
  };
  auto reduced = [&](size_t i) -> uint8_t { return plain ? samples.data[i] : to8[sample(i)]; };
  size_t channels = 1;
  switch (samples.layout) {
    case SampleLayout::kGrey: case SampleLayout::kPalette: channels = 1; break;
    case SampleLayout::kGreyAlpha: channels = 2; break;
    case SampleLayout::kRgb: channels = 3; break;
    case SampleLayout::kRgba: channels = 4; break;
  }
  Image image;
  image.width = samples.width;
  image.height = samples.height;
  const size_t count = static_cast<size_t>(samples.width) * static_cast<size_t>(samples.height);
  if (samples.layout == SampleLayout::kGrey || samples.layout == SampleLayout::kGreyAlpha) {
    image.kind = PixelKind::kGrey;
    image.bytes.resize(count);
    // Stepping by channels lands on the grey sample of each pixel and passes over its alpha.
    for (size_t i = 0; i < count; ++i) image.bytes[i] = reduced(i * channels);
    return image;
  }
  image.kind = PixelKind::kColour;
  image.argb.resize(count);
  for (size_t i = 0; i < count; ++i) {
    if (samples.layout == SampleLayout::kPalette) {
      // An index is taken unscaled: entry 3 of a 4-bit image would become 51 in the 8-bit table.
      const uint32_t index = sample(i);
      // A palette may have fewer entries than the bit depth can address.
      if (index >= static_cast<uint32_t>(samples.paletteSize)) {
        throw fileError(path, "corrupt image (palette index " + std::to_string(index) + " past its " +
                                  std::to_string(samples.paletteSize) + " entries)");
      }
      const uint8_t* entry = samples.palette + 3 * index;
      image.argb[i] = packArgb(entry[0], entry[1], entry[2]);
    } else {
      image.argb[i] = packArgb(reduced(i * channels), reduced(i * channels + 1), reduced(i * channels + 2));
    }
  }
  return image;
}

// Keeps the top 5, 6 and 5 bits of red, green and blue and stores the low byte first: 0xFF804020
// gives 16, 16 and 4, packed as 0x8204 and written as 04 82.
std::vector<uint8_t> packRgb565(const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> out(argb.size() * 2);
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint32_t p = argb[i];
    const uint32_t value = ((p >> 19) & 0x1F) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 3) & 0x1F);
    out[2 * i] = static_cast<uint8_t>(value & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(value >> 8);
  }
  return out;
}

// libjpeg only fails here on a programming error, so its default error
// handler (exit) is not replaced.
std::vector<uint8_t> encodeJpeg(const uint8_t* pixels, int32_t width, int32_t height, int channels, int quality,
                                const JpegCoding& coding) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // jpeg_mem_dest allocates the output itself when it starts from a null buffer and leaves the
  // freeing to the caller.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = channels;
  info.in_color_space = channels == 4 ? JCS_CMYK : channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // Needs in_color_space to be set already, and resets the component settings; the sampling
  // factors below must therefore come after it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (channels == 3) {
    info.comp_info[0].h_samp_factor = coding.lumaSamplingX;
    info.comp_info[0].v_samp_factor = coding.lumaSamplingY;
  }
  if (coding.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
  while (info.next_scanline < info.image_height) {
    // libjpeg's row type is not const, but compression only reads the rows.
    JSAMPROW row = const_cast<uint8_t*>(pixels) + rowBytes * info.next_scanline;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // The buffer may be replaced while it grows; pointer and size are final only after
  // jpeg_finish_compress.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}


// Accepts tightly packed rows, either RGB for three channels or grey for any other count. The
// encoder runs twice, first to learn the size and then to write.
std::vector<uint8_t> encodePng(const uint8_t* pixels, int32_t width, int32_t height, int channels) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  // A null target makes libpng only report the needed size. The row stride of 0 means that rows
  // follow each other without gaps.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels, 0, nullptr)) {
    throw ToolError(std::string("PNG encoding failed (") + png.message + ")");
  }
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, pixels, 0, nullptr)) {
    throw ToolError(std::string("PNG encoding failed (") + png.message + ")");
  }
  out.resize(size);
  return out;
}

// commit comes last, so a failed write throws before the file is put in place.
void writeFileAtomically(const std::string& path, const void* data, size_t size) {
  TempFile temp(path);
  temp.write(data, size);
  temp.commit();
}

// The extension picks the format; of the four, only JPEG does not keep the exact pixel values.
void writeGreyImage(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height) {
  const std::string ext = lowerExtension(path);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (ext == ".png") {
    const std::vector<uint8_t> png = encodePng(pixels, width, height, 1);
    writeFileAtomically(path, png.data(), png.size());
  } else if (ext == ".jpg" || ext == ".jpeg") {
    const std::vector<uint8_t> jpeg = encodeJpeg(pixels, width, height, 1, kJpegQuality);
    writeFileAtomically(path, jpeg.data(), jpeg.size());
  } else if (ext == ".pgm") {
    // The newline after 255 is the single white-space byte that decodeNetpbm expects before the
    // pixels.
    const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), pixels, pixels + count);
    writeFileAtomically(path, out.data(), out.size());
  } else if (ext == ".y") {
    // No header is written, so reading the file back needs --size.
    writeFileAtomically(path, pixels, count);
  } else {
    throw usageError(path + ": unknown output type (use .png, .jpg, .pgm or .y)");
  }
}

void writeColourImage(const std::string& path, const uint32_t* argb, int32_t width, int32_t height) {
  const std::string ext = lowerExtension(path);
  const bool jpeg = ext == ".jpg" || ext == ".jpeg";
  // Refused before the pixels are unpacked and encoded.
  if (ext != ".png" && !jpeg) throw usageError(path + ": colour output must be a .png or .jpg file");
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> rgb(count * 3);
  for (size_t i = 0; i < count; ++i) {
    // The cast keeps the low 8 bits, so the shift alone isolates the channel. Alpha is not
    // written.
    rgb[3 * i] = static_cast<uint8_t>(argb[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(argb[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(argb[i]);
  }
  const std::vector<uint8_t> encoded = jpeg ? encodeJpeg(rgb.data(), width, height, 3, kJpegQuality) : encodePng(rgb.data(), width, height, 3);
  writeFileAtomically(path, encoded.data(), encoded.size());
}

}  // namespace folvex::tool
