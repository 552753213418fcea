// The C capture object over short sequences of frames: the decisions and
// reasons, the distances and steady counts, the settings, and the object
// in caller memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "capi/page_frames.h"
#include "capture/page_fixture.h"
#include "folvex/folvex.h"

namespace folvex {
namespace {

using testing::pageFrame;

constexpr int32_t kW = 320, kH = 240;

struct Frame {
  std::vector<uint8_t> grey;
  int32_t width, height;
};

Frame flat() { return {std::vector<uint8_t>(size_t{kW} * kH, 128), kW, kH}; }
Frame page(uint32_t seed) { return {pageFrame(kW, kH, seed), kW, kH}; }
// Another page: darker paper, so its levels differ.
Frame secondPage(uint32_t seed) { return {pageFrame(kW, kH, seed, 110, 10), kW, kH}; }

struct Expected {
  int32_t reason;
  int32_t hasDistance;
  int32_t steady;
};

class CaptureSequence : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(folvex_workspace_create(&workspace_), FOLVEX_OK); }
  void TearDown() override { folvex_workspace_destroy(workspace_); }

  // Feeds the frames in order and checks every step.
  void expectSteps(folvex_capture* capture, const std::vector<Frame>& frames, const std::vector<Expected>& want) {
    ASSERT_EQ(frames.size(), want.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "frame " << i + 1);
      const Frame& f = frames[i];
      folvex_capture_step step;
      ASSERT_EQ(folvex_capture_feed(capture, workspace_, f.grey.data(), f.width, f.grey.size(), f.width, f.height,
                                    &step),
                FOLVEX_OK);
      EXPECT_STREQ(folvex_capture_reason_string(step.reason), folvex_capture_reason_string(want[i].reason));
      EXPECT_EQ(step.capture, want[i].reason == FOLVEX_CAPTURE_TAKEN ? 1 : 0);
      EXPECT_EQ(step.has_distance, want[i].hasDistance);
      EXPECT_EQ(step.steady_frames, want[i].steady);
      if (want[i].reason == FOLVEX_CAPTURE_BLURRED) {
        EXPECT_EQ(step.blur.blurred, 1);
      }
      last_ = step;
    }
  }

  folvex_workspace* workspace_ = nullptr;
  folvex_capture_step last_{};
};

// Sensor noise only between the frames of one page (a new seed each), a
// level change between the pages.
const std::vector<Frame> kTwoPages = {flat(),         page(1),       page(2),       page(3),      page(4),
                                      secondPage(5), secondPage(6), secondPage(7), secondPage(8)};

// The default (motion) rule: a page is taken once it has held still for
// three frames, again only after a page turn; the frames are the core's
// drawn pages (their content is not periodic, so a shift is unambiguous),
// fed dense and with padded rows, to the same steps.
TEST_F(CaptureSequence, DefaultsTakeASettledPageOnceUntilAPageTurn) {
  const auto drawn = [](uint32_t page, int32_t dx) { return Frame{folvex::pageFrame(page, dx, 0), kPageWidth, kPageHeight}; };
  const std::vector<Frame> frames = {drawn(1u, 0),  drawn(1u, 0),  drawn(1u, 1),  drawn(1u, 1),
                                     drawn(1u, 4),  drawn(2u, 40), drawn(2u, 40), drawn(2u, 40), drawn(2u, 40)};
  const std::vector<Expected> want = {{FOLVEX_CAPTURE_NOT_SETTLED, 0, 0}, {FOLVEX_CAPTURE_NOT_SETTLED, 0, 1},
                                      {FOLVEX_CAPTURE_NOT_SETTLED, 0, 2}, {FOLVEX_CAPTURE_TAKEN, 0, 3},
                                      {FOLVEX_CAPTURE_SAME_PAGE, 0, 0},   {FOLVEX_CAPTURE_MOVING, 0, 0},
                                      {FOLVEX_CAPTURE_NOT_SETTLED, 0, 1}, {FOLVEX_CAPTURE_NOT_SETTLED, 0, 2},
                                      {FOLVEX_CAPTURE_TAKEN, 0, 3}};
  folvex_capture* capture = nullptr;
  ASSERT_EQ(folvex_capture_create(nullptr, &capture), FOLVEX_OK);
  expectSteps(capture, frames, want);
  EXPECT_EQ(last_.has_move, 1);
  EXPECT_EQ(last_.page_distance, -1);
  // Rows 100 bytes apart beyond the frame's width.
  ASSERT_EQ(folvex_capture_reset(capture), FOLVEX_OK);
  const int32_t stride = kPageWidth + 100;
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "padded frame " << i + 1);
    std::vector<uint8_t> padded(static_cast<size_t>(stride) * kPageHeight, 7);
    for (int32_t y = 0; y < kPageHeight; ++y) {
      std::copy_n(frames[i].grey.data() + static_cast<size_t>(y) * kPageWidth, kPageWidth,
                  padded.data() + static_cast<size_t>(y) * stride);
    }
    folvex_capture_step step;
    ASSERT_EQ(folvex_capture_feed(capture, workspace_, padded.data(), stride, padded.size(), kPageWidth, kPageHeight,
                                  &step),
              FOLVEX_OK);
    EXPECT_STREQ(folvex_capture_reason_string(step.reason), folvex_capture_reason_string(want[i].reason));
    EXPECT_EQ(step.steady_frames, want[i].steady);
  }
  // Another size: nothing to compare with, so not known to move.
  const Frame other = {pageFrame(kH, kW, 9), kH, kW};
  expectSteps(capture, {other}, {{FOLVEX_CAPTURE_NOT_SETTLED, 0, 0}});
  EXPECT_EQ(last_.has_move, 0);
  folvex_capture_destroy(capture);
}

