// Inverse hyperbolic sine, cosine and tangent through the circular functions:
//   asinh z = -i asin(i z),   atanh z = -i atan(i z),
//   acosh z = i acos z for Im z > 0, -i acos z for Im z < 0.
// Every multiplication by i is the full complex product with (0, 1), never
// an exchange of parts: the signs of zero parts follow from it.
//
// On the real axis acosh keeps i acos x for x <= 1 (so acosh(-3) = (1.76..,
// pi)), and for x > 1 gives the real inverse cosh, (arcosh x, +0).
//
// Accuracy: against MPC, on the fixed sample of the accuracy test (ctest
// AccuracyTest.LargestErrorPerFunction, moduli 1e-10 to 1e10 and around +-1
// and +-i), a normwise relative error |w - e| / |e| of at most 3 ulp
// (2^-52) for ZASINH, 2 for ZACOSH and 2.5 for ZATANH; where the result is
// a difference of terms of size pi/2 (ZASINH for 0.1 < |z| <= 1, ZACOSH for
// |z - 1| < 1/4) the error relative to pi/2 is at most 2 and 1.25 ulp.
#include "complex/complex_routines.h"
#include "errors/routine_stack.h"

namespace cxfun {
namespace {

// u * i = (Re u * 0 - Im u * 1, Re u * 1 + Im u * 0), computed in this form.
Complex times_i(const Complex& u) { return {u.re * 0.0 - u.im * 1.0, u.re * 1.0 + u.im * 0.0}; }

Complex negated(const Complex& u) { return {-u.re, -u.im}; }

}  // namespace

void ZASINH(Complex& result, const Complex& z) {
  RoutineScope scope("ZASINH");
  Complex w;
  ZASIN(w, times_i(z));
  result = negated(times_i(w));
}

void ZACOSH(Complex& result, const Complex& z) {
  RoutineScope scope("ZACOSH");
  Complex w;
  ZACOS(w, z);
  if (z.im > 0.0) {
    result = times_i(w);
  } else if (z.im < 0.0) {
    result = negated(times_i(w));
  } else if (z.re > 1.0) {
    // acos(x +- 0i) = (0, arcosh x) here; the principal acosh is real.
    result = {w.im, 0.0};
  } else {
    result = times_i(w);
  }
}

void ZATANH(Complex& result, const Complex& z) {
  RoutineScope scope("ZATANH");
  Complex w;
  ZATAN(w, times_i(z));
  result = negated(times_i(w));
}

}  // namespace cxfun
