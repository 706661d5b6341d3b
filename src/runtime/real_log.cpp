// Natural logarithm, rounded to a 64-bit significand and then to double.
//
// Reduction. x = 2^e M with M in [1, 2) (a subnormal x is first scaled by
// 2^52). M is rounded to j / 256, j = 0..256; from j = 106 on (M above about
// sqrt 2) the significand is halved, m = M / 2 and e grows by one, so that
// m lies in [0.70, 1.42) and x near 1 keeps e = 0. One subtraction of the
// bits of the halving point from those of x gives e, the table's index and
// m (real_tables.h). With the table's factor r (a multiple of 2^-9, or 2^-8
// for the halved significands, near 1 / m)
//
//   ln x = e ln 2 + (-ln r) + ln(1 + z),   z = m r - 1,
//
// where z is exact in one double and |z| <= 1.5 2^-9: m r - 1 is a multiple of
// 2^-61 below 2^-8 (tools/rounding/make_tables checks every entry). It is
// formed exactly by a fused multiply-add, or as (mh r - 1) + ml r with m
// split into 27 and 26 bits, whose every step is exact. For j = 0, 255 and
// 256, r = 1 and -ln r = 0, so near x = 1 the result is ln(1 + z) itself
// with no cancellation; elsewhere |ln x| >= 2^-9 (with e = 0) or 0.34, |z| is
// at most 1.005 |ln x| and the three terms never cancel by more than a
// factor of 4 (checked over every entry's interval when the table was made).
//
// Bounds. eps = 2^-53 is the unit roundoff: a rounded operation errs by at
// most eps of its result. |z| <= zmax = 1.5 2^-9 (j = 255, r = 1). With e != 0
// the result is at least 0.345 |e| (ln 1.4121 and -ln(1.4121 / 2) are 0.3451
// and 0.3481), with e = 0 at least |z| / 1.005 (at least 2^-9 where r != 1,
// and ln(1 + z) itself where r = 1), both checked over every table entry.
//
// Fast path, relative error below kLogFastError = 2^-66 (real_log.h); its
// quick rounding test decides all but about one argument in 1000, the exact
// test all but one in 3000. e ln 2 is kLn2[0] e (exact: 42 bits times at
// most 11) + kLn2[1] e (exact) and the omitted (kLn2[2] + kLn2[3]) e, below
// 2^-86.2 |e|. The table's first part of -ln r is a multiple of 2^-42, so its
// sum s with e kLn2[0] is exact, and |s| >= |z| where s != 0 (make_tables
// checks it), so s + z is Dekker's exact sum c + c_err. Then:
// - e != 0: ln(1 + z) - z = z^2 Q, Q = -1/2 + z/3 - ... + z^5/7 (|Q| <= 0.501),
//   is summed in double. Absolute errors, zmax^2 = 2^-16.83:
//     truncation, |z|^8 / 8 / (1 - |z|)                 2^-70.32
//     z^2 rounded, eps zmax^2 |Q|                       2^-70.83
//     Q: its two sums near 1/2 (2^-54 each) and the
//       rest (2^-62), times zmax^2                      2^-69.83
//     zz q rounded, and the last sum (it and the
//       low terms below 2^-17.8)                        2^-70.83 + 2^-70.83
//     the omitted e kLn2[2] (|e| = 1; per unit of e)    2^-86.20
//     low = e kLn2[1] + -ln r's second part rounded,
//       and its sum with c_err; the third part of -ln r 2^-94.8 + 2^-95.4 + 2^-97.0
//   in all below 2^-68.14, 2^-66.61 of a result of at least 0.345 (every
//   term but the last three is the same for larger |e|, whose results are
//   larger).
// - e = 0, where the result may be as small as z: -z^2 / 2 is also summed
//   exactly (z^2 is an exact product) and the rest,
//   ln(1 + z) - z + z^2 / 2 = z^3 P, P = 1/3 - z/4 + ... - z^5/8 (|P| <= 0.335),
//   is summed in double. Relative to the result, with |z|^3 at most
//   zmax^2 = 2^-16.83 of it: the truncation |z|^9 / 9 (2^-70.48); z zz
//   rounded, twice eps (2^-70.41); P's two sums near 1/3 and its coefficient
//   1/3 (2^-70.41); the product and the two sums that add the small terms
//   (2^-71.41 each: eps times z^3 P, the second part of -ln r being below
//   2^-35.8 of the result); the third part of -ln r (2^-90.36, the largest
//   over the entries, as are the other table terms); and the rest below
//   2^-88: in all below 2^-68.26.
// The bound 2^-66 covers both. Where the CPU has the fused multiply-add,
// the small terms are formed with it: one rounding where the sums above
// count two, each no larger than the one it replaces. The tools/rounding
// check against MPFR prints the largest error seen: 2^-68.86 in 10 million
// arguments.
//
// Accurate path, relative error below 2^-139.3: the same reduction with
// triple-double arithmetic (double_double.h, whose add errs by at most
// 2^-155 (|a| + |b|) for ordered operands, and by at most
// 2^-51.9 (|a.l| + |b.l|) + 2^-103.9 (|a.m| + |b.m|) + 2^-156.9 (|a.h| + |b.h|)
// in general). ln(1 + z) is the series in z to z^20 (truncation
// |z|^21 / 21 < 2^-172 |z|) by Horner's rule with three-part coefficients
// (2^-159 each): each step adds at most 2^-155 of its size, and the errors
// of the steps before shrink by |z| < 2^-8.4 each, 2^-153.9 of ln(1 + z) in
// all. e ln 2 is formed from four parts to within 2^-150 |e| (the rounding
// of its third part) and -ln r's entry is within 2^-53 of its third part
// (2^-150 absolute). Then:
// - e != 0: the sum of e ln 2 and -ln r (its first parts sum exactly; the
//   general bound of add gives 2^-147.3 |e| + 2^-146.6), the two errors
//   above and the last sum (2^-155 of the result) make below 2^-144.2 of a
//   result of at least 0.345 |e|.
// - e = 0, r != 1: -ln r enters as it is, and the last sum adds at most
//   2^-51.9 |-ln r's third part| + 2^-103.9 |its second part| (2^-142.3 and
//   2^-139.7 of the result) + 2^-156.9 |first parts|, which sum to at most
//   3.02 times the result: with the entry's own error (2^-143.4) and the
//   series', below 2^-139.3.
// - e = 0, r = 1: the series alone, below 2^-153.9.
// kTripleError = 2^-128 (round_twice.h) bounds all three. With the rounding
// of the triple to a pair (2^-106) it decides the double rounding of every
// argument whose logarithm lies further than that from a decision point
// (the decision points are 2^-65 relative apart from the nearest doubles'
// midpoints), and the rounding to 64 bits for real_log_64 likewise. The
// rest, about one in 2^52 of the arguments that reach this path, go on to
// the multiprecision path (multiprecision.cpp), which decides every
// argument. The rounding tool's largest error of the triple: 2^-145.29 in
// 10 million arguments.
#include "runtime/real_log.h"

