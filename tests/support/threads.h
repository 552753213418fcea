// Whether a test can start threads: everywhere but the WebAssembly build,
// whose module (like the pages that load it) runs on one thread.
#pragma once

#include <gtest/gtest.h>

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define FOLVEX_REQUIRE_THREADS() GTEST_SKIP() << "no threads in this WebAssembly build"
#else
#define FOLVEX_REQUIRE_THREADS() \
  do {                           \
  } while (0)
#endif
