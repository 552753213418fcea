// A pthread mutex held for one scope. The library's mutexes are statically
// initialised with PTHREAD_MUTEX_INITIALIZER, so loading it runs no code and
// it needs nothing of the C++ runtime's threading.
#pragma once

#include <pthread.h>

namespace folvex {

class ScopedMutex {
 public:
  explicit ScopedMutex(pthread_mutex_t& mutex) : mutex_(mutex) { pthread_mutex_lock(&mutex_); }
  ~ScopedMutex() { pthread_mutex_unlock(&mutex_); }
  ScopedMutex(const ScopedMutex&) = delete;
  ScopedMutex& operator=(const ScopedMutex&) = delete;

 private:
  pthread_mutex_t& mutex_;
};

}  // namespace folvex
