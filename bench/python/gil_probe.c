/* A stand-in for an extension call, to see what Python threads get from the
 * interpreter's lock alone: gil_probe.call(hold, free) keeps the GIL for
 * `hold` ns of spinning, then spins `free` ns with it released, as a C call
 * of that length would. No library inside. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <stdint.h>
#include <time.h>

static uint64_t now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

static void spin(long nanoseconds) {
  if (nanoseconds <= 0) return;
  const uint64_t end = now() + (uint64_t)nanoseconds;
  while (now() < end) {
  }
}

static PyObject *call(PyObject *module, PyObject *const *args, Py_ssize_t nargs) {
  (void)module;
  if (nargs != 2) {
    PyErr_SetString(PyExc_TypeError, "call(hold, free): two integers (ns)");
    return NULL;
  }
  const long hold = PyLong_AsLong(args[0]), free = PyLong_AsLong(args[1]);
  if (PyErr_Occurred()) return NULL;
  spin(hold);
  Py_BEGIN_ALLOW_THREADS
  spin(free);
  Py_END_ALLOW_THREADS
  Py_RETURN_NONE;
}

static PyMethodDef methods[] = {
    {"call", (PyCFunction)(void (*)(void))call, METH_FASTCALL, "call(hold, free): spin hold ns with the GIL, free ns without"},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module = {PyModuleDef_HEAD_INIT, "gil_probe", NULL, -1, methods, NULL, NULL, NULL, NULL};

PyMODINIT_FUNC PyInit_gil_probe(void) { return PyModule_Create(&module); }
