// Every bad argument of the C interface: its own status, and nothing written
// (outputs, results and the caller's handle all keep their bytes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "capi/page_frames.h"
#include "folvex/folvex.h"

namespace folvex {
namespace {

// Calls the C interface with bad arguments and checks that each call returns the expected status
// and leaves the caller's memory alone. A table pairs each faulty call with its status; one test
// runs every entry against a new Buffers, whose outputs are filled with a marker byte beforehand
// and compared with it afterwards. The constructor also prepares the workspaces and the capture
// that the entries need, so an entry only has to spoil its own arguments. Two further tests check
// the status texts and that a refused frame does not disturb a running capture sequence.
constexpr int32_t kW = 64, kH = 48;
// 3072 bytes: the exact length of a 64 x 48 plane whose stride equals its width, so kPixels - 1 is
// the smallest shortage.
constexpr size_t kPixels = size_t{kW} * kH;
// Differs from the value 100 that fills the grey input, so input bytes copied to an output would
// show.
constexpr uint8_t kUnwritten = 0xc3;

// What a call may write, all set to kUnwritten first; inputs are readable
// and large enough for every good argument the cases keep.
struct Buffers {
  // Creates the real handles first, then marks every output. Whatever unwritten() compares has to
  // be marked here too, or the first assertion of the table test fails.
  Buffers() {
    folvex_workspace_create(&workspace);
    folvex_workspace_create(&fresh);
    folvex_capture_create(nullptr, &capture);
    std::memset(out.data(), kUnwritten, out.size());
    std::memset(words.data(), kUnwritten, words.size() * sizeof(uint32_t));
    // memset also covers padding bytes, which matters because unwritten() compares the structs
    // byte by byte.
    std::memset(&blur, kUnwritten, sizeof blur);
    std::memset(&step, kUnwritten, sizeof step);
    std::memset(floats, kUnwritten, sizeof floats);
    std::memset(ints, kUnwritten, sizeof ints);
    // The marked handles are not usable pointers. They exist only to show whether a failed create
    // or init stored something, and nothing may dereference or destroy them.
    std::memset(&handle, kUnwritten, sizeof handle);
    std::memset(&captureHandle, kUnwritten, sizeof captureHandle);
    // The counts go to a local array so that the marked outputs stay untouched. What the call is
    // needed for is its effect on the workspace, which then holds the distribution of a 64 x 48
    // frame; the case that asks for a signature at height 46 relies on that size.
    int32_t counts[FOLVEX_BUCKET_COUNT];
    folvex_bucket_distribution(workspace, grey.data(), kW, kPixels, kW, kH, counts);
  }
  // Releases the three objects the constructor created. The handle and captureHandle members are
  // left out because they hold marker bytes, not objects.
  ~Buffers() {
    folvex_workspace_destroy(workspace);
    folvex_workspace_destroy(fresh);
    folvex_capture_destroy(capture);
  }
  // True while every output byte still has the marker value. The input plane and the raw memory
  // for the init calls are not compared. An output member added to Buffers needs a term here as
  // well as its memset in the constructor.
  bool unwritten() const {
    auto all = [](const void* p, size_t n) {
      const auto* b = static_cast<const uint8_t*>(p);
      for (size_t i = 0; i < n; ++i) {
        if (b[i] != kUnwritten) return false;
      }
      return true;
    };
    return all(out.data(), out.size()) && all(words.data(), words.size() * sizeof(uint32_t)) &&
           all(&blur, sizeof blur) && all(&step, sizeof step) && all(floats, sizeof floats) &&
           all(ints, sizeof ints) && all(&handle, sizeof handle) && all(&captureHandle, sizeof captureHandle);
  }

