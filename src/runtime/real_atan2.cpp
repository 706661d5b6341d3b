// Two-argument arctangent, rounded to a 64-bit significand and then to
// double.
//
// Reduction. With a = min(|x|, |y|) and b = max(|x|, |y|), t = a / b lies in
// (0, 1] and the angle is
//
//   atan t            for |y| <= |x|, x > 0      pi - atan t    for x < 0
//   pi/2 - atan t     for |y| >  |x|, x > 0      pi/2 + atan t  for x < 0
//
// with the sign of y. None of these cancels by more than a factor of 2: the
// three with pi are at least pi/4. Where b lies outside [2^-300, 2^300],
// both a and b are first scaled by the same power of two so that b lies in
// [1, 2), which keeps every exact product and remainder below away from
// overflow and underflow (inside that range they are already). t is
// formed as th + tl (+ tll in the accurate path): th = a / b rounded, and
// each further part the exactly formed remainder divided by b. t is rounded
// to j / 64, c = j / 64, and
//
//   atan t = atan c + atan u,   u = (t - c) / (1 + t c),   |u| <= 2^-7,
//
// where t - c is exact (t and c are within a factor of 2 for j >= 1) and
// u = t for j = 0.
//
// When a / b < 2^-600 the angle is pi, pi/2 or the quotient itself to far
// more than any rounding can see (atan t = t - t^3 / 3 + ...); only the sign
// of the remainder matters, for a quotient that lies exactly on a point
// where the rounding changes (possible on the subnormal grid). That case is
// rounded exactly from the quotient, its remainder's sign and the sign of
// -t^3 / 3.
//
// Fast path, relative error below 2^-66 (decides the rounding except for
// about one argument in 3000). t and u are formed as double-doubles with
// relative error about 2^-104 (a product with the rounded reciprocal and one
// correction from the remainder, formed with an exact product). atan u = u - u^3/3 + ... - u^11/11
// (truncation below u^13 / 13 = 2^-91 u / 13); atan c + uh is summed exactly and the rest, ul (1 -
// uh^2) + uh^3 (-1/3 + ...), in double: its rounding errors are about 2^-53 |u|^3 / 3, at most
// 2^-75 of the result (which is at least atan(1/128) > 2^-7.01 for j >= 1, and about u for j = 0).
// The bound is checked against MPFR by tools/rounding (largest error seen: printed by the tool).
//
// Accurate path, relative error about 2^-140: triple-double arithmetic
// (double_double.h) throughout: t to 2^-159, u by a triple division (about
// 2^-150), atan u as the series to u^23 (truncation u^25 / 25 < 2^-175 u)
// by Horner's rule in u^2, and three-part constants atan(j/64) and pi. The
// decision points of the double rounding are 2^-65 relative apart from the
// nearest doubles' midpoints; an argument whose angle lies within 2^-140 of
// one would be decided wrongly by this path. None is known: the rounding
// tool searches for the closest ones and checks every argument that reaches
// this path against MPFR.
#include "runtime/real_atan2.h"

#include <cmath>
#include <cstdint>

#include "runtime/double_double.h"
#include "runtime/fma_dispatch.h"
#include "runtime/real_tables.h"
#include "runtime/round_twice.h"

