// Exact sums and products of doubles, and numbers held as the unevaluated
// sum of two or three doubles, for the library's own real logarithm and
// two-argument arctangent.
//
// Every function here uses only IEEE double operations rounded to nearest.
// An exact product uses the fused multiply-add where the compiler targets a
// CPU that has it (__FP_FAST_FMA), or where the fast paths of the real
// functions find it at run time on x86 (fma_dispatch.h), and Dekker's
// splitting elsewhere; both give the same pair of doubles, because the pair
// (rounded product, exact remainder) is unique. Dekker's splitting needs |a|, |b| below 2^995 and a
// product whose remainder does not underflow, which the callers ensure by
// their scaling.
#ifndef CXFUN_RUNTIME_DOUBLE_DOUBLE_H
#define CXFUN_RUNTIME_DOUBLE_DOUBLE_H

#include <cstdint>
#include <cstring>

#include "runtime/power_of_two.h"

namespace cxfun::real {

inline std::uint64_t to_bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

inline double from_bits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// v as a double, exactly, for v with at most 53 significant bits. On 32-bit
// x86 it is put together from two 32-bit conversions, each exact, because
// the only 64-bit integer conversion there is the x87 unit's, which rounds
// by the x87 control word.
inline double exact_double(std::uint64_t v) {
#if defined(__i386__)
  const auto from_32 = [](std::uint32_t u) {
    return static_cast<double>(static_cast<std::int32_t>(u ^ 0x80000000U)) + 0x1p31;
  };
  return from_32(static_cast<std::uint32_t>(v >> 32)) * 0x1p32 +
         from_32(static_cast<std::uint32_t>(v));
#else
  return static_cast<double>(v);
#endif
}

// The NaN an invalid operation gives on x86 (sign set, quiet, payload 0),
// written where the library creates a NaN, so that it has these bits on
// every platform.
inline double default_nan() { return from_bits(0xfff8000000000000ULL); }

// The NaN v with its quiet bit set, its sign and payload kept: what an
// operation on v gives on x86 and aarch64 alike, formed without one.
inline double quieted(double v) { return from_bits(to_bits(v) | 0x0008000000000000ULL); }

// s + e = a + b exactly, s = a + b rounded (Knuth; any order of magnitudes).
inline void two_sum(double a, double b, double& s, double& e) {
  s = a + b;
  const double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

// The same for |a| >= |b| or a = 0 (Dekker).
inline void fast_two_sum(double a, double b, double& s, double& e) {
  s = a + b;
  e = b - (s - a);
}

// hi + lo = a with hi holding the upper 26 bits of the significand.
inline void split(double a, double& hi, double& lo) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double t = kSplitter * a;
  hi = t - (t - a);
  lo = a - hi;
}

// Whether the compiler targets a CPU with the fused multiply-add.
#if defined(__FP_FAST_FMA)
inline constexpr bool kTargetFma = true;
#else
inline constexpr bool kTargetFma = false;
#endif

// p + e = a * b exactly, p = a * b rounded; with the fused multiply-add when
// kFma (only inside code compiled for a CPU that has it: elsewhere
// __builtin_fma is a slow library call), by Dekker's splitting otherwise.
template <bool kFma>
inline void two_prod_with(double a, double b, double& p, double& e) {
  p = a * b;
  if constexpr (kFma) {
    e = __builtin_fma(a, b, -p);
  } else {
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
  }
}

// p + e = a * a exactly.
template <bool kFma>
inline void two_square_with(double a, double& p, double& e) {
  p = a * a;
  if constexpr (kFma) {
    e = __builtin_fma(a, a, -p);
  } else {
    double ah, al;
    split(a, ah, al);
    e = ((ah * ah - p) + 2.0 * ah * al) + al * al;
  }
}

// a * b + c: rounded once with the fused multiply-add when kFma, twice
// otherwise. For the small terms of a fast path, whose error bound covers
// the second rounding; where a * b is exact, both are the same.
template <bool kFma>
[[gnu::always_inline]] inline double mul_add_with(double a, double b, double c) {
  if constexpr (kFma) {
    return __builtin_fma(a, b, c);
  } else {
    return a * b + c;
  }
}

inline void two_prod(double a, double b, double& p, double& e) {
  two_prod_with<kTargetFma>(a, b, p, e);
}

inline void two_square(double a, double& p, double& e) { two_square_with<kTargetFma>(a, p, e); }

// A number held as h + m + l. The results of the operations below are
// ordered: |m| <= 2^-52.9 |h| and |l| <= 2^-52.9 |m| (h is the sum rounded,
// m the remainder rounded, l what is left), so |m + l| < 2^-52.8 |h|, about
// 159 significant bits; the bounds below are for such operands and
// eps = 2^-53, the unit roundoff.
struct Triple {
  double h;
  double m;
  double l;
};

// Brings h, m, l into order: h = h + m + l rounded, then the remainder
// split the same way. Every step is an exact sum (two_sum), so h + m + l is
// a + b + c exactly.
inline Triple renormalize(double a, double b, double c) {
  double s, t, h, u, m, l;
  two_sum(b, c, s, t);
  two_sum(a, s, h, u);
  two_sum(u, t, m, l);
  two_sum(h, m, h, u);
  two_sum(u, l, m, l);
  return {h, m, l};
}

// a + b. The parts are added by size class with exact sums; only the three
// sums of the low parts are rounded: of a.l + b.l, of the remainders e1
// (at most eps |a.m + b.m|) and f1 (at most eps |s1 + e0|), and of the
// two, at most 2 eps (|a.l| + |b.l| + |e1| + |f1|). So the error is at most
// 2^-51.9 (|a.l| + |b.l|) + 2^-103.9 (|a.m| + |b.m|) + 2^-156.9 (|a.h| + |b.h|),
// below 2^-155 (|a| + |b|) for ordered operands (more of the result only
// when the two cancel, which the callers avoid).
inline Triple add(const Triple& a, const Triple& b) {
  double s0, e0, s1, e1, t1, f1;
  two_sum(a.h, b.h, s0, e0);
  two_sum(a.m, b.m, s1, e1);
  two_sum(s1, e0, t1, f1);
  const double s2 = (a.l + b.l) + (e1 + f1);
  return renormalize(s0, t1, s2);
}

// a * b. The products of parts down to 2^-106 of the result are exact pairs
// or single rounded products of size at most 2^-105.8 |a b|, rounded with
// eps each; the products of size 2^-158.7 and below are dropped (at most
// 2^-157.7 together), and the six sums of the low parts round at most
// 2^-155.8 |a b| each: in all at most 2^-153.8 |a b|, below 2^-153.
inline Triple mul(const Triple& a, const Triple& b) {
  double p00, e00, p01, e01, p10, e10;
  two_prod(a.h, b.h, p00, e00);
  two_prod(a.h, b.m, p01, e01);
  two_prod(a.m, b.h, p10, e10);
  double s1, f1, t1, g1;
  two_sum(p01, p10, s1, f1);
  two_sum(e00, s1, t1, g1);
  const double low = (a.h * b.l + a.m * b.m + a.l * b.h) + (e01 + e10) + (f1 + g1);
  return renormalize(p00, t1, low);
}

// a * d for a double d: the rounded product a.l d and the two sums of the
// low parts, at most 2^-155.9 |a d|, below 2^-155.
inline Triple mul(const Triple& a, double d) {
  double p0, e0, p1, e1;
  two_prod(a.h, d, p0, e0);
  two_prod(a.m, d, p1, e1);
  double s1, f1;
  two_sum(e0, p1, s1, f1);
  const double low = a.l * d + (e1 + f1);
  return renormalize(p0, s1, low);
}

inline Triple neg(const Triple& a) { return {-a.h, -a.m, -a.l}; }

// a / b by three rounds of the remainder. q0 = a.h / b.h is within 2^-51.2
// of a / b, so |a - b q0| <= 2^-51.2 |a| and forming it errs by at most
// 2^-153.4 |a| (a mul and an add); the second remainder is 2^-51.2 smaller
// again, and q2, its quotient by b.h, within 2^-51.2 of it: in all at most
// 2^-152.7 |a / b|, below 2^-152.
inline Triple div(const Triple& a, const Triple& b) {
  const double q0 = a.h / b.h;
  Triple r = add(a, neg(mul(b, q0)));
  const double q1 = r.h / b.h;
  r = add(r, neg(mul(b, q1)));
  const double q2 = r.h / b.h;
  return renormalize(q0, q1, q2);
}

}  // namespace cxfun::real

#endif