  folvex_workspace* workspace = nullptr;
  folvex_workspace* fresh = nullptr;  // no distribution yet
  folvex_capture* capture = nullptr;
  // 6144 bytes: 3072 of luma, then the chroma at offset 3072, of which a 64 x 48 frame uses 1536.
  // The full length also serves as a 64 x 48 RGB565 image at 2 bytes a pixel.
  std::vector<uint8_t> grey = std::vector<uint8_t>(2 * kPixels, 100);  // also a dense NV21 frame
  const uint8_t* chroma() const { return grey.data() + kPixels; }
  // The first 6144 bytes can hold an RGB565 image of 64 x 48 or a luma plane; outChroma() starts
  // right behind them, so the two regular outputs never overlap. Some cases also pass this buffer
  // as the input, to provoke an overlap.
  std::vector<uint8_t> out = std::vector<uint8_t>(4 * kPixels);
  // Twice the 3072 pixels of a frame, 24576 bytes, so that cases with a widened stride can declare
  // 8 * kPixels bytes and still be telling the truth.
  std::vector<uint32_t> words = std::vector<uint32_t>(2 * kPixels);
  uint8_t* outChroma() { return out.data() + 2 * kPixels; }
  folvex_blur_result blur;
  folvex_capture_step step;
  float floats[8];
  int32_t ints[FOLVEX_SIGNATURE_LENGTH];
  folvex_workspace* handle;
  folvex_capture* captureHandle;
  // The alignment keeps the too-small cases about length: at an arbitrary address, misalignment
  // could be a second fault.
  alignas(64) uint8_t memory[4096];  // below a workspace and a capture object
  // Room for a capture object (it holds the motion rule's downsampled frame), aligned.
  std::vector<uint8_t> captureRoom = std::vector<uint8_t>(folvex_capture_size() + folvex_capture_alignment());
  void* captureMemory() {
    const size_t align = folvex_capture_alignment();
    // Skips to the next multiple of align. With align 16 and an address 8 past a multiple, 16 - 8
    // = 8 bytes are skipped; on a multiple, the outer remainder turns 16 into 0. At most align - 1
    // bytes are lost, so folvex_capture_size() bytes always remain.
    return captureRoom.data() + (align - reinterpret_cast<uintptr_t>(captureRoom.data()) % align) % align;
  }
};

// One faulty call: the name labels a failure, want is the exact status expected, and call receives
// a Buffers that no other case has used.
struct Case {
  const char* name;
  folvex_status want;
  std::function<folvex_status(Buffers&)> call;
};

// 1536 bytes: 24 chroma rows, half the luma rows, of 64 bytes each.
constexpr size_t kChroma = kPixels / 2;

// Fixes a good workspace and result, so that a case varies only the plane and its geometry.
folvex_status blur(Buffers& b, const uint8_t* grey, int32_t stride, size_t length, int32_t w, int32_t h) {
  return folvex_blur(b.workspace, grey, stride, length, w, h, &b.blur);
}
// Both input strides follow w. At the odd width 63 the strides are therefore 63 too, and no row is
// wider than its stride.
folvex_status toArgb(Buffers& b, int32_t w, int32_t h, size_t chromaLength, uint32_t* out, int32_t outStride,
                     size_t outLength) {
  return folvex_nv21_to_argb8888(b.grey.data(), w, kPixels, b.chroma(), w, chromaLength, w, h, out, outStride,
                                 outLength);
}
// One stride serves both output planes, since a chroma row has as many bytes as a luma row. The
// chroma length fits either orientation: 24 rows of 64 bytes and 32 rows of 48 bytes are both
// 1536.
folvex_status rotate(Buffers& b, int32_t rotation, int32_t outLumaStride, size_t outLumaLength) {
  return folvex_nv21_rotate(rotation, b.grey.data(), kW, kPixels, b.chroma(), kW, kChroma, kW, kH, b.out.data(),
                            outLumaStride, outLumaLength, b.outChroma(), outLumaStride, kChroma);
}

// RGBA bytes (read from the word buffer, which holds enough of them).
folvex_status rgba(Buffers& b, const uint8_t* input, int32_t stride, size_t length, int32_t w, int32_t h,
                   uint8_t* luma, size_t lumaLength) {
  // Both output strides equal w and the chroma goes to its regular place, which leaves the input
  // and the luma output for the cases to spoil.
  return folvex_rgba_to_nv21(input, stride, length, w, h, luma, w, lumaLength, b.outChroma(), w, kChroma);
}
// The words still hold marker bytes when used as pixels. Their values do not matter, because these
// calls must be refused.
const uint8_t* rgbaBytes(const Buffers& b) { return reinterpret_cast<const uint8_t*>(b.words.data()); }

// An entry may break more than one rule, and its status then also fixes which check comes first. A
// frame of 65536 x 32768 is 2147483648 pixels, one more than a signed 32-bit integer holds, and
// 46341 x 46341 is 2147488281; both calls declare only 3072 bytes, yet the size must be reported,
// not the short buffer.
const Case kCases[] = {
    {"rgba to nv21: null input", FOLVEX_ERROR_NULL_POINTER,
     [](Buffers& b) { return rgba(b, nullptr, 4 * kW, 4 * kPixels, kW, kH, b.out.data(), kPixels); }},
    {"rgba to nv21: odd height", FOLVEX_ERROR_ODD_SIZE,
     [](Buffers& b) { return rgba(b, rgbaBytes(b), 4 * kW, 4 * kPixels, kW, kH - 1, b.out.data(), kPixels); }},
    {"rgba to nv21: stride below 4 bytes a pixel", FOLVEX_ERROR_STRIDE_TOO_SMALL,
     [](Buffers& b) { return rgba(b, rgbaBytes(b), 4 * kW - 1, 4 * kPixels, kW, kH, b.out.data(), kPixels); }},
    {"rgba to nv21: input one byte short", FOLVEX_ERROR_BUFFER_TOO_SHORT,
     [](Buffers& b) { return rgba(b, rgbaBytes(b), 4 * kW, 4 * kPixels - 1, kW, kH, b.out.data(), kPixels); }},
    {"rgba to nv21: luma over the input", FOLVEX_ERROR_OVERLAP,
     [](Buffers& b) { return rgba(b, b.out.data(), 4 * kW, 4 * kPixels, kW, kH, b.out.data() + 8, kPixels); }},
    // Pointers and handles.
    {"blur: null plane", FOLVEX_ERROR_NULL_POINTER, [](Buffers& b) { return blur(b, nullptr, kW, kPixels, kW, kH); }},
    {"blur: null result", FOLVEX_ERROR_NULL_POINTER,
     [](Buffers& b) { return folvex_blur(b.workspace, b.grey.data(), kW, kPixels, kW, kH, nullptr); }},
    {"blur: null workspace", FOLVEX_ERROR_NULL_WORKSPACE,
     [](Buffers& b) { return folvex_blur(nullptr, b.grey.data(), kW, kPixels, kW, kH, &b.blur); }},
    {"statistics: null values", FOLVEX_ERROR_NULL_POINTER,
     [](Buffers& b) { return folvex_statistics(b.grey.data(), kW, kPixels, kW, kH, nullptr); }},
    {"distribution: null workspace", FOLVEX_ERROR_NULL_WORKSPACE,
     [](Buffers& b) { return folvex_bucket_distribution(nullptr, b.grey.data(), kW, kPixels, kW, kH, b.ints); }},
    {"signature: null workspace", FOLVEX_ERROR_NULL_WORKSPACE,
     [](Buffers& b) { return folvex_signature(nullptr, kW, kH, b.ints); }},
    {"distance: null second signature", FOLVEX_ERROR_NULL_POINTER,
     [](Buffers& b) { return folvex_signature_distance(b.ints, nullptr, 33, b.ints); }},
    {"edges: null output", FOLVEX_ERROR_NULL_POINTER,
     [](Buffers& b) { return folvex_edge_bitmap(b.grey.data(), kW, kPixels, kW, kH, nullptr, kW, kPixels); }},
    {"mirror: null chroma", FOLVEX_ERROR_NULL_POINTER,
     [](Buffers& b) { return folvex_nv21_mirror(b.out.data(), kW, kPixels, nullptr, kW, kChroma, kW, kH); }},
    {"rotate: null output chroma", FOLVEX_ERROR_NULL_POINTER,
     [](Buffers& b) {
       // Written out because the rotate helper always passes a valid chroma output. The strides
       // and lengths suit an unturned 64 x 48 frame, which leaves the null pointer as the only
       // fault.
       return folvex_nv21_rotate(0, b.grey.data(), kW, kPixels, b.chroma(), kW, kChroma, kW, kH, b.out.data(), kW,
                                 kPixels, nullptr, kW, kChroma);
     }},
    {"workspace create: null handle", FOLVEX_ERROR_NULL_POINTER,
     [](Buffers&) { return folvex_workspace_create(nullptr); }},
    {"capture feed: null capture", FOLVEX_ERROR_NULL_WORKSPACE,
     [](Buffers& b) { return folvex_capture_feed(nullptr, b.workspace, b.grey.data(), kW, kPixels, kW, kH, &b.step); }},
    {"capture feed: null workspace", FOLVEX_ERROR_NULL_WORKSPACE,
     [](Buffers& b) { return folvex_capture_feed(b.capture, nullptr, b.grey.data(), kW, kPixels, kW, kH, &b.step); }},
    // Sizes.
    {"blur: width 0", FOLVEX_ERROR_BAD_SIZE, [](Buffers& b) { return blur(b, b.grey.data(), kW, kPixels, 0, kH); }},
    {"blur: negative height", FOLVEX_ERROR_BAD_SIZE,
     [](Buffers& b) { return blur(b, b.grey.data(), kW, kPixels, kW, -1); }},
    {"blur: 65536 x 32768 pixels", FOLVEX_ERROR_SIZE_TOO_LARGE,
     [](Buffers& b) { return blur(b, b.grey.data(), 65536, kPixels, 65536, 32768); }},
    {"statistics: 46341 x 46341 pixels", FOLVEX_ERROR_SIZE_TOO_LARGE,
     [](Buffers& b) { return folvex_statistics(b.grey.data(), 46341, kPixels, 46341, 46341, b.floats); }},
    {"signature: height 0", FOLVEX_ERROR_BAD_SIZE, [](Buffers& b) { return folvex_signature(b.workspace, kW, 0, b.ints); }},
    {"distance: no entries", FOLVEX_ERROR_BAD_SIZE,
     [](Buffers& b) { return folvex_signature_distance(b.ints, b.ints, 0, b.ints); }},
    {"downsample: factor 0", FOLVEX_ERROR_BAD_SIZE,
     [](Buffers& b) { return folvex_downsample(b.grey.data(), kW, kPixels, kW, kH, 0, b.out.data(), kW, kPixels); }},
    {"argb to nv21: width -2", FOLVEX_ERROR_BAD_SIZE,
     [](Buffers& b) {
       // The width is negative but even, so the odd-size status cannot be the right answer;
       // strides and lengths stay those of a good 64-pixel frame.
       return folvex_argb8888_to_nv21(b.words.data(), 4 * kW, 4 * kPixels, -2, kH, b.out.data(), kW, kPixels,
                                      b.outChroma(), kW, kChroma);
     }},
    {"nv21: odd width", FOLVEX_ERROR_ODD_SIZE,
     [](Buffers& b) { return toArgb(b, kW - 1, kH, kChroma, b.words.data(), 4 * kW, 4 * kPixels); }},
    {"nv21: odd height", FOLVEX_ERROR_ODD_SIZE,
     [](Buffers& b) { return folvex_nv21_mirror(b.out.data(), kW, kPixels, b.outChroma(), kW, kChroma, kW, kH - 1); }},
    // Strides.
    {"blur: stride below the width", FOLVEX_ERROR_STRIDE_TOO_SMALL,
     [](Buffers& b) { return blur(b, b.grey.data(), kW - 1, kPixels, kW, kH); }},
    {"downsample: output stride below its width", FOLVEX_ERROR_STRIDE_TOO_SMALL,
     [](Buffers& b) { return folvex_downsample(b.grey.data(), kW, kPixels, kW, kH, 2, b.out.data(), kW / 2 - 1, kPixels); }},
    {"nv21: chroma stride below the width", FOLVEX_ERROR_STRIDE_TOO_SMALL,
     [](Buffers& b) {
       // A chroma row carries 32 two-byte pairs, 64 bytes, so a stride of 62 is exactly one pair
       // short.
       return folvex_nv21_to_rgb565(b.grey.data(), kW, kPixels, b.chroma(), kW - 2, kChroma, kW, kH, b.out.data(),
                                    2 * kW, 2 * kPixels);
     }},
    {"nv21 to argb: output stride below 4 bytes a pixel", FOLVEX_ERROR_STRIDE_TOO_SMALL,
     [](Buffers& b) { return toArgb(b, kW, kH, kChroma, b.words.data(), 4 * kW - 4, 4 * kPixels); }},
    {"rgb565 output stride below 2 bytes a pixel", FOLVEX_ERROR_STRIDE_TOO_SMALL,
     [](Buffers& b) {
       // A row of 64 two-byte pixels takes 128 bytes; 127 is the largest stride that is still too
       // small.
       return folvex_nv21_to_rgb565(b.grey.data(), kW, kPixels, b.chroma(), kW, kChroma, kW, kH, b.out.data(),
                                    2 * kW - 1, 2 * kPixels);
     }},
    {"rotate 90: output chroma stride below the turned width", FOLVEX_ERROR_STRIDE_TOO_SMALL,
     [](Buffers& b) {
       // The turned frame is 48 wide and 64 high. The luma stride of 48 and its 3072 bytes fit;
       // only the chroma stride of 46 is too small.
       return folvex_nv21_rotate(90, b.grey.data(), kW, kPixels, b.chroma(), kW, kChroma, kW, kH, b.out.data(), kH,
                                 kPixels, b.outChroma(), kH - 2, kChroma);
     }},
    // Declared lengths.
    {"blur: plane one byte short", FOLVEX_ERROR_BUFFER_TOO_SHORT,
     [](Buffers& b) { return blur(b, b.grey.data(), kW, kPixels - 1, kW, kH); }},
    {"blur: padded plane short of its last row", FOLVEX_ERROR_BUFFER_TOO_SHORT,
     [](Buffers& b) { return blur(b, b.grey.data(), kW + 8, size_t{kH - 1} * (kW + 8) + kW - 1, kW, kH); }},
    {"statistics: empty buffer", FOLVEX_ERROR_BUFFER_TOO_SHORT,
     [](Buffers& b) { return folvex_statistics(b.grey.data(), kW, 0, kW, kH, b.floats); }},
    {"downsample: output short", FOLVEX_ERROR_BUFFER_TOO_SHORT,
     [](Buffers& b) { return folvex_downsample(b.grey.data(), kW, kPixels, kW, kH, 3, b.out.data(), 22, 22 * 16 - 1); }},
    {"edges: output short", FOLVEX_ERROR_BUFFER_TOO_SHORT,
     [](Buffers& b) { return folvex_edge_bitmap(b.grey.data(), kW, kPixels, kW, kH, b.out.data(), kW, kPixels - 1); }},
    {"nv21: chroma short", FOLVEX_ERROR_BUFFER_TOO_SHORT,
     [](Buffers& b) { return toArgb(b, kW, kH, kChroma - 1, b.words.data(), 4 * kW, 4 * kPixels); }},
    {"nv21 to argb half: output short", FOLVEX_ERROR_BUFFER_TOO_SHORT,
     [](Buffers& b) {
       // The half-size image is 32 x 24 pixels: 24 rows of 128 bytes make 3072, so kPixels - 1 is
       // one byte short.
       return folvex_nv21_to_argb8888_half(b.grey.data(), kW, kPixels, b.chroma(), kW, kChroma, kW, kH,
                                           b.words.data(), 2 * kW, kPixels - 1);
     }},
    {"rgb565 to nv21: input short", FOLVEX_ERROR_BUFFER_TOO_SHORT,
     [](Buffers& b) {
       // 48 rows of 128 bytes need 6144. The grey buffer really has that many; only the declared
       // length is one less.
       return folvex_rgb565_to_nv21(b.grey.data(), 2 * kW, 2 * kPixels - 1, kW, kH, b.out.data(), kW, kPixels,
                                    b.outChroma(), kW, kChroma);
     }},
    {"rotate 90: output luma short for the turned frame", FOLVEX_ERROR_BUFFER_TOO_SHORT,
     [](Buffers& b) { return rotate(b, 90, kH, size_t{kW} * kH - 1); }},
    {"workspace init: memory too small", FOLVEX_ERROR_BUFFER_TOO_SHORT,
     [](Buffers& b) { return folvex_workspace_init(b.memory, sizeof b.memory, &b.handle); }},
    {"capture init: memory too small", FOLVEX_ERROR_BUFFER_TOO_SHORT,
     [](Buffers& b) { return folvex_capture_init(b.memory, 1, nullptr, &b.captureHandle); }},
    // Rotation, alignment, overlap, state and settings.
    {"rotate by 45", FOLVEX_ERROR_BAD_ROTATION, [](Buffers& b) { return rotate(b, 45, kW, kPixels); }},
    {"rotate by 270", FOLVEX_ERROR_BAD_ROTATION, [](Buffers& b) { return rotate(b, 270, kW, kPixels); }},
    {"rotate by -90", FOLVEX_ERROR_BAD_ROTATION, [](Buffers& b) { return rotate(b, -90, kW, kPixels); }},
    {"nv21 to argb: output off a 4-byte boundary", FOLVEX_ERROR_MISALIGNED,
     [](Buffers& b) {
       // A vector's storage starts on a 4-byte boundary at least, so one byte further is certain
       // to be off it.
       return toArgb(b, kW, kH, kChroma, reinterpret_cast<uint32_t*>(b.out.data() + 1), 4 * kW, 4 * kPixels);
     }},
    {"nv21 to argb: output stride not a multiple of 4", FOLVEX_ERROR_MISALIGNED,
     [](Buffers& b) { return toArgb(b, kW, kH, kChroma, b.words.data(), 4 * kW + 2, 8 * kPixels); }},
    {"argb to nv21: input stride not a multiple of 4", FOLVEX_ERROR_MISALIGNED,
     [](Buffers& b) {
       // The stride of 257 is above the 256 bytes a row needs, and the declared 24576 bytes cover
       // all 48 rows, so neither the stride nor the length check has anything to report.
       return folvex_argb8888_to_nv21(b.words.data(), 4 * kW + 1, 8 * kPixels, kW, kH, b.out.data(), kW, kPixels,
                                      b.outChroma(), kW, kChroma);
     }},
    {"workspace init: misaligned memory", FOLVEX_ERROR_MISALIGNED,
     [](Buffers& b) {
       // Static, so that the block is allocated once and outlives the call. The two extra
       // alignments cover the step to a boundary and the deliberate extra byte below.
       static std::vector<uint8_t> big(folvex_workspace_size() + 2 * folvex_workspace_alignment());
       // Moves on by 1 to a whole alignment: storage that already sits on a boundary advances to
       // the next one, which the spare room allows for.
       uint8_t* aligned = big.data() + (folvex_workspace_alignment() -
                                        reinterpret_cast<uintptr_t>(big.data()) % folvex_workspace_alignment());
       // One byte past a boundary, with the full size declared, so misalignment is the only fault.
       return folvex_workspace_init(aligned + 1, folvex_workspace_size(), &b.handle);
     }},
    {"downsample: output overlaps the input", FOLVEX_ERROR_OVERLAP,
     [](Buffers& b) { return folvex_downsample(b.out.data(), kW, kPixels, kW, kH, 2, b.out.data() + 1, kW, kPixels); }},
    {"edges: same buffer, other stride", FOLVEX_ERROR_OVERLAP,
     [](Buffers& b) {
       // With strides 64 and 65 the rows drift apart: output row 1 would cover bytes 65 to 128,
       // and byte 128 is the first pixel of input row 2, which a pass from top to bottom has not
       // read yet.
       return folvex_edge_bitmap(b.out.data(), kW, kPixels, kW, kH, b.out.data(), kW + 1, 2 * kPixels);
     }},
    {"nv21 to rgb565: output over the chroma", FOLVEX_ERROR_OVERLAP,
     [](Buffers& b) {
       // The luma takes bytes 0 to 3071 and the chroma 3072 to 4607. The output starts at 3082, so
       // it is clear of the luma and collides with the chroma alone.
       return folvex_nv21_to_rgb565(b.out.data(), kW, kPixels, b.out.data() + kPixels, kW, kChroma, kW, kH,
                                    b.out.data() + kPixels + 10, 2 * kW, 2 * kPixels);
     }},
    {"argb to nv21: luma and chroma overlap", FOLVEX_ERROR_OVERLAP,
     [](Buffers& b) {
       // The luma ends at byte 3071 and the chroma begins on that same byte. The input is a
       // separate buffer, so this is a one-byte overlap between two outputs.
       return folvex_argb8888_to_nv21(b.words.data(), 4 * kW, 4 * kPixels, kW, kH, b.out.data(), kW, kPixels,
                                      b.out.data() + kPixels - 1, kW, kChroma);
     }},
    {"rotate: output is the input", FOLVEX_ERROR_OVERLAP,
     [](Buffers& b) {
       // A half turn keeps the frame at 64 x 48, so every stride and length fits and only the
       // shared buffers are wrong.
       return folvex_nv21_rotate(180, b.out.data(), kW, kPixels, b.outChroma(), kW, kChroma, kW, kH, b.out.data(), kW,
                                 kPixels, b.outChroma(), kW, kChroma);
     }},
    {"signature: no distribution in the workspace", FOLVEX_ERROR_NO_DISTRIBUTION,
     [](Buffers& b) { return folvex_signature(b.fresh, kW, kH, b.ints); }},
    {"signature: the distribution was of another size", FOLVEX_ERROR_NO_DISTRIBUTION,
     [](Buffers& b) { return folvex_signature(b.workspace, kW, kH - 2, b.ints); }},
    {"capture: negative threshold", FOLVEX_ERROR_BAD_SETTING,
     [](Buffers& b) {
       folvex_capture_settings s;
       folvex_capture_default_settings(&s);
       // Starting from the default settings leaves the threshold as the one bad field; the other
       // two settings cases work the same way.
       s.threshold = -1;
       return folvex_capture_create(&s, &b.captureHandle);
     }},
    {"capture: unknown rule", FOLVEX_ERROR_BAD_SETTING,
     [](Buffers& b) {
       folvex_capture_settings s;
       folvex_capture_default_settings(&s);
       s.rule = 77;
       return folvex_capture_create(&s, &b.captureHandle);
     }},
    {"capture: negative steady count", FOLVEX_ERROR_BAD_SETTING,
     [](Buffers& b) {
       folvex_capture_settings s;
       folvex_capture_default_settings(&s);
       s.steady_frames = -3;
       // Goes through init instead of create, so the memory has to be aligned and of full size;
       // otherwise a memory fault could be reported in place of the setting.
       return folvex_capture_init(b.captureMemory(), folvex_capture_size(), &s, &b.captureHandle);
     }},
};

TEST(CapiBadInput, EveryFaultHasItsStatusAndWritesNothing) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new set for each case, so that a stray write or a changed workspace in one cannot affect
    // the next.
    Buffers b;
    // Guards the check after the call: if the setup itself had left an output unmarked, the later
    // comparison would say nothing about the call.
    ASSERT_TRUE(b.unwritten());
    const folvex_status got = c.call(b);
    // EXPECT rather than ASSERT, so one wrong status does not keep the remaining cases from
    // running.
    EXPECT_EQ(got, c.want) << folvex_status_string(got);
    EXPECT_TRUE(b.unwritten());
  }
}