namespace cxfun {
namespace real {
namespace {

// Below this exponent difference of a and b the angle is decided by the
// quotient alone (t < 2^-600).
constexpr int kTinyGap = 600;

// pi times a power-of-two multiple (1/4, 1/2, 3/4, 1), rounded twice.
double pi_times(double f) {
  const Triple v = mul(kPi, f);
  double a, b;
  two_sum(v.h, v.m, a, b);
  return round_twice_exact(a, b, v.l, 0);
}

// The reduced problem: a and b (scaled so that b is in [1, 2) where b lies
// outside [2^-300, 2^300]), and where the
// result goes: swapped (|y| > |x|), x negative, y negative.
struct Angle {
  double a;
  double b;
  bool swapped;
  bool x_negative;
  bool y_negative;
};

Angle reduce(double y, double x) {
  const double ay = std::fabs(y);
  const double ax = std::fabs(x);
  const bool swapped = ay > ax;
  const double a = swapped ? ax : ay;
  const double b = swapped ? ay : ax;
  // Between 2^-300 and 2^300 (a at least 2^-900 then) nothing below can
  // overflow or lose bits to underflow, and scaling would change nothing.
  if (b >= 0x1p-300 && b <= 0x1p300) [[likely]] {
    return {a, b, swapped, std::signbit(x), std::signbit(y)};
  }
  const int k = -exponent_of(b);
  return {times_power_of_two(a, k), times_power_of_two(b, k), swapped, std::signbit(x),
          std::signbit(y)};
}

// th + tl = a / b to 2^-106 relative, and the exact remainder
// a - (th + tl) b.
void quotient(double a, double b, double& th, double& tl, double& rest) {
  th = a / b;
  double p, p_err;
  two_prod(th, b, p, p_err);
  const double r = (a - p) - p_err;  // exact: the remainder of a rounded quotient
  tl = r / b;
  two_prod(tl, b, p, p_err);
  rest = (r - p) - p_err;  // exact for the same reason
}

}  // namespace

namespace {

// The quadrant, indexed by 2 swapped + x_negative: the multiple of pi and
// the sign of atan t (atan t, pi - atan t, pi/2 - atan t, pi/2 + atan t).
constexpr double kQuadrantPi[4] = {0.0, 1.0, 0.5, 0.5};
constexpr double kQuadrantSign[4] = {1.0, -1.0, -1.0, 1.0};

struct Pair {
  double hi;
  double lo;
};

template <bool kFma>
[[gnu::always_inline]] inline Pair fast_pair(double y, double x) {
  const Angle g = reduce(y, x);
  // t = th + tl to about 2^-104: th = a (1 / b) and the remainder a - th b,
  // formed with the exact product (the subtraction a - p is exact, p being
  // within 2^-51 of a), over b. Multiplying by the reciprocal instead of
  // dividing keeps two of the four divisions away.
  const double inverse_b = 1.0 / g.b;
  const double th = g.a * inverse_b;
  double p, p_err;
  two_prod_with<kFma>(th, g.b, p, p_err);
  const double tl = ((g.a - p) - p_err) * inverse_b;
  const int j = static_cast<int>(th * 64.0 + 0.5);
  double uh = th;
  double ul = tl;
  if (j != 0) {
    const double c = j * 0x1p-6;
    double n1, n2, cp, cp_err, dh, d_err;
    two_sum(th - c, tl, n1, n2);  // th - c is exact
    two_prod_with<kFma>(c, th, cp, cp_err);
    two_sum(1.0, cp, dh, d_err);
    const double dl = d_err + (cp_err + c * tl);
    const double inverse_d = 1.0 / dh;
    uh = n1 * inverse_d;
    two_prod_with<kFma>(uh, dh, p, p_err);
    ul = ((((n1 - p) - p_err) + n2) - uh * dl) * inverse_d;
  }
  const double u2 = uh * uh;
  const double series =
      -1.0 / 3 + u2 * (1.0 / 5 + u2 * (-1.0 / 7 + u2 * (1.0 / 9 + u2 * (-1.0 / 11))));
  const double tail = (uh * u2) * series + ul * (1.0 - u2);
  const Triple& base = kAtanTable[j];
  double s, s_err;
  two_sum(base.h, uh, s, s_err);
  const double others = base.m + (s_err + tail);
  // The quadrant: k pi/2 plus or minus atan t, without branches (the
  // quadrant of an argument is not predictable); every product is exact.
  const int quadrant = 2 * g.swapped + g.x_negative;
  const double f = kQuadrantPi[quadrant];
  const double sign = kQuadrantSign[quadrant];
  double h2, h2_err;
  two_sum(kPi.h * f, sign * s, h2, h2_err);
  const double l2 = kPi.m * f + (sign * others + h2_err);
  Pair r;
  fast_two_sum(h2, l2, r.hi, r.lo);
  const double y_sign = g.y_negative ? -1.0 : 1.0;
  r.hi *= y_sign;
  r.lo *= y_sign;
  return r;
}

// The fast path: the unrounded pair and the test of its rounding.
struct Atan2FastPath {
  template <bool kFma>
  [[gnu::always_inline]] static bool run(double y, double x, double* result) {
    const Pair p = fast_pair<kFma>(y, x);
    return round_twice_fast(p.hi, p.lo, kAtan2FastError * std::fabs(p.hi), *result);
  }
};

[[gnu::always_inline]] inline bool fast_path(double y, double x, double& result) {
  return run_fast_path<Atan2FastPath>(y, x, &result);
}

}  // namespace

void atan2_fast_pair(double y, double x, double& hi, double& lo) {
  const Pair p = fast_pair<kTargetFma>(y, x);
  hi = p.hi;
  lo = p.lo;
}

bool atan2_fast_without_run_time_fma(double y, double x, double& result) {
  return Atan2FastPath::run<kTargetFma>(y, x, &result);
}

bool atan2_fast(double y, double x, double& result) { return fast_path(y, x, result); }

double atan2_accurate(double y, double x) {
  const Angle g = reduce(y, x);
  double th, tl, rest;
  quotient(g.a, g.b, th, tl, rest);
  const Triple t = renormalize(th, tl, rest / g.b);
  const int j = static_cast<int>(th * 64.0 + 0.5);
  Triple u = t;
  if (j != 0) {
    const double c = j * 0x1p-6;
    const Triple num = add(t, Triple{-c, 0.0, 0.0});
    const Triple den = add(mul(t, c), Triple{1.0, 0.0, 0.0});
    u = div(num, den);
  }
  const Triple u2 = mul(u, u);
  Triple series = kAtanCoeff[11];
  for (int k = 10; k >= 0; --k) series = add(mul(series, u2), kAtanCoeff[k]);
  Triple v = add(kAtanTable[j], mul(series, u));
  if (g.swapped || g.x_negative) {
    const double f = g.swapped ? 0.5 : 1.0;
    const Triple k_pi = {kPi.h * f, kPi.m * f, kPi.l * f};
    v = g.swapped != g.x_negative ? add(k_pi, neg(v)) : add(k_pi, v);
  }
  if (g.y_negative) v = neg(v);
  double a, b;
  two_sum(v.h, v.m, a, b);
  return round_twice_exact(a, b, v.l, 0);
}

}  // namespace real

double real_atan2(double y, double x) {
  using real::pi_times;
  if (x != x) return x + x;  // NaN: quieted, payload kept
  if (y != y) return y + y;
  const double ay = std::fabs(y);
  const double ax = std::fabs(x);
  if (y == 0.0 || ax == HUGE_VAL) [[unlikely]] {
    if (ay == HUGE_VAL) return std::copysign(pi_times(std::signbit(x) ? 0.75 : 0.25), y);
    // +-0 towards positive x (+0 included), +-pi towards negative x (-0 included).
    return std::signbit(x) ? std::copysign(pi_times(1.0), y) : std::copysign(0.0, y);
  }
  if (x == 0.0 || ay == HUGE_VAL) [[unlikely]]
    return std::copysign(pi_times(0.5), y);

  const double a = ax < ay ? ax : ay;
  const double b = ax < ay ? ay : ax;
  const int gap = exponent_of(b) - exponent_of(a);
  if (gap > real::kTinyGap) [[unlikely]] {
    if (ay > ax) return std::copysign(pi_times(0.5), y);
    if (std::signbit(x)) return std::copysign(pi_times(1.0), y);
    // atan t = t - t^3/3 + ...: the quotient, a hair below it.
    const int ka = -exponent_of(a);
    const int kb = -exponent_of(b);
    double th, tl, rest;
    real::quotient(times_power_of_two(a, ka), times_power_of_two(b, kb), th, tl, rest);
    const double sticky = rest != 0.0 ? std::copysign(0x1p-200, rest) : -0x1p-200;
    const double r = real::round_twice_exact(th, tl, sticky, kb - ka);
    return std::copysign(r, y);
  }
  double result;
  if (real::fast_path(y, x, result)) [[likely]] {
    return result;
  }
  return real::atan2_accurate(y, x);
}

}  // namespace cxfun
