/* cxfun_batch: the ten functions of cxfun over arrays, n values per call,
 * for hosts that must not end: the library cxfun_batch (libcxfun_batch.so.1,
 * cxfun_batch.dll).
 *
 * Element k of the result holds exactly the bits that the single function of
 * cxfun.h writes for the same inputs, on every platform, wherever that
 * function returns. Where it would instead end the process (a NaN or an
 * infinite part given to an inverse function, z near +-i in the arctangent,
 * a base without a logarithm, ...), the element gets a status code and a NaN
 * in both parts, and the call goes on with the next element. A batch call
 * never prints, never ends the process, allocates nothing, and may run in
 * any number of threads at once, beside calls of cxfun.h's functions.
 *
 * Arrays. z and w point at complex values, each a pair of doubles, real part
 * first: the layout of C99 double _Complex, C++ std::complex<double> and
 * numpy's complex128. x and base point at doubles. Element k of an array p
 * with stride s is at the byte address (char *)p + k * s. Every array is
 * aligned to 8 bytes and every stride is a multiple of 8, negative strides
 * included; an input stride may be 0 (one value for every element); the
 * output stride may be 0 only when n is 1. w is either z with the same
 * stride (in place) or overlaps no input. status, unless NULL, gets n
 * contiguous bytes. With n = 0 nothing is read or written and any pointer may
 * be NULL.
 *
 * Return value: the number of elements whose code is not CXFUN_BATCH_OK, or
 * CXFUN_BATCH_INVALID when the call breaks the rules above (a NULL or
 * misaligned array, a stride that is not a multiple of 8, an output stride
 * of 0); such a call reads and writes nothing.
 *
 * C++20 hosts may include cxfun_batch.hpp instead, which adds the same
 * functions over std::span. */
#ifndef CXFUN_BATCH_H
#define CXFUN_BATCH_H

#include <stddef.h>

/* CXFUN_VERSION_MAJOR, _MINOR, _PATCH and CXFUN_VERSION_STRING. */
#include "cxfun_version.h"

#if defined(_WIN32)
#  if defined(CXFUN_BATCH_BUILDING)
#    define CXFUN_BATCH_API __declspec(dllexport)
#  else
#    define CXFUN_BATCH_API __declspec(dllimport)
#  endif
#  define CXFUN_BATCH_CALL __cdecl
#else
#  define CXFUN_BATCH_API __attribute__((visibility("default")))
#  define CXFUN_BATCH_CALL
#endif

/* Status codes, one byte per element. */
/* The single function returns without a message. */
#define CXFUN_BATCH_OK 0
/* It returns and prints a warning; the result is written as usual. */
#define CXFUN_BATCH_WARNING 1
/* It prints a terminal error and ends the process (exit status 1). */
#define CXFUN_BATCH_STOP 2
/* It ends the process with a fatal math error (exit status 3). */
#define CXFUN_BATCH_MATH_ERROR 3

/* What a call that breaks the rules for its arrays returns. */
#define CXFUN_BATCH_INVALID ((size_t)-1)

/* The streams of cxfun_batch_message. */
#define CXFUN_BATCH_STDOUT 1
#define CXFUN_BATCH_STDERR 2

