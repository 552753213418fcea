// Buffers that start at a page boundary. A kernel's count can depend on its
// data's alignment (a prologue up to an aligned address, a different tail),
// and where the heap places a buffer depends on everything allocated before
// it: with every buffer page-aligned, a job counts the same whichever jobs
// ran first. The host benchmark's main rows are page-aligned too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace folvex::armcount {

class PageBytes {
 public:
  static constexpr size_t kPage = 4096;

  explicit PageBytes(size_t size = 0) : raw_(size + kPage), size_(size) {
    const auto address = reinterpret_cast<uintptr_t>(raw_.data());
    start_ = static_cast<size_t>((kPage - address % kPage) % kPage);
  }
  explicit PageBytes(const std::vector<uint8_t>& contents) : PageBytes(contents.size()) {
    if (!contents.empty()) std::memcpy(data(), contents.data(), contents.size());
  }
  // Moving keeps the storage, so the start stays aligned; a copy would not.
  PageBytes(PageBytes&&) = default;
  PageBytes& operator=(PageBytes&&) = default;
  PageBytes(const PageBytes&) = delete;
  PageBytes& operator=(const PageBytes&) = delete;

  uint8_t* data() { return raw_.data() + start_; }
  const uint8_t* data() const { return raw_.data() + start_; }
  size_t size() const { return size_; }
  std::vector<uint8_t> contents() const { return {data(), data() + size_}; }

 private:
  std::vector<uint8_t> raw_;
  size_t start_ = 0, size_ = 0;
};

}  // namespace folvex::armcount
