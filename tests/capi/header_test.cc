// The header in C++ with -Wall -Wextra -Werror -pedantic (this file's
// flags), and in C99 through header_c99.c.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "folvex/folvex.h"

extern "C" int folvex_test_c_caller(void);

namespace folvex {
namespace {

TEST(CapiHeader, ACProgramCallsThrough) {
  // A flat 4 x 4 plane has no edges: blurred.
  EXPECT_EQ(folvex_test_c_caller(), 1);
}

TEST(CapiHeader, VersionIsTheProjects) { EXPECT_STREQ(folvex_version(), FOLVEX_TEST_PROJECT_VERSION); }

TEST(CapiHeader, CpuQueriesAgreeWithTheBuild) {
  EXPECT_GE(folvex_cpu_count(), 1);
#if defined(__aarch64__)
  EXPECT_EQ(folvex_cpu_family(), FOLVEX_CPU_FAMILY_ARM);
  EXPECT_EQ(folvex_cpu_features(), FOLVEX_CPU_NEON);
#elif defined(__arm__)
  EXPECT_EQ(folvex_cpu_family(), FOLVEX_CPU_FAMILY_ARM);
#else
  EXPECT_EQ(folvex_cpu_family(), FOLVEX_CPU_FAMILY_OTHER);
  EXPECT_EQ(folvex_cpu_features(), 0u);
#endif
}

// A workspace in caller memory works as an allocated one, and destroy
// leaves caller memory alone (ASan would report freeing it).
TEST(CapiHeader, WorkspaceInCallerMemory) {
  std::vector<unsigned char> memory(folvex_workspace_size() + folvex_workspace_alignment());
  const size_t align = folvex_workspace_alignment();
  void* aligned = memory.data() + (align - reinterpret_cast<uintptr_t>(memory.data()) % align) % align;
  folvex_workspace* mine = nullptr;
  folvex_workspace* owned = nullptr;
  ASSERT_EQ(folvex_workspace_init(aligned, folvex_workspace_size(), &mine), FOLVEX_OK);
  ASSERT_EQ(folvex_workspace_create(&owned), FOLVEX_OK);
  std::vector<uint8_t> frame(300 * 200);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>((i % 300) / 7 * 40 + (i / 300) % 3);
  folvex_blur_result a, b;
  ASSERT_EQ(folvex_blur(mine, frame.data(), 300, frame.size(), 300, 200, &a), FOLVEX_OK);
  ASSERT_EQ(folvex_blur(owned, frame.data(), 300, frame.size(), 300, 200, &b), FOLVEX_OK);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  folvex_workspace_destroy(mine);
  folvex_workspace_destroy(owned);
}

}  // namespace
}  // namespace folvex
