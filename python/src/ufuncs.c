/* _cxfun: the ten functions of the batch library as numpy ufuncs.
 *
 * Each ufunc has one inner loop, which hands numpy's arrays with numpy's
 * strides to the batch function (cxfun_batch.h), so every element gets the
 * single function's bits. numpy casts the inputs to the loop's types
 * (complex128, or float64 for a real input) before the loop runs, and
 * releases the GIL around the loop, since no type of the loop needs Python.
 *
 * Errors the numpy way. An element whose single call would end the process
 * gets the batch's NaN in both parts and one floating-point condition, which
 * numpy's errstate then governs (a warning, an exception or nothing):
 *   - a NaN or infinite input that ends the call: invalid;
 *   - a modulus beyond the largest double: overflow;
 *   - z at +-i for atan, at +-1 for atanh, a base of 0 for log: divide by
 *     zero (as numpy's arctan(1j) and log(0) report them).
 * An element that returns raises divide by zero where a part is infinite and
 * every input finite (in these functions that is a pole, ln 0 or a base of
 * 1, never a rounding overflow) and invalid where a part is NaN and no input
 * is. The flags the library's own arithmetic raises on its way to a
 * documented value (overflow inside asin(1e300 + 1e300i), for example) are
 * taken back: the loop restores the flags it found, then raises the
 * conditions above.
 *
 * Every test of an element is made on the bits of its doubles, so that a
 * signalling NaN raises nothing here.
 *
 * The status ufuncs (asin_status, ...) run the same batch functions and
 * write each element's code (0 returns, 1 warning, 2 stop, 3 fatal math
 * error) as uint8, raising no condition; the result goes to a scratch
 * buffer. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <fenv.h>
#include <numpy/arrayobject.h>
#include <numpy/ufuncobject.h>
#include <stdint.h>
#include <string.h>

#include "cxfun_batch.h"

typedef size_t (*ComplexBatch)(size_t n, const double *z, ptrdiff_t z_stride, double *w,
                               ptrdiff_t w_stride, unsigned char *status);
typedef size_t (*PairBatch)(size_t n, const double *first, ptrdiff_t first_stride,
                            const double *second, ptrdiff_t second_stride, double *w,
                            ptrdiff_t w_stride, unsigned char *status);

/* The inputs a function takes: one complex z; a complex z and a real base
 * (log); two reals, x and the base (cdlog). */
typedef enum { kComplex, kComplexBase, kTwoReals } Shape;

typedef struct {
  const char *name;
  Shape shape;
  ComplexBatch complex_batch;
  PairBatch pair_batch;
  const char *doc;
  const char *status_doc;
} Function;

static const Function kFunctions[] = {
    {"sqrt", kComplex, cxfun_batch_sqrt, NULL,
     "sqrt(z, /, out=None, *, where=True, ...)\n\nPrincipal square root of z (complex128).",
     "Status codes of sqrt(z) as uint8."},
    {"ln", kComplex, cxfun_batch_ln, NULL,
     "ln(z, /, out=None, *, where=True, ...)\n\nPrincipal natural logarithm of z (complex128).",
     "Status codes of ln(z) as uint8."},
    {"log", kComplexBase, NULL, cxfun_batch_log,
     "log(z, base, /, out=None, *, where=True, ...)\n\n"
     "ln z divided by the real logarithm of base (base 10: the decimal logarithm).\n"
     "z is complex128, base float64; a base of 0, negative or NaN ends the element.",
     "Status codes of log(z, base) as uint8."},
    {"cdlog", kTwoReals, NULL, cxfun_batch_cdlog,
     "cdlog(x, base, /, out=None, *, where=True, ...)\n\n"
     "ln x / ln base of two float64 values, both taken as complex logarithms.",
     "Status codes of cdlog(x, base) as uint8."},
    {"asin", kComplex, cxfun_batch_asin, NULL,
     "asin(z, /, out=None, *, where=True, ...)\n\nPrincipal arcsine of z (complex128).",
     "Status codes of asin(z) as uint8."},
    {"acos", kComplex, cxfun_batch_acos, NULL,
     "acos(z, /, out=None, *, where=True, ...)\n\nPrincipal arccosine of z (complex128).",
     "Status codes of acos(z) as uint8."},
    {"atan", kComplex, cxfun_batch_atan, NULL,
     "atan(z, /, out=None, *, where=True, ...)\n\n"
     "Principal arctangent of z (complex128); z practically at +-i ends the element.",
     "Status codes of atan(z) as uint8."},
    {"asinh", kComplex, cxfun_batch_asinh, NULL,
     "asinh(z, /, out=None, *, where=True, ...)\n\nInverse hyperbolic sine of z (complex128).",
     "Status codes of asinh(z) as uint8."},
    {"acosh", kComplex, cxfun_batch_acosh, NULL,
     "acosh(z, /, out=None, *, where=True, ...)\n\nInverse hyperbolic cosine of z (complex128).",
     "Status codes of acosh(z) as uint8."},
    {"atanh", kComplex, cxfun_batch_atanh, NULL,
     "atanh(z, /, out=None, *, where=True, ...)\n\n"
     "Inverse hyperbolic tangent of z (complex128); z practically at +-1 ends the element.",
     "Status codes of atanh(z) as uint8."},
};
enum { kFunctionCount = sizeof kFunctions / sizeof kFunctions[0] };

