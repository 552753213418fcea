// Brightness distribution of the central crop of a grey frame, and the
// quantised plane it leaves behind for the frame signature.
#pragma once

#include <cstddef>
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

// How many leading bytes of a width x height frame with rows `stride` bytes
// apart the crop reaches (0 for an empty crop): the shortest frame buffer
// the distribution may be given.
int64_t sceneCropExtent(int32_t stride, int32_t width, int32_t height);

// The working memory of the scene measures, owned by the caller: the levels
// (pixel >> 4) of the last crop a distribution call saw, row step = crop
// width, which the signature of the same frame reads. Each distribution
// call rewrites only the first cropW * cropH bytes. A workspace serves one
// frame at a time: the caller orders the distribution and the signature of
// a frame, and threads with workspaces of their own never share anything.
// It may live anywhere with its alignment (kSceneWorkspaceSize bytes,
// aligned to kSceneWorkspaceAlignment); it needs no setting up.
struct SceneWorkspace {
  alignas(16) uint8_t quantizedPlane[kSceneCropSide * kSceneCropSide];
};
inline constexpr size_t kSceneWorkspaceSize = sizeof(SceneWorkspace);
inline constexpr size_t kSceneWorkspaceAlignment = alignof(SceneWorkspace);
static_assert(kSceneWorkspaceSize == 230400 && kSceneWorkspaceAlignment == 16);

// Fills the workspace's plane from the crop of a width x height frame (rows
// `stride` >= width bytes apart; reads only the crop's bytes) and writes the
// 16 counts: counts[k] = crop pixels whose value lies in 16k .. 16k + 15.
// An empty crop counts nothing and leaves the plane as it is. Sizes are not
// negative.
void computeBucketDistribution(SceneWorkspace& workspace, const uint8_t* frame, int32_t stride, int32_t width,
                               int32_t height, int32_t* counts);

// computeBucketDistribution over a given kernel set.
void computeBucketDistributionWith(const LevelKernels& kernels, SceneWorkspace& workspace, const uint8_t* frame,
                                   int32_t stride, int32_t width, int32_t height, int32_t* counts);

}  // namespace folvex
