/*
 * Runs the two NV21 native methods against a fake JVM and checks the ordered JNI calls, the bytes
 * left in the arrays and the log records. The order of checks is part of the contract: an
 * unsupported rotation is reported first, the general argument checks run before pinning, and a
 * failed pin must release what was pinned before it. A new FakeJni per case keeps calls and pins
 * from carrying over.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jni/jni_test_util.h"
#include "support/fake_jni.h"
#include "support/log_capture.h"
#include "yuv/yuv_utils.h"

FOLVEX_DECLARE_JNI(void, mirrorX, jint, jint, jbyteArray);
FOLVEX_DECLARE_JNI(void, rotateYuvFrame, jint, jint, jint, jbyteArray, jbyteArray);

namespace folvex {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

using Bytes = std::vector<uint8_t>;

// Byte n gets start + n modulo 256, so up to 256 bytes are distinct and a misplaced one shows;
// counting(24, 10) yields 10 to 33.
Bytes counting(size_t size, uint8_t start = 0) {
  Bytes b(size);
  for (size_t n = 0; n < size; ++n) b[n] = static_cast<uint8_t>(start + n);
  return b;
}

// MatchesRegex must match the whole message, so this covers the file and line tag; the digits are
// left open so that moving code does not break the tests. Text appended to it is a regex too.
const char kJniPrefix[] = R"(\[imageutils-jni\.cc:[0-9]+\]: )";

// A 4x2 NV21 frame is 8 luma and 4 chroma bytes. Luma rows reverse by byte, 1 2 3 4 to 4 3 2 1,
// but chroma reverses by pair, 90 91 92 93 to 92 93 90 91, since reversing inside a pair would
// exchange V and U.
TEST(MirrorX, PinsMirrorsAndCopiesBack) {
  testing::FakeJni jvm;
  jbyteArray frame = jvm.newBytes("frame", {1, 2, 3, 4, 5, 6, 7, 8, 90, 91, 92, 93});
  FOLVEX_JNI_NAME(mirrorX)(jvm.env(), nullptr, 4, 2, frame);
  // Release mode 0 copies the elements back; with JNI_ABORT, a VM that hands out copies would drop
  // the mirrored pixels.
  EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(frame)", "GetByteArrayElements(frame)",
                                       "ReleaseByteArrayElements(frame, 0)"));
  EXPECT_THAT(jvm.bytes(frame), ElementsAre(4, 3, 2, 1, 8, 7, 6, 5, 92, 93, 90, 91));
  EXPECT_EQ(jvm.openPins(), 0);
}

TEST(RotateYuvFrame, PinsInputThenOutputAndWritesTheTurn) {
  for (jint rotation : {0, 90, 180}) {
    SCOPED_TRACE(rotation);
    testing::FakeJni jvm;
    const Bytes source = counting(24, 10);
    jbyteArray input = jvm.newBytes("input", source);
    jbyteArray output = jvm.newBytes("output", Bytes(26, 0xEE));  // longer than the frame
    FOLVEX_JNI_NAME(rotateYuvFrame)(jvm.env(), nullptr, rotation, 4, 4, input, output);
    // The input was only read, so JNI_ABORT frees it without a copy-back; the output needs mode 0
    // for the turned frame to reach the Java array.
    EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(input)", "GetArrayLength(output)",
                                         "GetByteArrayElements(input)", "GetByteArrayElements(output)",
                                         "ReleaseByteArrayElements(input, JNI_ABORT)",
                                         "ReleaseByteArrayElements(output, 0)"));
    // The expected frame comes from rotateNv21Frame itself, so this checks how the native method
    // passes sizes and buffers, not the turn's arithmetic. A 4x4 frame takes 24 bytes, so bytes 24
    // and 25 must stay 0xEE.
    Bytes expected(26, 0xEE);
    rotateNv21Frame(rotation, 4, 4, denseNv21(source.data(), 4, 4), denseTurnedNv21(expected.data(), rotation, 4, 4));
    EXPECT_EQ(jvm.bytes(output), expected);
    EXPECT_EQ(jvm.bytes(input), source);
    EXPECT_EQ(jvm.openPins(), 0);
  }
}

TEST(RotateYuvFrame, UnsupportedRotationLogsAndReleasesAsUsual) {
  // The second pass uses one array for both roles with in-place pinning, which
  // OneArrayAsInputAndOutput expects to be refused at a supported angle. Here the rotation message
  // must be the sole record, so the same-array check must not come first.
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "one array pinned in place as both" : "two arrays");
    testing::FakeJni jvm;
    jvm.pinInPlace(inPlace);
    testing::LogCapture log;
    jbyteArray input = jvm.newBytes("input", counting(24));
    jbyteArray output = inPlace ? input : jvm.newBytes("output", Bytes(24, 0xEE));
    const Bytes before = jvm.bytes(output);
    FOLVEX_JNI_NAME(rotateYuvFrame)(jvm.env(), nullptr, 270, 4, 4, input, output);
    const std::string out = inPlace ? "input" : "output";
    EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(input)", "GetArrayLength(" + out + ")",
                                         "GetByteArrayElements(input)", "GetByteArrayElements(" + out + ")",
                                         "ReleaseByteArrayElements(input, JNI_ABORT)",
                                         "ReleaseByteArrayElements(" + out + ", 0)"));
    EXPECT_EQ(jvm.bytes(output), before);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].priority, 6);
    EXPECT_THAT(log.records()[0].message,
                MatchesRegex(R"(\[yuv_utils\.cc:[0-9]+\]: Unsupported rotation of 270 degrees!)"));
  }
}

// With arguments that could not be pinned, the rotation's own message is
// still the one record, and nothing is pinned or written.
TEST(RotateYuvFrame, UnsupportedRotationIsReportedBeforeTheGeneralChecks) {
  struct Case {
    const char* name;
    jint rotation, width, height;
    int inputLength, outputLength;  // -1: null
  };
  // Each row adds a second error to an unsupported rotation: 3x2 is odd, 5 output bytes fall short
  // of 24, the width is negative, or the input is null. A general check run first would log its
  // own message instead.
  const Case cases[] = {
      {"odd width", 270, 3, 2, 9, 9},     {"short output", 45, 4, 4, 24, 5},
      {"negative size", -90, -4, 4, 24, 24}, {"null input", 1, 4, 4, -1, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeJni jvm;
    testing::LogCapture log;
    jbyteArray input = c.inputLength < 0 ? nullptr : jvm.newBytes("input", counting(c.inputLength));
    // Unlike inputLength, outputLength must not be -1 here: it would convert to a huge size_t and
    // the vector constructor would throw.
    jbyteArray output = jvm.newBytes("output", Bytes(c.outputLength, 0xEE));
    FOLVEX_JNI_NAME(rotateYuvFrame)(jvm.env(), nullptr, c.rotation, c.width, c.height, input, output);
    for (const std::string& call : jvm.calls()) EXPECT_EQ(call.rfind("GetArrayLength(", 0), 0u) << call;
    EXPECT_EQ(jvm.bytes(output), Bytes(c.outputLength, 0xEE));
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].priority, 6);
    EXPECT_THAT(log.records()[0].message, MatchesRegex(R"(\[yuv_utils\.cc:[0-9]+\]: Unsupported rotation of -?[0-9]+ degrees!)"));
    // The space before the number and the word after it fix the full value: for rotation 1,
    // neither 11 degrees nor -1 degrees would match.
    EXPECT_THAT(log.records()[0].message, ::testing::HasSubstr(" " + std::to_string(c.rotation) + " degrees"));
  }
}

struct BadCall {
  const char* name;
  jint width, height;
  int frameLength;   // mirrorX's frame and rotateYuvFrame's input; -1: null
  int outputLength;  // rotateYuvFrame's output; -1: null
  const char* mirrorMessage;  // null: this call is fine for mirrorX
  const char* rotateMessage;
};

TEST(FrameGeometryNative, BadInputIsRejectedBeforePinning) {
  // Before the last row, one argument at a time is wrong: 4x5 would need 30 bytes and gets 40. The
  // last row needs 2^32 luma and 2^31 chroma bytes, 6442450944; in 32 bits width times height
  // wraps to 0, and 16 bytes would seem enough. Both its arrays are short, and the input must be
  // the one reported.
  const BadCall cases[] = {
      {"null frame", 4, 2, -1, 12, "mirrorX: frame array is null", "rotateYuvFrame: input array is null"},
      {"null output", 4, 2, 12, -1, nullptr, "rotateYuvFrame: output array is null"},
      {"negative width", -4, 2, 12, 12, "mirrorX: negative size, width -4, height 2",
       "rotateYuvFrame: negative size, width -4, height 2"},
      {"odd width", 3, 2, 12, 12, "mirrorX: odd size, width 3, height 2 \\(NV21 needs even sizes\\)",
       "rotateYuvFrame: odd size, width 3, height 2 \\(NV21 needs even sizes\\)"},
      {"odd height", 4, 5, 40, 40, "mirrorX: odd size, width 4, height 5 \\(NV21 needs even sizes\\)",
       "rotateYuvFrame: odd size, width 4, height 5 \\(NV21 needs even sizes\\)"},
      {"short frame", 4, 4, 23, 24, "mirrorX: frame array too short, received 23, wanted 24",
       "rotateYuvFrame: input array too short, received 23, wanted 24"},
      {"short output", 4, 4, 24, 16, nullptr, "rotateYuvFrame: output array too short, received 16, wanted 24"},
      {"size past 32 bits", 65536, 65536, 16, 16, "mirrorX: frame array too short, received 16, wanted 6442450944",
       "rotateYuvFrame: input array too short, received 16, wanted 6442450944"},
  };
  for (const BadCall& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool rotate : {false, true}) {
      const char* message = rotate ? c.rotateMessage : c.mirrorMessage;
      if (message == nullptr) continue;
      testing::FakeJni jvm;
      testing::LogCapture log;
      const Bytes frameBytes = counting(c.frameLength < 0 ? 0 : c.frameLength);
      const Bytes outputBytes(c.outputLength < 0 ? 0 : c.outputLength, 0xEE);
      jbyteArray frame = c.frameLength < 0 ? nullptr : jvm.newBytes(rotate ? "input" : "frame", frameBytes);
      jbyteArray output = c.outputLength < 0 ? nullptr : jvm.newBytes("output", outputBytes);
      if (rotate) {
        // 90 is a supported angle, so the call gets past the rotation check and reaches the
        // general ones.
        FOLVEX_JNI_NAME(rotateYuvFrame)(jvm.env(), nullptr, 90, c.width, c.height, frame, output);
      } else {
        FOLVEX_JNI_NAME(mirrorX)(jvm.env(), nullptr, c.width, c.height, frame);
      }
      ASSERT_EQ(log.records().size(), 1u);
      EXPECT_EQ(log.records()[0].priority, 6);
      EXPECT_THAT(log.records()[0].message, MatchesRegex(kJniPrefix + std::string(message)));
      for (const std::string& call : jvm.calls()) EXPECT_THAT(call, MatchesRegex("GetArrayLength.*"));
      if (frame != nullptr) {
        EXPECT_EQ(jvm.bytes(frame), frameBytes);
      }
      if (output != nullptr) {
        EXPECT_EQ(jvm.bytes(output), outputBytes);
      }
    }
  }
}

TEST(FrameGeometryNative, FailedPinLogsAndLeavesNothingPinned) {
  struct Case {
    const char* name;
    bool rotate;
    int pinsBeforeFailure;
    std::vector<std::string> calls;
  };
  // A failed pin has no matching release, as there is no buffer to give back. In the last row the
  // input is already pinned and must be released, with JNI_ABORT because it was not changed.
  const Case cases[] = {
      {"mirrorX frame", false, 0, {"GetArrayLength(frame)", "GetByteArrayElements(frame)"}},
      {"rotateYuvFrame input", true, 0,
       {"GetArrayLength(frame)", "GetArrayLength(output)", "GetByteArrayElements(frame)"}},
      {"rotateYuvFrame output", true, 1,
       {"GetArrayLength(frame)", "GetArrayLength(output)", "GetByteArrayElements(frame)",
        "GetByteArrayElements(output)", "ReleaseByteArrayElements(frame, JNI_ABORT)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeJni jvm;
    testing::LogCapture log;
    // A 4x2 frame needs exactly 12 bytes, so the length checks pass and the pin is the first step
    // to fail.
    jbyteArray frame = jvm.newBytes("frame", counting(12));
    jbyteArray output = jvm.newBytes("output", Bytes(12, 0xEE));
    jvm.failPins(1, c.pinsBeforeFailure);
    if (c.rotate) {
      FOLVEX_JNI_NAME(rotateYuvFrame)(jvm.env(), nullptr, 180, 4, 2, frame, output);
    } else {
      FOLVEX_JNI_NAME(mirrorX)(jvm.env(), nullptr, 4, 2, frame);
    }
    EXPECT_EQ(jvm.calls(), c.calls);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_THAT(log.records()[0].message,
                MatchesRegex(kJniPrefix + std::string(c.rotate ? "rotateYuvFrame" : "mirrorX") +
                             ": could not pin an array"));
    EXPECT_EQ(jvm.bytes(frame), counting(12));
    EXPECT_EQ(jvm.bytes(output), Bytes(12, 0xEE));
    EXPECT_EQ(jvm.openPins(), 0);
  }
}

TEST(RotateYuvFrame, OneArrayAsInputAndOutput) {
  const Bytes source = counting(24);
  // A VM that pins in place gives one address for both: the call is refused.
  {
    testing::FakeJni jvm;
    testing::LogCapture log;
    jvm.pinInPlace(true);
    jbyteArray frame = jvm.newBytes("frame", source);
    FOLVEX_JNI_NAME(rotateYuvFrame)(jvm.env(), nullptr, 90, 4, 4, frame, frame);
    // The refusal comes after pinning, since the two addresses can be compared only then. Nothing
    // was written, so the output is released with JNI_ABORT too.
    EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(frame)", "GetArrayLength(frame)",
                                         "GetByteArrayElements(frame)", "GetByteArrayElements(frame)",
                                         "ReleaseByteArrayElements(frame, JNI_ABORT)",
                                         "ReleaseByteArrayElements(frame, JNI_ABORT)"));
    EXPECT_EQ(jvm.bytes(frame), source);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].priority, 6);
    EXPECT_THAT(log.records()[0].message,
                MatchesRegex(kJniPrefix + std::string("rotateYuvFrame: input and output are the same array")));
    EXPECT_EQ(jvm.openPins(), 0);
  }
  // A copying VM hands out two copies: the turn reads one and writes the
  // other, and the copy-back gives the caller the correct frame.
  {
    testing::FakeJni jvm;
    testing::LogCapture log;
    jbyteArray frame = jvm.newBytes("frame", source);
    FOLVEX_JNI_NAME(rotateYuvFrame)(jvm.env(), nullptr, 90, 4, 4, frame, frame);
    Bytes expected(24);
    rotateNv21Frame(90, 4, 4, denseNv21(source.data(), 4, 4), denseTurnedNv21(expected.data(), 90, 4, 4));
    // The output's copy must be the one that lands in the array; copying the input's buffer back
    // after it would restore the unturned source.
    EXPECT_EQ(jvm.bytes(frame), expected);
    EXPECT_TRUE(log.records().empty());
  }
}

}  // namespace
}  // namespace folvex
