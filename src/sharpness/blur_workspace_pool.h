// A small static pool of Haar workspaces, for callers that hold none of
// their own (the native methods and the tool): up to kBlurWorkspaceCount
// analyses run at once and further ones wait for a workspace to come free.
// A program that can own a workspace calls measureBlur directly.
#pragma once

#include <cstdint>

#include "sharpness/blur_classification.h"

namespace folvex {

// How many analyses of the pool run at once.
inline constexpr int kBlurWorkspaceCount = 8;

// measureBlur of a dense frame (rows of width bytes) in a workspace of the
// pool, held for the analysis.
void measurePooledBlur(const uint8_t* frame, int32_t width, int32_t height, BlurMeasures* measures);

// Its verdict.
bool isPooledFrameBlurred(const uint8_t* frame, int32_t width, int32_t height);

}  // namespace folvex
