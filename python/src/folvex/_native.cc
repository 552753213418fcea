// The Python extension: numpy arrays in and out of the public C interface.
//
// Every function checks its arrays here (dtype, dimensions, shapes, strides,
// writability) before anything is written, turns them into the C calls'
// pointers, strides and lengths, and releases the GIL for the call itself.
// Scratch memory comes from a workspace of the calling thread's own, kept
// under a thread key, so threads never share one and never wait.
#include <pthread.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <stdexcept>
#include <utility>

#include "folvex/folvex.h"

namespace py = pybind11;

// libstdc++ (its reference counts, guards and exception strings, inline and in
// the static archive) reads glibc's __libc_single_threaded, a glibc 2.32
// symbol; the module must load on glibc 2.17. This hidden definition binds
// those reads here instead: never single-threaded, so always atomic counts.
#include <sys/single_threaded.h>
extern "C" {
__attribute__((visibility("hidden"))) char __libc_single_threaded = 0;
}

// glibc 2.34 moved the thread-key calls into libc under a new symbol version;
// binding the first versions keeps the module loading on glibc 2.17.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
#if defined(__x86_64__)
#define FOLVEX_GLIBC_BASE "GLIBC_2.2.5"
#elif defined(__aarch64__)
#define FOLVEX_GLIBC_BASE "GLIBC_2.17"
#elif defined(__arm__)
#define FOLVEX_GLIBC_BASE "GLIBC_2.4"
#elif defined(__i386__)
#define FOLVEX_GLIBC_BASE "GLIBC_2.0"
#endif
#ifdef FOLVEX_GLIBC_BASE
__asm__(".symver pthread_key_create, pthread_key_create@" FOLVEX_GLIBC_BASE);
__asm__(".symver pthread_getspecific, pthread_getspecific@" FOLVEX_GLIBC_BASE);
__asm__(".symver pthread_setspecific, pthread_setspecific@" FOLVEX_GLIBC_BASE);
#endif
#endif

namespace {

PyObject* folvexError = nullptr;  // folvex.FolvexError, a ValueError with the C status

// Sets the Python error for a refused call and returns null, for the
// functions on the bare interpreter interface.
PyObject* setStatusError(folvex_status status, const char* what) {
  if (status == FOLVEX_ERROR_OUT_OF_MEMORY) return PyErr_NoMemory();
  const std::string message = std::string(what) + ": " + folvex_status_string(status);
  PyObject* error = PyObject_CallFunction(folvexError, "s", message.c_str());
  if (error != nullptr) {
    PyObject* code = PyLong_FromLong(status);
    if (code != nullptr) PyObject_SetAttrString(error, "status", code);
    Py_XDECREF(code);
    PyErr_SetObject(folvexError, error);
    Py_DECREF(error);
  }
  return nullptr;
}

[[noreturn]] void raiseStatus(folvex_status status, const std::string& what) {
  if (status == FOLVEX_ERROR_OUT_OF_MEMORY) throw std::bad_alloc();
  setStatusError(status, what.c_str());
  throw py::error_already_set();
}

void check(folvex_status status, const char* what) {
  if (status != FOLVEX_OK) raiseStatus(status, what);
}

// The GIL released for a scope. pybind11's own guard takes it back in a
// noexcept destructor, but at the interpreter's exit taking it back ends a
// daemon thread by unwinding its stack, which a noexcept destructor turns
// into std::terminate (an abort of the exiting process); this one lets the
// unwinding through.
class GilReleased {
 public:
  GilReleased() : state_(PyEval_SaveThread()) {}
  ~GilReleased() noexcept(false) { PyEval_RestoreThread(state_); }
  GilReleased(const GilReleased&) = delete;
  GilReleased& operator=(const GilReleased&) = delete;

