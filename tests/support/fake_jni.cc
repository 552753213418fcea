/*
 * Implements the few JNI array functions the native methods need on top of ordinary heap memory,
 * so they can run without a VM. A test creates arrays, passes env() and the handles to a native
 * method, and then reads the arrays back. Calls arrive through a function table, find their
 * FakeJni from the JNIEnv pointer, and are logged in order. Pinned elements are normally a
 * separate copy, so changes reach the array only through a release with the right mode. There is
 * no locking, so an instance belongs to one thread at a time.
 */
#include "support/fake_jni.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpu/vector_paths.h"

namespace folvex::testing {

// The address of an Array is its JNI handle. Each one is allocated on its own, so handles stay
// valid while the list of arrays grows.
struct FakeJni::Array {
  std::string name;
  std::string kind;  // "byte", "int" or "float"
  int elementSize;
  jsize length;
  // Raw bytes for every kind, always length * elementSize of them.
  std::vector<uint8_t> storage;
};

struct FakeJni::Pin {
  Array* array;
  std::unique_ptr<uint8_t[]> copy;  // exactly length * elementSize bytes; null when pinned in place
  // The pointer given to the native method, which release() later uses to find this pin again.
  void* elements;
};

namespace {
const char* modeName(jint mode) {
  switch (mode) {
    case 0: return "0";
    case JNI_COMMIT: return "JNI_COMMIT";
    case JNI_ABORT: return "JNI_ABORT";
    default: return "bad-mode";
  }
}

// CTest runs the native-method tests a second time with this variable set:
// the wrappers then reach the plain kernels, as on a phone without NEON. The
// library itself never reads the environment.
[[maybe_unused]] const bool kPlainKernelsOnly = [] {
  // Only the exact value 1 turns the vector kernels off; an unset variable or any other text
  // leaves them as they are. This runs during static initialisation, before main starts the tests.
  const char* plain = std::getenv("FOLVEX_TEST_PLAIN_KERNELS");
  const bool only = plain != nullptr && std::strcmp(plain, "1") == 0;
  if (only) allowVectorKernels(false);
  return only;
}();

// Misuse of the interface ends the process at once, since native code could not sensibly continue.
// Being noreturn also lets array() end without a return value.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "FakeJni: %s\n", what.c_str());
  std::abort();
}
}  // namespace

FakeJni::FakeJni() {
  // A native method that starts to use another JNI function needs an entry here as well.
  table_.GetArrayLength = &FakeJni::GetArrayLength;
  table_.GetByteArrayElements = &FakeJni::GetByteArrayElements;
  table_.ReleaseByteArrayElements = &FakeJni::ReleaseByteArrayElements;
  table_.GetIntArrayElements = &FakeJni::GetIntArrayElements;
  table_.ReleaseIntArrayElements = &FakeJni::ReleaseIntArrayElements;
  table_.NewIntArray = &FakeJni::NewIntArray;
  table_.NewFloatArray = &FakeJni::NewFloatArray;
  table_.SetFloatArrayRegion = &FakeJni::SetFloatArrayRegion;
  // The environment points into this very object, so the FakeJni must stay at its address while
  // env() is in use.
  box_.env.functions = &table_;
  box_.owner = this;
}

FakeJni::~FakeJni() = default;

JNIEnv* FakeJni::env() { return &box_.env; }

// The cast relies on env being the first member of EnvBox, so that both share one address.
FakeJni& FakeJni::self(JNIEnv* env) { return *reinterpret_cast<EnvBox*>(env)->owner; }

// The handle is compared with known arrays before anything is read through it, so a null or
// foreign handle ends in fail() instead of a stray read.
FakeJni::Array& FakeJni::array(jarray handle) const {
  for (const auto& a : arrays_) {
    if (reinterpret_cast<jarray>(a.get()) == handle) return *a;
  }
  fail("unknown or null array handle");
}

jbyteArray FakeJni::newBytes(const std::string& name, std::vector<uint8_t> contents) {
  // Initialisers in braces are evaluated from left to right, so the size is read before contents
  // is moved away.
  auto a = std::make_unique<Array>(
      Array{name, "byte", 1, static_cast<jsize>(contents.size()), std::move(contents)});
  arrays_.push_back(std::move(a));
  return reinterpret_cast<jbyteArray>(arrays_.back().get());
}

jintArray FakeJni::newInts(const std::string& name, std::vector<int32_t> contents) {
  std::vector<uint8_t> storage(contents.size() * 4);
  if (!contents.empty()) std::memcpy(storage.data(), contents.data(), storage.size());
  auto a = std::make_unique<Array>(
      Array{name, "int", 4, static_cast<jsize>(contents.size()), std::move(storage)});
  arrays_.push_back(std::move(a));
  return reinterpret_cast<jintArray>(arrays_.back().get());
}

// Returns a copy of the stored contents. What a native method wrote to a pinned copy does not show
// here until it is released with mode 0 or JNI_COMMIT.
std::vector<uint8_t> FakeJni::bytes(jbyteArray handle) const { return array(handle).storage; }

std::vector<uint8_t> FakeJni::bytesOf(jarray handle) const { return array(handle).storage; }

std::vector<int32_t> FakeJni::ints(jintArray handle) const {
  const Array& a = array(handle);
  std::vector<int32_t> out(static_cast<size_t>(a.length));
  if (!out.empty()) std::memcpy(out.data(), a.storage.data(), a.storage.size());
  return out;
}

std::vector<float> FakeJni::floats(jfloatArray handle) const {
  const Array& a = array(handle);
  std::vector<float> out(static_cast<size_t>(a.length));
  if (!out.empty()) std::memcpy(out.data(), a.storage.data(), a.storage.size());
  return out;
}

