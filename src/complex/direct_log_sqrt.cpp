// The complex logarithm and square root of the direct entry points, under
// their rule for special values: a NaN part is skipped in the modulus and
// passes through to the result (the inverse functions' ZS1RT and ZL1G, in
// inline_routines.h, give (0, 0) or end the process instead).
//
//   modulus:   p = |x|, q = |y|; m = q if p is 0 or NaN, else p if q is 0 or
//              NaN, else the larger of p, q times sqrt(1 + r*r), r = smaller
//              over larger.
//   log:       (ln m, atan2(y, x)), with the library's own real logarithm
//              and arctangent (rounded to 64 bits and then to double).
//   sqrt:      w = sqrt((m + |x|) / 2), v = y / (2w); (w, v) for x >= 0, and
//              (v, w) or (-v, -w) on the left half-plane, whichever has the
//              nonnegative real part.
//
// Every step rounds to double and is written in the order above; none of it
// is "simplified", since the operand order shows in the last bit.
//
// Wider range: the modulus can lie above the largest double (both parts near
// 1.5e308) or be rounded to the coarse spacing of subnormal numbers (both
// parts subnormal). There the log and the root work on the 53-bit modulus as
// if the exponent range had no limits, so the results stay finite and
// accurate; every argument whose steps stay within the normal double range
// goes through the plain formulas unchanged.
//
// Accuracy: against MPC, on the fixed sample of the accuracy test (ctest
// AccuracyTest.LargestErrorPerFunction, moduli 1e-10 to 1e10 and around +-1
// and +-i), through the entry points' formulas, a normwise relative error
// |w - e| / |e| of at most 1.75 ulp (2^-52) for the square root and 2 for
// the logarithm; for |z - 1| < 1/4, where ln m is small, the logarithm's
// error relative to 1 is at most 1.5 ulp.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "complex/direct.h"
#include "runtime/double_double.h"
#include "runtime/larger_smaller.h"
#include "runtime/power_of_two.h"
#include "runtime/real_atan2.h"
#include "runtime/real_log.h"

namespace cxfun::direct {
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
// exponent limits. Both parts are scaled by the same power of two, so the
// ratio r and the rounding of every step are unchanged. A smaller part that
// drops below the double range on the way is less than 2^-1022 times the
// larger and cannot move the result.
WideValue modulus_ignoring_nan_wide(double p, double q) {
  const int e = exponent_of(p > q ? p : q);
  return {modulus_ignoring_nan(times_power_of_two(p, -e), times_power_of_two(q, -e)), e};
}

// ln |z| from the parts: ln m, or, where m leaves the double range or is
// rounded among subnormal numbers, ln of the wide modulus.
double log_modulus(double x, double y) {
  const double p = std::fabs(x);
  const double q = std::fabs(y);
  const double m = modulus_ignoring_nan(x, y);
  // A modulus from 2^-1021 to the largest double is neither overflowed nor
  // formed from two subnormal parts (their modulus is below 2^-1021.5).
  if (!(m >= 0x1p-1021 && m <= DBL_MAX)) [[unlikely]] {
    const bool overflowed = finite_nonzero(p) && finite_nonzero(q) && m > DBL_MAX;
    if (overflowed || both_subnormal(p, q)) {
      const WideValue wide = modulus_ignoring_nan_wide(p, q);
      return real_log_scaled(wide.scaled, wide.exponent);
    }
  }
  return real_log(m);
}

}  // namespace

double modulus_ignoring_nan(double x, double y) {
  const double p = std::fabs(x);
  const double q = std::fabs(y);
  if (!(p > 0.0)) return q;  // p is 0 or NaN
  if (!(q > 0.0)) return p;
  // p > q: r = q/p and m = p*sqrt(1 + r*r); otherwise the same with p and q
  // exchanged (also when both are infinite: r = inf/inf is NaN, and so is m).
  const LargerSmaller sorted = larger_smaller(p, q);
  const double r = sorted.smaller / sorted.larger;
  return sorted.larger * std::sqrt(1.0 + r * r);
}

Complex log_passing_nan(Complex z) { return {log_modulus(z.re, z.im), real_atan2(z.im, z.re)}; }

Complex sqrt_passing_nan(Complex z) {
  const double x = z.re;
  const double y = z.im;
  const double ax = std::fabs(x);

  // w = sqrt((m + |x|) / 2), the halving placed where nothing can overflow.
  double w;
  if (ax > 1.0) {
    const double h = ax / 2.0;
    const double m = modulus_ignoring_nan(h, y / 2.0);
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
    const double xs = times_power_of_two(ax, kSubnormalScale);
    const double ys = times_power_of_two(y, kSubnormalScale);
    w = times_power_of_two(std::sqrt(modulus_ignoring_nan(xs, ys) + xs) * kSqrtHalf,
                           -kSubnormalScale / 2);
  } else {
    // Also taken for a NaN x, which makes w NaN.
    w = std::sqrt(modulus_ignoring_nan(ax, y) + ax) * kSqrtHalf;
  }

  const double v = (y == 0.0 || std::isnan(y)) ? y : y / (2.0 * w);
  if (x >= 0.0) return {w, v};
  // Left half-plane or NaN x. A negative y counts as negative even when
  // y / (2w) underflows to -0, so the root keeps the sign of y's side.
  if (v >= 0.0 && !(y < 0.0)) return {v, w};
  return {-v, -w};
}

}  // namespace cxfun::direct
