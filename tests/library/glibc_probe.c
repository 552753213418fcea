// A library that needs pthread_once, whose only version in current glibc is
// 2.34: the glibc check must refuse it.
#include <pthread.h>

static pthread_once_t once = PTHREAD_ONCE_INIT;
static int runs;

static void count(void) { ++runs; }

int glibcProbe(void) {
  pthread_once(&once, count);
  return runs;
}
