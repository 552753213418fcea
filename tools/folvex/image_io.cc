/*
 * Reads image files into an Image and writes pixel buffers back as files. readImage loads the
 * whole file, then picks a decoder: a raw extension decides before any content is looked at,
 * otherwise the leading bytes do. Each decoder passes the stated size through checkDimensions and
 * yields dense rows, grey or NV21 in `bytes` or packed pixels in `argb`. Decoding failures leave
 * as exceptions; those raised inside libjpeg first come back by longjmp to runJpegDecoder, which
 * returns false. The image writers encode in memory and hand the finished bytes to
 * writeFileAtomically.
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

// Returns the extension with its dot and in lower case, so "a/B.PNG" gives ".png" and callers
// compare against lower-case names only.
std::string lowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "run.v2/frame" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string sizeText(int64_t width, int64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Takes 64-bit sides so that the product cannot overflow for the sizes the decoders pass. Both
// limits apply: 16384x4096 is exactly kMaxPixels and passes, while 16384x4097 has legal sides but
// too many pixels.
void checkDimensions(const std::string& path, int64_t width, int64_t height) {
  if (width < 1 || height < 1) throw fileError(path, "empty image (" + sizeText(width, height) + ")");
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) {
    throw fileError(path, "image too large (" + sizeText(width, height) + ", at most " +
                              std::to_string(kMaxSide) + " per side and " + std::to_string(kMaxPixels) +
                              " pixels)");
  }
}

uint32_t packArgb(uint32_t r, uint32_t g, uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

// Expects width*height*3 bytes in R, G, B order without row padding; the PNG, JPEG and PPM
// decoders all end here for colour.
Image colourFromRgb(const uint8_t* rgb, int32_t width, int32_t height) {
  Image image;
  image.kind = PixelKind::kColour;
  image.width = width;
  image.height = height;
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  image.argb.resize(count);
  for (size_t i = 0; i < count; ++i) image.argb[i] = packArgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  return image;
}

// ---- PNG ----

Image decodePng(const std::string& path, const std::vector<uint8_t>& data) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data.data(), data.size())) {
    throw fileError(path, std::string("corrupt or truncated PNG (") + png.message + ")");
  }
  // Read from the file's own format now, because png.format is overwritten below with the format
  // wanted for the output.
  const bool colour = (png.format & PNG_FORMAT_FLAG_COLOR) != 0;
  const int64_t width = png.width, height = png.height;
  // The size is checked before the pixel buffer is allocated from it. libpng already holds its
  // read state here, so that is freed before the error travels on.
  try {
    checkDimensions(path, width, height);
  } catch (...) {
    png_image_free(&png);
    throw;
  }
  // Transparent parts are laid on white paper rather than black.
  png.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  // PNG_IMAGE_SIZE depends on png.format as well as the size, so the output format has to be set
  // first: a 4x2 image needs 24 bytes as RGB and 8 as grey.
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
  png_color white = {255, 255, 255};
  // A row stride of 0 means tightly packed rows, which is the layout that colourFromRgb and
  // Image::bytes rely on.
  if (!png_image_finish_read(&png, &white, pixels.data(), 0, nullptr)) {
    const std::string message = png.message;
    png_image_free(&png);
    throw fileError(path, "corrupt or truncated PNG (" + message + ")");
  }
  png_image_free(&png);
  if (colour) return colourFromRgb(pixels.data(), static_cast<int32_t>(width), static_cast<int32_t>(height));
  Image image;
  image.kind = PixelKind::kGrey;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.bytes = std::move(pixels);
  return image;
}

// ---- JPEG ----

struct JpegErrors {
  // Must stay the first member: libjpeg only knows a pointer to this manager, and jpegFail casts
  // that pointer back to the whole JpegErrors.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegFail(j_common_ptr info) {
  JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  // libjpeg requires that an error handler does not return, so control jumps to the setjmp in
  // runJpegDecoder. The message is formatted first, while the decoder's state still exists.
  std::longjmp(errors->jump, 1);
}

// libjpeg only warns about damaged entropy data, and a truncated file decodes
// to grey padding with a warning: the tool refuses such input rather than
// measure padding. Warnings about harmless oddities (an unknown JFIF
// revision, stray bytes before a marker) pass.
void jpegMessage(j_common_ptr info, int level) {
  // Negative levels are warnings about the data; zero and above are trace messages, which are
  // dropped.
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
      // The warning is turned into a fatal error: jpegFail does not return, so the decoder stops
      // here instead of filling in the damaged part.
      jpegFail(info);
    default:
      break;
  }
}

struct JpegPixels {
  int64_t width = 0;
  int64_t height = 0;
  bool colour = false;
  bool tooLarge = false;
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
  // Armed before jpeg_create_decompress, since that call can already report an error. A later jump
  // lands here with a nonzero value.
  if (setjmp(errors.jump) != 0) {
    // Copies the full JMSG_LENGTH_MAX bytes, so the caller's buffer must be at least that long. It
    // is written only on this failure path.
    std::memcpy(message, errors.message, sizeof errors.message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  out->width = info.image_width;
  out->height = info.image_height;
  // A bad size is not reported as a decoder error: the function returns true with no pixels, and
  // decodeJpeg then throws from checkDimensions, which can name the path. Testing here keeps the
  // resize below from using an unchecked size.
  if (out->width < 1 || out->height < 1 || out->width > kMaxSide || out->height > kMaxSide ||
      out->width * out->height > kMaxPixels) {
    out->tooLarge = true;
    jpeg_destroy_decompress(&info);
    return true;
  }
  out->colour = info.jpeg_color_space != JCS_GRAYSCALE;
  // jpeg_read_header fills in a default output colour space, so the choice has to come after it
  // and before jpeg_start_decompress, which fixes output_components.
  info.out_color_space = out->colour ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_start_decompress(&info);
  const size_t rowBytes = static_cast<size_t>(info.output_width) * static_cast<size_t>(info.output_components);
  out->pixels.resize(rowBytes * info.output_height);
  while (info.output_scanline < info.output_height) {
    // libjpeg advances output_scanline itself as it delivers rows, so it serves both as the loop
    // counter and as the row index into the buffer.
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
  // This also catches the sizes for which runJpegDecoder returned early without pixels, so nothing
  // below sees an empty buffer.
  checkDimensions(path, decoded.width, decoded.height);
  const auto width = static_cast<int32_t>(decoded.width);
  const auto height = static_cast<int32_t>(decoded.height);
  if (decoded.colour) return colourFromRgb(decoded.pixels.data(), width, height);
  Image image;
  image.kind = PixelKind::kGrey;
  image.width = width;
  image.height = height;
  image.bytes = std::move(decoded.pixels);
  return image;
}

// ---- PGM / PPM (binary, 8 bits) ----

// Reads the next header number, skipping white space and # comments.
bool readHeaderNumber(const std::vector<uint8_t>& data, size_t& pos, int64_t& value) {
  // White space and comments may alternate in any number before the digits. A comment's closing
  // newline is left for the white-space branch to consume.
  while (pos < data.size()) {
    if (data[pos] == '#') {
      while (pos < data.size() && data[pos] != '\n') ++pos;
    } else if (std::isspace(data[pos])) {
      ++pos;
    } else {
      break;
    }
  }
  if (pos >= data.size() || !std::isdigit(data[pos])) return false;
  value = 0;
  while (pos < data.size() && std::isdigit(data[pos])) {
    value = value * 10 + (data[pos] - '0');
    // Stops before a long run of digits can overflow the 64-bit value. On success pos rests on the
    // first byte after the number.
    if (value > (int64_t{1} << 31)) return false;
    ++pos;
  }
  return true;
}

Image decodeNetpbm(const std::string& path, const std::vector<uint8_t>& data) {
  // Reading data[1] is valid because readImage has already matched "P5" or "P6".
  const bool colour = data[1] == '6';
  const char* name = colour ? "PPM" : "PGM";
  size_t pos = 2;
  int64_t width = 0, height = 0, maxval = 0;
  // White space must follow the maximum value, so "P5 4 2 255" with nothing after it counts as a
  // corrupt header rather than as a truncated image.
  if (!readHeaderNumber(data, pos, width) || !readHeaderNumber(data, pos, height) ||
      !readHeaderNumber(data, pos, maxval) || pos >= data.size() || !std::isspace(data[pos])) {
    throw fileError(path, std::string("corrupt ") + name + " header");
  }
  ++pos;  // the single white-space byte before the pixels
  if (maxval != 255) {
    throw fileError(path, std::string("unsupported ") + name + " maximum value " + std::to_string(maxval) +
                              " (only 8-bit files with 255 are read)");
  }
  checkDimensions(path, width, height);
  const size_t needed = static_cast<size_t>(width * height) * (colour ? 3 : 1);
  const size_t present = data.size() - pos;
  // Only a shortage is an error; bytes after the last pixel are ignored.
  if (present < needed) {
    throw fileError(path, std::string("truncated ") + name + " (" + std::to_string(present) + " of " +
                              std::to_string(needed) + " pixel bytes)");
  }
  if (colour) return colourFromRgb(data.data() + pos, static_cast<int32_t>(width), static_cast<int32_t>(height));
  Image image;
  image.kind = PixelKind::kGrey;
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.bytes.assign(data.begin() + static_cast<ptrdiff_t>(pos),
                     data.begin() + static_cast<ptrdiff_t>(pos + needed));
  return image;
}

// ---- raw frames ----

Image decodeRaw(const std::string& path, std::vector<uint8_t>&& data, const FrameSize& size) {
  const bool nv21 = lowerExtension(path) == ".nv21";
  if (!size.given()) throw fileError(path, "raw frame needs --size WxH");
  checkDimensions(path, size.width, size.height);
  if (nv21 && (size.width % 2 != 0 || size.height % 2 != 0)) {
    throw fileError(path, "odd size " + sizeText(size.width, size.height) +
                              ": NV21 frames need an even width and height");
  }
  const int64_t pixels = int64_t{size.width} * size.height;
  // NV21 adds half a byte of chroma per pixel: 4x2 needs 12 bytes, against 8 for grey. The even
  // sides checked above keep the division exact.
  const int64_t expected = nv21 ? pixels * 3 / 2 : pixels;
  // Raw frames carry no header, so the byte count is the one check on --size and must match
  // exactly. An empty raw file is refused here too.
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

FrameSize parseFrameSize(const std::string& text) {
  FrameSize size;
  const size_t x = text.find_first_of("xX");
  auto parseSide = [&](const std::string& part, int32_t& side) {
    // Limiting the part to six digits keeps std::stol within range. Signs and spaces are refused
    // because every character must be a digit.
    if (part.empty() || part.size() > 6 || !std::all_of(part.begin(), part.end(), ::isdigit)) return false;
    const long value = std::stol(part);
    if (value < 1 || value > kMaxSide) return false;
    side = static_cast<int32_t>(value);
    return true;
  };
  // Splits at the first x only: "640x480x2" leaves "480x2" for the height, which fails the digit
  // check, and "640x" leaves an empty part.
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
    // A read interrupted by a signal has delivered nothing and is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is saved first because close may change it before the message is built.
      const int error = errno;
      ::close(fd);
      throw fileError(path, "cannot read (" + systemReason(error) + ")");
    }
    if (n == 0) break;
    data.insert(data.end(), chunk, chunk + n);
    // Tested after each chunk is appended, so the buffer can pass the limit by at most one chunk
    // before the read is given up.
    if (data.size() > limit) {
      ::close(fd);
      throw fileError(path, "file too large");
    }
  }
  ::close(fd);
  return data;
}

Image readImage(const std::string& path, const FrameSize& rawSize) {
  std::vector<uint8_t> data = readWholeFile(path);
  // Raw frames are settled before the signature tests, as their first pixels could happen to match
  // one.
  if (isRawPath(path)) return decodeRaw(path, std::move(data), rawSize);
  if (data.empty()) throw fileError(path, "empty file");
  static const uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (data.size() >= 8 && std::memcmp(data.data(), kPngMagic, 8) == 0) return decodePng(path, data);
  if (data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return decodeJpeg(path, data);
  if (data.size() >= 2 && data[0] == 'P' && (data[1] == '5' || data[1] == '6')) return decodeNetpbm(path, data);
  throw fileError(path, "unknown image format (expected PNG, JPEG, binary PGM/PPM, or raw .y/.nv21 with --size)");
}

std::vector<uint8_t> packRgb565(const std::vector<uint32_t>& argb) {
  std::vector<uint8_t> out(argb.size() * 2);
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint32_t p = argb[i];
    // Each channel keeps its top bits: 5 of red, 6 of green and 5 of blue. For 0xFFFF8000 that is
    // 31, 32 and 0, giving 0xFC00, stored as the bytes 00 FC.
    const uint32_t value = ((p >> 19) & 0x1F) << 11 | ((p >> 10) & 0x3F) << 5 | ((p >> 3) & 0x1F);
    out[2 * i] = static_cast<uint8_t>(value & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(value >> 8);
  }
  return out;
}

// libjpeg only fails here on a programming error, so its default error
// handler (exit) is not replaced.
std::vector<uint8_t> encodeJpeg(const uint8_t* pixels, int32_t width, int32_t height, int channels, int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // A null buffer with size 0 makes libjpeg allocate the output itself and replace it as it grows.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = channels;
  info.in_color_space = channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // The defaults depend on in_color_space, so that is set before this call; the quality comes
  // after it because the defaults would overwrite it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
  while (info.next_scanline < info.image_height) {
    // The cast is needed because libjpeg takes non-const row pointers, though compression only
    // reads them.
    JSAMPROW row = const_cast<uint8_t*>(pixels) + rowBytes * info.next_scanline;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // buffer and size are final only once jpeg_finish_compress has flushed the output.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  // jpeg_destroy_compress does not release the memory destination's buffer; it came from malloc
  // and belongs to the caller.
  std::free(buffer);
  return out;
}


std::vector<uint8_t> encodePng(const uint8_t* pixels, int32_t width, int32_t height, int channels) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  png_alloc_size_t size = 0;
  // With a null buffer this call only works out the encoded size; the second call, with the same
  // arguments, fills the vector allocated from it.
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

void writeFileAtomically(const std::string& path, const void* data, size_t size) {
  TempFile temp(path);
  temp.write(data, size);
  temp.commit();
}

// The bytes are complete before writeFileAtomically is called, so a failed encoding or an unknown
// extension never touches the target.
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
    // For 640x480 this gives "P5\n640 480\n255\n", a header that decodeNetpbm reads back, with the
    // pixels starting right after the last newline.
    const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> out(header.begin(), header.end());
    out.insert(out.end(), pixels, pixels + count);
    writeFileAtomically(path, out.data(), out.size());
  } else if (ext == ".y") {
    writeFileAtomically(path, pixels, count);
  } else {
    throw usageError(path + ": unknown output type (use .png, .jpg, .pgm or .y)");
  }
}

void writeColourImage(const std::string& path, const uint32_t* argb, int32_t width, int32_t height) {
  const std::string ext = lowerExtension(path);
  const bool jpeg = ext == ".jpg" || ext == ".jpeg";
  // Refuses a wrong extension before any pixel is converted, which leaves JPEG or PNG as the only
  // choices below.
  if (ext != ".png" && !jpeg) throw usageError(path + ": colour output must be a .png or .jpg file");
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> rgb(count * 3);
  for (size_t i = 0; i < count; ++i) {
    // Narrowing to eight bits keeps the lowest byte after the shift, so alpha falls away:
    // 0xFF102030 becomes 10 20 30.
    rgb[3 * i] = static_cast<uint8_t>(argb[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(argb[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(argb[i]);
  }
  const std::vector<uint8_t> encoded = jpeg ? encodeJpeg(rgb.data(), width, height, 3, kJpegQuality) : encodePng(rgb.data(), width, height, 3);
  writeFileAtomically(path, encoded.data(), encoded.size());
}

}  // namespace folvex::tool