#ifdef __cplusplus
extern "C" {
#endif

/* An element whose code is CXFUN_BATCH_STOP or CXFUN_BATCH_MATH_ERROR gets,
 * in both parts, its first NaN input (a, b, then the base), quieted with its
 * sign and payload kept, or else the NaN with the bits 0xfff8000000000000.
 * Such an element raises no floating-point exception flag. */

/* Principal square root of each z[k]. */
CXFUN_BATCH_API size_t CXFUN_BATCH_CALL cxfun_batch_sqrt(size_t n, const double *z,
                                                         ptrdiff_t z_stride, double *w,
                                                         ptrdiff_t w_stride, unsigned char *status);
/* Principal natural logarithm. */
CXFUN_BATCH_API size_t CXFUN_BATCH_CALL cxfun_batch_ln(size_t n, const double *z,
                                                       ptrdiff_t z_stride, double *w,
                                                       ptrdiff_t w_stride, unsigned char *status);
/* Principal arcsine, arccosine and arctangent. */
CXFUN_BATCH_API size_t CXFUN_BATCH_CALL cxfun_batch_asin(size_t n, const double *z,
                                                         ptrdiff_t z_stride, double *w,
                                                         ptrdiff_t w_stride, unsigned char *status);
CXFUN_BATCH_API size_t CXFUN_BATCH_CALL cxfun_batch_acos(size_t n, const double *z,
                                                         ptrdiff_t z_stride, double *w,
                                                         ptrdiff_t w_stride, unsigned char *status);
CXFUN_BATCH_API size_t CXFUN_BATCH_CALL cxfun_batch_atan(size_t n, const double *z,
                                                         ptrdiff_t z_stride, double *w,
                                                         ptrdiff_t w_stride, unsigned char *status);
/* Inverse hyperbolic sine, cosine and tangent. */
CXFUN_BATCH_API size_t CXFUN_BATCH_CALL cxfun_batch_asinh(size_t n, const double *z,
                                                          ptrdiff_t z_stride, double *w,
                                                          ptrdiff_t w_stride,
                                                          unsigned char *status);
CXFUN_BATCH_API size_t CXFUN_BATCH_CALL cxfun_batch_acosh(size_t n, const double *z,
                                                          ptrdiff_t z_stride, double *w,
                                                          ptrdiff_t w_stride,
                                                          unsigned char *status);
CXFUN_BATCH_API size_t CXFUN_BATCH_CALL cxfun_batch_atanh(size_t n, const double *z,
                                                          ptrdiff_t z_stride, double *w,
                                                          ptrdiff_t w_stride,
                                                          unsigned char *status);
/* ln z[k] divided by the real logarithm of base[k] (base 10: decimal logarithm). */
CXFUN_BATCH_API size_t CXFUN_BATCH_CALL cxfun_batch_log(size_t n, const double *z,
                                                        ptrdiff_t z_stride, const double *base,
                                                        ptrdiff_t base_stride, double *w,
                                                        ptrdiff_t w_stride, unsigned char *status);
/* ln x[k] / ln base[k] as complex logarithms of the reals. */
CXFUN_BATCH_API size_t CXFUN_BATCH_CALL cxfun_batch_cdlog(size_t n, const double *x,
                                                          ptrdiff_t x_stride, const double *base,
                                                          ptrdiff_t base_stride, double *w,
                                                          ptrdiff_t w_stride,
                                                          unsigned char *status);

/* The exact bytes that the single call of `function` ("sqrt", "ln", "log",
 * "cdlog", "asin", "acos", "atan", "asinh", "acosh", "atanh") with the inputs
 * args[0], args[1] and, for "log", the base args[2] would write to standard
 * output (stream CXFUN_BATCH_STDOUT) or standard error (CXFUN_BATCH_STDERR)
 * on this platform, CR LF line ends included where the platform writes them;
 * for "cdlog" args[0] is x and args[1] the base. Like snprintf, it writes at
 * most size - 1 bytes and a terminating NUL into text (nothing when size is
 * 0) and returns the number of bytes of the whole text: 0 for a call that
 * writes nothing. An unknown function, a stream other than 1 and 2, or a
 * NULL args returns CXFUN_BATCH_INVALID and writes an empty text. On Windows,
 * a windowed host shows a fatal math error in a message box instead; the
 * text is then what a console host gets. */
CXFUN_BATCH_API size_t CXFUN_BATCH_CALL cxfun_batch_message(const char *function,
                                                            const double *args, int stream,
                                                            char *text, size_t size);

/* The instruction set whose vector lanes the batch functions use in this
 * process: "scalar", "sse2", "avx2" or "avx512" on x86, "scalar" or "neon" on
 * aarch64. Chosen on the first batch call from the CPU, capped by the
 * environment variable CXFUN_SIMD (one of those names; any other value is
 * ignored). Every level gives every element the same bits. */
CXFUN_BATCH_API const char *CXFUN_BATCH_CALL cxfun_batch_simd_level(void);

#ifdef __cplusplus
}
#endif

#endif /* CXFUN_BATCH_H */
