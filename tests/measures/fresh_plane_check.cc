// Runs in its own process: a signature of the shared workspace before any
// distribution call reads the plane as the library loaded it, all zeros.
#include <gtest/gtest.h>

#include "measures/frame_signature.h"
#include "measures/shared_scene_workspace.h"

namespace folvex {
namespace {

TEST(FreshPlane, SignatureBeforeAnyDistributionSeesZeros) {
  int32_t s[kSignatureLength];
  computeSharedFrameSignature(640, 480, s);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(s[i], i == 16 ? 228484 : 0) << i;
  EXPECT_EQ(s[32], 228484);
}

}  // namespace
}  // namespace folvex
