// Helpers for calling native methods through the fake JNI table.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/fake_jni.h"
#include "support/log_capture.h"

#define FOLVEX_JNI_NAME(name) Java_com_quarvel_lorvane_scanner_ombrisk_util_ImageUtils_##name

// Declares a native method of ImageUtils so a test can call it directly.
#define FOLVEX_DECLARE_JNI(result, name, ...) extern "C" result FOLVEX_JNI_NAME(name)(JNIEnv*, jclass, __VA_ARGS__)

namespace folvex::testing {

// A call of a method that takes one frame array, which the method must
// reject before pinning anything.
struct BadCall {
  const char* name;
  jint width, height;
  int dataLength;       // -1: a null array
  const char* message;  // pattern of the record after its "[<file>:<line>]: " prefix
};

// Calls `call(jvm, data, width, height)` for the case on a fresh table, with
// `data` holding dataLength bytes, and expects a null result, one error
// record from imageutils-jni.cc with the case's message, and no JNI call but
// length queries.
template <typename Call>
void expectRejectedBeforePinning(const BadCall& c, Call call) {
  SCOPED_TRACE(c.name);
  FakeJni jvm;
  LogCapture log;
  jbyteArray data = c.dataLength < 0 ? nullptr : jvm.newBytes("data", std::vector<uint8_t>(c.dataLength, 7));
  EXPECT_EQ(call(jvm, data, c.width, c.height), nullptr);
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].priority, 6);
  EXPECT_THAT(log.records()[0].message,
              ::testing::MatchesRegex(std::string(R"(\[imageutils-jni\.cc:[0-9]+\]: )") + c.message));
  for (const std::string& made : jvm.calls()) EXPECT_THAT(made, ::testing::MatchesRegex("GetArrayLength.*"));
}

}  // namespace folvex::testing
