/* Folvex: the C interface of the image library.
 *
 * Every call checks all of its arguments before it touches any memory: a
 * bad argument gives its own status and nothing is written (not even the
 * result structure). No call aborts, prints, logs, starts a thread or keeps
 * a pointer it was given after it returns. Only the create functions
 * allocate.
 *
 * Images
 *   A plane is given as its first byte, its row stride in bytes and the
 *   length in bytes the caller vouches for from that first byte. Row y of a
 *   plane starts at byte y * stride; the stride must be at least the bytes
 *   of one row, and the length at least (rows - 1) * stride + row bytes (the
 *   padding after the last row need not exist). Padding bytes inside a row
 *   stride are never read for a result and never written.
 *   - grey: one byte per pixel; row bytes = width.
 *   - NV21: a luma plane (width x height bytes, a grey plane) and an
 *     interleaved chroma plane of height / 2 rows of width bytes, holding
 *     width / 2 (V, U) pairs, one pair per 2 x 2 pixel block; each plane has
 *     its own stride. Width and height must be even. A dense NV21 buffer is
 *     luma = buffer, chroma = buffer + width * height, both strides = width.
 *   - ARGB8888: one uint32_t per pixel, alpha in bits 31-24, red 23-16,
 *     green 15-8, blue 7-0; row bytes = 4 * width. The pointer and the
 *     stride must be multiples of 4.
 *   - RGB565: two bytes per pixel, low byte first, red in bits 15-11, green
 *     10-5, blue 4-0; row bytes = 2 * width; any address and stride.
 *   Width and height must be at least 1, and width * height at most
 *   2^31 - 1.
 *
 * Threads
 *   Any call may run on any thread at any time. A workspace or a capture
 *   object is used by one call at a time: give each thread its own, and
 *   threads never wait on each other. Calls that only read their arguments
 *   may share input buffers.
 *
 * Kernels
 *   Each job runs the plain code or the vector kernels this processor has
 *   (NEON on ARM, SSE2 or AVX2 on x86-64); all give the same bytes. */
#ifndef FOLVEX_FOLVEX_H
#define FOLVEX_FOLVEX_H

#include <stddef.h>
#include <stdint.h>

#if defined(FOLVEX_BUILDING_LIBRARY) && defined(__GNUC__)
#define FOLVEX_API __attribute__((visibility("default")))
#else
#define FOLVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version and status --------------------------------------------------- */

/* The library's version, "MAJOR.MINOR.PATCH": the one the tool and the jar
 * show. A static string. */
FOLVEX_API const char *folvex_version(void);

typedef enum folvex_status {
  FOLVEX_OK = 0,
  FOLVEX_ERROR_NULL_POINTER = 1,       /* a pointer argument is NULL */
  FOLVEX_ERROR_NULL_WORKSPACE = 2,     /* the workspace (or capture object) is NULL */
  FOLVEX_ERROR_BAD_SIZE = 3,           /* a width, height, count or factor below 1 */
  FOLVEX_ERROR_SIZE_TOO_LARGE = 4,     /* width * height past 2^31 - 1 */
  FOLVEX_ERROR_STRIDE_TOO_SMALL = 5,   /* a stride shorter than one row */
  FOLVEX_ERROR_ODD_SIZE = 6,           /* NV21 needs an even width and height */
  FOLVEX_ERROR_BUFFER_TOO_SHORT = 7,   /* a declared length below what the sizes and strides reach */
  FOLVEX_ERROR_BAD_ROTATION = 8,       /* a rotation other than 0, 90 or 180 */
  FOLVEX_ERROR_MISALIGNED = 9,         /* an ARGB8888 pointer or stride not a multiple of 4, or workspace memory off its alignment */
  FOLVEX_ERROR_OVERLAP = 10,           /* an output overlaps an input where the job cannot work in place */
  FOLVEX_ERROR_NO_DISTRIBUTION = 11,   /* a signature asked of a workspace without a distribution of that size */
  FOLVEX_ERROR_BAD_SETTING = 12,       /* a capture setting out of its range */
  FOLVEX_ERROR_OUT_OF_MEMORY = 13      /* a create function could not allocate */
} folvex_status;

