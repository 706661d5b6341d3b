// Rounding a real value to a 64-bit significand and then to double, both
// times to nearest with ties to even, as the library's real logarithm and
// two-argument arctangent deliver their results.
//
// The composite rounding differs from rounding once only where the 64-bit
// rounding lands exactly on a midpoint M between two doubles: every value
// within half a 64-bit ulp of M (ends included, since M is even at 64 bits)
// goes to the even one of M's two neighbours. Its decision points are
// therefore M - u / 2^12 and M + u / 2^12 for the double ulp u; nothing else
// decides.
#ifndef CXFUN_RUNTIME_ROUND_TWICE_H
#define CXFUN_RUNTIME_ROUND_TWICE_H

#include <cmath>
#include <cstdint>

#include "runtime/double_double.h"

namespace cxfun::real {

// The spacing of the doubles around v = hi + lo (hi its rounding to double,
// normal): the ulp of hi's binade, halved where v lies just below a power of
// two, on lo's side of it.
inline double ulp_on_side(double hi, double lo) {
  const std::uint64_t bits = to_bits(hi);
  double u = from_bits(bits & 0x7ff0000000000000ULL) * 0x1p-52;
  if ((bits & 0x000fffffffffffffULL) == 0 && lo != 0.0 && std::signbit(lo) != std::signbit(hi)) {
    u *= 0.5;
  }
  return u;
}

// hi + lo approximates a value v with |v - (hi + lo)| <= err; hi is hi + lo
// rounded to double, normal, with |hi| >= 2^-960 (no subnormal neighbour).
// Writes the twice-rounded v and returns true when every value within err
// of hi + lo rounds the same way; returns false otherwise.
inline bool round_twice_fast(double hi, double lo, double err, double& out) {
  const std::uint64_t bits = to_bits(hi);
  const double u = ulp_on_side(hi, lo);
  // Distance from v to the midpoint on lo's side. Exact when |lo| >= u / 4;
  // otherwise it is above u / 4, far from the decision point.
  const double d = 0.5 * u - std::fabs(lo);
  const double decision = u * 0x1p-12;
  if (d - decision > err) {
    out = hi;
    return true;
  }
  if (decision - d > err) {
    // Within half a 64-bit ulp of the midpoint: the even neighbour.
    out = (bits & 1) == 0 ? hi : hi + std::copysign(u, lo);
    return true;
  }
  return false;
}

// The error bound, relative to the value, that the triple-double paths of
// the real functions are held to. Their error analyses (the comments at the
// top of real_log.cpp and real_atan2.cpp) give below 2^-139.3 for the
// logarithm (with e = 0 and r != 1; 2^-144.2 elsewhere) and below 2^-150.5
// for the arctangent, so 2^-128 bounds both with a factor of 2^11.3 to
// spare; the rounding tool's largest errors are 2^-145.29 and 2^-156.11.
// A wider bound only sends more arguments on to the multiprecision path.
inline constexpr double kTripleError = 0x1p-128;

// A triple-double value h + m + l as a pair hi + lo with hi = hi + lo
// rounded, as round_twice_fast and round_to_64_bits_if_clear take it, and
// a bound err on the distance of hi + lo from the value v that the triple
// approximates to within kTripleError |v|: twice that (|v| and the bound's
// own roundings are within a hair of |hi|) plus the rounding of m's error
// and l, at most 2^-53 of their sum, which is at most 2^-106 |hi| and
// dominates. A value within err of one of the double rounding's decision
// points (two to an ulp) is found about once in 2^52.
inline void triple_pair(const Triple& v, double& hi, double& lo, double& err) {
  double a, b;
  two_sum(v.h, v.m, a, b);
  const double rest = b + v.l;
  fast_two_sum(a, rest, hi, lo);
  err = 2.0 * kTripleError * std::fabs(hi) + 0x1p-53 * std::fabs(rest);
}

// A fast path's value c + rest, unnormalised (|rest| well below |c|).
struct Unrounded {
  double c;
  double rest;
};

// The quick test of the fast paths. c + rest approximates a value v, with
// |rest| at most 2^-14 |c|. When c + (rest + bound) and c + (rest - bound)
// round to the same double, that double is c + rest rounded, and so is every
// value within |bound| of c + rest less 2^-78 |c| (the difference of |c| and
// |c + rest| and the roundings of rest -+ bound): writes it to out and
// returns true. So where |bound| exceeds v's distance from c + rest by
// 2^-78 |c|, out is v rounded once; where it exceeds it by 2^-64 |c| more,
// no value so close lies within half a 64-bit ulp of a midpoint of doubles,
// where rounding twice could differ, and out is v rounded twice too. The
// result must be normal (|v| at least 2^-960).
inline bool ends_round_alike(double c, double rest, double bound, double& out) {
  out = c + (rest + bound);
  return out == c + (rest - bound);
}

// The relative margin the test needs beyond the error bound for rounding
// twice.
inline constexpr double kRoundTwiceMargin = 0x1p-64 + 0x1p-78;

// round_twice_fast for c + rest as the fast paths leave it (unnormalised,
// |rest| below |c|), known to within rel_err of its size.
inline bool round_twice_sum(double c, double rest, double rel_err, double& out) {
  double hi, lo;
  fast_two_sum(c, rest, hi, lo);
  return round_twice_fast(hi, lo, rel_err * std::fabs(hi), out);
}

// hi + lo approximates a value v with |v - (hi + lo)| <= err, as for
// round_twice_fast. Writes v rounded once to double and returns true when no
// midpoint of two doubles lies within err of hi + lo; returns false
// otherwise.
inline bool round_once_fast(double hi, double lo, double err, double& out) {
  const double u = ulp_on_side(hi, lo);
  out = hi;
  return 0.5 * u - std::fabs(lo) > err;
}

// The twice-rounded value of (a + b + c) * 2^scale, all exact: |a| is at
// least 2^-1000, a = a + b rounded to double, |c| is below 2^-70 |a|. The result may be
// subnormal or zero; the double rounding then goes from the 64-bit value
// onto the subnormal grid.
double round_twice_exact(double a, double b, double c, int scale);

// The same value rounded once, to the nearest double (ties to even), onto the
// subnormal grid where it is that small.
double round_once_exact(double a, double b, double c, int scale);

// A nonzero value rounded to a 64-bit significand (to nearest, ties to even):
// big 2^(e - 63) with big in [2^63, 2^64), so the value lies in [2^e, 2^(e+1)).
struct Rounded64 {
  std::uint64_t big;
  int e;
};

// r 2^scale rounded to double, to nearest with ties to even, onto the
// subnormal grid where it is that small. rest_sign places the exact value
// against r where r is itself a rounding (-1 below, +1 above, 0 on it); a
// tie then goes toward the exact value, so the result is the exact value
// rounded once, and with rest_sign 0 the result is r rounded: the exact
// value rounded twice. The result must not overflow.
double rounded_to_double(const Rounded64& r, int rest_sign, int scale);

// r as hi + lo, hi its upper 53 bits and lo the lower 11, both exact (the
// 64-bit ulp 2^(e - 63) must be normal), negated when `negative`.
void split_rounded(const Rounded64& r, bool negative, double& hi, double& lo);

// a + b + c (as for round_twice_exact, scale 0, |a + b + c| at least 2^-950)
// rounded to a 64-bit significand, held exactly as hi + lo: hi its upper 53
// bits, lo the lower 11.
void round_to_64_bits(double a, double b, double c, double& hi, double& lo);

// The same for a + b known to within err: writes hi and lo and returns true
// when no 64-bit midpoint lies within err of a + b (a margin of about
// 2^-106 |a| is left to the rounding of the distance itself); returns false
// otherwise.
bool round_to_64_bits_if_clear(double a, double b, double err, double& hi, double& lo);

}  // namespace cxfun::real

#endif
