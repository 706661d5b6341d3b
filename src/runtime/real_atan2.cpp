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
// three with pi are at least pi/4. Where b lies outside [2^-300, 2^990],
// both a and b are first scaled by the same power of two so that b lies in
// [1, 2), which keeps every exact product and remainder below away from
// overflow and underflow (inside that range they are already). t is
// rounded to j / 64, c = j / 64, and
//
//   atan t = atan c + atan u,   u = (t - c) / (1 + t c) = (a - c b) / (b + c a),
//
// |u| <= 2^-7, and u = t for j = 0. The fast path forms u from a and b
// (one division on the way to it); the accurate path forms t first, as
// th + tl (+ tll): th = a / b rounded, and each further part the exactly
// formed remainder divided by b.
//
// When a / b < 2^-600 the angle is pi, pi/2 or the quotient itself to far
// more than any rounding can see (atan t = t - t^3 / 3 + ...); only the sign
// of the remainder matters, for a quotient that lies exactly on a point
// where the rounding changes (possible on the subnormal grid). That case is
// rounded exactly from the quotient, its remainder's sign and the sign of
// -t^3 / 3.
//
// Bounds. eps = 2^-53 is the unit roundoff: a rounded operation errs by at
// most eps of its result. |u| <= 2^-7 (1 + 2^-40), t - c being at most 1/128
// and a hair. The result is at least atan t >= |u| (1 - 2^-14 / 3) for
// j = 0, at least atan(1/128) > 2^-7.0007 for j >= 1 (t at least 1/128),
// and at least pi/4 where pi enters.
//
// Fast path, relative error below kAtan2FastError = 2^-65 (real_atan2.h);
// its quick rounding test decides all but about one argument in 800, the
// exact test all but one in 3000. u is formed as a double-double uh + ul
// within 27 eps^2 = 2^-101.2 of u: the numerator a - c b exactly, the
// denominator b + c a to within 2 eps^2 (one rounding of its low part),
// their quotient rounded and one correction from its exact remainder (the
// correction's five roundings and the omitted low part of the denominator,
// each at most a few eps^2 of u). For j = 0 it is the quotient a / b with a
// correction from its exact remainder (2 eps^2). atan u = u - u^3/3 + ... -
// u^11/11; atan c + uh is summed exactly and the rest,
// tail = ul (1 - uh^2) + uh^3 S, S = -1/3 + uh^2/5 - ... - uh^8/11, in
// double. Absolute errors, |u|^3 <= 2^-21:
//   uh^3 S: uh^2, uh^3 and the product rounded (eps |uh|^3), and S's two sums
//     near 1/3 and the coefficient 1/3 (0.67 eps), times |uh|^3    2^-73.26
//   the tail's sum, eps (|uh|^3 / 3 + |ul|)                         2^-75.58
//   ul (1 - uh^2) for ul / (1 + uh^2), and its two roundings        2^-87.99
//   truncation, |u|^13 / 13                                         2^-94.70
//   uh + ul against u                                               2^-108.25
// For j = 0 without pi the tail is the whole low part: below 2^-66.00 of
// the result. For j >= 1 the last sum of the low part adds eps |tail| and the
// parts of atan c and their rounding (at most eps^2 of the result): below
// 2^-65.78 of a result above 2^-7.0007. Where pi enters, with its third
// part omitted (2^-106 pi), below 2^-72.4 of a result of at least pi/4.
// The bound 2^-65 covers all three. The tools/rounding check against MPFR
// prints the largest error seen: 2^-66.74 in 10 million arguments.
//
// Accurate path, relative error below 2^-150.5: triple-double arithmetic
// (double_double.h: add at most 2^-155 (|a| + |b|), mul at most 2^-153 |a b|,
// mul by a double 2^-155 |a d|, div 2^-152 |a / b|) throughout: t to
// 2^-159 |t| (the third part of the quotient, rounded once); u = t for
// j = 0, otherwise (t - c) / (1 + t c), whose numerator is exact (t.h - c by
// Sterbenz's lemma) and whose denominator and quotient add at most
// 2^-152 + 2 2^-155 of u, the error of t passing with a factor of at most
// 1.0001; atan u as the series to u^23 (truncation |u|^25 / 25 < 2^-172 |u|)
// by Horner's rule in u^2 with three-part coefficients (2^-159 each), each
// step adding at most 2^-155 of its size (the steps before shrink by
// u^2 <= 2^-14); the sum with the three-part atan(j/64) (2^-159) adds
// 2^-155 (|atan c| + |atan u|), at most 3 2^-155 of the result (c >= 1/64,
// |u| <= 1/128); and pi's multiple (2^-159 pi) the same again, the sum at
// most three times the result. In all: below 2^-152.6 for j = 0, 2^-150.8
// for j >= 1, 2^-150.5 where pi enters. kTripleError = 2^-128
// (round_twice.h) bounds it. With the rounding of the triple to a pair
// (2^-106) it decides the double rounding of every argument whose angle
// lies further than that from a decision point (2^-65 relative apart from
// the nearest doubles' midpoints). The rest, about one in 2^52 of the
// arguments that reach this path, go on to the multiprecision path
// (multiprecision.cpp), which decides every argument. Among them are all
// the arguments whose angle lies within 2^-128 of a decision point: were
// the angles of the 2^114 distinct quotients y / x with a ratio of at least
// 2^-600 spread at random against the decision points (two per double),
// about 2^114 2^-74 = 2^40 would. The rounding tool's largest error of the
// triple: 2^-156.11 in 10 million arguments.
#include "runtime/real_atan2.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "runtime/double_double.h"
#include "runtime/fma_dispatch.h"
#include "runtime/larger_smaller.h"
#include "runtime/multiprecision.h"
#include "runtime/real_tables.h"
#include "runtime/round_twice.h"