/* ---- bits of doubles ------------------------------------------------------ */

static uint64_t magnitude_bits(const char *p) {
  uint64_t bits;
  memcpy(&bits, p, sizeof bits);
  return bits & UINT64_C(0x7fffffffffffffff);
}

static const uint64_t kInfinityBits = UINT64_C(0x7ff0000000000000);
/* 2^1000: above it a part is too large for the band around +-i or +-1, so a
 * stop there is the modulus beyond the largest double. */
static const uint64_t kHugeBits = UINT64_C(0x7e70000000000000);

static int is_finite(const char *p) { return magnitude_bits(p) < kInfinityBits; }
static int is_nan(const char *p) { return magnitude_bits(p) > kInfinityBits; }

/* ---- the conditions of one element ---------------------------------------- */

enum { kDivide = 1, kOverflow = 2, kInvalid = 4 };

/* An element's inputs: the addresses of its doubles, a and b (for cdlog x and
 * the base), and the base of log. */
typedef struct {
  const char *a;
  const char *b;
  const char *base;
} Element;

static int all_finite(const Element *e) {
  return is_finite(e->a) && is_finite(e->b) && (e->base == NULL || is_finite(e->base));
}

static int any_nan(const Element *e) {
  return is_nan(e->a) || is_nan(e->b) || (e->base != NULL && is_nan(e->base));
}

/* The condition of an element that ends with the code given. */
static int ending_condition(const Function *f, unsigned char code, const Element *e) {
  if (f->shape == kComplexBase && code == CXFUN_BATCH_MATH_ERROR) {
    /* log ends only for its base: 0 is a pole, the rest has no logarithm. */
    return magnitude_bits(e->base) == 0 ? kDivide : kInvalid;
  }
  if (code == CXFUN_BATCH_MATH_ERROR || !all_finite(e)) return kInvalid;
  if (magnitude_bits(e->a) > kHugeBits || magnitude_bits(e->b) > kHugeBits) return kOverflow;
  return kDivide;
}

/* The condition of an element that returns w = (re, im). */
static int result_condition(const char *w, const Element *e) {
  const uint64_t re = magnitude_bits(w);
  const uint64_t im = magnitude_bits(w + sizeof(double));
  if (re < kInfinityBits && im < kInfinityBits) return 0;
  int condition = 0;
  if ((re == kInfinityBits || im == kInfinityBits) && all_finite(e)) condition |= kDivide;
  if ((re > kInfinityBits || im > kInfinityBits) && !any_nan(e)) condition |= kInvalid;
  return condition;
}

/* ---- one run of the loop -------------------------------------------------- */

/* Elements per batch call: kChunk where the results go straight into
 * numpy's output (the status codes on the stack, the results still in the
 * cache when the loop looks at them), kStagedChunk where the elements are
 * copied into buffers on the stack. */
enum { kChunk = 4096, kStagedChunk = 256 };

/* An array as the loop sees it: the address of element 0, the stride in
 * bytes and the size of one element. */
typedef struct {
  char *data;
  npy_intp stride;
  npy_intp size;
} Operand;

