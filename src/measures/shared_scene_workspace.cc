#include "measures/shared_scene_workspace.h"

#include <pthread.h>

#include "measures/bucket_distribution.h"
#include "measures/frame_signature.h"
#include "support/scoped_mutex.h"

namespace folvex {
namespace {

// Zero at load, and the lock statically initialised: loading the library
// runs no code for them.
SceneWorkspace sharedWorkspace;
pthread_mutex_t sharedWorkspaceLock = PTHREAD_MUTEX_INITIALIZER;

}  // namespace

void computeSharedBucketDistribution(const uint8_t* frame, int32_t width, int32_t height, int32_t* counts) {
  ScopedMutex hold(sharedWorkspaceLock);
  computeBucketDistribution(sharedWorkspace, frame, width, width, height, counts);
}

void computeSharedFrameSignature(int32_t width, int32_t height, int32_t* signature) {
  ScopedMutex hold(sharedWorkspaceLock);
  computeFrameSignature(sharedWorkspace, width, height, signature);
}

}  // namespace folvex