/* A short English description of a status ("null pointer", ...); for an
 * unknown value, "unknown status". A static string. */
FOLVEX_API const char *folvex_status_string(folvex_status status);

/* ---- Workspaces ----------------------------------------------------------- */

/* The scratch memory of the blur verdict and of the scene measures (the
 * distribution and the signature, which reads what the last distribution
 * of the same workspace left). About half a megabyte. */
typedef struct folvex_workspace folvex_workspace;

/* Allocates and prepares a workspace; *workspace is NULL on failure. */
FOLVEX_API folvex_status folvex_workspace_create(folvex_workspace **workspace);

/* Frees a workspace from folvex_workspace_create. NULL, and a workspace
 * prepared in caller memory, are left alone. */
FOLVEX_API void folvex_workspace_destroy(folvex_workspace *workspace);

/* For callers that allocate nothing while running: the bytes and the
 * alignment (a power of two) a workspace needs. */
FOLVEX_API size_t folvex_workspace_size(void);
FOLVEX_API size_t folvex_workspace_alignment(void);

/* Prepares a workspace in `size` bytes at `memory` (aligned to
 * folvex_workspace_alignment(), size >= folvex_workspace_size()). The
 * memory stays the caller's: it is the workspace until the caller reuses
 * or frees it; nothing needs destroying. */
FOLVEX_API folvex_status folvex_workspace_init(void *memory, size_t size, folvex_workspace **workspace);

/* ---- Sharpness ------------------------------------------------------------ */

/* A frame is blurred when its average sharp share is below this. */
#define FOLVEX_SHARP_SHARE_LIMIT 0.05f

typedef struct folvex_blur_result {
  int32_t blurred;            /* 1 when the average share is below 0.05, else 0 */
  float sharp_share;          /* the average of the four quadrant shares, 0 to 1 */
  float quadrant_share[4];    /* top-left, top-right, bottom-left, bottom-right */
  int32_t edge_count[4];      /* edges of each quadrant */
  int32_t sharp_edge_count[4];/* sharp edges among them */
} folvex_blur_result;

/* The blur verdict of a grey plane: a window of at most 256 x 256 pixels at
 * its centre, split into four quadrants, each analysed in three Haar levels
 * for edges and sharp edges. The plane is declared whole (its length reaches
 * the last row), but only the window's pixels are read; writes *result and
 * the workspace. */
FOLVEX_API folvex_status folvex_blur(folvex_workspace *workspace, const uint8_t *grey, int32_t stride,
                                     size_t length, int32_t width, int32_t height, folvex_blur_result *result);

/* ---- Frame measures ------------------------------------------------------- */

#define FOLVEX_STATISTICS_COUNT 8
#define FOLVEX_BUCKET_COUNT 16
#define FOLVEX_SIGNATURE_LENGTH 33

/* Eight numbers of a grey plane: values[0..3] the minimum, mean, maximum
 * and population standard deviation of its pixels; values[4..7] the same
 * of the gradient |left - p| + |up - p| of every pixel outside row 0 and
 * column 0 (NaN mean and deviation, minimum 510 and maximum 0 when there is
 * no such pixel). Reads every pixel; writes values[0..7]. */
FOLVEX_API folvex_status folvex_statistics(const uint8_t *grey, int32_t stride, size_t length, int32_t width,
                                           int32_t height, float values[FOLVEX_STATISTICS_COUNT]);

/* The 16-bucket brightness distribution of the central crop of a grey plane
 * (a side of 480 or more cut to its central 480 pixels): counts[k] = crop
 * pixels of value 16k to 16k + 15. Reads the crop's pixels; writes
 * counts[0..15] and the workspace's quantised crop, which the signature
 * reads. */
