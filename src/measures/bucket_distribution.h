// Brightness distribution of the central crop of a grey frame, and the
// quantised plane it leaves behind for the frame signature.
#pragma once

#include <cstdint>

namespace folvex {

inline constexpr int32_t kSceneCropSide = 480;
inline constexpr int32_t kBucketCount = 16;

// The central crop of the scene-change measures: a side of 480 or more is cut
// to its central 480 pixels (an odd margin leaves the extra pixel on the right
// or at the bottom), a shorter side is taken whole. Negative sides give an
// empty crop.
struct SceneCrop {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
};
SceneCrop sceneCrop(int32_t width, int32_t height);

// How many leading bytes of a width x height frame the crop reaches (0 for an
// empty crop): the shortest frame buffer the distribution may be given.
int64_t sceneCropExtent(int32_t width, int32_t height);

// The levels (pixel >> 4) of the last crop, row step = crop width. Zero at
// load; each distribution call rewrites only its first cropW * cropH bytes.
extern uint8_t quantizedPlane[kSceneCropSide * kSceneCropSide];

// Quantises the crop, cropW x cropH pixels at (left, top) of a frame with row
// step `stride`, into `plane` with row step cropW. Reads only the crop and
// writes exactly cropW * cropH bytes. The plain definition and its NEON twin
// (8 pixels per load and store, plain tail); both give the same bytes.
void quantizeCrop(const uint8_t* frame, int32_t stride, int32_t left, int32_t top, int32_t cropW,
                  int32_t cropH, uint8_t* plane);
void quantizeCropNeon(const uint8_t* frame, int32_t stride, int32_t left, int32_t top, int32_t cropW,
                      int32_t cropH, uint8_t* plane);

// Fills quantizedPlane from the crop of a width x height frame and writes the
// 16 counts: counts[k] = crop pixels whose value lies in 16k .. 16k + 15.
// Reads the CPU feature word on every call and takes the NEON kernels when
// it has NEON; the x86 host takes its own vector kernel.
void computeBucketDistribution(const uint8_t* frame, int32_t width, int32_t height, int32_t* counts);

}  // namespace folvex
