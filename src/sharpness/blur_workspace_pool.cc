#include "sharpness/blur_workspace_pool.h"

#include <pthread.h>

#include "sharpness/haar_wavelet.h"

namespace folvex {
namespace {

// The workspaces of the analyses in flight. Static and zero at load, so a
// workspace costs memory only once a call has used it, and the pool with its
// lock and condition is statically initialised: loading runs no code.
HaarWorkspace workspaces[kBlurWorkspaceCount];
pthread_mutex_t poolLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t workspaceFreed = PTHREAD_COND_INITIALIZER;
unsigned busyWorkspaces = 0;  // bit i: workspaces[i] is in use; under poolLock
static_assert(kBlurWorkspaceCount <= 32, "one bit per workspace");

// One workspace of the pool, held for one scope; waits while all are busy.
class PooledWorkspace {
 public:
  PooledWorkspace() {
    pthread_mutex_lock(&poolLock);
    constexpr unsigned kAllBusy = kBlurWorkspaceCount == 32 ? ~0u : (1u << kBlurWorkspaceCount) - 1;
    while (busyWorkspaces == kAllBusy) pthread_cond_wait(&workspaceFreed, &poolLock);
    index_ = 0;
    while (busyWorkspaces & (1u << index_)) ++index_;
    busyWorkspaces |= 1u << index_;
    pthread_mutex_unlock(&poolLock);
  }
  ~PooledWorkspace() {
    pthread_mutex_lock(&poolLock);
    busyWorkspaces &= ~(1u << index_);
    pthread_cond_signal(&workspaceFreed);
    pthread_mutex_unlock(&poolLock);
  }
  PooledWorkspace(const PooledWorkspace&) = delete;
  PooledWorkspace& operator=(const PooledWorkspace&) = delete;

  HaarWorkspace& get() const { return workspaces[index_]; }

 private:
  int index_;
};

}  // namespace

void measurePooledBlur(const uint8_t* frame, int32_t width, int32_t height, BlurMeasures* measures) {
  const PooledWorkspace workspace;
  measureBlur(workspace.get(), frame, width, width, height, measures);
}

bool isPooledFrameBlurred(const uint8_t* frame, int32_t width, int32_t height) {
  BlurMeasures measures;
  measurePooledBlur(frame, width, height, &measures);
  return measures.blurred;
}

}  // namespace folvex
