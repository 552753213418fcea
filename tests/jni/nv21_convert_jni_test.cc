/*
 * Tests the four native conversions between NV21 and ARGB8888 or RGB565 through a fake JNI
 * environment. The first tests convert small 4 x 2 frames and compare exact bytes and the exact
 * order of JNI calls. The later ones run over the table from methods(), which hides the differing
 * array types behind one call shape, and feed each entry bad arguments or failing pins. There the
 * output is filled with a known pattern first, so a write by a call that should have stopped shows
 * up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jni/jni_test_util.h"
#include "support/fake_jni.h"
#include "support/log_capture.h"

// These declarations must be kept in step with the definitions by hand: with C linkage a wrong
// parameter type would still link.
FOLVEX_DECLARE_JNI(void, convertYUV420SPToARGB8888, jbyteArray, jintArray, jint, jint, jboolean);
FOLVEX_DECLARE_JNI(void, convertYUV420SPToRGB565, jbyteArray, jbyteArray, jint, jint);
FOLVEX_DECLARE_JNI(void, convertARGB8888ToYUV420SP, jintArray, jbyteArray, jint, jint);
FOLVEX_DECLARE_JNI(void, convertRGB565ToYUV420SP, jbyteArray, jbyteArray, jint, jint);

namespace folvex {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// A 4 x 2 NV21 frame: grey block (luma 128) beside a red one (luma 81, V 240, U 90).
const std::vector<uint8_t> kFrame = {128, 128, 81, 81, 128, 128, 81, 81, 128, 128, 240, 90};
// Luma 128 comes out as 0x82, which is 130, so luma is scaled on the way and not copied.
constexpr int32_t kGrey = static_cast<int32_t>(0xFF828282u), kRed = static_cast<int32_t>(0xFFFE0000u);

TEST(ColourConversionNative, Nv21ToArgbPinsInputThenOutputAndReleasesInOrder) {
  testing::FakeJni jvm;
  jbyteArray input = jvm.newBytes("input", kFrame);
  jintArray output = jvm.newInts("output", std::vector<int32_t>(8, 0));
  FOLVEX_JNI_NAME(convertYUV420SPToARGB8888)(jvm.env(), nullptr, input, output, 4, 2, JNI_FALSE);
  // Both lengths are checked before the first pin, so a short output is found while nothing is
  // held. Release mode 0 copies the output back, without which the Java array could stay
  // unchanged; the input needs no copy-back.
  EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(input)", "GetArrayLength(output)",
                                       "GetByteArrayElements(input)", "GetIntArrayElements(output)",
                                       "ReleaseByteArrayElements(input, JNI_ABORT)",
                                       "ReleaseIntArrayElements(output, 0)"));
  EXPECT_THAT(jvm.ints(output), ElementsAre(kGrey, kGrey, kRed, kRed, kGrey, kGrey, kRed, kRed));
  EXPECT_EQ(jvm.bytes(input), kFrame);
  EXPECT_EQ(jvm.openPins(), 0);
}

TEST(ColourConversionNative, AnyNonZeroFlagSelectsHalfSize) {
  // A jboolean is a byte, so comparing the flag with JNI_TRUE would miss 2 and 255.
  for (jboolean flag : {jboolean{1}, jboolean{2}, jboolean{255}}) {
    testing::FakeJni jvm;
    jbyteArray input = jvm.newBytes("input", kFrame);
    // Exactly the half-size length: a full-size need would be rejected.
    jintArray output = jvm.newInts("output", std::vector<int32_t>(2, 0));
    FOLVEX_JNI_NAME(convertYUV420SPToARGB8888)(jvm.env(), nullptr, input, output, 4, 2, flag);
    // Half size turns 4 x 2 into 2 x 1, one pixel for each 2 x 2 block. The flag is converted to
    // int because a jboolean would print as a character.
    EXPECT_THAT(jvm.ints(output), ElementsAre(kGrey, kRed)) << "flag " << int{flag};
    EXPECT_EQ(jvm.openPins(), 0);
  }
}

TEST(ColourConversionNative, Nv21ToRgb565WritesLowBytesFirst) {
  testing::FakeJni jvm;
  jbyteArray input = jvm.newBytes("input", kFrame);
  jbyteArray output = jvm.newBytes("output", std::vector<uint8_t>(16, 0));
  FOLVEX_JNI_NAME(convertYUV420SPToRGB565)(jvm.env(), nullptr, input, output, 4, 2);
  EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(input)", "GetArrayLength(output)",
                                       "GetByteArrayElements(input)", "GetByteArrayElements(output)",
                                       "ReleaseByteArrayElements(input, JNI_ABORT)",
                                       "ReleaseByteArrayElements(output, 0)"));
  // Grey 130 packs as 16 << 11 | 32 << 5 | 16 = 0x8410 and is stored as 0x10, 0x84. Red 254 keeps
  // its top five bits, 31, which gives 0xF800.
  EXPECT_THAT(jvm.bytes(output), ElementsAre(0x10, 0x84, 0x10, 0x84, 0x00, 0xF8, 0x00, 0xF8,  //
                                             0x10, 0x84, 0x10, 0x84, 0x00, 0xF8, 0x00, 0xF8));
  EXPECT_EQ(jvm.openPins(), 0);
}

TEST(ColourConversionNative, ArgbToNv21PinsIntsThenBytes) {
  testing::FakeJni jvm;
  // Red has alpha 0 and black alpha 255, yet each converts as a plain colour: alpha must have no
  // effect.
  const int32_t red = 0x00FF0000, black = static_cast<int32_t>(0xFF000000u);
  jintArray input = jvm.newInts("input", {red, black, red, red, black, red, red, red});
  // 8 luma bytes and 4 chroma bytes. No expected byte is 0xEE, so one left unwritten would show.
  jbyteArray output = jvm.newBytes("output", std::vector<uint8_t>(12, 0xEE));
  FOLVEX_JNI_NAME(convertARGB8888ToYUV420SP)(jvm.env(), nullptr, input, output, 4, 2);
  EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(input)", "GetArrayLength(output)",
                                       "GetIntArrayElements(input)", "GetByteArrayElements(output)",
                                       "ReleaseIntArrayElements(input, JNI_ABORT)",
                                       "ReleaseByteArrayElements(output, 0)"));
  // The left block holds two red and two black pixels, so its chroma lies halfway between red's
  // 240, 88 and black's neutral 128, 128: (240 + 128) / 2 = 184 and (88 + 128) / 2 = 108. Taking
  // just the top left pixel would give 240, 88.
  EXPECT_THAT(jvm.bytes(output), ElementsAre(82, 16, 82, 82, 16, 82, 82, 82, 184, 108, 240, 88));
  EXPECT_EQ(jvm.openPins(), 0);
}

TEST(ColourConversionNative, Rgb565ToNv21) {
  testing::FakeJni jvm;
  // Low byte first: 0xFFFF is white and 0xF800 is red.
  jbyteArray input = jvm.newBytes("input", {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF8, 0x00, 0xF8,  //
                                            0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xF8, 0x00, 0xF8});
  jbyteArray output = jvm.newBytes("output", std::vector<uint8_t>(12, 0));
  FOLVEX_JNI_NAME(convertRGB565ToYUV420SP)(jvm.env(), nullptr, input, output, 4, 2);
  EXPECT_THAT(jvm.calls(), ElementsAre("GetArrayLength(input)", "GetArrayLength(output)",
                                       "GetByteArrayElements(input)", "GetByteArrayElements(output)",
                                       "ReleaseByteArrayElements(input, JNI_ABORT)",
                                       "ReleaseByteArrayElements(output, 0)"));
  // Red gives the same 82, 240, 88 as 0xFF0000 does in the ARGB test, so the five-bit maximum 31
  // counts as full strength. White and its neutral chroma give 235 and 128, 128.
  EXPECT_THAT(jvm.bytes(output), ElementsAre(235, 235, 82, 82, 235, 235, 82, 82, 128, 128, 240, 88));
  EXPECT_EQ(jvm.openPins(), 0);
}

// The four methods behind one call shape, for the tables below. Array
// lengths are those a W x H frame needs, less `shortBy` on one side.
struct Method {
  const char* name;
  // True for a Java int array, false for a byte array. The flags must agree with the casts inside
  // call, because static_cast does not check the real type.
  bool inputInts, outputInts;
  // Lengths in elements, not bytes, computed in 64 bits.
  std::function<int64_t(int64_t w, int64_t h)> inputLength, outputLength;
  std::function<void(JNIEnv*, jarray, jarray, jint, jint)> call;
};

// Builds the table the two tests below loop over. It has five entries for four methods, as the
// ARGB conversion appears once at full size and once at half size, with a different output length:
// for 4 x 2 that is 8 or 2 ints.
std::vector<Method> methods() {
  // Luma plus half as many chroma bytes: 4 x 2 needs 12.
  const auto nv21 = [](int64_t w, int64_t h) { return w * h * 3 / 2; };
  return {
      {"convertYUV420SPToARGB8888", false, true, nv21, [](int64_t w, int64_t h) { return w * h; },
       [](JNIEnv* e, jarray in, jarray out, jint w, jint h) {
         FOLVEX_JNI_NAME(convertYUV420SPToARGB8888)(e, nullptr, static_cast<jbyteArray>(in),
                                                    static_cast<jintArray>(out), w, h, JNI_FALSE);
       }},
      {"convertYUV420SPToARGB8888", false, true, nv21, [](int64_t w, int64_t h) { return (w / 2) * (h / 2); },
       [](JNIEnv* e, jarray in, jarray out, jint w, jint h) {
         FOLVEX_JNI_NAME(convertYUV420SPToARGB8888)(e, nullptr, static_cast<jbyteArray>(in),
                                                    static_cast<jintArray>(out), w, h, JNI_TRUE);
       }},
      {"convertYUV420SPToRGB565", false, false, nv21, [](int64_t w, int64_t h) { return 2 * w * h; },
       [](JNIEnv* e, jarray in, jarray out, jint w, jint h) {
         FOLVEX_JNI_NAME(convertYUV420SPToRGB565)(e, nullptr, static_cast<jbyteArray>(in),
                                                  static_cast<jbyteArray>(out), w, h);
       }},
      {"convertARGB8888ToYUV420SP", true, false, [](int64_t w, int64_t h) { return w * h; }, nv21,
       [](JNIEnv* e, jarray in, jarray out, jint w, jint h) {
         FOLVEX_JNI_NAME(convertARGB8888ToYUV420SP)(e, nullptr, static_cast<jintArray>(in),
                                                    static_cast<jbyteArray>(out), w, h);
       }},
      {"convertRGB565ToYUV420SP", false, false, [](int64_t w, int64_t h) { return 2 * w * h; }, nv21,
       [](JNIEnv* e, jarray in, jarray out, jint w, jint h) {
         FOLVEX_JNI_NAME(convertRGB565ToYUV420SP)(e, nullptr, static_cast<jbyteArray>(in),
                                                  static_cast<jbyteArray>(out), w, h);
       }},
  };
}

// Gives a null array for a negative length, which is how the tables ask for one. Otherwise each
// byte is 0x5A, in int arrays too, so that contents() can compare both kinds with the same value.
jarray makeArray(testing::FakeJni& jvm, const std::string& name, bool ints, int64_t length) {
  if (length < 0) return nullptr;
  if (ints) return jvm.newInts(name, std::vector<int32_t>(static_cast<size_t>(length), 0x5A5A5A5A));
  return jvm.newBytes(name, std::vector<uint8_t>(static_cast<size_t>(length), 0x5A));
}

// Reduces either kind of array to bytes, taking the low byte of each int. The array must not be
// null, and ints must match the kind it was made with.
std::vector<uint8_t> contents(testing::FakeJni& jvm, jarray array, bool ints) {
  if (!ints) return jvm.bytes(static_cast<jbyteArray>(array));
  const std::vector<int32_t> v = jvm.ints(static_cast<jintArray>(array));
  std::vector<uint8_t> out;
  for (int32_t x : v) out.push_back(static_cast<uint8_t>(x));  // enough to see a write: fill is 0x5A
  return out;
}

struct BadCall {
  const char* name;
  jint width, height;
  int inputDelta, outputDelta;  // added to the needed lengths; -1000 makes the array null
  const char* message;          // after "<method>: "
};

// Runs each bad call against each of the five table entries. A case should break one rule at a
// time, so that the expected message is the one logged. The messages are regular expressions,
// hence the escaped brackets, and lengths are left open where they differ between methods.
TEST(ColourConversionNative, BadInputIsRejectedBeforePinning) {
  // The odd sizes get 8 spare elements on each side, so that a short array cannot be the reason
  // for the rejection.
  const BadCall cases[] = {
      {"null input", 4, 2, -1000, 0, "input array is null"},
      {"null output", 4, 2, 0, -1000, "output array is null"},
      {"negative width", -4, 2, 0, 0, "negative size, width -4, height 2"},
      {"negative height", 4, -2, 0, 0, "negative size, width 4, height -2"},
      {"odd width", 5, 2, 8, 8, R"(odd size, width 5, height 2 \(NV21 needs even sizes\))"},
      {"odd height", 4, 3, 8, 8, R"(odd size, width 4, height 3 \(NV21 needs even sizes\))"},
      {"short input", 4, 4, -1, 0, "input array too short, received [0-9]+, wanted [0-9]+"},
      {"short output", 4, 4, 0, -1, "output array too short, received [0-9]+, wanted [0-9]+"},
      {"sizes past 32 bits", 65536, 65536, 0, 0, "input array too short, received 16, wanted [0-9]+"},
  };
  for (const Method& m : methods()) {
    for (const BadCall& c : cases) {
      SCOPED_TRACE(std::string(m.name) + ": " + c.name);
      testing::FakeJni jvm;
      testing::LogCapture log;
      // Arrays of the needed length would take gigabytes here, so both get 16 elements. 65536 *
      // 65536 wraps to 0 in 32 bits, and 16 would then be enough.
      const bool huge = c.width == 65536;
      // A negative size is replaced by its valid counterpart when the arrays are sized, so for -4
      // x 2 they fit a 4 x 2 frame and the sign alone is wrong.
      const int64_t w = c.width < 0 ? 4 : c.width, h = c.height < 0 ? 2 : c.height;
      // -1 makes makeArray return null; otherwise the delta shifts the exact need, as in 4 * 4 * 3
      // / 2 - 1 = 23 for a short NV21 input.
      const int64_t inLength = huge ? 16 : (c.inputDelta == -1000 ? -1 : m.inputLength(w, h) + c.inputDelta);
      const int64_t outLength = huge ? 16 : (c.outputDelta == -1000 ? -1 : m.outputLength(w, h) + c.outputDelta);
      jarray input = makeArray(jvm, "input", m.inputInts, inLength);
      jarray output = makeArray(jvm, "output", m.outputInts, outLength);
      m.call(jvm.env(), input, output, c.width, c.height);
      ASSERT_EQ(log.records().size(), 1u);
      EXPECT_EQ(log.records()[0].priority, 6);
      EXPECT_THAT(log.records()[0].message,
                  MatchesRegex(std::string(R"(\[imageutils-jni\.cc:[0-9]+\]: )") + m.name + ": " + c.message));
      for (const std::string& call : jvm.calls()) EXPECT_THAT(call, MatchesRegex("GetArrayLength.*"));
      // contents() cannot read a null array, so the null output case skips the check.
      if (output != nullptr) {
        EXPECT_THAT(contents(jvm, output, m.outputInts), ::testing::Each(0x5A));
      }
    }
  }
}

// Fails the first pin and then the second, for each table entry. A failed output pin must still
// release the input, and in both cases the output keeps its fill.
TEST(ColourConversionNative, FailedPinsLeaveNothingPinned) {
  for (const Method& m : methods()) {
    for (int pinsBefore : {0, 1}) {
      SCOPED_TRACE(std::string(m.name) + (pinsBefore == 0 ? ": input pin fails" : ": output pin fails"));
      testing::FakeJni jvm;
      testing::LogCapture log;
      jarray input = makeArray(jvm, "input", m.inputInts, m.inputLength(4, 2));
      jarray output = makeArray(jvm, "output", m.outputInts, m.outputLength(4, 2));
      // Lets pinsBefore pins succeed and then fails one: 0 hits the input, 1 the output.
      jvm.failPins(1, pinsBefore);
      m.call(jvm.env(), input, output, 4, 2);
      ASSERT_EQ(log.records().size(), 1u);
      EXPECT_THAT(log.records()[0].message, MatchesRegex(std::string(".*") + m.name + ": could not pin an array"));
      // The release function depends on the input's type. The mode stays JNI_ABORT on the failure
      // path as well.
      const std::string inRelease = std::string(m.inputInts ? "ReleaseInt" : "ReleaseByte") +
                                    "ArrayElements(input, JNI_ABORT)";
      const std::vector<std::string>& calls = jvm.calls();
      // Skips the two length queries that come before the pins.
      const std::vector<std::string> pinsAndReleases(calls.begin() + 2, calls.end());
      if (pinsBefore == 0) {
        EXPECT_EQ(pinsAndReleases.size(), 1u);  // the failed input pin only
      } else {
        // The input pin, the failed output pin and the release of the input.
        ASSERT_EQ(pinsAndReleases.size(), 3u);
        EXPECT_EQ(pinsAndReleases[2], inRelease);
      }
      EXPECT_EQ(jvm.openPins(), 0);
      EXPECT_THAT(contents(jvm, output, m.outputInts), ::testing::Each(0x5A));
    }
  }
}

}  // namespace
}  // namespace folvex
