/* A small program of the library's users: a workspace, the blur verdict of
 * a padded camera plane, an NV21 conversion and a capture sequence. Prints
 * one line and exits 0 when every call gave what it should. */
#include <folvex/folvex.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define W 320
#define H 240
#define STRIDE 336 /* a camera's padded rows */

static int failures = 0;

static void check(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "consumer: %s\n", what);
    ++failures;
  }
}

static void expect_ok(folvex_status status, const char *call) {
  if (status != FOLVEX_OK) {
    fprintf(stderr, "consumer: %s: %s\n", call, folvex_status_string(status));
    ++failures;
  }
}

int main(void) {
  static uint8_t luma[STRIDE * H];
  static uint8_t chroma[STRIDE * (H / 2)];
  static uint32_t argb[W * H];
  folvex_workspace *workspace = NULL;
  folvex_capture *capture = NULL;
  folvex_blur_result blur;
  folvex_capture_step step;
  int x, y, frame, captured = 0;
  uint32_t noise = 1;

  check(strcmp(folvex_version(), EXPECTED_VERSION) == 0, "the library's version is not the package's");
  expect_ok(folvex_workspace_create(&workspace), "folvex_workspace_create");
  expect_ok(folvex_capture_create(NULL, &capture), "folvex_capture_create");
  if (failures) return 1;

  /* Flat grey: blurred. */
  memset(luma, 120, sizeof luma);
  memset(chroma, 128, sizeof chroma);
  expect_ok(folvex_blur(workspace, luma, STRIDE, sizeof luma, W, H, &blur), "folvex_blur");
  check(blur.blurred == 1, "a flat frame is not blurred");

  /* Lines of one-pixel strokes on paper with a little noise, like text in
   * focus: sharp. */
  for (y = 0; y < H; ++y) {
    for (x = 0; x < W; ++x) {
      noise = noise * 1664525u + 1013904223u;
      luma[y * STRIDE + x] = (uint8_t)(y % 9 < 5 && x % 5 == 2 ? 30 : 170 + (noise >> 28));
    }
  }
  expect_ok(folvex_blur(workspace, luma, STRIDE, sizeof luma, W, H, &blur), "folvex_blur");
  check(blur.blurred == 0 && blur.sharp_share > 0.05f, "a frame of fine strokes is not sharp");

  /* Grey chroma: every pixel's red, green and blue are equal. */
  expect_ok(folvex_nv21_to_argb8888(luma, STRIDE, sizeof luma, chroma, STRIDE, sizeof chroma, W, H, argb, W * 4,
                                    sizeof argb),
            "folvex_nv21_to_argb8888");
  check((argb[0] >> 24) == 0xff && ((argb[0] >> 16) & 0xff) == (argb[0] & 0xff), "the conversion is not grey");

  /* The same frame held still: taken once, at the fourth (the default rule
   * wants three still frames after the first). */
  for (frame = 1; frame <= 5; ++frame) {
    expect_ok(folvex_capture_feed(capture, workspace, luma, STRIDE, sizeof luma, W, H, &step), "folvex_capture_feed");
    if (step.capture) captured = captured * 10 + frame;
  }
  check(captured == 4, "the still frames are not taken once at the fourth");

  /* A bad argument is a status, not a crash. */
  check(folvex_blur(workspace, luma, W - 1, sizeof luma, W, H, &blur) == FOLVEX_ERROR_STRIDE_TOO_SMALL,
        "a short stride is not rejected");

  folvex_capture_destroy(capture);
  folvex_workspace_destroy(workspace);
  if (failures) return 1;
  printf("consumer: folvex %s, %d CPUs, all calls as expected\n", folvex_version(), folvex_cpu_count());
  return 0;
}