/* The lowest and one past the highest byte of n elements. */
static void byte_range(const Operand *o, npy_intp n, uintptr_t *low, uintptr_t *high) {
  const uintptr_t first = (uintptr_t)o->data;
  const uintptr_t last = (uintptr_t)(o->data + (n - 1) * o->stride);
  *low = first < last ? first : last;
  *high = (first < last ? last : first) + (uintptr_t)o->size;
}

static int overlap(const Operand *x, const Operand *y, npy_intp n) {
  uintptr_t x_low, x_high, y_low, y_high;
  byte_range(x, n, &x_low, &x_high);
  byte_range(y, n, &y_low, &y_high);
  return x_low < y_high && y_low < x_high;
}

static int aligned(const Operand *o) {
  return (uintptr_t)o->data % sizeof(double) == 0 && o->stride % (npy_intp)sizeof(double) == 0;
}

/* Calls the batch function on n elements; first and second are the inputs
 * (second unused for one complex z). Returns what the batch returns. */
static size_t call_batch(const Function *f, size_t n, const Operand *first, const Operand *second,
                         double *w, ptrdiff_t w_stride, unsigned char *status) {
  if (f->shape == kComplex) {
    return f->complex_batch(n, (const double *)first->data, first->stride, w, w_stride, status);
  }
  return f->pair_batch(n, (const double *)first->data, first->stride, (const double *)second->data,
                       second->stride, w, w_stride, status);
}

/* What a loop is asked for: the function's results or its status codes. */
typedef enum { kResults, kCodes } Output;

/* One chunk of n <= kStagedChunk elements through local aligned copies of the
 * inputs and the output: the way for arrays the batch's rules do not allow
 * (an output that overlaps an input without being it, a misaligned array or
 * stride, an output stride of 0), and for an output that replaces its input,
 * whose values the conditions still need. Returns the conditions. */
static int staged_chunk(const Function *f, Output output, npy_intp n, const Operand *first,
                        const Operand *second, const Operand *out) {
  double first_copy[2 * kStagedChunk], second_copy[kStagedChunk], w[2 * kStagedChunk];
  unsigned char status[kStagedChunk];
  const npy_intp first_size = first->size, second_size = f->shape == kComplex ? 0 : second->size;
  for (npy_intp k = 0; k < n; ++k) {
    memcpy((char *)first_copy + k * first_size, first->data + k * first->stride, first_size);
    if (second_size != 0) {
      memcpy((char *)second_copy + k * second_size, second->data + k * second->stride, second_size);
    }
  }
  const Operand first_local = {(char *)first_copy, first_size, first_size};
  const Operand second_local = {(char *)second_copy, second_size, second_size};
  call_batch(f, (size_t)n, &first_local, &second_local, w, 2 * sizeof(double), status);

  int conditions = 0;
  for (npy_intp k = 0; k < n; ++k) {
    char *target = out->data + k * out->stride;
    if (output == kCodes) {
      *(unsigned char *)target = status[k];
      continue;
    }
    const char *a = first_local.data + k * first_size;
    const Element e = {a, f->shape == kTwoReals ? second_local.data + k * second_size : a + 8,
                       f->shape == kComplexBase ? second_local.data + k * second_size : NULL};
    const char *result = (const char *)(w + 2 * k);
    conditions |= status[k] >= CXFUN_BATCH_STOP ? ending_condition(f, status[k], &e)
                                                : result_condition(result, &e);
    memcpy(target, result, 2 * sizeof(double));
  }
  return conditions;
}

/* One chunk of n <= kChunk elements straight on numpy's arrays (n <=
 * kStagedChunk for the codes, whose results go to a scratch buffer).
 * Returns the conditions, or -1 where the batch refuses the arrays. */
