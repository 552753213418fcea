// Elements that end exactly at an inaccessible page, so a kernel that reads
// one byte past its input faults at once, on every target and without ASan.
//
// The parity tests make thousands of short-lived inputs, and a mapping of
// their own each (mmap, mprotect, munmap) made them time out on a loaded
// machine. So the mappings, each with its inaccessible page behind it, are
// kept once made and handed to the next input that fits (the smallest free
// one): an input's elements sit at the end of its mapping, whatever its
// size. Under ASan the mapping's bytes before the input and a returned
// mapping are poisoned, so a read before the input or after its end of
// life shows too, as it would for a heap block (ASan marks whole 8-byte
// granules: up to 7 bytes right before an input may stay readable).
//
// WebAssembly has no page protection: there an input is a plain heap block
// of its exact size.
#pragma once

#if !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define FOLVEX_GUARDED_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FOLVEX_GUARDED_ASAN 1
#endif
#endif
#if defined(FOLVEX_GUARDED_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace folvex::testing {

namespace guarded {

// `capacity` bytes from `base`, then one inaccessible page.
struct Mapping {
  uint8_t* base = nullptr;
  size_t capacity = 0;
};

inline void poison(const void* p, size_t bytes) {
#if defined(FOLVEX_GUARDED_ASAN)
  ASAN_POISON_MEMORY_REGION(p, bytes);
#else
  (void)p;
  (void)bytes;
#endif
}

inline void unpoison(const void* p, size_t bytes) {
#if defined(FOLVEX_GUARDED_ASAN)
  ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#else
  (void)p;
  (void)bytes;
#endif
}

#if !defined(__EMSCRIPTEN__)
// The process's free mappings. Never destroyed, so an input that outlives
// static destruction can still give its mapping back; the mappings stay
// until the process ends.
class Pool {
 public:
  static Pool& instance() {
    static Pool* pool = new Pool;
    return *pool;
  }

  // A mapping of at least `bytes` usable bytes, or one with a null base if
  // the system refuses one.
  Mapping take(size_t bytes) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      size_t best = free_.size();
      for (size_t i = 0; i < free_.size(); ++i) {
        if (free_[i].capacity >= bytes && (best == free_.size() || free_[i].capacity < free_[best].capacity)) {
          best = i;
        }
      }
      if (best != free_.size()) {
        const Mapping m = free_[best];
        free_[best] = free_.back();
        free_.pop_back();
        return m;
      }
    }
    return map(bytes);
  }

  void give(Mapping m) {
    poison(m.base, m.capacity);
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(m);
  }

 private:
  Pool() = default;

  // Capacities are powers of two pages, so inputs of many sizes share few
  // mappings.
  static Mapping map(size_t bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t capacity = page;
    while (capacity < bytes) capacity *= 2;
    void* base = mmap(nullptr, capacity + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return {};
    uint8_t* bytesAt = static_cast<uint8_t*>(base);
    if (mprotect(bytesAt + capacity, page, PROT_NONE) != 0) {
      munmap(base, capacity + page);
      return {};
    }
    return {bytesAt, capacity};
  }

  std::mutex mutex_;
  std::vector<Mapping> free_;
};
#endif

}  // namespace guarded

template <typename T>
class Guarded {
 public:
  // `count` elements, zero.
  explicit Guarded(size_t count) : size_(count) {
#if defined(__EMSCRIPTEN__)
    heap_.reset(new T[count == 0 ? 1 : count]());
    data_ = heap_.get();
#else
    const size_t bytes = count * sizeof(T);
    mapping_ = guarded::Pool::instance().take(bytes);
    if (mapping_.base == nullptr) return;  // data() null: ok() says so, and a use fails the test
    uint8_t* start = mapping_.base + mapping_.capacity - bytes;
    guarded::poison(mapping_.base, mapping_.capacity - bytes);
    guarded::unpoison(start, bytes);
    std::memset(start, 0, bytes);
    // The page end is aligned for any T, and so is the start of a whole number of Ts before it.
    data_ = reinterpret_cast<T*>(start);
#endif
  }
  Guarded(const T* elements, size_t count) : Guarded(count) {
    if (data_ != nullptr && count > 0) std::memcpy(data_, elements, count * sizeof(T));
  }
  explicit Guarded(const std::vector<T>& elements) : Guarded(elements.data(), elements.size()) {}
  Guarded(Guarded&& other) noexcept
      : size_(other.size_),
#if defined(__EMSCRIPTEN__)
        heap_(std::move(other.heap_)),
#else
        mapping_(std::exchange(other.mapping_, guarded::Mapping{})),
#endif
        data_(std::exchange(other.data_, nullptr)) {
  }
  Guarded& operator=(Guarded&&) = delete;
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;
  ~Guarded() {
#if !defined(__EMSCRIPTEN__)
    if (mapping_.base != nullptr) guarded::Pool::instance().give(mapping_);
#endif
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  bool ok() const { return data_ != nullptr; }

 private:
  size_t size_;
#if defined(__EMSCRIPTEN__)
  std::unique_ptr<T[]> heap_;
#else
  guarded::Mapping mapping_;
#endif
  T* data_ = nullptr;
};

using GuardedBytes = Guarded<uint8_t>;

}  // namespace folvex::testing
