// Complex logarithm, square root and division for the direct entry points.
//
//   modulus:   p = |x|, q = |y|; m = q if p is 0 or NaN, else p if q is 0 or
//              NaN, else the larger of p, q times sqrt(1 + r*r), r = smaller
//              over larger.
//   log:       (ln m, atan2(y, x)), with the library's own real logarithm
//              and arctangent (rounded to 64 bits and then to double).
//   sqrt:      w = sqrt((m + |x|) / 2), v = y / (2w); (w, v) for x >= 0, and
//              (v, w) or (-v, -w) on the left half-plane, whichever has the
//              nonnegative real part.
//   quotient:  (u + iv) / (c + id) through the reciprocal t of c + d*r, with
//              r the ratio of the smaller to the larger of |c|, |d|.
//
// Every step rounds to double and is written in the order above; none of it
// is "simplified", since the operand order shows in the last bit (ln 8 / ln 2
// comes out as 2.9999999999999996 through the reciprocal).
//
// Wider range: the modulus can lie above the largest double (both parts near
// 1.5e308) or be rounded to the coarse spacing of subnormal numbers (both
// parts subnormal). There the log and the root work on the 53-bit modulus as
// if the exponent range had no limits, so the results stay finite and
// accurate; every argument whose steps stay within the normal double range
// goes through the plain formulas unchanged.
//
// The quotient by a logarithm with a 64-bit significand (cxfun_log's
// divisor d = dh + dl): q0 = n / dh and the exact remainder n - q0 dh give
// q0 + q1 within about 2^-104 of n / d, which decides the rounding unless it
// lies within 2^-98 of a midpoint of doubles. Then a triple-double division
// (error about 2^-140) decides: n / d lies at least 2^-117 (relative) from
// every midpoint, since n - mid * d is a nonzero multiple of
// ulp(mid) ulp(d) / 2 (a midpoint has 54 bits, d 64, and n / mid is never a
// dyadic number: mid's odd part has 54 bits, n's at most 53).
#include "exports/platform_complex.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "runtime/double_double.h"
#include "runtime/larger_smaller.h"
#include "runtime/real_atan2.h"
#include "runtime/real_log.h"
#include "runtime/round_twice.h"

namespace cxfun::platform {
namespace {

// sqrt(1/2) rounded to double.
constexpr double kSqrtHalf = 0.7071067811865476;

// Scaling a pair of subnormal numbers by 2^1076 makes both normal (at least 4)
// and keeps them far below overflow; the root then scales back by 2^-538.
constexpr int kSubnormalScale = 1076;

bool finite_nonzero(double v) { return v > 0.0 && v <= DBL_MAX; }

bool both_subnormal(double p, double q) {
  return finite_nonzero(p) && finite_nonzero(q) && p < DBL_MIN && q < DBL_MIN;
}

// The modulus of (p, q), both finite and nonzero, rounded to 53 bits without
// exponent limits, as m 2^e. Both parts are scaled by the same power of two,
// so the ratio r and the rounding of every step are unchanged. A smaller part
// that drops below the double range on the way is less than 2^-1022 times
// the larger and cannot move the result.
struct WideModulus {
  double m;
  int e;
};

WideModulus modulus_wide(double p, double q) {
  const int e = std::ilogb(std::fmax(p, q));
  return {modulus(std::ldexp(p, -e), std::ldexp(q, -e)), e};
}

// ln m for rule L.
double log_modulus(double x, double y) {
  const double p = std::fabs(x);
  const double q = std::fabs(y);
  const double m = modulus(x, y);
  const bool overflowed = finite_nonzero(p) && finite_nonzero(q) && m > DBL_MAX;
  if (overflowed || both_subnormal(p, q)) {
    const WideModulus wide = modulus_wide(p, q);
    return real_log_scaled(wide.m, wide.e);
  }
  return real_log(m);
}

}  // namespace

double modulus(double x, double y) {
  const double p = std::fabs(x);
  const double q = std::fabs(y);
  if (p == 0.0 || std::isnan(p)) return q;
  if (q == 0.0 || std::isnan(q)) return p;
  // p > q: r = q/p and m = p*sqrt(1 + r*r); otherwise the same with p and q
  // exchanged (also when both are infinite: r = inf/inf is NaN, and so is m).
  const LargerSmaller sorted = larger_smaller(p, q);
  const double r = sorted.smaller / sorted.larger;
  return sorted.larger * std::sqrt(1.0 + r * r);
}

Complex principal_log(const Complex& z) {
  return {log_modulus(z.re, z.im), real_atan2(z.im, z.re)};
}

Complex principal_sqrt(const Complex& z) {
  const double x = z.re;
  const double y = z.im;
  const double ax = std::fabs(x);

  // w = sqrt((m + |x|) / 2), the halving placed where nothing can overflow.
  double w;
  if (ax > 1.0) {
    const double h = ax / 2.0;
    const double m = modulus(h, y / 2.0);
    const double s = m + h;
    if (s > DBL_MAX && m <= DBL_MAX) {
      // m and h are finite but their sum is not, by less than a factor 2.
      // At half the scale the same 53-bit sum is representable, and
      // sqrt(s) = 2 * sqrt(s / 4) with every scaling exact.
      w = 2.0 * std::sqrt((m / 2.0 + h / 2.0) / 2.0);
    } else {
      w = std::sqrt(s);
    }
  } else if (both_subnormal(ax, std::fabs(y))) {
    // The same steps on parts scaled into the normal range; each rounds as it
    // would without exponent limits, and w itself is a normal number.
    const double xs = std::ldexp(ax, kSubnormalScale);
    const double ys = std::ldexp(y, kSubnormalScale);
    w = std::ldexp(std::sqrt(modulus(xs, ys) + xs) * kSqrtHalf, -kSubnormalScale / 2);
  } else {
    // Also taken for a NaN x, which makes w NaN.
    w = std::sqrt(modulus(ax, y) + ax) * kSqrtHalf;
  }

  const double v = (y == 0.0 || std::isnan(y)) ? y : y / (2.0 * w);
  if (x >= 0.0) return {w, v};
  // Left half-plane or NaN x. A negative y counts as negative even when
  // y / (2w) underflows to -0, so the root keeps the sign of y's side.
  if (v >= 0.0 && !(y < 0.0)) return {v, w};
  return {-v, -w};
}

Complex quotient(const Complex& n, const Complex& d) {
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
double quotient_scaled(double n, const RealLog64& d) {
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

double quotient_rounded_once(double n, const RealLog64& d) {
  using namespace real;
  const double an = std::fabs(n);
  const double ad = std::fabs(d.hi);
  // Within these ranges the exact products below neither overflow nor lose
  // bits to underflow, and the quotient is a normal double; d is a
  // logarithm of a double, at least 2^-53 and at most 745 where it is finite
  // and nonzero.
  if (an >= 0x1p-900 && an <= 0x1p900 && ad >= 0x1p-60 && ad <= 0x1p12) [[likely]] {
    const double q0 = n / d.hi;
    double p, p_err;
    two_prod(q0, d.hi, p, p_err);
    const double r = (n - p) - p_err;  // exact: the remainder of a rounded quotient
    const double q1 = (r - q0 * d.lo) / d.hi;
    double hi, lo, result;
    fast_two_sum(q0, q1, hi, lo);
    if (round_once_fast(hi, lo, 0x1p-98 * std::fabs(hi), result)) [[likely]] {
      return result;
    }
  }
  return quotient_scaled(n, d);
}

}  // namespace cxfun::platform
