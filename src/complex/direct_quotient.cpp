// Complex and real division for the direct entry points.
//
//   quotient:  (u + iv) / (c + id) through the reciprocal t of c + d*r, with
//              r the ratio of the smaller to the larger of |c|, |d|. Every
//              step rounds to double in this order; the operand order shows
//              in the last bit (ln 8 / ln 2 comes out as 2.9999999999999996
//              through the reciprocal).
//
// The quotient by a logarithm with a 64-bit significand (cxfun_log's
// divisor d = dh + dl, |dl| <= 2^-53 |dh|): q0 = n / dh and the exact
// remainder r = n - q0 dh give q0 + q1 within 2^-103.1 |q0| of n / d (the
// bound is summed in plain_quotient), which decides the rounding unless it
// lies within 2^-98 |q0| of a midpoint of doubles (tested as for the real
// functions' fast paths: both ends of that interval round alike). Then a
// triple-double division (error below 2^-152 of the quotient,
// double_double.h) decides: n / d lies at least 2^-117 (relative) from
// every midpoint, since n - mid * d is a nonzero multiple of
// ulp(mid) ulp(d) / 2 (a midpoint has 54 bits, d 64, and n / mid is never a
// dyadic number: mid's odd part has 54 bits, n's at most 53).
//
// Accuracy: quotient_rounded_once gives each part of n / d rounded once, to
// the nearest double; quotient's error is part of cdlog's bound in the
// accuracy test (direct_functions.cpp).
#include <cfloat>
#include <cmath>

#include "complex/direct.h"
#include "runtime/double_double.h"
#include "runtime/fma_dispatch.h"
#include "runtime/round_twice.h"

namespace cxfun::direct {

Complex quotient(Complex n, Complex d) {
  const double u = n.re;
  const double v = n.im;
  const double c = d.re;
  const double e = d.im;  // the divisor's imaginary part
  if (std::fabs(c) > std::fabs(e)) {
    const double r = e / c;
    const double t = 1.0 / (c + e * r);
    return {(u + v * r) * t, (v - u * r) * t};
  }
  // Also when |c| or |e| is NaN.
  const double r = c / e;
  const double t = 1.0 / (c * r + e);
  return {(u * r + v) * t, (v * r - u) * t};
}

namespace {

// The quotient by way of n and d scaled into [1, 2): a zero, infinite, NaN,
// very small or very large n, and every case the double-double quotient
// leaves open.
[[gnu::noinline]] double quotient_scaled(double n, const RealLog64& d) {
  using namespace real;
  const double an = std::fabs(n);
  const double ad = std::fabs(d.hi);
  if (!(an <= DBL_MAX) || an == 0.0 || !(ad <= DBL_MAX) || ad == 0.0) {
    // Zeros, infinities and NaN by IEEE rules (d.lo is 0 here).
    const double q = n / d.hi;
    return q != q && n == n ? default_nan() : q;
  }
  // Every product and remainder below is exact at this scale.
  const int kn = -exponent_of(n);
  const int kd = -exponent_of(d.hi);
  const double ns = times_power_of_two(n, kn);
  const double dh = times_power_of_two(d.hi, kd);
  const double dl = times_power_of_two(d.lo, kd);
  const int scale = kd - kn;
  const double q0 = ns / dh;
  double p, p_err;
  two_prod(q0, dh, p, p_err);
  const double r = (ns - p) - p_err;  // exact: the remainder of a rounded quotient
  const double q1 = (r - q0 * dl) / dh;
  double hi, lo;
  fast_two_sum(q0, q1, hi, lo);
  double result;
  // hi lies in [1/2, 2]: within these scales the result is a normal double.
  if (scale >= -1020 && scale <= 1020 && round_once_fast(hi, lo, 0x1p-98 * std::fabs(hi), result)) {
    return times_power_of_two(result, scale);
  }
  const Triple q = div(Triple{ns, 0.0, 0.0}, Triple{dh, dl, 0.0});
  double a, b;
  two_sum(q.h, q.m, a, b);
  return round_once_exact(a, b, q.l, scale);
}

}  // namespace

namespace {

// The common case of one part's quotient, with the fused multiply-add where
// the CPU has it (the exact product is the same pair either way): writes
// the quotient and returns true, or returns false for quotient_scaled.
// d = dh + dl lies within [2^-60, 2^12], as a logarithm of a double does
// where it is finite and nonzero (at least 2^-53, at most 745).
template <bool kFma>
[[gnu::always_inline]] inline bool plain_quotient(double n, double dh, double dl, double& out) {
  using namespace real;
  const double an = std::fabs(n);
  // Within this range the exact products below neither overflow nor lose
  // bits to underflow, and the quotient is a normal double.
  if (!(an >= 0x1p-900 && an <= 0x1p900)) return false;
  const double q0 = n / dh;
  double p, p_err;
  two_prod_with<kFma>(q0, dh, p, p_err);
  const double r = (n - p) - p_err;  // exact: the remainder of a rounded quotient
  const double q1 = (r - q0 * dl) / dh;
  // n / d = q0 + (r - q0 dl) / d exactly, and |r| and |q0 dl| are each at
  // most 2^-53 |q0 dh|, so |q1| <= 2^-52 (1 + 2^-52) |q0|. Four roundings,
  // each as a multiple of |q0| once divided by dh:
  //   q0 * dl               2^-53 |q0 dl| <= 2^-106 (an underflow, at most
  //                         2^-1075, is below 2^-170 |q0 dh| here)
  //   r - q0 * dl           2^-53 2^-52 (1 + 2^-53) = 2^-105 (1 + 2^-53)
  //   / dh in place of / d  |dl / dh| <= 2^-53 of the correction: 2^-105 (1 + 2^-51)
  //   the quotient          2^-53 |q1| <= 2^-105 (1 + 2^-52)
  // Sum: (2^-106 + 3 2^-105)(1 + 2^-51) |q0| < 2^-103.1 |q0|, inside the
  // 2^-98 |q0| that the test below allows.
  return ends_round_alike(q0, q1, 0x1p-98 * q0, out);
}

struct QuotientKernel {
  template <bool kFma>
  [[gnu::always_inline]] static Complex run(double re, double im, double dh, double dl) {
    const double ad = std::fabs(dh);
    const bool plain_divisor = ad >= 0x1p-60 && ad <= 0x1p12;
    Complex q;
    if (!(plain_divisor && plain_quotient<kFma>(re, dh, dl, q.re))) [[unlikely]] {
      q.re = quotient_scaled(re, RealLog64{dh, dl});
    }
    if (!(plain_divisor && plain_quotient<kFma>(im, dh, dl, q.im))) [[unlikely]] {
      q.im = quotient_scaled(im, RealLog64{dh, dl});
    }
    return q;
  }
};

}  // namespace

Complex quotient_rounded_once(Complex n, const RealLog64& d) {
  return real::run_fast_path<QuotientKernel>(n.re, n.im, d.hi, d.lo);
}

}  // namespace cxfun::direct
