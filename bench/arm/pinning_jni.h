// A JNI function table for counting native methods: arrays pin in place
// (each array's elements start at a page boundary), and
// none of the table's own work runs in the C library while a method is
// counted (the arrays a method creates come from a small pool refilled
// between calls), so what the C library counts is the method's own use of
// it. Only the entries the native methods use are set; the rest are null.
#pragma once

#include <jni.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "bench/arm/page_bytes.h"

namespace folvex::armcount {

class PinningJni {
 public:
  PinningJni();
  PinningJni(const PinningJni&) = delete;
  PinningJni& operator=(const PinningJni&) = delete;

  JNIEnv* env() { return &box_.env; }

  jbyteArray newBytes(const std::vector<uint8_t>& contents);
  jintArray newInts(const std::vector<int32_t>& contents);
  std::vector<uint8_t> bytes(jbyteArray array) const;
  std::vector<int32_t> ints(jintArray array) const;

  // Arrays created by the methods so far become free again.
  void recycle();

 private:
  struct Array {
    jsize length = 0;
    PageBytes storage;
  };
  struct EnvBox {
    JNIEnv_ env;
    PinningJni* owner;
  };
  static constexpr int kPoolArrays = 8;
  static constexpr jsize kPoolElements = 64;

  static PinningJni& self(JNIEnv* env) { return *reinterpret_cast<EnvBox*>(env)->owner; }
  static Array& array(jarray handle) { return *reinterpret_cast<Array*>(handle); }
  jarray fromPool(jsize length);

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
  std::deque<Array> arrays_;  // stable addresses: a handle is an Array*
  Array pool_[kPoolArrays];
  int poolUsed_ = 0;
};

}  // namespace folvex::armcount