TEST(CapiBadInput, EveryStatusHasItsOwnText) {
  std::vector<std::string> seen;
  // Relies on the status values running without gaps from FOLVEX_OK to FOLVEX_ERROR_OUT_OF_MEMORY.
  // A status added after the last one is not covered until this bound moves.
  for (int s = FOLVEX_OK; s <= FOLVEX_ERROR_OUT_OF_MEMORY; ++s) {
    const std::string text = folvex_status_string(static_cast<folvex_status>(s));
    EXPECT_NE(text, "unknown status") << s;
    // The current text is not in the list yet, so a count above 0 means that an earlier status has
    // the same text.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << text;
    seen.push_back(text);
  }
  // A value outside the range must still give a readable string, the same fallback that the loop
  // rules out for real statuses.
  EXPECT_STREQ(folvex_status_string(static_cast<folvex_status>(99)), "unknown status");
}

// A failed feed leaves the sequence where it was: the good frames around it
// count as consecutive.
TEST(CapiBadInput, AFailedFeedLeavesTheSequence) {
  Buffers b;
  folvex_capture_step step;
  // Each rule: the first rule's signature distance, the motion rule's move.
  folvex_capture_settings s;
  folvex_capture_default_settings(&s);
  s.rule = FOLVEX_CAPTURE_RULE_SIGNATURE;
  folvex_capture* signature = nullptr;
  ASSERT_EQ(folvex_capture_create(&s, &signature), FOLVEX_OK);
  // The same page is fed every time, so any two good frames in a row are identical and must count
  // as steady.
  const std::vector<uint8_t> page = testing::pageFrame(kW, kH, 1);
  for (folvex_capture* capture : {b.capture, signature}) {
    // The capture in Buffers was created with null settings and is the one checked through
    // has_move; the other was given the signature rule and is checked through has_distance.
    const bool motion = capture == b.capture;
    ASSERT_EQ(folvex_capture_feed(capture, b.workspace, page.data(), kW, kPixels, kW, kH, &step), FOLVEX_OK);
    // The first frame has no predecessor to compare with, so there is no measurement yet.
    EXPECT_EQ(motion ? step.has_move : step.has_distance, 0);
    // The plane is declared one byte short, so the feed is refused between two good ones.
    EXPECT_EQ(folvex_capture_feed(capture, b.workspace, page.data(), kW, kPixels - 1, kW, kH, &step),
              FOLVEX_ERROR_BUFFER_TOO_SHORT);
    ASSERT_EQ(folvex_capture_feed(capture, b.workspace, page.data(), kW, kPixels, kW, kH, &step), FOLVEX_OK);
    // A measurement now exists, which shows that the first good frame was still remembered after
    // the refused feed.
    EXPECT_EQ(motion ? step.has_move : step.has_distance, 1);
    // One steady step, from the single pair of good frames; a refused feed that cleared or
    // advanced the count would show here.
    EXPECT_EQ(step.steady_frames, 1);
  }
  // This capture was created outside Buffers, whose destructor releases only its own.
  folvex_capture_destroy(signature);
}

}  // namespace
}  // namespace folvex
