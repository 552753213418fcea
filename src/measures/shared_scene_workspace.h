// The one scene workspace that the native methods and the tool share, and
// the lock that orders its use: for callers that hold no workspace of their
// own. A program that can own one calls the routines of
// bucket_distribution.h and frame_signature.h directly.
#pragma once

#include <cstdint>

namespace folvex {

// The distribution of a dense width x height frame (rows of width bytes),
// its levels left in the shared workspace for the next signature. Holds the
// shared lock throughout, so calls from several threads never mix their
// planes or counts; which frame a later signature describes is the callers'
// ordering of the calls.
void computeSharedBucketDistribution(const uint8_t* frame, int32_t width, int32_t height, int32_t* counts);

// The signature of the levels in the shared workspace (zero before the first
// distribution), under the shared lock.
void computeSharedFrameSignature(int32_t width, int32_t height, int32_t* signature);

}  // namespace folvex