#include <cmath>
#include <cstdint>

#include "runtime/double_double.h"
#include "runtime/fma_dispatch.h"
#include "runtime/multiprecision.h"
#include "runtime/real_tables.h"
#include "runtime/round_twice.h"

namespace cxfun {
namespace real {
namespace {

// x 2^extra = 2^e (1 + z) / r_i for positive finite x (normal when
// kNormal); |e| stays below 2^11, which keeps e kLn2[0] and e kLn2[1] exact.
struct Reduced {
  int e;
  int i;
  double z;
};

// The exponent of the reduction for a double's bits: its own exponent, one
// more where the significand is halved (the upper bits of the difference
// from the halving point, without a borrow from the significand's bits).
inline int reduced_exponent(std::uint64_t bits) {
  return static_cast<int>(static_cast<std::int64_t>(bits - kLogHalvingPoint) >> 52);
}

template <bool kFma, bool kNormal = false>
[[gnu::always_inline]] inline Reduced reduce(double x, int extra) {
  std::uint64_t bits = to_bits(x);
  int e = extra;
  if (!kNormal && bits < 0x0010000000000000ULL) {  // subnormal: scale into the normal range
    bits = to_bits(x * 0x1p52);
    e -= 52;
  }
  // The difference's upper bits are the exponent (reduced_exponent); x
  // minus them is m. Its significand's bits count from the halving point on,
  // and their first 8 are the index (real_tables.h).
  const std::uint64_t offset = bits - kLogHalvingPoint;
  e += reduced_exponent(bits);
  const int i = static_cast<int>((offset >> 44) & 0xff);
  const double m = from_bits(bits - (offset & 0xfff0000000000000ULL));
  const double r = kLogTable[i].r;
  double z;
  if constexpr (kFma) {
    z = __builtin_fma(m, r, -1.0);
  } else {
    const double mh = from_bits(to_bits(m) & ~((std::uint64_t{1} << 26) - 1));
    const double ml = m - mh;
    z = (mh * r - 1.0) + ml * r;
  }
  return {e, i, z};
}

}  // namespace

namespace {

// ln(x 2^extra) for positive normal x as c + rest, unnormalised: |rest| is
// below 2^-17 |c|, as the tail of ln(1 + z) and the low parts are.
template <bool kFma>
[[gnu::always_inline]] inline Unrounded fast_pair(double x, int extra) {
  const Reduced red = reduce<kFma, true>(x, extra);
  const double e = red.e;
  const double z = red.z;
  const Triple& t = kLogTable[red.i].minus_log_r;
  // Exact: both are multiples of 2^-42 below 2^10 (and so is e kLn2[0], so
  // the fused and the plain multiply-add agree). Where it is not 0, |s| is
  // at least 4/3 |z| (e = 0, checked for every entry by make_tables) or 0.34
  // (e != 0), so the first sum may assume |s| >= |z|.
  const double s = mul_add_with<kFma>(e, kLn2[0], t.h);
  const double low = mul_add_with<kFma>(e, kLn2[1], t.m);
  if (red.e != 0) [[likely]] {
    // The result is at least 0.34: c + c_err = s + z exactly, and
    // ln(1 + z) - z = z^2 Q, Q = -1/2 + z/3 - z^2/4 + z^3/5 - z^4/6 + z^5/7,
    // is summed in double.
    double c, c_err;
    fast_two_sum(s, z, c, c_err);
    const double zz = z * z;
    const double q01 = mul_add_with<kFma>(z, 1.0 / 3, -0.5);
    const double q23 = mul_add_with<kFma>(z, 0.2, -0.25);
    const double q45 = mul_add_with<kFma>(z, 1.0 / 7, -1.0 / 6);
    const double q = mul_add_with<kFma>(zz, mul_add_with<kFma>(zz, q45, q23), q01);
    return {c, mul_add_with<kFma>(zz, q, low + c_err)};
  }
  double b, b_err, zz, zz_err;
  fast_two_sum(s, z, b, b_err);
  // c + c_err = b - z^2 / 2 exactly: zz + zz_err = z^2 exactly, -zz / 2 is
  // exact and |b| (at least about |z|) exceeds it, so c is the rounded sum
  // and b - c and then c_err are exact, fused or not.
  two_square_with<kFma>(z, zz, zz_err);
  const double c = mul_add_with<kFma>(-0.5, zz, b);
  const double c_err = mul_add_with<kFma>(-0.5, zz, b - c);
  // ln(1 + z) - z + z^2 / 2 = z^3 P with
  // P = (1/3 - z/4) + z^2 ((1/5 - z/6) + z^2 (1/7 - z/8)).
  const double a1 = mul_add_with<kFma>(z, -0.25, 1.0 / 3);
  const double a2 = mul_add_with<kFma>(z, -1.0 / 6, 0.2);
  const double a3 = mul_add_with<kFma>(z, -0.125, 1.0 / 7);
  const double big_p = mul_add_with<kFma>(zz, mul_add_with<kFma>(zz, a3, a2), a1);
  // The small terms and the tail, in the order they become known.
  return {c,
          mul_add_with<kFma>(z * zz, big_p, low + b_err) + mul_add_with<kFma>(-0.5, zz_err, c_err)};
}

// Decides the rounding of the fast path's pair where the quick test in
// log_kernel could not, and takes the accurate path where the pair's error
// bound does not decide it either. Out of line: about one call in 1000.
[[gnu::noinline]] double log_decide(double x, int extra, double c, double rest) {
  double result;
  if (round_twice_sum(c, rest, kLogFastError, result)) return result;
  return log_accurate(x, extra);
}

// The quick test's bound, relative to c: the fast path's error and the
// margin of the test.
inline constexpr double kQuickBound = kLogFastError + kRoundTwiceMargin;

// ln(x 2^extra) for positive normal x: the fast path, and where its quick
// test cannot decide, log_decide.
template <bool kFma>
[[gnu::always_inline]] inline double log_kernel(double x, int extra) {
  const Unrounded p = fast_pair<kFma>(x, extra);
  double hi;
  if (ends_round_alike(p.c, p.rest, kQuickBound * p.c, hi)) [[likely]] {
    return hi;
  }
  return log_decide(x, extra, p.c, p.rest);
}

// The kernel for ln(x 2^extra).
struct ScaledLogKernel {
  template <bool kFma>
  [[gnu::always_inline]] static double run(double x, int extra) {
    return log_kernel<kFma>(x, extra);
  }
};

// The fast path alone, for the tests and the rounding tool.
struct LogFastPath {
  template <bool kFma>
  [[gnu::always_inline]] static bool run(double x, int extra, double* result) {
    const Unrounded p = fast_pair<kFma>(x, extra);
    return ends_round_alike(p.c, p.rest, kQuickBound * p.c, *result) ||
           round_twice_sum(p.c, p.rest, kLogFastError, *result);
  }
};

// The fast path's own entry points take subnormal x too, as the rounding
// tool draws them; the library scales those before it calls the fast path.
void scale_subnormal(double& x, int& extra) {
  if (x < 0x1p-1022) {
    x *= 0x1p52;
    extra -= 52;
  }
}

}  // namespace

void log_fast_pair(double x, int extra, double& hi, double& lo) {
  scale_subnormal(x, extra);
  const Unrounded p = fast_pair<kTargetFma>(x, extra);
  fast_two_sum(p.c, p.rest, hi, lo);
}

bool log_fast(double x, int extra, double& result) {
  scale_subnormal(x, extra);
  return run_fast_path<LogFastPath>(x, extra, &result);
}

bool log_fast_without_run_time_fma(double x, int extra, double& result) {
  scale_subnormal(x, extra);
  return LogFastPath::run<kTargetFma>(x, extra, &result);
}

// ln(x 2^extra) as a triple, relative error below 2^-139.3 (the bounds at
// the top).
Triple log_triple(double x, int extra) {
  const Reduced red = reduce<kTargetFma>(x, extra);
  const double e = red.e;
  const double z = red.z;
  // ln(1 + z) = z (c1 + z (c2 + ... + z c20)).
  Triple series = kLog1pCoeff[19];
  for (int k = 18; k >= 0; --k) series = add(mul(series, z), kLog1pCoeff[k]);
  series = mul(series, z);
  // e ln 2: the first two products are exact.
  double p, p_err, s, s_err;
  two_prod(e, kLn2[2], p, p_err);
  two_sum(e * kLn2[1], p, s, s_err);
  const Triple e_ln2 = renormalize(e * kLn2[0], s, s_err + (p_err + e * kLn2[3]));
  return add(add(e_ln2, kLogTable[red.i].minus_log_r), series);
}

// ln x as a double-double with relative error below 2^-101.6, for the
// base's logarithm (real_log_64 tests its rounding against 2^-97): e ln 2
// and -ln r as in the fast path (plus their third parts: 2^-138 |e| absolute
// with the omitted fourth part of ln 2), and ln(1 + z) by Horner's rule, in
// double-double for the terms to z^6 and in double for z^7 to z^16 (their
// rounding errors, at most 0.6 eps |z|^7, are below 2^-104.2 of ln(1 + z);
// truncation below z^17 / 17 < 2^-138 |z|). Each double-double step
// c_k + z acc adds at most 4.1 eps^2 of its size (the dropped third part of
// c_k and four roundings of low parts), the last product 3 eps^2: the series
// is within 2^-102.6 of ln(1 + z). The last two sums add at most
// eps^2 (3 |b| + 2 |ln(1 + z)| + |result|) for b = e ln 2 - ln r, which is
// 4.1 eps^2 = 2^-104 of the result for e != 0 and 10.1 eps^2 = 2^-102.7 for
// e = 0 (|b| + |ln(1 + z)| at most 3.02 times the result): below 2^-101.6 in
// all. The rounding tool's largest error: 2^-104.06 in 10 million arguments.
void log_double_double(double x, double& hi, double& lo) {
  const Reduced red = reduce<kTargetFma>(x, 0);
  const double e = red.e;
  const double z = red.z;
  const Triple& t = kLogTable[red.i].minus_log_r;
  double tail = kLog1pCoeff[15].h;
  for (int k = 14; k >= 6; --k) tail = tail * z + kLog1pCoeff[k].h;
  // acc = c6 + z tail, then acc = acc z + c_k for k = 5..1, then acc z.
  double ah, al;
  fast_two_sum(kLog1pCoeff[5].h, kLog1pCoeff[5].m + tail * z, ah, al);
  for (int k = 4; k >= 0; --k) {
    double p, p_err, s, s_err;
    two_prod(ah, z, p, p_err);
    p_err += al * z;
    two_sum(p, kLog1pCoeff[k].h, s, s_err);
    fast_two_sum(s, s_err + (p_err + kLog1pCoeff[k].m), ah, al);
  }
  double lh, ll;
  two_prod(ah, z, lh, ll);
  ll += al * z;
  // e ln 2 - ln r: the first parts sum exactly.
  const double s = e * kLn2[0] + t.h;
  double u, u_err;
  two_sum(e * kLn2[1], t.m, u, u_err);
  const double low = u_err + (t.l + e * kLn2[2]);
  double bh, bl;
  two_sum(s, u, bh, bl);
  bl += low;
  double vh, v_err;
  two_sum(bh, lh, vh, v_err);
  fast_two_sum(vh, v_err + (bl + ll), hi, lo);
}

double log_accurate(double x, int extra) {
  double hi, lo, err, result;
  triple_pair(log_triple(x, extra), hi, lo, err);
  if (round_twice_fast(hi, lo, err, result)) return result;
  return log_multiprecision(x, extra);
}

}  // namespace real

double real_log_scaled(double m, int e) {
  if (!(m >= 0x1p-1022) || m == HUGE_VAL) [[unlikely]] {
    if (m > 0.0 && m < 0x1p-1022) return real_log_scaled(m * 0x1p52, e - 52);
    return real_log(m);
  }
  return real::run_fast_path<real::ScaledLogKernel>(m, e);
}

RealLog64 real_log_64(double x) {
  if (!(x > 0.0) || x == HUGE_VAL || x == 1.0) [[unlikely]] {
    return {real_log(x), 0.0};
  }
  RealLog64 r;
  double hi, lo;
  real::log_double_double(x, hi, lo);
  if (real::round_to_64_bits_if_clear(hi, lo, 0x1p-97 * std::fabs(hi), r.hi, r.lo)) [[likely]] {
    return r;
  }
  // The triple-double value where its bound decides (with the margin that
  // round_to_64_bits_if_clear leaves to its own rounding), the
  // multiprecision path elsewhere.
  double h, l, err;
  real::triple_pair(real::log_triple(x, 0), h, l, err);
  if (real::round_to_64_bits_if_clear(h, l, err + 0x1p-106 * std::fabs(h), r.hi, r.lo)) return r;
  real::log_64_multiprecision(x, r.hi, r.lo);
  return r;
}

namespace {

// real_log of a zero, negative, infinite or NaN x, and of the positive
// doubles at either end of the range.
[[gnu::noinline]] double log_special(double x) {
  if (x != x) return x + x;  // NaN: quieted, payload kept
  // -inf, raising divide-by-zero as the exact infinity of IEEE's log does
  // (the division is done when the program runs: it raises a flag).
  if (x == 0.0) return -1.0 / std::fabs(x);
  if (x < 0.0) return real::default_nan();
  if (x == HUGE_VAL) return x;
  // The ends of the range, scaled into it.
  if (x < 1.0) return real::run_fast_path<real::ScaledLogKernel>(x * 0x1p52, -52);
  return real::run_fast_path<real::ScaledLogKernel>(x * 0.5, 1);
}

// real_log in each version. The exponent the kernel would take (one more
// where the significand is halved) tells the doubles it takes, those
// whose exponent is in [-1021, 1023], from the rest in one comparison: a
// negative x, a zero, a subnormal or infinite x or a NaN lies outside, and
// so do the positive doubles below 2^-1021 sqrt 2 or above 2^1023 sqrt 2,
// which log_special scales into the range.
struct RealLogKernel {
  template <bool kFma>
  [[gnu::always_inline]] static double run(double x) {
    const int e = real::reduced_exponent(real::to_bits(x));
    if (static_cast<unsigned>(e + 1021) > 2044u) [[unlikely]] {
      return log_special(x);
    }
    return real::log_kernel<kFma>(x, 0);
  }
};

}  // namespace

double real_log(double x) { return real::ChosenOnce<RealLogKernel, double, double>::call(x); }

}  // namespace cxfun
