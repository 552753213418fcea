/*
 * Replaces the C allocation functions of the test binary, counting calls made on a thread while it
 * has a live HeapGuard and forwarding them to glibc. The guards of one thread share two
 * thread-local variables: one says whether to count, the other holds the count.
 */
#include "heap/heap_guard.h"

#include <cerrno>
#include <cstddef>

// glibc's own entry points, which the replacements below forward to.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {
// Per thread, so the test framework's own threads never count.
__attribute__((tls_model("initial-exec"))) thread_local int armed = 0;
// The initial-exec model avoids lazily allocated thread storage, which could send malloc back into
// itself.
__attribute__((tls_model("initial-exec"))) thread_local long counted = 0;

// Runs before the forwarded call, so failed requests count too.
inline void note() {
  if (armed > 0) ++counted;
}
}  // namespace

extern "C" {
void* malloc(size_t size) {
  note();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  note();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  note();
  return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
  note();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  note();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** result, size_t alignment, size_t size) {
  note();
  void* p = __libc_memalign(alignment, size);
  // Failure is reported through the return value, and *result stays as it was.
  if (p == nullptr) return ENOMEM;
  *result = p;
  return 0;
}
void free(void* pointer) { __libc_free(pointer); }
}

namespace folvex::testing {

HeapGuard::HeapGuard() {
  ++armed;
  // A nested guard also restarts the count its outer guard reports.
  counted = 0;
}
HeapGuard::~HeapGuard() { --armed; }
long HeapGuard::allocations() const { return counted; }

}  // namespace folvex::testing