FOLVEX_API folvex_status folvex_bucket_distribution(folvex_workspace *workspace, const uint8_t *grey,
                                                    int32_t stride, size_t length, int32_t width,
                                                    int32_t height, int32_t counts[FOLVEX_BUCKET_COUNT]);

/* A rectangle of a frame, in pixels. */
typedef struct folvex_rect {
  int32_t left, top, width, height;
} folvex_rect;

/* The central crop of a width x height frame that the distribution and the
 * signature count. Writes *crop. */
FOLVEX_API folvex_status folvex_scene_crop(int32_t width, int32_t height, folvex_rect *crop);

/* The 33-entry signature of the frame of the workspace's last distribution,
 * whose width and height must be given again (FOLVEX_ERROR_NO_DISTRIBUTION
 * otherwise): entry k counts the interior crop pixels of level k (pixel >>
 * 4) that are not flat, entry 16 + k the flat ones (all four neighbours on
 * the same level), entry 32 the interior pixel count. Reads the workspace;
 * writes signature[0..32]. */
FOLVEX_API folvex_status folvex_signature(folvex_workspace *workspace, int32_t width, int32_t height,
                                          int32_t signature[FOLVEX_SIGNATURE_LENGTH]);

/* The distance in percent of two signatures of the same crop size:
 * 50 * sum |a[i] - b[i]| / a[count - 1], truncated (0 when a[count - 1] is
 * 0; clamped to the int32 range for arrays that are not signatures). Reads
 * a[0..count-1] and b[0..count-1]; writes *distance. */
FOLVEX_API folvex_status folvex_signature_distance(const int32_t *a, const int32_t *b, int32_t count,
                                                   int32_t *distance);

/* ---- Derived images ------------------------------------------------------- */

/* The output side for `size` input pixels at `factor`: size / factor rounded
 * up (0 for a size or factor below 1). */
FOLVEX_API int32_t folvex_downsampled_size(int32_t size, int32_t factor);

/* Averages each factor x factor block of the grey input into one output
 * pixel, truncating; a partial block at the right or bottom averages the
 * pixels it has. The output is folvex_downsampled_size() of the input in
 * each direction. Reads every input pixel; writes exactly the output's
 * pixels. The output may be the input itself with the same stride;
 * otherwise the two must not overlap. */
FOLVEX_API folvex_status folvex_downsample(const uint8_t *input, int32_t input_stride, size_t input_length,
                                           int32_t width, int32_t height, int32_t factor, uint8_t *output,
                                           int32_t output_stride, size_t output_length);

/* The normalised edge bitmap: each interior pixel (columns 1 to width - 2 of
 * rows 1 to height - 2) gets max(|Gx|, |Gy|) >> 2 of its 3 x 3 Sobel
 * responses, stretched so the largest becomes 255 (min(255, v * 1020 / m)).
 * The output's border pixels are not written; below 3 x 3 nothing is.
 * Reads every input pixel. The output may be the input itself with the
 * same stride; otherwise the two must not overlap. */
FOLVEX_API folvex_status folvex_edge_bitmap(const uint8_t *input, int32_t input_stride, size_t input_length,
                                            int32_t width, int32_t height, uint8_t *output, int32_t output_stride,
                                            size_t output_length);

/* ---- Colour conversion ---------------------------------------------------- */

/* NV21 to ARGB8888 (alpha 255), full size: width x height pixels. */
FOLVEX_API folvex_status folvex_nv21_to_argb8888(const uint8_t *luma, int32_t luma_stride, size_t luma_length,
                                                 const uint8_t *chroma, int32_t chroma_stride,
                                                 size_t chroma_length, int32_t width, int32_t height,
                                                 uint32_t *output, int32_t output_stride, size_t output_length);