TEST_F(CaptureSequence, SignatureRuleTakesEachPageOnce) {
  folvex_capture_settings s = {FOLVEX_CAPTURE_RULE_SIGNATURE, 5, 2};
  folvex_capture* capture = nullptr;
  ASSERT_EQ(folvex_capture_create(&s, &capture), FOLVEX_OK);
  expectSteps(capture, kTwoPages,
              {{FOLVEX_CAPTURE_BLURRED, 0, 0},
               {FOLVEX_CAPTURE_MOVING, 1, 0},
               {FOLVEX_CAPTURE_MOVING, 1, 1},
               {FOLVEX_CAPTURE_TAKEN, 1, 2},
               {FOLVEX_CAPTURE_SAME_PAGE, 1, 3},
               {FOLVEX_CAPTURE_MOVING, 1, 0},
               {FOLVEX_CAPTURE_MOVING, 1, 1},
               {FOLVEX_CAPTURE_TAKEN, 1, 2},
               {FOLVEX_CAPTURE_SAME_PAGE, 1, 3}});
  EXPECT_LE(last_.page_distance, 5);
  // Another size: nothing to compare with, and the steady run starts again.
  const Frame other = {pageFrame(kH, kW, 9), kH, kW};
  expectSteps(capture, {other}, {{FOLVEX_CAPTURE_MOVING, 0, 0}});
  EXPECT_EQ(last_.page_distance, -1);
  folvex_capture_destroy(capture);
}

TEST_F(CaptureSequence, SettingsChangeTheDecision) {
  folvex_capture_settings s;
  folvex_capture_default_settings(&s);
  EXPECT_EQ(s.rule, FOLVEX_CAPTURE_RULE_DEFAULT);
  EXPECT_EQ(s.threshold, 5);
  EXPECT_EQ(s.steady_frames, 3);
  // No steady frames asked: the first sharp frame is taken. A threshold no
  // page change passes: the second page is the first one again.
  s.rule = FOLVEX_CAPTURE_RULE_SIGNATURE;
  s.steady_frames = 0;
  s.threshold = 100;
  folvex_capture* capture = nullptr;
  ASSERT_EQ(folvex_capture_create(&s, &capture), FOLVEX_OK);
  expectSteps(capture, {flat(), page(1), page(2), secondPage(3)},
              {{FOLVEX_CAPTURE_BLURRED, 0, 0},
               {FOLVEX_CAPTURE_TAKEN, 1, 1},
               {FOLVEX_CAPTURE_SAME_PAGE, 1, 2},
               {FOLVEX_CAPTURE_SAME_PAGE, 1, 3}});
  folvex_capture_destroy(capture);
}

// Each rule's own defaults: the signature rule keeps its 2 steady frames.
TEST(CaptureRuleSettings, EachRuleHasItsDefaults) {
  struct Case {
    int32_t rule;
    folvex_status status;
    int32_t threshold, steadyFrames;
  };
  const Case cases[] = {
      {FOLVEX_CAPTURE_RULE_DEFAULT, FOLVEX_OK, 5, 3},
      {FOLVEX_CAPTURE_RULE_MOTION, FOLVEX_OK, 5, 3},
      {FOLVEX_CAPTURE_RULE_SIGNATURE, FOLVEX_OK, 5, 2},
      {3, FOLVEX_ERROR_BAD_SETTING, -7, -7},
      {-1, FOLVEX_ERROR_BAD_SETTING, -7, -7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    folvex_capture_settings s = {-7, -7, -7};
    EXPECT_EQ(folvex_capture_rule_settings(c.rule, &s), c.status);
    EXPECT_EQ(s.rule, c.status == FOLVEX_OK ? c.rule : -7);
    EXPECT_EQ(s.threshold, c.threshold);
    EXPECT_EQ(s.steady_frames, c.steadyFrames);
  }
  EXPECT_EQ(folvex_capture_rule_settings(FOLVEX_CAPTURE_RULE_SIGNATURE, nullptr), FOLVEX_ERROR_NULL_POINTER);
}

// In caller memory the object decides as an allocated one; reset starts the
// sequence again with the same settings.
TEST_F(CaptureSequence, CallerMemoryAndReset) {
  std::vector<unsigned char> memory(folvex_capture_size() + folvex_capture_alignment());
  const size_t align = folvex_capture_alignment();
  void* aligned = memory.data() + (align - reinterpret_cast<uintptr_t>(memory.data()) % align) % align;
  folvex_capture_settings s;
  folvex_capture_default_settings(&s);
  s.steady_frames = 1;
  folvex_capture* capture = nullptr;
  ASSERT_EQ(folvex_capture_init(aligned, folvex_capture_size(), &s, &capture), FOLVEX_OK);
  const std::vector<Expected> once = {
      {FOLVEX_CAPTURE_NOT_SETTLED, 0, 0}, {FOLVEX_CAPTURE_TAKEN, 0, 1}, {FOLVEX_CAPTURE_SAME_PAGE, 0, 2}};
  const Frame held = {folvex::pageFrame(1u, 0, 0), kPageWidth, kPageHeight};
  expectSteps(capture, {held, held, held}, once);
  ASSERT_EQ(folvex_capture_reset(capture), FOLVEX_OK);
  expectSteps(capture, {held, held, held}, once);
  folvex_capture_destroy(capture);  // caller memory: left alone
}

}  // namespace
}  // namespace folvex
