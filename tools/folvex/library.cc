/*
 * Calls the C library on tightly packed images: the row steps and plane lengths it asks for are
 * worked out here from width and height, so callers pass little more than pointers and a size.
 * Buffers belong to the caller and must already have their full length, because the lengths passed
 * on are computed, not measured. Statuses go through expectOk, which turns a failure into an
 * exception, so results may be used once a wrapper has returned.
 */
#include "library.h"

#include <string>

#include "tool_error.h"

namespace folvex::tool {
namespace {

// The factors are widened before they are multiplied, so the product is not formed in 32 bits. A
// negative size would wrap to a huge length.
size_t bytes(int32_t width, int32_t height, int32_t bytesPerPixel = 1) {
  return static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(bytesPerPixel);
}

const uint8_t* chromaOf(const uint8_t* frame, int32_t width, int32_t height) { return frame + bytes(width, height); }
uint8_t* chromaOf(uint8_t* frame, int32_t width, int32_t height) { return frame + bytes(width, height); }

// The handle's initialiser runs before the constructor body, so create is given a null pointer to
// fill. If create fails, the constructor throws and the destructor does not run.
struct Workspace {
  Workspace() { expectOk(folvex_workspace_create(&handle), "folvex_workspace_create"); }
  ~Workspace() { folvex_workspace_destroy(handle); }
  folvex_workspace* handle = nullptr;
};

}  // namespace

void expectOk(folvex_status status, const char* call) {
  if (status != FOLVEX_OK) throw ToolError(std::string("internal error: ") + call + ": " + folvex_status_string(status));
}

// The workspace is created on the first call and kept until normal exit. Callers borrow the
// pointer and must not destroy it.
folvex_workspace* toolWorkspace() {
  static const Workspace workspace;
  return workspace.handle;
}

folvex_rect sceneCrop(int32_t width, int32_t height) {
  folvex_rect crop;
  expectOk(folvex_scene_crop(width, height, &crop), "folvex_scene_crop");
  return crop;
}

void statisticsOf(const uint8_t* grey, int32_t width, int32_t height, float values[FOLVEX_STATISTICS_COUNT]) {
  expectOk(folvex_statistics(grey, width, bytes(width, height), width, height, values), "folvex_statistics");
}

// The caller must size `small` with folvex_downsampled_size too, as makeThumbnail does, so that
// both sides agree on the rounding.
void downsampleGrey(const uint8_t* grey, int32_t width, int32_t height, int32_t factor, uint8_t* small) {
  const int32_t w = folvex_downsampled_size(width, factor), h = folvex_downsampled_size(height, factor);
  expectOk(folvex_downsample(grey, width, bytes(width, height), width, height, factor, small, w, bytes(w, h)),
           "folvex_downsample");
}

void edgeBitmapOf(const uint8_t* grey, int32_t width, int32_t height, uint8_t* edges) {
  expectOk(folvex_edge_bitmap(grey, width, bytes(width, height), width, height, edges, width, bytes(width, height)),
           "folvex_edge_bitmap");
}

// Chroma rows are as wide as luma rows, with half as many of them: 640x480 gives 307200 luma
// bytes, then 153600 of chroma. The output row step is in bytes, hence width * 4.
void nv21ToArgb(const uint8_t* frame, int32_t width, int32_t height, uint32_t* argb) {
  expectOk(folvex_nv21_to_argb8888(frame, width, bytes(width, height), chromaOf(frame, width, height), width,
                                   bytes(width, height / 2), width, height, argb, width * 4, bytes(width, height, 4)),
           "folvex_nv21_to_argb8888");
}

// The row step is evaluated from the left, halving first: a width of 640 gives 320 pixels, or 1280
// bytes.
void nv21ToArgbHalf(const uint8_t* frame, int32_t width, int32_t height, uint32_t* argb) {
  expectOk(folvex_nv21_to_argb8888_half(frame, width, bytes(width, height), chromaOf(frame, width, height), width,
                                        bytes(width, height / 2), width, height, argb, width / 2 * 4,
                                        bytes(width / 2, height / 2, 4)),
           "folvex_nv21_to_argb8888_half");
}

void nv21ToRgb565(const uint8_t* frame, int32_t width, int32_t height, uint8_t* rgb565) {
  expectOk(folvex_nv21_to_rgb565(frame, width, bytes(width, height), chromaOf(frame, width, height), width,
                                 bytes(width, height / 2), width, height, rgb565, width * 2, bytes(width, height, 2)),
           "folvex_nv21_to_rgb565");
}

void argbToNv21(const uint32_t* argb, int32_t width, int32_t height, uint8_t* frame) {
  expectOk(folvex_argb8888_to_nv21(argb, width * 4, bytes(width, height, 4), width, height, frame, width,
                                   bytes(width, height), chromaOf(frame, width, height), width,
                                   bytes(width, height / 2)),
           "folvex_argb8888_to_nv21");
}

void rgb565ToNv21(const uint8_t* rgb565, int32_t width, int32_t height, uint8_t* frame) {
  expectOk(folvex_rgb565_to_nv21(rgb565, width * 2, bytes(width, height, 2), width, height, frame, width,
                                 bytes(width, height), chromaOf(frame, width, height), width, bytes(width, height / 2)),
           "folvex_rgb565_to_nv21");
}

// Works in place, so a caller that still needs the unmirrored frame must copy it first.
void mirrorNv21(uint8_t* frame, int32_t width, int32_t height) {
  expectOk(folvex_nv21_mirror(frame, width, bytes(width, height), chromaOf(frame, width, height), width,
                              bytes(width, height / 2), width, height),
           "folvex_nv21_mirror");
}

// Only 90 swaps the sides: 640x480 becomes 480x640 with a row step of 480.
void rotateNv21(int32_t rotation, const uint8_t* frame, int32_t width, int32_t height, uint8_t* turned) {
  const int32_t tw = rotation == 90 ? height : width, th = rotation == 90 ? width : height;
  expectOk(folvex_nv21_rotate(rotation, frame, width, bytes(width, height), chromaOf(frame, width, height), width,
                              bytes(width, height / 2), width, height, turned, tw, bytes(tw, th),
                              chromaOf(turned, tw, th), tw, bytes(tw, th / 2)),
           "folvex_nv21_rotate");
}

}  // namespace folvex::tool