 private:
  PyThreadState* state_;
};

// ---- The calling thread's workspace -----------------------------------------

// The key's destructor frees a thread's workspace when the thread ends, after
// its last call has returned (a workspace kept with the thread's interpreter
// state could go while a daemon thread still computes in it at exit). The
// main thread's lives as long as the process.
pthread_key_t workspaceKey;

void destroyThreadWorkspace(void* workspace) { folvex_workspace_destroy(static_cast<folvex_workspace*>(workspace)); }

// Null until this thread's first call.
folvex_workspace* existingThreadWorkspace() { return static_cast<folvex_workspace*>(pthread_getspecific(workspaceKey)); }

folvex_workspace* threadWorkspace() {
  folvex_workspace* workspace = existingThreadWorkspace();
  if (workspace != nullptr) return workspace;
  check(folvex_workspace_create(&workspace), "workspace");
  if (pthread_setspecific(workspaceKey, workspace) != 0) {
    folvex_workspace_destroy(workspace);
    throw std::bad_alloc();
  }
  return workspace;
}

// ---- Arrays -------------------------------------------------------------------

// What a plane holds: its element type, and whether it has a trailing
// dimension of `channels` bytes per pixel ((H, W, 4) uint8 for ARGB8888).
struct PlaneKind {
  char kind;          // numpy dtype kind: 'u'
  int itemsize;       // bytes of one element
  int channels;       // 0: a 2-D array of elements; 4: (H, W, 4) uint8
  int pixelBytes;     // bytes of one pixel
  int alignment;      // what the C call needs of the address and the stride
  const char* dtype;  // for messages
};

const PlaneKind kGrey{'u', 1, 0, 1, 1, "uint8"};
const PlaneKind kRgb565{'u', 2, 0, 2, 1, "uint16"};
const PlaneKind kArgbWords{'u', 4, 0, 4, 4, "uint32"};
const PlaneKind kArgbBytes{'u', 1, 4, 4, 4, "uint8"};

// A plane ready for a C call: its first byte, sizes, row stride and the
// length from the first byte that the view covers.
struct Plane {
  py::array array;  // keeps the memory alive
  uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  size_t length = 0;
};

std::string shapeText(const py::array& a) {
  std::string text = "(";
  for (py::ssize_t i = 0; i < a.ndim(); ++i) text += (i ? ", " : "") + std::to_string(a.shape(i));
  return text + (a.ndim() == 1 ? ",)" : ")");
}

[[noreturn]] void typeError(const std::string& message) { throw py::type_error(message); }
[[noreturn]] void valueError(const std::string& message) { throw py::value_error(message); }

bool nativeOrder(const py::dtype& dtype) {
  return dtype.itemsize() == 1 || dtype.attr("isnative").cast<bool>();
}

py::array asArray(py::handle object, const char* name) {
  if (py::isinstance<py::array>(object)) return py::reinterpret_borrow<py::array>(object);
  if (object.is_none()) typeError(std::string(name) + ": expected a numpy array, got None");
  py::array array = py::array::ensure(object);
  if (!array) {
    PyErr_Clear();
    typeError(std::string(name) + ": expected a numpy array, got " + std::string(py::str(object.get_type().attr("__name__"))));
  }
  return array;
}

void checkType(const py::array& array, const PlaneKind& kind, const char* name) {
  const py::dtype dtype = array.dtype();
  if (dtype.kind() != kind.kind || dtype.itemsize() != kind.itemsize || !nativeOrder(dtype)) {
    typeError(std::string(name) + ": expected dtype " + kind.dtype + ", got " + std::string(py::str(py::handle(dtype))));
  }
  const py::ssize_t ndim = kind.channels ? 3 : 2;
  if (array.ndim() != ndim) {
    valueError(std::string(name) + ": expected a " + std::to_string(ndim) + "-D array, got " +
               std::to_string(array.ndim()) + "-D of shape " + shapeText(array));
  }
  if (kind.channels && array.shape(2) != kind.channels) {
    valueError(std::string(name) + ": expected " + std::to_string(kind.channels) + " bytes per pixel, got shape " +
               shapeText(array));
  }
  for (py::ssize_t i = 0; i < 2; ++i) {
    if (array.shape(i) < 1) valueError(std::string(name) + ": empty array of shape " + shapeText(array));
  }
  // Checked before any copy of the layout, which would be that large.
  const int64_t limit = std::numeric_limits<int32_t>::max();
  if (array.shape(0) > limit || array.shape(1) > limit || array.shape(0) * array.shape(1) > limit) {
    valueError(std::string(name) + ": shape " + shapeText(array) + " has more than 2^31 - 1 pixels");
  }
}

// Whether the C call can read the array where it is: pixels of a row
// contiguous, rows at a positive stride that fits 32 bits, aligned as the
// call needs. A single row's stride is its own width.
bool directLayout(const py::array& array, const PlaneKind& kind, py::ssize_t* stride) {
  const py::ssize_t width = array.shape(1);
  if (kind.channels && array.strides(2) != 1) return false;
  if (width > 1 && array.strides(1) != kind.pixelBytes) return false;
  py::ssize_t rowStride = array.strides(0);
  if (array.shape(0) == 1) rowStride = width * kind.pixelBytes;
  if (rowStride < width * kind.pixelBytes || rowStride > std::numeric_limits<int32_t>::max()) return false;
  const auto address = reinterpret_cast<uintptr_t>(array.data());
  if (address % static_cast<uintptr_t>(kind.alignment) != 0 || rowStride % kind.alignment != 0) return false;
  *stride = rowStride;
  return true;
}

Plane planeOf(py::array array, py::ssize_t stride) {
  Plane plane;
  plane.width = static_cast<int32_t>(array.shape(1));
  plane.height = static_cast<int32_t>(array.shape(0));
  plane.stride = static_cast<int32_t>(stride);
  plane.length = static_cast<size_t>(plane.height - 1) * static_cast<size_t>(stride) +
                 static_cast<size_t>(plane.width) * static_cast<size_t>(array.itemsize() * (array.ndim() == 3 ? array.shape(2) : 1));
  plane.data = static_cast<uint8_t*>(const_cast<void*>(array.data()));
  plane.array = std::move(array);
  return plane;
}

// An input plane: used in place when its layout allows, else copied once
// into a dense array.
Plane inputPlane(py::handle object, const PlaneKind& kind, const char* name) {
  py::array array = asArray(object, name);
  checkType(array, kind, name);
  py::ssize_t stride = 0;
  if (!directLayout(array, kind, &stride)) {
    array = py::array::ensure(py::module_::import("numpy").attr("array")(array, py::arg("order") = "C"));
    if (!directLayout(array, kind, &stride)) valueError(std::string(name) + ": cannot lay out " + shapeText(array));
  }
  return planeOf(std::move(array), stride);
}

// An output plane the caller gave: it must have the result's shape and a
// layout the C call writes in place, since a copy would lose the result.
Plane outputPlane(py::handle object, const PlaneKind& kind, const char* name, int32_t width, int32_t height) {
  py::array array = asArray(object, name);
  checkType(array, kind, name);
  if (array.shape(0) != height || array.shape(1) != width) {
    std::string expected = "(" + std::to_string(height) + ", " + std::to_string(width) +
                           (kind.channels ? ", " + std::to_string(kind.channels) : std::string()) + ")";
    valueError(std::string(name) + ": shape " + shapeText(array) + " does not match the result's " + expected);
  }
  if (!array.writeable()) valueError(std::string(name) + ": array is read-only");
  py::ssize_t stride = 0;
  if (!directLayout(array, kind, &stride)) {
    valueError(std::string(name) + ": pixels of a row must be contiguous" +
               (kind.alignment > 1 ? std::string(" and 4-byte aligned") : std::string()) +
               ", rows at a positive stride (strides " + std::string(py::str(array.attr("strides"))) + ")");
  }
  return planeOf(std::move(array), stride);
}

py::array newArray(const PlaneKind& kind, int32_t width, int32_t height) {
  if (kind.itemsize == 2) return py::array_t<uint16_t>({height, width});
  if (kind.itemsize == 4) return py::array_t<uint32_t>({height, width});
  if (kind.channels) return py::array_t<uint8_t>({height, width, kind.channels});
  return py::array_t<uint8_t>({height, width});
}

Plane newPlane(const PlaneKind& kind, int32_t width, int32_t height) {
  py::array array = newArray(kind, width, height);
  return planeOf(std::move(array), static_cast<py::ssize_t>(width) * kind.pixelBytes);
}

// The kind of an ARGB8888 array: (H, W) uint32 or (H, W, 4) uint8.
const PlaneKind& argbKind(py::handle object, const char* name) {
  py::array array = asArray(object, name);
  return array.ndim() == 3 ? kArgbBytes : kArgbWords;
}

// ---- NV21 frames ----------------------------------------------------------------

// An NV21 frame: one (H * 3 / 2, W) array, or a (luma, vu) pair of a
// (H, W) and a (H / 2, W) plane.
struct Frame {
  Plane luma;
  Plane chroma;
  int32_t width = 0;
  int32_t height = 0;
};

bool isPair(py::handle object) { return py::isinstance<py::tuple>(object) || py::isinstance<py::list>(object); }

void checkEven(int32_t width, int32_t height, const char* name) {
  if ((width & 1) || (height & 1)) {
    valueError(std::string(name) + ": NV21 needs an even width and height, got " + std::to_string(width) + " x " +
               std::to_string(height));
  }
}

Frame splitFrame(Plane whole, const char* name) {
  if (whole.height % 3 != 0) {
    valueError(std::string(name) + ": an NV21 frame has H * 3 / 2 rows; " + std::to_string(whole.height) +
               " is not a multiple of 3");
  }
  Frame frame;
  frame.width = whole.width;
  frame.height = whole.height / 3 * 2;
  checkEven(frame.width, frame.height, name);
  const size_t stride = static_cast<size_t>(whole.stride);
  frame.luma = whole;
  frame.luma.height = frame.height;
  frame.luma.length = static_cast<size_t>(frame.height - 1) * stride + static_cast<size_t>(whole.width);
  frame.chroma = whole;
  frame.chroma.data = whole.data + static_cast<size_t>(frame.height) * stride;
  frame.chroma.height = frame.height / 2;
  frame.chroma.length = static_cast<size_t>(frame.chroma.height - 1) * stride + static_cast<size_t>(whole.width);
  return frame;
}

Frame pairFrame(Plane luma, Plane chroma, const char* name) {
  Frame frame;
  frame.width = luma.width;
  frame.height = luma.height;
  checkEven(frame.width, frame.height, name);
  if (chroma.width != luma.width || chroma.height != luma.height / 2) {
    valueError(std::string(name) + ": the VU plane is " + shapeText(chroma.array) + ", the luma plane " +
               shapeText(luma.array) + " needs (" + std::to_string(luma.height / 2) + ", " +
               std::to_string(luma.width) + ")");
  }
  frame.luma = std::move(luma);
  frame.chroma = std::move(chroma);
  return frame;
}

Frame inputFrame(py::handle object, const char* name) {
  if (isPair(object)) {
    py::sequence items = py::reinterpret_borrow<py::sequence>(object);
    if (items.size() != 2) valueError(std::string(name) + ": expected a (luma, vu) pair, got " + std::to_string(items.size()) + " items");
    const std::string lumaName = std::string(name) + "[0]", chromaName = std::string(name) + "[1]";
    Plane luma = inputPlane(items[0], kGrey, lumaName.c_str());
    Plane chroma = inputPlane(items[1], kGrey, chromaName.c_str());
    return pairFrame(std::move(luma), std::move(chroma), name);
  }
  return splitFrame(inputPlane(object, kGrey, name), name);
}

// The result's frame of width x height: a new (H * 3 / 2, W) array, or
// where the caller's `out` (one array or a pair) says.
Frame outputFrame(py::handle out, int32_t width, int32_t height, py::object* result) {
  if (out.is_none()) {
    Plane whole = newPlane(kGrey, width, height / 2 * 3);
    *result = whole.array;
    return splitFrame(std::move(whole), "out");
  }
  *result = py::reinterpret_borrow<py::object>(out);
  if (isPair(out)) {
    py::sequence items = py::reinterpret_borrow<py::sequence>(out);
    if (items.size() != 2) valueError("out: expected a (luma, vu) pair, got " + std::to_string(items.size()) + " items");
    Plane luma = outputPlane(items[0], kGrey, "out[0]", width, height);
    Plane chroma = outputPlane(items[1], kGrey, "out[1]", width, height / 2);
    return pairFrame(std::move(luma), std::move(chroma), "out");
  }
  return splitFrame(outputPlane(out, kGrey, "out", width, height / 2 * 3), "out");
}

// ---- Results ----------------------------------------------------------------------

PyObject* newNumber(float value) { return PyFloat_FromDouble(value); }
PyObject* newNumber(int32_t value) { return PyLong_FromLong(value); }

template <typename T>
PyObject* newTuple(const T* values, int count) {
  PyObject* t = PyTuple_New(count);
  for (int i = 0; t != nullptr && i < count; ++i) {
    PyObject* item = newNumber(values[i]);
    if (item == nullptr) Py_CLEAR(t);
    else PyTuple_SET_ITEM(t, i, item);
  }
  return t;
}

template <typename T>
py::tuple tupleOf(const T* values, int count) {
  PyObject* t = newTuple(values, count);
  if (t == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::tuple>(t);
}

// The verdict's numbers as the C call gave them; the tuples are made only
// when asked for. A plain interpreter type rather than a bound class: one is
// made with the GIL held after every frame, and this is one small allocation
// with no instance registry behind it. A static type, since instances of a
// heap type count references to it, one line of memory that every thread's
// every call would write. Its memory comes from malloc, which the fast path
// calls with the GIL released and which keeps each thread's small blocks
// apart; the interpreter's own allocator shares its pools between threads.
struct BlurObject {
  PyObject_HEAD
  folvex_blur_result result;
};

// The rest of the type is set in readyBlurType.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
PyTypeObject blurTypeObject = {PyVarObject_HEAD_INIT(nullptr, 0)};
#pragma GCC diagnostic pop
PyTypeObject* const blurType = &blurTypeObject;

BlurObject* allocateBlur() { return static_cast<BlurObject*>(std::malloc(sizeof(BlurObject))); }

// The object of memory from allocateBlur, with its result set; null (and
// MemoryError) for no memory. Called with the GIL held.
PyObject* initialBlur(BlurObject* memory) {
  if (memory == nullptr) return PyErr_NoMemory();
  return PyObject_Init(reinterpret_cast<PyObject*>(memory), blurType);
}

PyObject* newBlur(const folvex_blur_result& result) {
  BlurObject* memory = allocateBlur();
  if (memory != nullptr) memory->result = result;
  return initialBlur(memory);
}

py::object blurOf(const folvex_blur_result& result) {
  PyObject* blur = newBlur(result);
  if (blur == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(blur);
}

const folvex_blur_result& resultOf(PyObject* blur) { return reinterpret_cast<BlurObject*>(blur)->result; }

void deallocBlur(PyObject* blur) { std::free(blur); }

PyObject* blurBlurred(PyObject* blur, void*) { return PyBool_FromLong(resultOf(blur).blurred != 0); }
PyObject* blurSharpShare(PyObject* blur, void*) { return newNumber(resultOf(blur).sharp_share); }
PyObject* blurQuadrantShares(PyObject* blur, void*) { return newTuple(resultOf(blur).quadrant_share, 4); }
PyObject* blurEdgeCounts(PyObject* blur, void*) { return newTuple(resultOf(blur).edge_count, 4); }
PyObject* blurSharpEdgeCounts(PyObject* blur, void*) { return newTuple(resultOf(blur).sharp_edge_count, 4); }

PyObject* blurRepr(PyObject* blur) {
  PyObject* share = newNumber(resultOf(blur).sharp_share);
  if (share == nullptr) return nullptr;
  PyObject* text =
      PyUnicode_FromFormat("Blur(blurred=%s, sharp_share=%R)", resultOf(blur).blurred ? "True" : "False", share);
  Py_DECREF(share);
  return text;
}

PyGetSetDef blurGetters[] = {
    {"blurred", blurBlurred, nullptr, "Whether the image is blurred.", nullptr},
    {"sharp_share", blurSharpShare, nullptr, "The average of the four quadrant shares.", nullptr},
    {"quadrant_shares", blurQuadrantShares, nullptr, "Sharp-edge share of each quadrant.", nullptr},
    {"edge_counts", blurEdgeCounts, nullptr, "Edges of each quadrant.", nullptr},
    {"sharp_edge_counts", blurSharpEdgeCounts, nullptr, "Sharp edges of each quadrant.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

void readyBlurType() {
  blurTypeObject.tp_name = "folvex._native.Blur";
  blurTypeObject.tp_basicsize = sizeof(BlurObject);
  blurTypeObject.tp_flags = Py_TPFLAGS_DEFAULT;
  blurTypeObject.tp_doc = "A blur verdict and its measures (quadrants top-left, top-right, bottom-left, bottom-right).";
  blurTypeObject.tp_dealloc = deallocBlur;
  blurTypeObject.tp_repr = blurRepr;
  blurTypeObject.tp_getset = blurGetters;
  // Made only by the calls; no tp_new, so Blur() is refused.
  if (PyType_Ready(&blurTypeObject) != 0) throw py::error_already_set();
}

folvex_blur_result measureBlur(py::handle luma) {
  Plane p = inputPlane(luma, kGrey, "luma");
  folvex_workspace* workspace = threadWorkspace();
  folvex_blur_result result;
  folvex_status status;
  {
    GilReleased released;
    status = folvex_blur(workspace, p.data, p.stride, p.length, p.width, p.height, &result);
  }
  check(status, "blur");
  return result;
}

// An int32 result vector: new, or the caller's 1-D int32 `out` of that length.
py::array_t<int32_t> vectorOut(py::handle out, py::ssize_t count) {
  if (out.is_none()) return py::array_t<int32_t>(count);
  py::array array = asArray(out, "out");
  if (array.dtype().kind() != 'i' || array.itemsize() != 4 || !nativeOrder(array.dtype())) {
    typeError("out: expected dtype int32, got " + std::string(py::str(py::handle(array.dtype()))));
  }
  if (array.ndim() != 1 || array.shape(0) != count) {
    valueError("out: shape " + shapeText(array) + " does not match the result's (" + std::to_string(count) + ",)");
  }
  if (!array.writeable()) valueError("out: array is read-only");
  if (!(array.flags() & py::array::c_style) || reinterpret_cast<uintptr_t>(array.data()) % alignof(int32_t) != 0) {
    valueError("out: must be a contiguous, aligned int32 array");
  }
  return py::reinterpret_borrow<py::array_t<int32_t>>(array);
}

// The distribution of a grey image's crop, or its signature, which reads
// what the distribution leaves in the workspace: then both run in one call
// on this thread's workspace, so no other frame comes between them.
py::array_t<int32_t> sceneMeasure(py::handle luma, py::handle out, bool signature) {
  Plane p = inputPlane(luma, kGrey, "luma");
  const py::ssize_t count = signature ? FOLVEX_SIGNATURE_LENGTH : FOLVEX_BUCKET_COUNT;
  py::array_t<int32_t> result = vectorOut(out, count);
  folvex_workspace* workspace = threadWorkspace();
  int32_t* values = result.mutable_data();
  folvex_status status;
  {
    GilReleased released;
    int32_t counts[FOLVEX_BUCKET_COUNT];
    int32_t entries[FOLVEX_SIGNATURE_LENGTH];
    status = folvex_bucket_distribution(workspace, p.data, p.stride, p.length, p.width, p.height, counts);
    if (status == FOLVEX_OK && signature) status = folvex_signature(workspace, p.width, p.height, entries);
    if (status == FOLVEX_OK) std::memcpy(values, signature ? entries : counts, static_cast<size_t>(count) * sizeof(int32_t));
  }
  check(status, signature ? "signature" : "bucket_distribution");
  return result;
}

// A signature given as any sequence of integers that fit int32.
py::array_t<int32_t> signatureArgument(py::handle object, const char* name) {
  py::array array = asArray(object, name);
  const char kind = array.dtype().kind();
  if (kind != 'i' && kind != 'u') typeError(std::string(name) + ": expected integers, got dtype " + std::string(py::str(py::handle(array.dtype()))));
  if (array.ndim() != 1) valueError(std::string(name) + ": expected a 1-D array, got shape " + shapeText(array));
  if (array.shape(0) < 1) valueError(std::string(name) + ": empty");
  if (array.shape(0) > std::numeric_limits<int32_t>::max()) valueError(std::string(name) + ": too long");
  py::module_ np = py::module_::import("numpy");
  if (!(array.dtype().itemsize() == 4 && kind == 'i' && nativeOrder(array.dtype()))) {
    py::object info = np.attr("iinfo")("int32");
    if (np.attr("any")(np.attr("less")(array, info.attr("min"))).cast<bool>() ||
        np.attr("any")(np.attr("greater")(array, info.attr("max"))).cast<bool>()) {
      valueError(std::string(name) + ": values past the int32 range");
    }
  }
  return py::array_t<int32_t, py::array::c_style | py::array::forcecast>::ensure(array);
}

// ---- Capture ------------------------------------------------------------------------

struct CaptureStep {
  std::string decision;
  bool captured;
  py::object distance;      // None for the first frame and after a change of size
  int32_t steady;
  py::object pageDistance;  // None before a capture and after a change of size
  folvex_blur_result blur;
};

class CaptureDecider {
 public:
  CaptureDecider(py::object threshold, py::object steadyFrames, int32_t rule) {
    folvex_capture_settings settings;
    check(folvex_capture_rule_settings(rule, &settings), "CaptureDecider");
    if (!threshold.is_none()) settings.threshold = threshold.cast<int32_t>();
    if (!steadyFrames.is_none()) settings.steady_frames = steadyFrames.cast<int32_t>();
    settings_ = settings;
    check(folvex_capture_create(&settings, &capture_), "CaptureDecider");
  }
  ~CaptureDecider() { folvex_capture_destroy(capture_); }
  CaptureDecider(const CaptureDecider&) = delete;
  CaptureDecider& operator=(const CaptureDecider&) = delete;

  CaptureStep next(py::handle luma) {
    Plane p = inputPlane(luma, kGrey, "luma");
    folvex_workspace* workspace = threadWorkspace();
    folvex_capture_step step;
    folvex_status status;
    {
      GilReleased released;
      // A decider is one sequence: calls from several threads take turns.
      std::lock_guard<std::mutex> lock(mutex_);
      status = folvex_capture_feed(capture_, workspace, p.data, p.stride, p.length, p.width, p.height, &step);
    }
    check(status, "CaptureDecider.next");
    return CaptureStep{folvex_capture_reason_string(step.reason),
                       step.capture != 0,
                       step.has_distance ? py::object(py::int_(step.distance)) : py::object(py::none()),
                       step.steady_frames,
                       step.page_distance >= 0 ? py::object(py::int_(step.page_distance)) : py::object(py::none()),
                       step.blur};
  }

  void reset() {
    folvex_status status;
    {
      GilReleased released;
      std::lock_guard<std::mutex> lock(mutex_);
      status = folvex_capture_reset(capture_);
    }
    check(status, "CaptureDecider.reset");
  }

  int32_t threshold() const { return settings_.threshold; }
  int32_t steadyFrames() const { return settings_.steady_frames; }
  int32_t rule() const { return settings_.rule; }

 private:
  folvex_capture* capture_ = nullptr;
  folvex_capture_settings settings_{};
  std::mutex mutex_;
};

// ---- Conversions ---------------------------------------------------------------------

py::object nv21ToArgb(py::handle frameObject, bool half, py::handle out) {
  Frame f = inputFrame(frameObject, "frame");
  const int32_t width = half ? f.width / 2 : f.width;
  const int32_t height = half ? f.height / 2 : f.height;
  Plane o = out.is_none() ? newPlane(kArgbWords, width, height)
                          : outputPlane(out, argbKind(out, "out"), "out", width, height);
  folvex_status status;
  {
    GilReleased released;
    auto* pixels = reinterpret_cast<uint32_t*>(o.data);
    status = half ? folvex_nv21_to_argb8888_half(f.luma.data, f.luma.stride, f.luma.length, f.chroma.data,
                                                 f.chroma.stride, f.chroma.length, f.width, f.height, pixels,
                                                 o.stride, o.length)
                  : folvex_nv21_to_argb8888(f.luma.data, f.luma.stride, f.luma.length, f.chroma.data,
                                            f.chroma.stride, f.chroma.length, f.width, f.height, pixels, o.stride,
                                            o.length);
  }
  check(status, "nv21_to_argb8888");
  return o.array;
}

py::object nv21ToRgb565(py::handle frameObject, py::handle out) {
  Frame f = inputFrame(frameObject, "frame");
  Plane o = out.is_none() ? newPlane(kRgb565, f.width, f.height) : outputPlane(out, kRgb565, "out", f.width, f.height);
  folvex_status status;
  {
    GilReleased released;
    status = folvex_nv21_to_rgb565(f.luma.data, f.luma.stride, f.luma.length, f.chroma.data, f.chroma.stride,
                                   f.chroma.length, f.width, f.height, o.data, o.stride, o.length);
  }
  check(status, "nv21_to_rgb565");
  return o.array;
}

py::object argbToNv21(py::handle input, py::handle out) {
  Plane in = inputPlane(input, argbKind(input, "argb"), "argb");
  checkEven(in.width, in.height, "argb");
  py::object result;
  Frame o = outputFrame(out, in.width, in.height, &result);
  folvex_status status;
  {
    GilReleased released;
    status = folvex_argb8888_to_nv21(reinterpret_cast<const uint32_t*>(in.data), in.stride, in.length, in.width,
                                     in.height, o.luma.data, o.luma.stride, o.luma.length, o.chroma.data,
                                     o.chroma.stride, o.chroma.length);
  }
  check(status, "argb8888_to_nv21");
  return result;
}

py::object rgb565ToNv21(py::handle input, py::handle out) {
  Plane in = inputPlane(input, kRgb565, "rgb565");
  checkEven(in.width, in.height, "rgb565");
  py::object result;
  Frame o = outputFrame(out, in.width, in.height, &result);
  folvex_status status;
  {
    GilReleased released;
    status = folvex_rgb565_to_nv21(in.data, in.stride, in.length, in.width, in.height, o.luma.data, o.luma.stride,
                                   o.luma.length, o.chroma.data, o.chroma.stride, o.chroma.length);
  }
  check(status, "rgb565_to_nv21");
  return result;
}

// ---- Geometry ------------------------------------------------------------------------

void copyPlane(const Plane& from, const Plane& to) {
  const size_t rowBytes = static_cast<size_t>(from.width);
  for (int32_t y = 0; y < from.height; ++y) {
    std::memmove(to.data + static_cast<size_t>(y) * static_cast<size_t>(to.stride),
                 from.data + static_cast<size_t>(y) * static_cast<size_t>(from.stride), rowBytes);
  }
}

py::object mirror(py::handle frameObject, py::handle out) {
  Frame f = inputFrame(frameObject, "frame");
  py::object result;
  Frame o = outputFrame(out, f.width, f.height, &result);
  folvex_status status;
  {
    GilReleased released;
    // The C call mirrors in place: the result starts as a copy of the frame
    // unless it is the frame itself.
    if (o.luma.data != f.luma.data) copyPlane(f.luma, o.luma);
    if (o.chroma.data != f.chroma.data) copyPlane(f.chroma, o.chroma);
    status = folvex_nv21_mirror(o.luma.data, o.luma.stride, o.luma.length, o.chroma.data, o.chroma.stride,
                                o.chroma.length, o.width, o.height);
  }
  check(status, "mirror");
  return result;
}

py::object rotate(py::handle frameObject, int32_t degrees, py::handle out) {
  if (degrees != 0 && degrees != 90 && degrees != 180) {
    valueError("degrees: rotation must be 0, 90 or 180, got " + std::to_string(degrees));
  }
  Frame f = inputFrame(frameObject, "frame");
  const bool quarter = degrees == 90;
  py::object result;
  Frame o = outputFrame(out, quarter ? f.height : f.width, quarter ? f.width : f.height, &result);
  folvex_status status;
  {
    GilReleased released;
    status = folvex_nv21_rotate(degrees, f.luma.data, f.luma.stride, f.luma.length, f.chroma.data, f.chroma.stride,
                                f.chroma.length, f.width, f.height, o.luma.data, o.luma.stride, o.luma.length,
                                o.chroma.data, o.chroma.stride, o.chroma.length);
  }
  check(status, "rotate");
  return result;
}

// ---- The hot calls -------------------------------------------------------------------

// blur and is_blurred on the bare interpreter interface. A thread calling them
// in a loop takes the GIL back after every frame, and while one thread holds
// it the others that come back from their frames sleep until woken, which
// costs far more than the hold itself; so the common case, a uint8 array the
// C call reads where it is, runs here with little more than the buffer
// lookup. Anything else (keywords, other objects and layouts, a thread's
// first call, which makes its workspace) goes to the checked functions, whose
// results and messages it keeps.
PyTypeObject* ndarrayType = nullptr;
PyObject* checkedBlur = nullptr;
PyObject* checkedIsBlurred = nullptr;

// Whether the array is a grey plane the C call reads in place (as
// directLayout decides for the checked path), and its row stride. Read from
// numpy's array and descriptor fields, which cost a fraction of a buffer
// request.
bool directGrey(PyObject* object, int32_t* stride) {
  const py::detail::PyArray_Proxy* array = py::detail::array_proxy(object);
  if (array->nd != 2 || py::detail::array_descriptor_proxy(array->descr)->type_num != py::detail::npy_api::NPY_UBYTE_) {
    return false;
  }
  const Py_ssize_t height = array->dimensions[0], width = array->dimensions[1];
  const Py_ssize_t limit = std::numeric_limits<int32_t>::max();
  if (height < 1 || width < 1 || height > limit || width > limit || height * width > limit) return false;
  if (width > 1 && array->strides[1] != 1) return false;
  const Py_ssize_t rowStride = height == 1 ? width : array->strides[0];
  if (rowStride < width || rowStride > limit) return false;
  *stride = static_cast<int32_t>(rowStride);
  return true;
}

PyObject* hotBlur(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject* checked, bool verdictOnly) {
  folvex_workspace* workspace = existingThreadWorkspace();
  int32_t stride = 0;
  if (nargs != 1 || kwnames != nullptr || workspace == nullptr || !PyObject_TypeCheck(args[0], ndarrayType) ||
      !directGrey(args[0], &stride)) {
    return PyObject_Vectorcall(checked, args, static_cast<size_t>(nargs), kwnames);
  }
  PyObject* luma = args[0];
  const py::detail::PyArray_Proxy* array = py::detail::array_proxy(luma);
  const auto width = static_cast<int32_t>(array->dimensions[1]), height = static_cast<int32_t>(array->dimensions[0]);
  const size_t length = static_cast<size_t>(height - 1) * static_cast<size_t>(stride) + static_cast<size_t>(width);
  const auto* pixels = reinterpret_cast<const uint8_t*>(array->data);
  folvex_blur_result verdict;
  BlurObject* memory = nullptr;
  folvex_status status;
  Py_INCREF(luma);  // the pixels stay the array's while the GIL is away, as on the checked path
  Py_BEGIN_ALLOW_THREADS
  if (!verdictOnly) memory = allocateBlur();
  folvex_blur_result* result = memory != nullptr ? &memory->result : &verdict;
  status = folvex_blur(workspace, pixels, stride, length, width, height, result);
  Py_END_ALLOW_THREADS
  Py_DECREF(luma);
  if (status != FOLVEX_OK) {
    std::free(memory);
    return setStatusError(status, "blur");
  }
  if (verdictOnly) return PyBool_FromLong(verdict.blurred != 0);
  return initialBlur(memory);
}

PyObject* blur(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return hotBlur(args, nargs, kwnames, checkedBlur, false);
}

PyObject* isBlurred(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return hotBlur(args, nargs, kwnames, checkedIsBlurred, true);
}

#define FOLVEX_IS_BLURRED_DOC                                                                           \
  "Whether the grey image is blurred: the library's verdict on a window of at most 256 x 256 pixels at\n" \
  "its centre (average sharp-edge share of its four quadrants below 0.05)."
#define FOLVEX_BLUR_DOC                                                                                 \
  "The blur verdict with its measures: a Blur with .blurred, .sharp_share (the average of the four\n"    \
  "quadrant shares), .quadrant_shares, .edge_counts and .sharp_edge_counts (top-left, top-right,\n"      \
  "bottom-left, bottom-right)."

PyMethodDef hotCalls[] = {
    {"is_blurred", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&isBlurred)),
     METH_FASTCALL | METH_KEYWORDS, "is_blurred($module, luma)\n--\n\n" FOLVEX_IS_BLURRED_DOC},
    {"blur", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&blur)), METH_FASTCALL | METH_KEYWORDS,
     "blur($module, luma)\n--\n\n" FOLVEX_BLUR_DOC},
};

}  // namespace

