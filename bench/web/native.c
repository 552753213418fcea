/* The native side of scripts/bench-web.sh: the C interface's jobs at one
 * frame size, timed the way bench/web/bench.mjs times the web package
 * under node, so the two print comparable lines. For each job, batches of
 * calls sized to about 20 ms are timed `repetitions` times; the line gives
 * the median per-call time in microseconds.
 *
 * usage: folvex_web_native_bench [WIDTH HEIGHT [REPETITIONS]]
 * output: one JSON object {"job": microseconds, ...} */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "folvex/folvex.h"

/* Times a table of argument-free jobs, which take their input from file-scope buffers and leave
   one result in sink. main allocates and fills the buffers, creates the workspace and the decider,
   and runs the signature job once so that the distance job has two signatures to compare. It then
   sizes a batch for each table entry, times the repetitions and prints the median. The jobs share
   output buffers, so some read what an earlier one left: the ARGB to NV21 job converts the pixels
   last written to argb. */
static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

/* The frame both sides time: smooth shading with fine detail (bench/frames.h). */
static void fill(uint8_t *out, int32_t width, int32_t rows) {
  /* Unsigned arithmetic wraps modulo 2^32, so the same seed gives the same bytes on each run. Bits
     16 to 20 add 0 to 31 to the shading: the first step gives 3554416254, whose bits there are 28,
     so the first byte is 28. The cast also wraps the shading: at x = 1279, y = 719 it is 339,
     stored as 83 plus the noise. */
  uint32_t noise = 12345;
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      out[(size_t)y * (size_t)width + (size_t)x] = (uint8_t)((x + 2 * y) / 8 + ((noise >> 16) & 31));
    }
  }
}

static int32_t width, height;
static size_t pixels;
/* chroma points into frame, just past the luma plane, and is not an allocation of its own. */
static uint8_t *frame, *chroma, *grey_out, *nv21_out, *rgba;
static uint32_t *argb;
static folvex_workspace *workspace;
static folvex_capture *capture;
static int32_t signature_a[FOLVEX_SIGNATURE_LENGTH], signature_b[FOLVEX_SIGNATURE_LENGTH];
/* Volatile, so the compiler must perform each store and the value stored has to be computed. */
static volatile int32_t sink;

/* Ends the process on a failed call, so a rejected job cannot be reported as a fast one. */
static void expect(folvex_status status, const char *what) {
  if (status != FOLVEX_OK) {
    fprintf(stderr, "%s: %s\n", what, folvex_status_string(status));
    exit(1);
  }
}

static void job_blur(void) {
  folvex_blur_result r;
  expect(folvex_blur(workspace, frame, width, pixels, width, height, &r), "blur");
  sink = r.blurred;
}
static void job_statistics(void) {
  float v[FOLVEX_STATISTICS_COUNT];
  expect(folvex_statistics(frame, width, pixels, width, height, v), "statistics");
  sink = (int32_t)v[1];
}
static void job_distribution(void) {
  int32_t counts[FOLVEX_BUCKET_COUNT];
  expect(folvex_bucket_distribution(workspace, frame, width, pixels, width, height, counts), "distribution");
  sink = counts[0];
}
/* The signature is read from what the distribution leaves in the workspace for the same size, so
   this time includes both calls. */
static void job_signature(void) {
  int32_t counts[FOLVEX_BUCKET_COUNT];
  expect(folvex_bucket_distribution(workspace, frame, width, pixels, width, height, counts), "distribution");
  expect(folvex_signature(workspace, width, height, signature_b), "signature");
  sink = signature_b[32];
}
static void job_distance(void) {
  int32_t d;
  expect(folvex_signature_distance(signature_a, signature_b, FOLVEX_SIGNATURE_LENGTH, &d), "distance");
  sink = d;
}
static void job_downsample(void) {
  const int32_t w = folvex_downsampled_size(width, 3), h = folvex_downsampled_size(height, 3);
  expect(folvex_downsample(frame, width, pixels, width, height, 3, grey_out, w, (size_t)w * (size_t)h), "downsample");
  sink = grey_out[0];
}
/* The pixel read back is row 1, column 1, which exists because main refuses sizes below 2. */
static void job_edges(void) {
  expect(folvex_edge_bitmap(frame, width, pixels, width, height, grey_out, width, pixels), "edges");
  sink = grey_out[width + 1];
}
/* Strides and lengths are in bytes although argb holds words. The chroma plane has height / 2 rows
   of width bytes, which is pixels / 2. */
static void job_nv21_to_argb(void) {
  expect(folvex_nv21_to_argb8888(frame, width, pixels, chroma, width, pixels / 2, width, height, argb, 4 * width,
                                 4 * pixels),
         "nv21 to argb");
  sink = (int32_t)argb[0];
}
/* Half of each side at 4 bytes a pixel: rows of 2 * width bytes, height / 2 of them, pixels bytes
   in all. */
static void job_nv21_to_argb_half(void) {
  expect(folvex_nv21_to_argb8888_half(frame, width, pixels, chroma, width, pixels / 2, width, height, argb,
                                      2 * width, pixels),
         "nv21 to argb half");
  sink = (int32_t)argb[0];
}
/* Two bytes a pixel make this the largest use of grey_out, and the reason it is allocated at 2 *
   pixels. */