static int direct_chunk(const Function *f, Output output, npy_intp n, const Operand *first,
                        const Operand *second, const Operand *out) {
  unsigned char status_buffer[kChunk];
  if (output == kCodes) {
    double scratch[2 * kStagedChunk];
    unsigned char *status = out->stride == 1 ? (unsigned char *)out->data : status_buffer;
    if (call_batch(f, (size_t)n, first, second, scratch, 2 * sizeof(double), status) ==
        CXFUN_BATCH_INVALID) {
      return -1;
    }
    if (status == status_buffer) {
      for (npy_intp k = 0; k < n; ++k) out->data[k * out->stride] = (char)status_buffer[k];
    }
    return 0;
  }

  const size_t ended =
      call_batch(f, (size_t)n, first, second, (double *)out->data, out->stride, status_buffer);
  if (ended == CXFUN_BATCH_INVALID) return -1;
  int conditions = 0;
  for (npy_intp k = 0; k < n; ++k) {
    const char *result = out->data + k * out->stride;
    /* The common case, a finite result of an element that returns, is told
     * from the result's bits alone. */
    if (status_buffer[k] < CXFUN_BATCH_STOP && is_finite(result) && is_finite(result + 8)) {
      continue;
    }
    const char *a = first->data + k * first->stride;
    const char *second_element = f->shape == kComplex ? NULL : second->data + k * second->stride;
    const Element e = {a, f->shape == kTwoReals ? second_element : a + 8,
                       f->shape == kComplexBase ? second_element : NULL};
    conditions |= status_buffer[k] >= CXFUN_BATCH_STOP ? ending_condition(f, status_buffer[k], &e)
                                                       : result_condition(result, &e);
  }
  return conditions;
}

static void run_loop(const Function *f, Output output, char **args, npy_intp n,
                     const npy_intp *steps) {
  const npy_intp first_size = f->shape == kTwoReals ? 8 : 16;
  const int inputs = f->shape == kComplex ? 1 : 2;
  Operand first = {args[0], steps[0], first_size};
  Operand second = {inputs == 2 ? args[1] : NULL, inputs == 2 ? steps[1] : 0, 8};
  Operand out = {args[inputs], steps[inputs], output == kCodes ? 1 : 16};

  fexcept_t flags;
  fegetexceptflag(&flags, FE_ALL_EXCEPT);
  int conditions = 0;
  for (npy_intp done = 0; done < n;) {
    const npy_intp limit = output == kResults ? kChunk : kStagedChunk;
    npy_intp count = n - done < limit ? n - done : limit;
    const int direct = aligned(&first) && (inputs == 1 || aligned(&second)) &&
                       !overlap(&first, &out, count) &&
                       (inputs == 1 || !overlap(&second, &out, count)) &&
                       (out.stride != 0 || count == 1) && (output == kCodes || aligned(&out));
    int chunk_conditions = direct ? direct_chunk(f, output, count, &first, &second, &out) : -1;
    if (chunk_conditions < 0) {
      if (count > kStagedChunk) count = kStagedChunk;
      chunk_conditions = staged_chunk(f, output, count, &first, &second, &out);
    }
    conditions |= chunk_conditions;
    done += count;
    first.data += count * first.stride;
    if (inputs == 2) second.data += count * second.stride;
    out.data += count * out.stride;
  }
  fesetexceptflag(&flags, FE_ALL_EXCEPT);
  if (output == kResults) {
    feraiseexcept(((conditions & kDivide) ? FE_DIVBYZERO : 0) |
                  ((conditions & kOverflow) ? FE_OVERFLOW : 0) |
                  ((conditions & kInvalid) ? FE_INVALID : 0));
  }
}

static void results_loop(char **args, npy_intp const *dimensions, npy_intp const *steps,
                         void *data) {
  run_loop((const Function *)data, kResults, args, dimensions[0], steps);
}

static void codes_loop(char **args, npy_intp const *dimensions, npy_intp const *steps, void *data) {
  run_loop((const Function *)data, kCodes, args, dimensions[0], steps);
}

/* ---- type resolution ------------------------------------------------------ */

/* The dtypes of the arrays, or of the loop's types, as "complex128, float64". */
static PyObject *dtype_names(PyArrayObject **operands, const char *types, int count) {
  PyObject *names = PyList_New(0);
  for (int i = 0; names != NULL && i < count; ++i) {
    PyArray_Descr *descr = operands != NULL ? PyArray_DESCR(operands[i]) : NULL;
    PyArray_Descr *own = operands != NULL ? NULL : PyArray_DescrFromType(types[i]);
    PyObject *name = PyObject_Str((PyObject *)(descr != NULL ? descr : own));
    if (name == NULL || PyList_Append(names, name) < 0) Py_CLEAR(names);
    Py_XDECREF(name);
    Py_XDECREF(own);
  }
  if (names == NULL) return NULL;
  PyObject *separator = PyUnicode_FromString(", ");
  PyObject *joined = separator != NULL ? PyUnicode_Join(separator, names) : NULL;
  Py_XDECREF(separator);
  Py_DECREF(names);
  return joined;
}

