// Natural logarithm, rounded to a 64-bit significand and then to double.
//
// Reduction. x = 2^e M with M in [1, 2) (a subnormal x is first scaled by
// 2^52). M is rounded to j / 256, j = 0..256; from j = 106 on (M above about
// sqrt 2) the significand is halved, m = M / 2 and e grows by one, so that
// m lies in [0.70, 1.42) and x near 1 keeps e = 0. With the table's factor
// r_j (a multiple of 2^-9, or 2^-8 for the halved significands, near 1 / m)
//
//   ln x = e ln 2 + (-ln r_j) + ln(1 + z),   z = m r_j - 1,
//
// where z is exact in one double and |z| < 2^-8: m r_j - 1 is a multiple of
// 2^-61 below 2^-8 (tools/rounding/make_tables checks every entry). It is
// formed exactly by a fused multiply-add, or as (mh r - 1) + ml r with m
// split into 27 and 26 bits, whose every step is exact. For j = 0 and 256,
// r = 1 and -ln r = 0, so near x = 1 the result is ln(1 + z) itself with no
// cancellation; elsewhere |ln x| >= ln(1 + 1/512) and the three terms never
// cancel by more than a factor of 4.
//
// Fast path, relative error below 2^-66 (decides the rounding except for
// about one argument in 3000). e ln 2 is kLn2[0] e (exact: 42 bits times at
// most 11) + kLn2[1] e (exact) and the omitted kLn2[2] e (below 2^-76 of the
// result, which is at least 0.34 when e != 0). The leading terms
// e kLn2[0] - ln r + z - z^2 / 2 are summed exactly (the table's first part
// of -ln r is a multiple of 2^-42, so its sum with e kLn2[0] is exact; then
// two_sum, z^2 exact by two_square); the rest, ln(1 + z) - z + z^2/2 = z^3 (1/3 - z/4 + ... -
// z^7/10) with a truncation below z^11 / 11 (2^-80 |z|), is summed in double. Its rounding errors
// are about 2^-52 |z|^3, which is 2^-68 relative where the result is about z (|z| < 2^-8) and
// 2^-76.6 absolute elsewhere, against a result of at least 2^-9 (2^-67.6 relative); the rounding
// errors of the small terms add about 2^-100. The bound is checked against MPFR by tools/rounding
// (largest error seen: printed by the tool).
//
// Accurate path, relative error about 2^-140: the same reduction with
// triple-double arithmetic (double_double.h): e ln 2 from four parts,
// -ln r from its three-part table entry (2^-148 absolute, 2^-139 of a result
// of at least 2^-9 where it is not 0), and ln(1 + z) as the
// series in z to z^20 (truncation z^21 / 21 < 2^-168 |z|) by Horner's rule
// with three-part coefficients, each step's error about 2^-150 of its size.
// The decision points of the double rounding are 2^-65 relative apart from
// the nearest doubles' midpoints; an argument whose logarithm lies within
// 2^-140 of one would be decided wrongly by this path. None is known: the
// rounding tool searches for the closest ones and checks every argument that
// reaches this path against MPFR.
#include "runtime/real_log.h"

#include <cmath>
#include <cstdint>

#include "runtime/double_double.h"
#include "runtime/fma_dispatch.h"
#include "runtime/real_tables.h"
#include "runtime/round_twice.h"