/* NV21 to ARGB8888 at half size, (width / 2) x (height / 2) pixels: each
 * 2 x 2 block's mean luma with its chroma pair. */
FOLVEX_API folvex_status folvex_nv21_to_argb8888_half(const uint8_t *luma, int32_t luma_stride,
                                                      size_t luma_length, const uint8_t *chroma,
                                                      int32_t chroma_stride, size_t chroma_length, int32_t width,
                                                      int32_t height, uint32_t *output, int32_t output_stride,
                                                      size_t output_length);

/* NV21 to RGB565, width x height pixels of two bytes. */
FOLVEX_API folvex_status folvex_nv21_to_rgb565(const uint8_t *luma, int32_t luma_stride, size_t luma_length,
                                               const uint8_t *chroma, int32_t chroma_stride, size_t chroma_length,
                                               int32_t width, int32_t height, uint8_t *output,
                                               int32_t output_stride, size_t output_length);

/* ARGB8888 (alpha ignored) to NV21: every luma and chroma byte of the two
 * output planes is written. */
FOLVEX_API folvex_status folvex_argb8888_to_nv21(const uint32_t *input, int32_t input_stride, size_t input_length,
                                                 int32_t width, int32_t height, uint8_t *luma, int32_t luma_stride,
                                                 size_t luma_length, uint8_t *chroma, int32_t chroma_stride,
                                                 size_t chroma_length);

/* RGB565 to NV21, as folvex_argb8888_to_nv21. */
FOLVEX_API folvex_status folvex_rgb565_to_nv21(const uint8_t *input, int32_t input_stride, size_t input_length,
                                               int32_t width, int32_t height, uint8_t *luma, int32_t luma_stride,
                                               size_t luma_length, uint8_t *chroma, int32_t chroma_stride,
                                               size_t chroma_length);

/* RGBA bytes in memory order (four bytes a pixel, R, G, B, A: a canvas's
 * pixels; alpha ignored) to NV21; row bytes = 4 * width, any address and
 * stride. The same bytes as folvex_argb8888_to_nv21 for the same colours. */
FOLVEX_API folvex_status folvex_rgba_to_nv21(const uint8_t *input, int32_t input_stride, size_t input_length,
                                             int32_t width, int32_t height, uint8_t *luma, int32_t luma_stride,
                                             size_t luma_length, uint8_t *chroma, int32_t chroma_stride,
                                             size_t chroma_length);

/* In the conversions the outputs must not overlap the inputs or each
 * other. Each reads every input pixel and writes exactly the output's
 * pixels. */

/* ---- Frame geometry ------------------------------------------------------- */

/* Mirrors an NV21 frame left to right in place (chroma in whole V, U
 * pairs). Reads and writes every pixel of both planes. */
FOLVEX_API folvex_status folvex_nv21_mirror(uint8_t *luma, int32_t luma_stride, size_t luma_length,
                                            uint8_t *chroma, int32_t chroma_stride, size_t chroma_length,
                                            int32_t width, int32_t height);

/* Rotates an NV21 frame clockwise by 0, 90 or 180 degrees into another
 * frame: for 90 the output is height wide and width tall (its strides and
 * lengths are for that size), for 0 and 180 it has the input's size. The
 * output planes must not overlap the input's or each other. */
FOLVEX_API folvex_status folvex_nv21_rotate(int32_t rotation, const uint8_t *luma, int32_t luma_stride,
                                            size_t luma_length, const uint8_t *chroma, int32_t chroma_stride,
                                            size_t chroma_length, int32_t width, int32_t height,
                                            uint8_t *output_luma, int32_t output_luma_stride,
                                            size_t output_luma_length, uint8_t *output_chroma,
                                            int32_t output_chroma_stride, size_t output_chroma_length);

/* ---- Capture decision ----------------------------------------------------- */

/* Which rule decides. DEFAULT is the library's current default rule
 * (today MOTION); the others name one rule for callers that must keep it. */