std::string FakeJni::nameOf(jarray handle) const { return array(handle).name; }

int FakeJni::openPins() const { return static_cast<int>(pins_.size()); }

void* FakeJni::pin(jarray handle, const char* function) {
  Array& a = array(handle);
  // Logged before the failure check, so a pin that returns null appears in the log too.
  calls_.push_back(std::string(function) + "(" + a.name + ")");
  // The first counter lets that many pins succeed, then the second makes that many fail. With 1
  // and 1, the first pin works, the second returns null and the third works again.
  if (pinsBeforeFailing_ > 0) {
    --pinsBeforeFailing_;
  } else if (failingPins_ > 0) {
    --failingPins_;
    return nullptr;
  }
  if (pinInPlace_) {
    // An empty vector's data() may be null, which a VM never returns for a
    // successful pin; a zero-length array pins at a distinct dummy address.
    static uint8_t emptyArray;
    void* elements = a.storage.empty() ? &emptyArray : a.storage.data();
    // The null copy tells release() that writes already went straight to the storage.
    pins_.push_back(std::make_unique<Pin>(Pin{&a, nullptr, elements}));
    return elements;
  }
  const size_t size = a.storage.size();
  // new[] of 0 bytes still gives a distinct pointer that ASan treats as empty.
  auto copy = std::unique_ptr<uint8_t[]>(new uint8_t[size]);
  if (size != 0) std::memcpy(copy.get(), a.storage.data(), size);
  // Taken before copy is moved into the Pin; the buffer itself stays where it is.
  void* elements = copy.get();
  pins_.push_back(std::make_unique<Pin>(Pin{&a, std::move(copy), elements}));
  return elements;
}

void FakeJni::release(jarray handle, void* elements, jint mode, const char* function) {
  Array& a = array(handle);
  calls_.push_back(std::string(function) + "(" + a.name + ", " + modeName(mode) + ")");
  for (auto it = pins_.begin(); it != pins_.end(); ++it) {
    // Both must match, because one array may be pinned several times, each time with its own copy.
    if ((*it)->array == &a && (*it)->elements == elements) {
      // JNI_ABORT drops the changes made to a copy.
      if ((mode == 0 || mode == JNI_COMMIT) && (*it)->copy != nullptr) {
        if (!a.storage.empty()) std::memcpy(a.storage.data(), elements, a.storage.size());
      }
      // JNI_COMMIT copies back but keeps the pin open, so openPins() still counts it until a final
      // release.
      if (mode != JNI_COMMIT) pins_.erase(it);
      return;
    }
  }
  fail("release of elements that were not pinned from " + a.name);
}

jarray FakeJni::create(const char* kind, int elementSize, jsize length, const char* function) {
  calls_.push_back(std::string(function) + "(" + std::to_string(length) + ")");
  // A refused creation is logged but uses up no number, so the first array that is really made is
  // new#1.
  if (failNewArrays_) return nullptr;
  const std::string name = "new#" + std::to_string(++created_);
  // The storage starts zeroed, like a new Java array.
  auto a = std::make_unique<Array>(Array{name, kind, elementSize, length,
                                         std::vector<uint8_t>(static_cast<size_t>(length) * elementSize)});
  arrays_.push_back(std::move(a));
  return reinterpret_cast<jarray>(arrays_.back().get());
}

jsize JNICALL FakeJni::GetArrayLength(JNIEnv* env, jarray handle) {
  FakeJni& f = self(env);
  const Array& a = f.array(handle);
  f.calls_.push_back("GetArrayLength(" + a.name + ")");
  return a.length;
}

jbyte* JNICALL FakeJni::GetByteArrayElements(JNIEnv* env, jbyteArray handle, jboolean* isCopy) {
  if (isCopy != nullptr) *isCopy = JNI_TRUE;
  return static_cast<jbyte*>(self(env).pin(handle, "GetByteArrayElements"));
}

void JNICALL FakeJni::ReleaseByteArrayElements(JNIEnv* env, jbyteArray handle, jbyte* elements, jint mode) {
  self(env).release(handle, elements, mode, "ReleaseByteArrayElements");
}

jint* JNICALL FakeJni::GetIntArrayElements(JNIEnv* env, jintArray handle, jboolean* isCopy) {
  if (isCopy != nullptr) *isCopy = JNI_TRUE;
  return static_cast<jint*>(self(env).pin(handle, "GetIntArrayElements"));
}

void JNICALL FakeJni::ReleaseIntArrayElements(JNIEnv* env, jintArray handle, jint* elements, jint mode) {
  self(env).release(handle, elements, mode, "ReleaseIntArrayElements");
}

jintArray JNICALL FakeJni::NewIntArray(JNIEnv* env, jsize length) {
  return static_cast<jintArray>(self(env).create("int", 4, length, "NewIntArray"));
}

jfloatArray JNICALL FakeJni::NewFloatArray(JNIEnv* env, jsize length) {
  return static_cast<jfloatArray>(self(env).create("float", 4, length, "NewFloatArray"));
}

void JNICALL FakeJni::SetFloatArrayRegion(JNIEnv* env, jfloatArray handle, jsize start, jsize length,
                                          const jfloat* values) {
  FakeJni& f = self(env);
  Array& a = f.array(handle);
  f.calls_.push_back("SetFloatArrayRegion(" + a.name + ", " + std::to_string(start) + ", " +
                     std::to_string(length) + ")");
  // For an array of 5, start 3 with length 2 just fits, while start 3 with length 3 aborts the
  // test.
  if (start < 0 || length < 0 || start + length > a.length) fail("SetFloatArrayRegion out of bounds");
  if (length != 0) std::memcpy(a.storage.data() + static_cast<size_t>(start) * 4, values, static_cast<size_t>(length) * 4);
}

}  // namespace folvex::testing
