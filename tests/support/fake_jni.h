// A recording stand-in for the JVM's JNI function table.
//
// It implements the array functions the native methods may use and records
// every call as a line such as "GetByteArrayElements(data)" or
// "ReleaseByteArrayElements(data, JNI_ABORT)", so tests can assert the exact
// pin/release order and modes. Pins hand out exact-size copies (as a copying
// VM does): writes reach the Java array only through a copy-back release,
// and any access past the end is caught by AddressSanitizer. Every other
// entry of the table is null, so a wrapper that uses anything else crashes.
#pragma once

#include <jni.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace folvex::testing {

class FakeJni {
 public:
  FakeJni();
  ~FakeJni();
  FakeJni(const FakeJni&) = delete;
  FakeJni& operator=(const FakeJni&) = delete;

  JNIEnv* env();

  // Arrays owned by the fake, named for the call record.
  jbyteArray newBytes(const std::string& name, std::vector<uint8_t> contents);
  jintArray newInts(const std::string& name, std::vector<int32_t> contents);

  std::vector<uint8_t> bytes(jbyteArray array) const;
  std::vector<int32_t> ints(jintArray array) const;
  std::vector<float> floats(jfloatArray array) const;
  // The raw storage of an array of any kind.
  std::vector<uint8_t> bytesOf(jarray array) const;
  std::string nameOf(jarray array) const;

  // The calls made so far, in order; clearCalls() forgets them.
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }

  // Failure injection: the next N pins (after letting `after` pins succeed),
  // or every array creation, return null.
  void failPins(int count, int after = 0) {
    failingPins_ = count;
    pinsBeforeFailing_ = after;
  }
  void failNewArrays(bool fail) { failNewArrays_ = fail; }

  // While set, pins hand out the array's own storage, as a VM that pins in
  // place does: two pins of one array then give the same address.
  void pinInPlace(bool inPlace) { pinInPlace_ = inPlace; }

  // Pins not yet released (a wrapper must leave none).
  int openPins() const;

 private:
  struct Array;
  struct Pin;
  struct EnvBox {
    JNIEnv_ env;
    FakeJni* owner;
  };
  static FakeJni& self(JNIEnv* env);
  Array& array(jarray handle) const;
  void* pin(jarray handle, const char* function);
  void release(jarray handle, void* elements, jint mode, const char* function);
  jarray create(const char* kind, int elementSize, jsize length, const char* function);

  static jsize JNICALL GetArrayLength(JNIEnv*, jarray);
  static jbyte* JNICALL GetByteArrayElements(JNIEnv*, jbyteArray, jboolean*);
  static void JNICALL ReleaseByteArrayElements(JNIEnv*, jbyteArray, jbyte*, jint);
  static jint* JNICALL GetIntArrayElements(JNIEnv*, jintArray, jboolean*);
  static void JNICALL ReleaseIntArrayElements(JNIEnv*, jintArray, jint*, jint);
  static jintArray JNICALL NewIntArray(JNIEnv*, jsize);
  static jfloatArray JNICALL NewFloatArray(JNIEnv*, jsize);
  static void JNICALL SetFloatArrayRegion(JNIEnv*, jfloatArray, jsize, jsize, const jfloat*);

  JNINativeInterface_ table_{};
  EnvBox box_{};
  std::vector<std::unique_ptr<Array>> arrays_;
  std::vector<std::unique_ptr<Pin>> pins_;
  std::vector<std::string> calls_;
  int failingPins_ = 0;
  int pinsBeforeFailing_ = 0;
  bool failNewArrays_ = false;
  bool pinInPlace_ = false;
  int created_ = 0;
};

}  // namespace folvex::testing