PYBIND11_MODULE(_native, m) {
  m.doc() = "The library's C interface for numpy arrays (use the folvex package).";
  folvexError = PyErr_NewExceptionWithDoc("folvex.FolvexError",
                                          "A call the library refused; .status is its C status code.",
                                          PyExc_ValueError, nullptr);
  if (folvexError == nullptr) throw py::error_already_set();
  m.attr("FolvexError") = py::handle(folvexError);

  m.def("version", [] { return std::string(folvex_version()); });
  m.def("status_string", [](int status) { return std::string(folvex_status_string(static_cast<folvex_status>(status))); });

  static bool haveKey = false;  // a module is made once a process, but keys are few: never make two
  if (!haveKey && pthread_key_create(&workspaceKey, destroyThreadWorkspace) != 0) {
    throw std::runtime_error("folvex: no thread key for the workspaces");
  }
  haveKey = true;
  readyBlurType();
  m.attr("Blur") = py::handle(reinterpret_cast<PyObject*>(blurType));
  ndarrayType = reinterpret_cast<PyTypeObject*>(py::object(py::module_::import("numpy").attr("ndarray")).release().ptr());

  // The checked functions keep their own references for the module's life.
  checkedIsBlurred = py::cpp_function([](py::handle luma) { return measureBlur(luma).blurred != 0; },
                                      py::name("is_blurred"), py::arg("luma")).release().ptr();
  checkedBlur = py::cpp_function([](py::handle luma) { return blurOf(measureBlur(luma)); }, py::name("blur"),
                                 py::arg("luma")).release().ptr();
  for (PyMethodDef& call : hotCalls) {
    PyObject* function = PyCFunction_NewEx(&call, m.ptr(), m.attr("__name__").ptr());
    if (function == nullptr) throw py::error_already_set();
    m.attr(call.ml_name) = py::reinterpret_steal<py::object>(function);
  }

  m.def("statistics", [](py::handle luma) {
    Plane p = inputPlane(luma, kGrey, "luma");
    float values[FOLVEX_STATISTICS_COUNT];
    folvex_status status;
    {
      GilReleased released;
      status = folvex_statistics(p.data, p.stride, p.length, p.width, p.height, values);
    }
    check(status, "statistics");
    return tupleOf(values, FOLVEX_STATISTICS_COUNT);
  }, py::arg("luma"));

  m.def("bucket_distribution", [](py::handle luma, py::handle out) { return sceneMeasure(luma, out, false); },
        py::arg("luma"), py::arg("out") = py::none());
  m.def("signature", [](py::handle luma, py::handle out) { return sceneMeasure(luma, out, true); },
        py::arg("luma"), py::arg("out") = py::none());

  m.def("signature_distance", [](py::handle a, py::handle b) {
    py::array_t<int32_t> first = signatureArgument(a, "a");
    py::array_t<int32_t> second = signatureArgument(b, "b");
    if (first.shape(0) != second.shape(0)) {
      valueError("signatures of different lengths: " + std::to_string(first.shape(0)) + " and " +
                 std::to_string(second.shape(0)));
    }
    int32_t distance = 0;
    folvex_status status;
    {
      GilReleased released;
      status = folvex_signature_distance(first.data(), second.data(), static_cast<int32_t>(first.shape(0)), &distance);
    }
    check(status, "signature_distance");
    return distance;
  }, py::arg("a"), py::arg("b"));

  m.def("downsampled_size", [](int32_t size, int32_t factor) { return folvex_downsampled_size(size, factor); });

  m.def("downsample", [](py::handle luma, int32_t factor, py::handle out) {
    if (factor < 1) valueError("factor: must be at least 1, got " + std::to_string(factor));
    Plane in = inputPlane(luma, kGrey, "luma");
    const int32_t width = folvex_downsampled_size(in.width, factor);
    const int32_t height = folvex_downsampled_size(in.height, factor);
    Plane o = out.is_none() ? newPlane(kGrey, width, height) : outputPlane(out, kGrey, "out", width, height);
    folvex_status status;
    {
      GilReleased released;
      status = folvex_downsample(in.data, in.stride, in.length, in.width, in.height, factor, o.data, o.stride,
                                 o.length);
    }
    check(status, "downsample");
    return o.array;
  }, py::arg("luma"), py::arg("factor"), py::arg("out") = py::none());

  m.def("edge_bitmap", [](py::handle luma, py::handle out) {
    Plane in = inputPlane(luma, kGrey, "luma");
    Plane o;
    if (out.is_none()) {
      // The call leaves the border alone: a new result's border is black.
      o = planeOf(py::array_t<uint8_t>({in.height, in.width}), in.width);
      std::memset(o.data, 0, o.length);
    } else {
      o = outputPlane(out, kGrey, "out", in.width, in.height);
    }
    folvex_status status;
    {
      GilReleased released;
      status = folvex_edge_bitmap(in.data, in.stride, in.length, in.width, in.height, o.data, o.stride, o.length);
    }
    check(status, "edge_bitmap");
    return o.array;
  }, py::arg("luma"), py::arg("out") = py::none());

  m.def("nv21_to_argb8888", &nv21ToArgb, py::arg("frame"), py::arg("half") = false, py::arg("out") = py::none());
  m.def("nv21_to_rgb565", &nv21ToRgb565, py::arg("frame"), py::arg("out") = py::none());
  m.def("argb8888_to_nv21", &argbToNv21, py::arg("argb"), py::arg("out") = py::none());
  m.def("rgb565_to_nv21", &rgb565ToNv21, py::arg("rgb565"), py::arg("out") = py::none());
  m.def("mirror", &mirror, py::arg("frame"), py::arg("out") = py::none());
  m.def("rotate", &rotate, py::arg("frame"), py::arg("degrees"), py::arg("out") = py::none());

  m.def("cpu", [] {
    int32_t family, count;
    uint64_t features;
    {
      // The first query reads the system's CPU files.
      GilReleased released;
      family = folvex_cpu_family();
      features = folvex_cpu_features();
      count = folvex_cpu_count();
    }
    return py::make_tuple(family, features, count);
  });

  py::class_<CaptureStep>(m, "CaptureStep")
      .def_readonly("decision", &CaptureStep::decision)
      .def_readonly("captured", &CaptureStep::captured)
      .def_readonly("distance", &CaptureStep::distance)
      .def_readonly("steady", &CaptureStep::steady)
      .def_readonly("page_distance", &CaptureStep::pageDistance)
      .def_property_readonly("blurred", [](const CaptureStep& s) { return s.blur.blurred != 0; })
      .def_property_readonly("sharp_share", [](const CaptureStep& s) { return s.blur.sharp_share; })
      .def_property_readonly("blur", [](const CaptureStep& s) { return blurOf(s.blur); })
      .def("__repr__", [](const CaptureStep& s) {
        return "CaptureStep(decision=" + std::string(py::repr(py::str(s.decision))) +
               ", distance=" + std::string(py::repr(s.distance)) + ", steady=" + std::to_string(s.steady) + ")";
      });

  py::class_<CaptureDecider>(m, "CaptureDecider")
      .def(py::init<py::object, py::object, int32_t>(), py::arg("threshold") = py::none(),
           py::arg("steady_frames") = py::none(), py::arg("rule") = static_cast<int32_t>(FOLVEX_CAPTURE_RULE_DEFAULT))
      .def("next", &CaptureDecider::next, py::arg("luma"))
      .def("reset", &CaptureDecider::reset)
      .def_property_readonly("threshold", &CaptureDecider::threshold)
      .def_property_readonly("steady_frames", &CaptureDecider::steadyFrames)
      .def_property_readonly("rule", &CaptureDecider::rule);

  m.attr("RULE_DEFAULT") = static_cast<int>(FOLVEX_CAPTURE_RULE_DEFAULT);
  m.attr("RULE_SIGNATURE") = static_cast<int>(FOLVEX_CAPTURE_RULE_SIGNATURE);
  py::dict bits;
  bits["armv7"] = FOLVEX_CPU_ARMV7;
  bits["vfpv3"] = FOLVEX_CPU_VFPV3;
  bits["neon"] = FOLVEX_CPU_NEON;
  bits["ldrex_strex"] = FOLVEX_CPU_LDREX_STREX;
  bits["vfpv2"] = FOLVEX_CPU_VFPV2;
  bits["vfp_d32"] = FOLVEX_CPU_VFP_D32;
  bits["half_float"] = FOLVEX_CPU_HALF_FLOAT;
  bits["vfp_fma"] = FOLVEX_CPU_VFP_FMA;
  bits["neon_fma"] = FOLVEX_CPU_NEON_FMA;
  bits["idiv_arm"] = FOLVEX_CPU_IDIV_ARM;
  bits["idiv_thumb"] = FOLVEX_CPU_IDIV_THUMB;
  bits["iwmmxt"] = FOLVEX_CPU_IWMMXT;
  m.attr("CPU_FEATURE_BITS") = bits;
}
