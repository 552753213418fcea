/*
 * Runs the library's measurements on one grey frame and gathers the results in one structure. All
 * calls share the tool's workspace and their order matters: the signature call receives no pixels
 * and works from what the bucket distribution left there.
 */
#include "frame_measures.h"

#include "library.h"

namespace folvex::tool {

FrameMeasures measureFrame(const uint8_t* grey, int32_t width, int32_t height) {
  FrameMeasures m;
  m.width = width;
  m.height = height;
  const size_t length = static_cast<size_t>(width) * static_cast<size_t>(height);
  folvex_workspace* workspace = toolWorkspace();
  expectOk(folvex_blur(workspace, grey, width, length, width, height, &m.blur), "folvex_blur");
  statisticsOf(grey, width, height, m.statistics);
  expectOk(folvex_bucket_distribution(workspace, grey, width, length, width, height, m.buckets),
           "folvex_bucket_distribution");
  expectOk(folvex_signature(workspace, width, height, m.signature), "folvex_signature");
  return m;
}

}  // namespace folvex::tool