namespace cxfun {
namespace real {
namespace {

// x 2^extra = 2^e (1 + z) / r_j for positive finite x; |e| stays below 2^11,
// which keeps e kLn2[0] and e kLn2[1] exact.
struct Reduced {
  int e;
  int j;
  double z;
};

template <bool kFma>
[[gnu::always_inline]] inline Reduced reduce(double x, int extra) {
  std::uint64_t bits = to_bits(x);
  int e = extra;
  if (bits < 0x0010000000000000ULL) {  // subnormal: scale into the normal range
    bits = to_bits(x * 0x1p52);
    e -= 52;
  }
  e += static_cast<int>(bits >> 52) - 1023;
  const std::uint64_t fraction = bits & 0x000fffffffffffffULL;
  const int j = static_cast<int>((fraction + (std::uint64_t{1} << 43)) >> 44);
  // From kHalveFrom on, m = M / 2 and the exponent grows by one; the table
  // holds r / 2 there, and M r / 2 = m r.
  e += j >= kHalveFrom;
  const double m = from_bits(fraction | 0x3ff0000000000000ULL);
  const double r = kLogTable[j].r;
  double z;
  if constexpr (kFma) {
    z = __builtin_fma(m, r, -1.0);
  } else {
    const double mh = from_bits(to_bits(m) & ~((std::uint64_t{1} << 26) - 1));
    const double ml = m - mh;
    z = (mh * r - 1.0) + ml * r;
  }
  return {e, j, z};
}

}  // namespace

namespace {

struct Pair {
  double hi;
  double lo;
};

template <bool kFma>
[[gnu::always_inline]] inline Pair fast_pair(double x, int extra) {
  const Reduced red = reduce<kFma>(x, extra);
  const double e = red.e;
  const double z = red.z;
  const Triple& t = kLogTable[red.j].minus_log_r;
  // Exact: both are multiples of 2^-42 below 2^10.
  const double s = e * kLn2[0] + t.h;
  double b, b_err, q, q_err, c, c_err;
  two_sum(s, z, b, b_err);
  two_square_with<kFma>(z, q, q_err);
  // |b| is at least 2^-10 (about |ln x|) and q / 2 at most 2^-17.
  fast_two_sum(b, -0.5 * q, c, c_err);
  // z^3 (1/3 - z/4 + z^2/5 - z^3/6 + z^4/7 - z^5/8 + z^6/9 - z^7/10).
  const double z2 = z * z;
  const double p_odd = 1.0 / 3 + z2 * (1.0 / 5 + z2 * (1.0 / 7 + z2 * (1.0 / 9)));
  const double p_even = -0.25 + z2 * (-1.0 / 6 + z2 * (-0.125 + z2 * -0.1));
  const double tail = (z2 * z) * (p_odd + z * p_even);
  const double rest = (e * kLn2[1] + t.m) + (b_err + (c_err - 0.5 * q_err)) + tail;
  Pair r;
  fast_two_sum(c, rest, r.hi, r.lo);
  return r;
}

// The fast path: the unrounded pair and the test of its rounding.
struct LogFastPath {
  template <bool kFma>
  [[gnu::always_inline]] static bool run(double x, int extra, double* result) {
    const Pair p = fast_pair<kFma>(x, extra);
    return round_twice_fast(p.hi, p.lo, kLogFastError * std::fabs(p.hi), *result);
  }
};

[[gnu::always_inline]] inline bool fast_path(double x, int extra, double& result) {
  return run_fast_path<LogFastPath>(x, extra, &result);
}

}  // namespace

void log_fast_pair(double x, int extra, double& hi, double& lo) {
  const Pair p = fast_pair<kTargetFma>(x, extra);
  hi = p.hi;
  lo = p.lo;
}

bool log_fast(double x, int extra, double& result) { return fast_path(x, extra, result); }

bool log_fast_without_run_time_fma(double x, int extra, double& result) {
  return LogFastPath::run<kTargetFma>(x, extra, &result);
}

// ln(x 2^extra) as a triple, error about 2^-140.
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
  return add(add(e_ln2, kLogTable[red.j].minus_log_r), series);
}

// ln x as a double-double with relative error below 2^-98, for the base's
// logarithm: e ln 2 and -ln r as in the fast path (plus their third parts),
// and ln(1 + z) by Horner's rule, in double-double for the terms to z^6 and
// in double for z^7 to z^16 (their rounding errors are below 2^-53 of
// z^6 / 6 < 2^-101 |z|; truncation below z^17 / 17 < 2^-132 |z|). Each
// double-double step errs by about 2^-104 of its size.
void log_double_double(double x, double& hi, double& lo) {
  const Reduced red = reduce<kTargetFma>(x, 0);
  const double e = red.e;
  const double z = red.z;
  const Triple& t = kLogTable[red.j].minus_log_r;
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
  const Triple v = log_triple(x, extra);
  double a, b;
  two_sum(v.h, v.m, a, b);
  return round_twice_exact(a, b, v.l, 0);
}

}  // namespace real

namespace {

// x 2^extra is exactly 1.
bool is_one(double x, int extra) {
  const std::uint64_t bits = real::to_bits(x);
  return (bits & 0x000fffffffffffffULL) == 0 && static_cast<int>(bits >> 52) - 1023 + extra == 0;
}

}  // namespace

double real_log_scaled(double m, int e) {
  if (!(m > 0.0) || m == HUGE_VAL || m < 0x1p-1022) [[unlikely]] {
    if (m > 0.0 && m < 0x1p-1022) return real_log_scaled(m * 0x1p52, e - 52);
    return real_log(m);
  }
  if (is_one(m, e)) return 0.0;
  double result;
  if (real::fast_path(m, e, result)) [[likely]] {
    return result;
  }
  return real::log_accurate(m, e);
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
  const real::Triple v = real::log_triple(x, 0);
  double a, b;
  real::two_sum(v.h, v.m, a, b);
  real::round_to_64_bits(a, b, v.l, r.hi, r.lo);
  return r;
}

double real_log(double x) {
  if (!(x > 0.0) || x == HUGE_VAL || x == 1.0) [[unlikely]] {
    if (x != x) return x + x;  // NaN: quieted, payload kept
    if (x == 0.0) return -HUGE_VAL;
    if (x < 0.0) return real::default_nan();
    return x == 1.0 ? 0.0 : x;  // ln 1 = +0, ln +inf = +inf
  }
  double result;
  if (real::fast_path(x, 0, result)) [[likely]] {
    return result;
  }
  return real::log_accurate(x, 0);
}

}  // namespace cxfun
