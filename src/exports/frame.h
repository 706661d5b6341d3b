// What every entry point does around its one call: read the host's numbers,
// compose the complex argument, and write the result, real part first.
//
// Inputs are read in the order of the parameters, and outputs written real
// part first. The accesses go through volatile so that this order is the
// order in memory, whatever the optimiser does; every input is read before
// any output is written, so a host that places an output at an input's
// address gets the function of the input it gave.
#ifndef CXFUN_EXPORTS_FRAME_H
#define CXFUN_EXPORTS_FRAME_H

#include "runtime/complex_value.h"

namespace cxfun::frame {

inline double load(const double* from) { return *static_cast<const volatile double*>(from); }

inline void store(double* to, double value) { *static_cast<volatile double*>(to) = value; }

inline void write(const Complex& w, double* re, double* im) {
  store(re, w.re);
  store(im, w.im);
}

// Hides a value from the optimiser. On the constants, it makes every product
// and sum of the compositions below really formed in double arithmetic:
// without it the compiler may fold x * 1 into x, which it is allowed to do
// because the two differ only for a signalling NaN, and such an input would
// then reach the routines unquieted. On the two parts of z, it keeps them in
// scalar registers: packed into one vector register, they went through
// memory on their way to the call (about 4 ns of a 15 ns square root).
inline double opaque(double value) {
#if defined(__x86_64__) || defined(__i386__)
  asm("" : "+x"(value));  // in an SSE register
#elif defined(__aarch64__)
  asm("" : "+w"(value));  // in a floating-point register
#else
  asm("" : "+m"(value));
#endif
  return value;
}

// z = ((a * 1) + (b * 0), (b * 1) + (0 * 1)). The cross term makes the real
// part NaN when b is infinite or NaN, and the added zero turns an imaginary
// -0 into +0, so a real argument lies on the upper side of the cut.
inline Complex compose(double a, double b) {
  const double one = opaque(1.0);
  const double zero = opaque(0.0);
  return {opaque((a * one) + (b * zero)), opaque((b * one) + (zero * one))};
}

// A real x as the complex (x * 1, 0 * 1): infinities stay, and -0 stays -0.
inline Complex compose_real(double x) {
  const double one = opaque(1.0);
  const double zero = opaque(0.0);
  return {opaque(x * one), opaque(zero * one)};
}

}  // namespace cxfun::frame

#endif
