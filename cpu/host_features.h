// The x86-64 host's optional vector extensions, for the host kernels. The
// exported feature word describes ARM processors only; on x86-64 the image
// code asks this instead. Answers come from CPUID and XGETBV on the first
// call and are kept (no load-time code, unlike the compiler's own query).
#pragma once

namespace folvex {

// Whether the CPU has AVX2 and the OS saves the full vector registers.
// Always false on other processors.
bool hostHasAvx2();

}  // namespace folvex
