// What a folvex_workspace holds: the scratch memory of one blur verdict and
// of one frame's scene measures, and which frame the scene part describes.
#pragma once

#include <cstdint>

#include "folvex/folvex.h"
#include "measures/bucket_distribution.h"
#include "sharpness/haar_wavelet.h"

struct folvex_workspace {
  folvex::HaarWorkspace haar;
  folvex::SceneWorkspace scene;
  // Sizes of the last distribution, which the signature must be asked with
  // (0 before the first).
  int32_t distributionWidth;
  int32_t distributionHeight;
  // From folvex_workspace_create, so destroy frees it; caller memory is not.
  bool owned;
};

namespace folvex::capi {

// Prepares `memory` (aligned and large enough) as a workspace.
folvex_workspace* prepareWorkspace(void* memory, bool owned);

// Aligned allocation for the create functions; nullptr when it fails.
void* allocateAligned(size_t size, size_t alignment);

}  // namespace folvex::capi
