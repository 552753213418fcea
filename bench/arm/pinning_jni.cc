/*
 * Gives native methods a JNIEnv that works directly on plain memory blocks. newBytes and newInts
 * make input arrays that last as long as the object, while arrays a method creates come from the
 * pool; bytes and ints read results back. Handles are the addresses of Array records, and entries
 * that need the object find it through the JNIEnv pointer. Read pooled results before calling
 * recycle, which zeroes those arrays and lets them be handed out again.
 */
#include "bench/arm/pinning_jni.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace folvex::armcount {

PinningJni::PinningJni() {
  table_.GetArrayLength = &PinningJni::GetArrayLength;
  table_.GetByteArrayElements = &PinningJni::GetByteArrayElements;
  table_.ReleaseByteArrayElements = &PinningJni::ReleaseByteArrayElements;
  table_.GetIntArrayElements = &PinningJni::GetIntArrayElements;
  table_.ReleaseIntArrayElements = &PinningJni::ReleaseIntArrayElements;
  table_.NewIntArray = &PinningJni::NewIntArray;
  table_.NewFloatArray = &PinningJni::NewFloatArray;
  table_.SetFloatArrayRegion = &PinningJni::SetFloatArrayRegion;
  // self() casts a JNIEnv pointer back to the EnvBox around it, which works because env is the
  // box's first member. Both pointers set here lead into this object, so it must stay where it was
  // built.
  box_.env.functions = &table_;
  box_.owner = this;
  for (Array& a : pool_) a.storage = PageBytes(kPoolElements * 4);
}

jbyteArray PinningJni::newBytes(const std::vector<uint8_t>& contents) {
  arrays_.push_back({static_cast<jsize>(contents.size()), PageBytes(contents)});
  return reinterpret_cast<jbyteArray>(&arrays_.back());
}

jintArray PinningJni::newInts(const std::vector<int32_t>& contents) {
  PageBytes storage(contents.size() * 4);
  if (!contents.empty()) std::memcpy(storage.data(), contents.data(), storage.size());
  arrays_.push_back({static_cast<jsize>(contents.size()), std::move(storage)});
  return reinterpret_cast<jintArray>(&arrays_.back());
}

std::vector<uint8_t> PinningJni::bytes(jbyteArray handle) const { return array(handle).storage.contents(); }

std::vector<int32_t> PinningJni::ints(jintArray handle) const {
  const Array& a = array(handle);
  // Sized by length, not by storage: a pooled array of 10 elements yields 10 ints though its block
  // holds 64.
  std::vector<int32_t> out(static_cast<size_t>(a.length));
  if (!out.empty()) std::memcpy(out.data(), a.storage.data(), out.size() * 4);
  return out;
}

void PinningJni::recycle() {
  // Clears whole blocks, whatever length was in use, because JNI promises new arrays filled with
  // zeros.
  for (int i = 0; i < poolUsed_; ++i) std::memset(pool_[i].storage.data(), 0, pool_[i].storage.size());
  poolUsed_ = 0;
}

jarray PinningJni::fromPool(jsize length) {
  if (poolUsed_ == kPoolArrays || length < 0 || length > kPoolElements) {
    std::fprintf(stderr, "PinningJni: no pooled array of %d elements (recycle between calls)\n", length);
    std::abort();
  }
  Array& a = pool_[poolUsed_++];
  a.length = length;
  return reinterpret_cast<jarray>(&a);
}

jsize JNICALL PinningJni::GetArrayLength(JNIEnv*, jarray handle) { return array(handle).length; }

jbyte* JNICALL PinningJni::GetByteArrayElements(JNIEnv*, jbyteArray handle, jboolean* isCopy) {
  if (isCopy != nullptr) *isCopy = JNI_FALSE;
  return reinterpret_cast<jbyte*>(array(handle).storage.data());
}

// Nothing to copy back: the method wrote into the array's own storage, so its changes stay
// whatever the mode argument says.
void JNICALL PinningJni::ReleaseByteArrayElements(JNIEnv*, jbyteArray, jbyte*, jint) {}

jint* JNICALL PinningJni::GetIntArrayElements(JNIEnv*, jintArray handle, jboolean* isCopy) {
  if (isCopy != nullptr) *isCopy = JNI_FALSE;
  return reinterpret_cast<jint*>(array(handle).storage.data());
}

void JNICALL PinningJni::ReleaseIntArrayElements(JNIEnv*, jintArray, jint*, jint) {}

jintArray JNICALL PinningJni::NewIntArray(JNIEnv* env, jsize length) {
  return static_cast<jintArray>(self(env).fromPool(length));
}

jfloatArray JNICALL PinningJni::NewFloatArray(JNIEnv* env, jsize length) {
  return static_cast<jfloatArray>(self(env).fromPool(length));
}

void JNICALL PinningJni::SetFloatArrayRegion(JNIEnv*, jfloatArray handle, jsize start, jsize length,
                                             const jfloat* values) {
  Array& a = array(handle);
  // Subtracting avoids the overflow that start + length could cause. With an array of 10 and
  // length 4, start 6 passes and 7 aborts.
  if (start < 0 || length < 0 || start > a.length - length) {
    std::fprintf(stderr, "PinningJni: SetFloatArrayRegion out of bounds\n");
    std::abort();
  }
  // Element by element through a volatile pointer, so the compiler does not
  // turn the copy into a call of the C library's memcpy.
  volatile jfloat* out = reinterpret_cast<jfloat*>(a.storage.data()) + start;
  for (jsize i = 0; i < length; ++i) out[i] = values[i];
}

}  // namespace folvex::armcount
