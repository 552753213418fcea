// The one spelling of a forced inline, for the vector kernels' helpers and
// the lambdas of their walks, which must melt into their loops: gcc -O2
// keeps a lambda called from two places out of line, and a helper called
// for each block passes its vectors through memory. On a function,
// `FOLVEX_ALWAYS_INLINE inline T f(...)`; on a lambda, after its parameters.
#pragma once

#define FOLVEX_ALWAYS_INLINE __attribute__((always_inline))