static void job_nv21_to_rgb565(void) {
  expect(folvex_nv21_to_rgb565(frame, width, pixels, chroma, width, pixels / 2, width, height, grey_out, 2 * width,
                               2 * pixels),
         "nv21 to rgb565");
  sink = grey_out[0];
}
static void job_argb_to_nv21(void) {
  expect(folvex_argb8888_to_nv21(argb, 4 * width, 4 * pixels, width, height, nv21_out, width, pixels,
                                 nv21_out + pixels, width, pixels / 2),
         "argb to nv21");
  sink = nv21_out[0];
}
/* Takes the first half of the rgba bytes as 16-bit pixels. */
static void job_rgb565_to_nv21(void) {
  expect(folvex_rgb565_to_nv21(rgba, 2 * width, 2 * pixels, width, height, nv21_out, width, pixels,
                               nv21_out + pixels, width, pixels / 2),
         "rgb565 to nv21");
  sink = nv21_out[0];
}
static void job_rgba_to_nv21(void) {
  expect(folvex_rgba_to_nv21(rgba, 4 * width, 4 * pixels, width, height, nv21_out, width, pixels, nv21_out + pixels,
                             width, pixels / 2),
         "rgba to nv21");
  sink = nv21_out[0];
}
/* The decider keeps its state between calls and is not reset here, so a batch is one long run of
   the same still frame. */
static void job_capture(void) {
  folvex_capture_step step;
  expect(folvex_capture_feed(capture, workspace, frame, width, pixels, width, height, &step), "capture");
  sink = step.reason;
}
/* Feeds only the luma plane of the frame just converted, to the same decider that job_capture
   used. */
static void job_capture_rgba(void) {
  job_rgba_to_nv21();
  folvex_capture_step step;
  expect(folvex_capture_feed(capture, workspace, nv21_out, width, pixels, width, height, &step), "capture");
  sink = step.reason;
}

struct job {
  const char *name;
  void (*run)(void);
};

/* Table order is both the run order and the order of the keys in the output. */
static const struct job jobs[] = {
    {"blur", job_blur},
    {"statistics", job_statistics},
    {"distribution", job_distribution},
    {"signature", job_signature},
    {"distance", job_distance},
    {"downsample", job_downsample},
    {"edgeBitmap", job_edges},
    {"nv21ToArgb8888", job_nv21_to_argb},
    {"nv21ToArgb8888Half", job_nv21_to_argb_half},
    {"nv21ToRgb565", job_nv21_to_rgb565},
    {"argb8888ToNv21", job_argb_to_nv21},
    {"rgb565ToNv21", job_rgb565_to_nv21},
    {"rgbaToNv21", job_rgba_to_nv21},
    {"capture", job_capture},
    {"captureRgba", job_capture_rgba},
};

/* Compares instead of subtracting: times are fractions of a second, and a difference cast to int
   would be 0. */
static int compare(const void *a, const void *b) {
  const double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}

int main(int argc, char **argv) {
  /* Width and height count only as a pair; with a single argument both defaults stand. */
  width = argc > 2 ? atoi(argv[1]) : 1280;
  height = argc > 2 ? atoi(argv[2]) : 720;
  const int repetitions = argc > 3 ? atoi(argv[3]) : 15;
  /* NV21 needs even sides, and times has room for 101 repetitions. Text that atoi reads as 0 is
     refused here too. */
  if (width < 2 || height < 2 || width % 2 || height % 2 || repetitions < 1 || repetitions > 101) {
    fprintf(stderr, "usage: folvex_web_native_bench [WIDTH HEIGHT [REPETITIONS]] (even sizes)\n");
    return 2;
  }
  pixels = (size_t)width * (size_t)height;
  frame = malloc(pixels * 3 / 2);
  grey_out = malloc(2 * pixels);
  nv21_out = malloc(pixels * 3 / 2);
  rgba = malloc(4 * pixels);
  argb = malloc(4 * pixels);
  if (!frame || !grey_out || !nv21_out || !rgba || !argb) return 1;
  /* One fill covers both planes: height * 3 / 2 rows of width bytes are the luma and then the
     chroma. */
  fill(frame, width, height * 3 / 2);
  chroma = frame + pixels;
  fill(rgba, 4 * width, height);
  memcpy(argb, rgba, 4 * pixels);
  expect(folvex_workspace_create(&workspace), "workspace");
  expect(folvex_capture_create(NULL, &capture), "capture");
  /* Must follow the workspace's creation. It fills signature_b, which is then copied so that the
     distance job has both its inputs. */
  job_signature();
  memcpy(signature_a, signature_b, sizeof signature_a);

  double times[101];
  printf("{");
  for (size_t j = 0; j < sizeof jobs / sizeof jobs[0]; ++j) {
    /* Batch size: enough calls for about 20 ms. */
    jobs[j].run();
    /* Doubles the batch until it takes over 20 ms: a job of 1 microsecond stops at 32768 calls,
       since 16384 take only about 16 ms. The cap of 2^24 ends the loop for very short jobs and
       keeps the doubling within int32_t. */
    int32_t batch = 1;
    for (;;) {
      const double start = now();
      for (int32_t i = 0; i < batch; ++i) jobs[j].run();
      if (now() - start > 0.02 || batch >= (1 << 24)) break;
      batch *= 2;
    }
    for (int r = 0; r < repetitions; ++r) {
      const double start = now();
      for (int32_t i = 0; i < batch; ++i) jobs[j].run();
      times[r] = (now() - start) / batch;
    }
    /* After sorting, index repetitions / 2 is the median for an odd count, such as 7 of 15, and
       the upper of the middle two for an even one. */
    qsort(times, (size_t)repetitions, sizeof times[0], compare);
    printf("%s\"%s\": %.4f", j ? ", " : "", jobs[j].name, 1e6 * times[repetitions / 2]);
  }
  printf("}\n");
  folvex_capture_destroy(capture);
  folvex_workspace_destroy(workspace);
  free(frame);
  free(grey_out);
  free(nv21_out);
  free(rgba);
  free(argb);
  return 0;
}