namespace cxfun {
namespace real {
namespace {

// Where a kTinyRatio < b (t < 2^-600), the angle is decided by the
// quotient alone. The product is exact, or overflows where t > 2^-600.
constexpr double kTinyRatio = 0x1p600;

// pi times 1/4, 1/2, 3/4 and 1, rounded to 64 bits and then to double: the
// angles of the axes and diagonals. Each is also the nearest double to its
// value, which lies far from a midpoint (a quarter of an ulp or more);
// RealFunctionsTest.SpecialValues checks them against MPFR.
constexpr double kPiQuarters[5] = {0.0, 0x1.921fb54442d18p-1, 0x1.921fb54442d18p+0,
                                   0x1.2d97c7f3321d2p+1, 0x1.921fb54442d18p+1};

// pi f for f = 1/4, 1/2, 3/4, 1.
constexpr double pi_times(double f) { return kPiQuarters[static_cast<int>(f * 4.0)]; }

// The reduced problem: a and b (scaled so that b is in [1, 2) where b lies
// outside [2^-300, 2^990]), and where the result goes: swapped (|y| > |x|),
// x negative. The sign of y is applied to the result at the end.
struct Angle {
  double a;
  double b;
  bool swapped;
  bool x_negative;
};

// The quadrant of an argument is not predictable: a and b are chosen
// without a branch, as the bit patterns of two nonnegative doubles, which
// order as the doubles do (larger_smaller is not for the FMA copy).
[[gnu::always_inline]] inline Angle reduce(double y, double x) {
  const std::uint64_t ay_bits = to_bits(y) & 0x7fffffffffffffffULL;
  const std::uint64_t ax_bits = to_bits(x) & 0x7fffffffffffffffULL;
  const bool swapped = ay_bits > ax_bits;
  const double a = from_bits(swapped ? ax_bits : ay_bits);
  const double b = from_bits(swapped ? ay_bits : ax_bits);
  // Between 2^-300 and 2^990 (a at least 2^-900 then) nothing below can
  // overflow or lose bits to underflow (b + c a stays below 2^991, Dekker's
  // splitting needs less than 2^995), and scaling would change nothing.
  if (b >= 0x1p-300 && b <= 0x1p990) [[likely]] {
    return {a, b, swapped, std::signbit(x)};
  }
  const int k = -exponent_of(b);
  return {times_power_of_two(a, k), times_power_of_two(b, k), swapped, std::signbit(x)};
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

// The angle with a positive sign as c + rest (the sign of y is applied to
// the rounded result).
template <bool kFma>
[[gnu::always_inline]] inline Unrounded fast_pair(double y, double x) {
  const Angle g = reduce(y, x);
  const double a = g.a;
  const double b = g.b;
  // j: a / b rounded to the nearest multiple of 1/64 (ties to even). With
  // kShifter = 1.5 2^46, th + kShifter is th rounded so, and its last bits
  // are j.
  const double th = a / b;
  constexpr double kShifter = 0x1.8p46;
  const double shifted = th + kShifter;
  const int j = static_cast<int>(to_bits(shifted) & 0x7f);
  double uh, ul, p, p_err;
  if (j == 0) {
    // u = t = th + tl: the remainder a - th b is exact (p is within 2^-51
    // of a), and tl is it times 1 / b (rounded: 2^-52 of tl).
    const double inverse_b = 1.0 / b;
    uh = th;
    two_prod_with<kFma>(th, b, p, p_err);
    ul = ((a - p) - p_err) * inverse_b;
  } else {
    // u = (a - c b) / (b + c a), from exact numerator and denominator
    // pairs: c b = p + p_err and c a = q + q_err exactly; a - p is exact
    // (a / p lies in [1/2, 3/2] since |t - c| <= 1/128 and c >= 1/64, and
    // p = c b exactly where c = 1/64); c a <= b.
    const double c = shifted - kShifter;
    double nh, nl, q, q_err, dh, d_err;
    two_prod_with<kFma>(c, b, p, p_err);
    two_sum(a - p, -p_err, nh, nl);
    two_prod_with<kFma>(c, a, q, q_err);
    fast_two_sum(b, q, dh, d_err);
    const double dl = d_err + q_err;
    // uh = nh / dh rounded; the remainder nh - uh dh is exact, and with
    // nl - uh dl and times 1 / dh (formed alongside uh) it gives uh + ul
    // within 27 eps^2 = 2^-101.2 of u (the bounds at the top).
    const double inverse_d = 1.0 / dh;
    uh = nh / dh;
    two_prod_with<kFma>(uh, dh, p, p_err);
    ul = (((nh - p) - p_err) + (nl - uh * dl)) * inverse_d;
  }
  // -1/3 + u^2/5 - ... - u^10/11 in Estrin's order, which shortens the
  // chain of dependent operations.
  const double u2 = uh * uh;
  const double u4 = u2 * u2;
  const double series =
      (-1.0 / 3 + u2 * (1.0 / 5)) + u4 * ((-1.0 / 7 + u2 * (1.0 / 9)) + u4 * (-1.0 / 11));
  const double tail = (uh * u2) * series + ul * (1.0 - u2);
  const Triple& base = kAtanTable[j];
  double s, s_err;
  two_sum(base.h, uh, s, s_err);
  // The quadrant: k pi/2 plus or minus atan t, without branches (the
  // quadrant of an argument is not predictable); every product is exact.
  const int quadrant = 2 * g.swapped + g.x_negative;
  const double f = kQuadrantPi[quadrant];
  const double sign = kQuadrantSign[quadrant];
  double h2, h2_err;
  two_sum(kPi.h * f, sign * s, h2, h2_err);
  // The tail, known last, is added last.
  const double l2 = (kPi.m * f + (sign * (base.m + s_err) + h2_err)) + sign * tail;
  return {h2, l2};
}

// Decides the rounding of the fast path's value where the quick test could
// not, and takes the accurate path where the value's error bound does not
// decide it either. Out of line: about one call in 1000.
[[gnu::noinline]] double atan2_decide(double y, double x, double c, double rest) {
  double result;
  if (round_twice_sum(c, rest, kAtan2FastError, result)) return std::copysign(result, y);
  return atan2_accurate(y, x);
}

// The quick test's bound, relative to c: the fast path's error and the
// margin of the test (|rest| is below 2^-14 |c|).
inline constexpr double kQuickBound = kAtan2FastError + kRoundTwiceMargin;

// atan2(y, x) for finite nonzero y and x, with |y| / |x| and |x| / |y| at
// least 2^-600: the fast path, and where its quick test cannot decide,
// atan2_decide.
struct Atan2Kernel {
  template <bool kFma>
  [[gnu::always_inline]] static double run(double y, double x) {
    const Unrounded p = fast_pair<kFma>(y, x);
    double hi;
    if (ends_round_alike(p.c, p.rest, kQuickBound * p.c, hi)) [[likely]] {
      return std::copysign(hi, y);
    }
    return atan2_decide(y, x, p.c, p.rest);
  }
};

// The fast path alone, for the tests and the rounding tool.
struct Atan2FastPath {
  template <bool kFma>
  [[gnu::always_inline]] static bool run(double y, double x, double* result) {
    const Unrounded p = fast_pair<kFma>(y, x);
    double hi;
    if (!ends_round_alike(p.c, p.rest, kQuickBound * p.c, hi) &&
        !round_twice_sum(p.c, p.rest, kAtan2FastError, hi)) {
      return false;
    }
    *result = std::copysign(hi, y);
    return true;
  }
};

}  // namespace

void atan2_fast_pair(double y, double x, double& hi, double& lo) {
  const Unrounded p = fast_pair<kTargetFma>(y, x);
  fast_two_sum(p.c, p.rest, hi, lo);
  if (std::signbit(y)) {
    hi = -hi;
    lo = -lo;
  }
}

bool atan2_fast_without_run_time_fma(double y, double x, double& result) {
  return Atan2FastPath::run<kTargetFma>(y, x, &result);
}

bool atan2_fast(double y, double x, double& result) {
  return run_fast_path<Atan2FastPath>(y, x, &result);
}

namespace {

// The accurate path's angle as a triple, inlined into atan2_accurate so
// that the path costs no extra call.
[[gnu::always_inline]] inline Triple accurate_angle(double y, double x) {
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
  if (std::signbit(y)) v = neg(v);
  return v;
}

}  // namespace

double atan2_accurate(double y, double x) {
  double hi, lo, err, result;
  triple_pair(accurate_angle(y, x), hi, lo, err);
  if (round_twice_fast(hi, lo, err, result)) return result;
  return atan2_multiprecision(y, x);
}

Triple atan2_triple(double y, double x) { return accurate_angle(y, x); }

}  // namespace real

namespace {

// real_atan2 where a part is NaN, zero or infinite, or the smaller part is
// below 2^-600 of the larger.
[[gnu::noinline]] double atan2_edges(double y, double x) {
  using real::pi_times;
  if (y == 0.0 && x > 0.0) return y;  // the positive real axis, the commonest edge
  if (x != x) return x + x;           // NaN: quieted, payload kept
  if (y != y) return y + y;
  const double ay = std::fabs(y);
  const double ax = std::fabs(x);
  if (y == 0.0 || ax == HUGE_VAL) {
    if (ay == HUGE_VAL) return std::copysign(pi_times(std::signbit(x) ? 0.75 : 0.25), y);
    // +-0 towards positive x (+0 included), +-pi towards negative x (-0 included).
    return std::signbit(x) ? std::copysign(pi_times(1.0), y) : std::copysign(0.0, y);
  }
  if (x == 0.0 || ay == HUGE_VAL) return std::copysign(pi_times(0.5), y);

  if (ay > ax) return std::copysign(pi_times(0.5), y);
  if (std::signbit(x)) return std::copysign(pi_times(1.0), y);
  // atan t = t - t^3/3 + ...: the quotient, a hair below it.
  const int ka = -exponent_of(ay);
  const int kb = -exponent_of(ax);
  double th, tl, rest;
  real::quotient(times_power_of_two(ay, ka), times_power_of_two(ax, kb), th, tl, rest);
  const double sticky = rest != 0.0 ? std::copysign(0x1p-200, rest) : -0x1p-200;
  const double r = real::round_twice_exact(th, tl, sticky, kb - ka);
  return std::copysign(r, y);
}

}  // namespace

namespace {

// Whether smaller 2^600 >= larger, for a positive finite smaller and
// larger: for a normal smaller by adding 600 to its exponent's bits, which
// is the product where it is finite and lies above every finite larger
// where the product would overflow (the product itself would raise the
// overflow flag there); for a subnormal smaller the product is exact.
bool ratio_not_tiny(double smaller, double larger) {
  const std::uint64_t bits = real::to_bits(smaller);
  if (bits < 0x0010000000000000ULL) return smaller * real::kTinyRatio >= larger;
  return bits + (std::uint64_t{600} << 52) >= real::to_bits(larger);
}

}  // namespace

double real_atan2(double y, double x) {
  const LargerSmaller sorted = larger_smaller(std::fabs(y), std::fabs(x));
  // Both parts finite and nonzero (a NaN fails every comparison), the
  // smaller at least 2^-600 of the larger.
  if (sorted.smaller > 0.0 && sorted.larger <= DBL_MAX &&
      ratio_not_tiny(sorted.smaller, sorted.larger)) [[likely]] {
    return real::run_fast_path<real::Atan2Kernel>(y, x);
  }
  return atan2_edges(y, x);
}

}  // namespace cxfun