typedef enum folvex_capture_rule {
  FOLVEX_CAPTURE_RULE_DEFAULT = 0,
  /* A frame is taken when the blur verdict says sharp, it and the frame
   * before it were each within `threshold` signature distance of their
   * predecessor (`steady_frames` in a row, default 2), and it is more than
   * `threshold` from the last frame taken (each page once). */
  FOLVEX_CAPTURE_RULE_SIGNATURE = 1,
  /* The page's move since the previous frame, from projections of a window
   * of the frame read on a sparse set of its rows and columns: a frame is taken when it ends
   * `steady_frames` still frames in a row (default 3; moved at most a pixel,
   * its projections matching within the scene's noise floor), the verdict
   * says sharp or the centre has no texture to judge (a blank page), the
   * focus no longer changes, and no page was taken since the last page turn.
   * `threshold` is not used. */
  FOLVEX_CAPTURE_RULE_MOTION = 2
} folvex_capture_rule;

typedef struct folvex_capture_settings {
  int32_t rule;          /* a folvex_capture_rule */
  int32_t threshold;     /* SIGNATURE: distance that still counts as still, >= 0 (default 5) */
  int32_t steady_frames; /* frames in a row that must be steady (SIGNATURE) or still (MOTION), >= 0 */
} folvex_capture_settings;

/* MOTION: the largest move of a still frame, in sixteenths of a pixel. */
#define FOLVEX_CAPTURE_STILL_MOVE16 16

/* Why a frame was not taken; FOLVEX_CAPTURE_TAKEN when it was. Rules may
 * add reasons: treat an unknown one as "not taken". */
typedef enum folvex_capture_reason {
  FOLVEX_CAPTURE_TAKEN = 0,
  FOLVEX_CAPTURE_BLURRED = 1,     /* the blur verdict says blurred (MOTION: unless a still page has no texture to judge) */
  FOLVEX_CAPTURE_MOVING = 2,      /* SIGNATURE: not yet steady for enough frames; MOTION: moved since the previous frame */
  FOLVEX_CAPTURE_SAME_PAGE = 3,   /* this page was taken already */
  FOLVEX_CAPTURE_NOT_SETTLED = 4  /* MOTION: no move measured yet (the first frame), still but not yet for enough frames, or the focus still changes */
} folvex_capture_reason;

/* What one frame gave. */
typedef struct folvex_capture_step {
  int32_t capture;          /* 1: take this frame */
  int32_t reason;           /* a folvex_capture_reason */
  int32_t has_distance;     /* SIGNATURE: 0 for the first frame and after a change of size; MOTION: 0 */
  int32_t distance;         /* SIGNATURE: signature distance to the previous frame (when has_distance) */
  int32_t steady_frames;    /* frames in a row, ending here, steady (SIGNATURE) or still (MOTION) */
  int32_t page_distance;    /* SIGNATURE: distance to the last frame taken; -1 before any, after a change of size, and for MOTION */
  folvex_blur_result blur;  /* the frame's blur verdict */
  /* MOTION: the move since the previous frame, 0 when not measured (the
   * first frame, a change of size, nothing in the window to see) */
  int32_t has_move;
  int32_t move16;           /* the page's move in sixteenths of a pixel */
  int32_t mismatch;         /* per mille of the projections the best shift leaves unmatched */
  int32_t off_range;        /* 1: the best shift lay at the end of the search (a page turn) */
  int32_t texture;          /* MOTION: texture of the frame's centre, thousandths of a grey level */
} folvex_capture_step;

/* The decision of a sequence of frames, one call per frame in order. */
typedef struct folvex_capture folvex_capture;

/* The defaults: FOLVEX_CAPTURE_RULE_DEFAULT, threshold 5, 3 still frames
 * (for FOLVEX_CAPTURE_RULE_SIGNATURE, 2 steady frames are its default). */
