/* The C call that folvex.blur makes, timed in C: folvex_blur on one grey
 * frame read from a raw file, in rounds of calls; prints each round's
 * nanoseconds per call, one a line. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "folvex/folvex.h"

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char **argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: blur_call FRAME.y WIDTH HEIGHT ROUNDS CALLS\n");
    return 2;
  }
  const int32_t width = atoi(argv[2]), height = atoi(argv[3]);
  const int rounds = atoi(argv[4]), calls = atoi(argv[5]);
  const size_t length = (size_t)width * (size_t)height;
  uint8_t *frame = malloc(length);
  FILE *f = fopen(argv[1], "rb");
  if (frame == NULL || f == NULL || fread(frame, 1, length, f) != length) {
    fprintf(stderr, "blur_call: cannot read %s\n", argv[1]);
    return 1;
  }
  fclose(f);
  folvex_workspace *workspace = NULL;
  if (folvex_workspace_create(&workspace) != FOLVEX_OK) return 1;
  folvex_blur_result result;
  for (int r = 0; r < rounds; ++r) {
    const double start = now();
    for (int i = 0; i < calls; ++i) {
      if (folvex_blur(workspace, frame, width, length, width, height, &result) != FOLVEX_OK) return 1;
    }
    printf("%.1f\n", (now() - start) * 1e9 / calls);
  }
  folvex_workspace_destroy(workspace);
  free(frame);
  return 0;
}