/* numpy's own resolution, with the function's loop and the input dtypes
 * named in its TypeError ("ufunc 'asin' not supported for the input types"
 * names neither), numpy's message kept as the cause. */
static int resolve_types(PyUFuncObject *ufunc, NPY_CASTING casting, PyArrayObject **operands,
                         PyObject *type_tup, PyArray_Descr **out_dtypes) {
  const int resolved = PyUFunc_DefaultTypeResolver(ufunc, casting, operands, type_tup, out_dtypes);
  if (resolved >= 0 || !PyErr_ExceptionMatches(PyExc_TypeError)) return resolved;

  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  PyObject *inputs = dtype_names(operands, NULL, ufunc->nin);
  PyObject *loop_inputs = dtype_names(NULL, ufunc->types, ufunc->nin);
  PyObject *loop_output = dtype_names(NULL, ufunc->types + ufunc->nin, ufunc->nout);
  if (inputs == NULL || loop_inputs == NULL || loop_output == NULL) {
    /* numpy's error is better than one from composing the message. */
    PyErr_Clear();
    Py_XDECREF(inputs);
    Py_XDECREF(loop_inputs);
    Py_XDECREF(loop_output);
    PyErr_Restore(type, value, traceback);
    return -1;
  }
  PyErr_Format(PyExc_TypeError, "cxfun.%s takes (%U) -> %U and got input dtype (%U): %S",
               ufunc->name, loop_inputs, loop_output, inputs, value);
  Py_DECREF(inputs);
  Py_DECREF(loop_inputs);
  Py_DECREF(loop_output);
  PyObject *new_type, *new_value, *new_traceback;
  PyErr_Fetch(&new_type, &new_value, &new_traceback);
  PyErr_NormalizeException(&new_type, &new_value, &new_traceback);
  if (traceback != NULL) PyException_SetTraceback(value, traceback);
  PyException_SetCause(new_value, value); /* takes the reference */
  Py_DECREF(type);
  Py_XDECREF(traceback);
  PyErr_Restore(new_type, new_value, new_traceback);
  return -1;
}

/* ---- module --------------------------------------------------------------- */

static PyUFuncGenericFunction kResultsLoops[] = {results_loop};
static PyUFuncGenericFunction kCodesLoops[] = {codes_loop};
/* The loops' types: the inputs, then the output. */
static const char kComplexTypes[] = {NPY_CDOUBLE, NPY_CDOUBLE};
static const char kComplexBaseTypes[] = {NPY_CDOUBLE, NPY_DOUBLE, NPY_CDOUBLE};
static const char kTwoRealsTypes[] = {NPY_DOUBLE, NPY_DOUBLE, NPY_CDOUBLE};
static const char kComplexCodeTypes[] = {NPY_CDOUBLE, NPY_UBYTE};
static const char kComplexBaseCodeTypes[] = {NPY_CDOUBLE, NPY_DOUBLE, NPY_UBYTE};
static const char kTwoRealsCodeTypes[] = {NPY_DOUBLE, NPY_DOUBLE, NPY_UBYTE};
/* numpy keeps the address of each ufunc's data and name. */
static void *kLoopData[kFunctionCount][1];
static char kStatusNames[kFunctionCount][16];

/* Makes the ufunc of the function's results or codes under the name given. */
static PyObject *make_ufunc(const Function *f, Output output, void **data, const char *name) {
  const char *types = NULL;
  switch (f->shape) {
    case kComplex:
      types = output == kResults ? kComplexTypes : kComplexCodeTypes;
      break;
    case kComplexBase:
      types = output == kResults ? kComplexBaseTypes : kComplexBaseCodeTypes;
      break;
    case kTwoReals:
      types = output == kResults ? kTwoRealsTypes : kTwoRealsCodeTypes;
      break;
  }
  const int inputs = f->shape == kComplex ? 1 : 2;
  PyObject *ufunc = PyUFunc_FromFuncAndData(output == kResults ? kResultsLoops : kCodesLoops, data,
                                            (char *)types, 1, inputs, 1, PyUFunc_None, name,
                                            output == kResults ? f->doc : f->status_doc, 0);
  if (ufunc != NULL) ((PyUFuncObject *)ufunc)->type_resolver = resolve_types;
  return ufunc;
}

