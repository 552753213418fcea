// Brightness distribution of the central crop of a grey frame, and the
// quantised plane it leaves behind for the frame signature.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "measures/level_kernels.h"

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
// Written by the distribution and read by the signature, each under
// sceneMeasuresLock.
extern uint8_t quantizedPlane[kSceneCropSide * kSceneCropSide];
extern pthread_mutex_t sceneMeasuresLock;

// Fills quantizedPlane from the crop of a width x height frame and writes the
// 16 counts: counts[k] = crop pixels whose value lies in 16k .. 16k + 15.
// Holds sceneMeasuresLock throughout, so calls from several threads never
// mix their planes or counts; which frame a later signature describes is
// the caller's ordering of the calls.
void computeBucketDistribution(const uint8_t* frame, int32_t width, int32_t height, int32_t* counts);

// computeBucketDistribution over a given kernel set.
void computeBucketDistributionWith(const LevelKernels& kernels, const uint8_t* frame, int32_t width,
                                   int32_t height, int32_t* counts);

}  // namespace folvex
