/* What the web module adds to the C interface: the allocator every buffer
 * of the package comes from, counted so tests can tell that frames reuse
 * their buffers, and the facts index.js needs about this build. */
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "folvex/folvex.h"

#define WEB_EXPORT __attribute__((used, visibility("default")))

/* index.js reads a capture step and a blur result at these offsets. */
_Static_assert(offsetof(folvex_blur_result, sharp_share) == 4, "blur result layout");
_Static_assert(offsetof(folvex_blur_result, quadrant_share) == 8, "blur result layout");
_Static_assert(offsetof(folvex_blur_result, edge_count) == 24, "blur result layout");
_Static_assert(offsetof(folvex_blur_result, sharp_edge_count) == 40, "blur result layout");
_Static_assert(sizeof(folvex_blur_result) == 56, "blur result layout");
_Static_assert(offsetof(folvex_capture_step, reason) == 4, "capture step layout");
_Static_assert(offsetof(folvex_capture_step, has_distance) == 8, "capture step layout");
_Static_assert(offsetof(folvex_capture_step, distance) == 12, "capture step layout");
_Static_assert(offsetof(folvex_capture_step, steady_frames) == 16, "capture step layout");
_Static_assert(offsetof(folvex_capture_step, page_distance) == 20, "capture step layout");
_Static_assert(offsetof(folvex_capture_step, blur) == 24, "capture step layout");
_Static_assert(sizeof(folvex_capture_step) <= 128, "capture step fits the result area");
_Static_assert(sizeof(folvex_capture_settings) == 12, "capture settings layout");

static uint32_t allocations;

/* `size` bytes aligned to `alignment` (a power of two), or NULL. */
WEB_EXPORT void *folvex_web_alloc(size_t size, size_t alignment) {
  if (alignment < sizeof(void *)) alignment = sizeof(void *);
  void *memory = NULL;
  if (posix_memalign(&memory, alignment, size) != 0) return NULL;
  ++allocations;
  return memory;
}

WEB_EXPORT void folvex_web_free(void *memory) { free(memory); }

/* Allocations made since the module started (frees do not count down). */
WEB_EXPORT uint32_t folvex_web_allocations(void) { return allocations; }

/* 1 when this module was built with 128-bit SIMD (its kernels use it). */
WEB_EXPORT int32_t folvex_web_simd(void) {
#ifdef __wasm_simd128__
  return 1;
#else
  return 0;
#endif
}