/* The ten ufuncs go into the dict "functions", from which the package cxfun
 * takes them: pickle finds a ufunc by its name in the modules that have it
 * as an attribute, so they are attributes of cxfun alone and pickle as
 * cxfun.asin. The status ufuncs are attributes of this module. */
static int add_ufuncs(PyObject *module) {
  PyObject *functions = PyDict_New();
  if (functions == NULL) return -1;
  for (int i = 0; i < kFunctionCount; ++i) {
    const Function *f = &kFunctions[i];
    kLoopData[i][0] = (void *)f;
    snprintf(kStatusNames[i], sizeof kStatusNames[i], "%s_status", f->name);
    PyObject *results = make_ufunc(f, kResults, kLoopData[i], f->name);
    const int added = results != NULL && PyDict_SetItemString(functions, f->name, results) == 0;
    Py_XDECREF(results);
    PyObject *codes = added ? make_ufunc(f, kCodes, kLoopData[i], kStatusNames[i]) : NULL;
    if (codes == NULL || PyModule_AddObject(module, kStatusNames[i], codes) < 0) {
      Py_XDECREF(codes);
      Py_DECREF(functions);
      return -1;
    }
  }
  if (PyModule_AddObject(module, "functions", functions) < 0) {
    Py_DECREF(functions);
    return -1;
  }
  return 0;
}

static PyObject *simd_level(PyObject *self, PyObject *unused) {
  (void)self;
  (void)unused;
  return PyUnicode_FromString(cxfun_batch_simd_level());
}

/* message(function, args, stream) -> bytes: what the single call of the
 * function with the three doubles args would write to the stream (1
 * standard output, 2 standard error). */
static PyObject *message(PyObject *self, PyObject *call_args) {
  (void)self;
  const char *function;
  double args[3];
  int stream;
  if (!PyArg_ParseTuple(call_args, "s(ddd)i", &function, &args[0], &args[1], &args[2], &stream)) {
    return NULL;
  }
  char text[512];
  const size_t size = cxfun_batch_message(function, args, stream, text, sizeof text);
  if (size == CXFUN_BATCH_INVALID) {
    return PyErr_Format(PyExc_ValueError, "no function %s or no stream %d", function, stream);
  }
  if (size < sizeof text) return PyBytes_FromStringAndSize(text, (Py_ssize_t)size);
  /* A longer text, written again into a buffer of its length. */
  char *long_text = PyMem_Malloc(size + 1);
  if (long_text == NULL) return PyErr_NoMemory();
  cxfun_batch_message(function, args, stream, long_text, size + 1);
  PyObject *bytes = PyBytes_FromStringAndSize(long_text, (Py_ssize_t)size);
  PyMem_Free(long_text);
  return bytes;
}

static PyMethodDef kMethods[] = {
    {"simd_level", simd_level, METH_NOARGS,
     "simd_level() -> str\n\nThe vector lanes the batch library uses in this process: 'scalar',\n"
     "'sse2', 'avx2', 'avx512' or 'neon' (capped by the environment variable CXFUN_SIMD)."},
    {"message", message, METH_VARARGS,
     "message(function, (a, b, base), stream) -> bytes\n\n"
     "The bytes the single call would write to standard output (stream 1) or\n"
     "standard error (stream 2)."},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT,
    "_cxfun",
    "The ufuncs of cxfun over the batch library; use the package cxfun.",
    -1,
    kMethods,
    NULL,
    NULL,
    NULL,
    NULL,
};

PyMODINIT_FUNC PyInit__cxfun(void) {
  import_array();
  import_umath();
  PyObject *module = PyModule_Create(&kModule);
  if (module == NULL) return NULL;
  if (add_ufuncs(module) < 0 ||
      PyModule_AddStringConstant(module, "__version__", CXFUN_VERSION_STRING) < 0) {
    Py_DECREF(module);
    return NULL;
  }
  return module;
}