FOLVEX_API void folvex_capture_default_settings(folvex_capture_settings *settings);

/* The defaults of one rule, with settings->rule set to it: for
 * FOLVEX_CAPTURE_RULE_SIGNATURE threshold 5 and 2 steady frames, for
 * FOLVEX_CAPTURE_RULE_DEFAULT and _MOTION those of
 * folvex_capture_default_settings. FOLVEX_ERROR_BAD_SETTING for any other
 * rule, FOLVEX_ERROR_NULL_POINTER for NULL settings; then nothing is
 * written. */
FOLVEX_API folvex_status folvex_capture_rule_settings(int32_t rule, folvex_capture_settings *settings);

/* Allocates a capture object with the given settings (NULL: the defaults);
 * *capture is NULL on failure. */
FOLVEX_API folvex_status folvex_capture_create(const folvex_capture_settings *settings, folvex_capture **capture);

/* Frees a capture object from folvex_capture_create; NULL and one prepared
 * in caller memory are left alone. */
FOLVEX_API void folvex_capture_destroy(folvex_capture *capture);

/* As for workspaces: the bytes and alignment of a capture object, and one
 * prepared in caller memory. */
FOLVEX_API size_t folvex_capture_size(void);
FOLVEX_API size_t folvex_capture_alignment(void);
FOLVEX_API folvex_status folvex_capture_init(void *memory, size_t size, const folvex_capture_settings *settings,
                                             folvex_capture **capture);

/* Starts the sequence again (the settings stay). */
FOLVEX_API folvex_status folvex_capture_reset(folvex_capture *capture);

/* The next frame, a grey plane (an NV21 frame's luma plane): measures it
 * (the blur verdict in the workspace; MOTION: projections of sparse rows
 * and columns, kept in the capture object; SIGNATURE: the distribution and
 * signature in the workspace), decides, and writes *step. A failed call leaves the sequence
 * as it was. */
FOLVEX_API folvex_status folvex_capture_feed(folvex_capture *capture, folvex_workspace *workspace,
                                             const uint8_t *grey, int32_t stride, size_t length, int32_t width,
                                             int32_t height, folvex_capture_step *step);

/* A short lower-case name of a reason, the decision as the tool prints it
 * ("capture", "blurred", "moving", "same page", "not settled"); "unknown"
 * for other values.
 * A static string. */
FOLVEX_API const char *folvex_capture_reason_string(int32_t reason);

/* ---- CPU ------------------------------------------------------------------ */

/* Worked out once per process on the first query; any thread, any time. */
#define FOLVEX_CPU_FAMILY_OTHER 0
#define FOLVEX_CPU_FAMILY_ARM 1

/* Bits of the feature word (32-bit ARM; 64-bit ARM reports NEON alone, other
 * processors 0). */
#define FOLVEX_CPU_ARMV7 0x1u
#define FOLVEX_CPU_VFPV3 0x2u
#define FOLVEX_CPU_NEON 0x4u
#define FOLVEX_CPU_LDREX_STREX 0x8u
#define FOLVEX_CPU_VFPV2 0x10u
#define FOLVEX_CPU_VFP_D32 0x20u
#define FOLVEX_CPU_HALF_FLOAT 0x40u
#define FOLVEX_CPU_VFP_FMA 0x80u
#define FOLVEX_CPU_NEON_FMA 0x100u
#define FOLVEX_CPU_IDIV_ARM 0x200u
#define FOLVEX_CPU_IDIV_THUMB 0x400u
#define FOLVEX_CPU_IWMMXT 0x800u

FOLVEX_API int32_t folvex_cpu_family(void);
FOLVEX_API uint64_t folvex_cpu_features(void);
/* CPUs both present and possible among CPUs 0 to 31; at least 1. */
FOLVEX_API int32_t folvex_cpu_count(void);

#ifdef __cplusplus
}
#endif

#endif /* FOLVEX_FOLVEX_H */
