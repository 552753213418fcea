/* The native side of the in-browser capture figure: the whole capture
 * decision (folvex_capture_feed, default rule) over a sequence of grey
 * frames, the same passes as bench/web/capture.js makes in the browser: each
 * pass resets the decider and feeds every frame once. Prints one JSON line:
 * the per-frame time of each measured pass and the first pass's decisions,
 * so the script can check that both sides decided the same frames alike.
 *
 *   capture_native FRAMES.bin WIDTH HEIGHT COUNT PASSES
 */
#define _POSIX_C_SOURCE 199309L /* clock_gettime under -std=c99 */
#include <folvex/folvex.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int fail(const char *what) {
  fprintf(stderr, "capture_native: %s\n", what);
  return 1;
}

int main(int argc, char **argv) {
  if (argc != 6) return fail("usage: capture_native FRAMES.bin WIDTH HEIGHT COUNT PASSES");
  const int32_t width = atoi(argv[2]), height = atoi(argv[3]), count = atoi(argv[4]), passes = atoi(argv[5]);
  if (width < 1 || height < 1 || count < 1 || passes < 1) return fail("sizes and counts must be positive");
  const size_t frameBytes = (size_t)width * (size_t)height;
  uint8_t *frames = malloc(frameBytes * (size_t)count);
  FILE *in = fopen(argv[1], "rb");
  if (frames == NULL || in == NULL || fread(frames, frameBytes, (size_t)count, in) != (size_t)count) {
    return fail("cannot read the frames");
  }
  fclose(in);

  folvex_workspace *workspace = NULL;
  folvex_capture *capture = NULL;
  if (folvex_workspace_create(&workspace) != FOLVEX_OK || folvex_capture_create(NULL, &capture) != FOLVEX_OK) {
    return fail("cannot create the workspace or the decider");
  }
  int32_t *decisions = malloc(sizeof(int32_t) * (size_t)count);
  double *perFrame = malloc(sizeof(double) * (size_t)passes);
  if (decisions == NULL || perFrame == NULL) return fail("out of memory");
  /* One pass unmeasured first, as the browser side warms up too. */
  for (int32_t pass = -1; pass < passes; ++pass) {
    if (folvex_capture_reset(capture) != FOLVEX_OK) return fail("reset failed");
    const double start = seconds();
    for (int32_t i = 0; i < count; ++i) {
      folvex_capture_step step;
      if (folvex_capture_feed(capture, workspace, frames + frameBytes * (size_t)i, width, frameBytes, width, height,
                              &step) != FOLVEX_OK) {
        return fail("feed failed");
      }
      if (pass == 0) decisions[i] = step.reason;
    }
    if (pass >= 0) perFrame[pass] = (seconds() - start) / count;
  }

  printf("{\"perFrameSeconds\": [");
  for (int32_t pass = 0; pass < passes; ++pass) printf("%s%.9g", pass ? ", " : "", perFrame[pass]);
  printf("], \"decisions\": [");
  for (int32_t i = 0; i < count; ++i) printf("%s\"%s\"", i ? ", " : "", folvex_capture_reason_string(decisions[i]));
  printf("]}\n");
  folvex_capture_destroy(capture);
  folvex_workspace_destroy(workspace);
  free(decisions);
  free(perFrame);
  free(frames);
  return 0;
}
