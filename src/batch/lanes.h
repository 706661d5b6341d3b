// The batch's vector lanes: which instruction set the process uses, and the
// kernels built for each.
//
// The level is chosen once per process, on the first batch call, from the
// CPU (x86-64: SSE2, which every x86-64 CPU has, AVX2 or AVX-512; aarch64:
// NEON; 32-bit x86: SSE2), capped by the environment variable CXFUN_SIMD
// ("scalar", "sse2", "avx2", "avx512" on x86; "scalar", "neon" on aarch64;
// any other value is ignored), which tests and comparisons use. Every level
// gives every element the single call's bits: a kernel repeats the single
// path's operations in the same order on each lane, built without
// contraction, and an element it is not written for goes through the single
// path itself.
#ifndef CXFUN_BATCH_LANES_H
#define CXFUN_BATCH_LANES_H

#include <bit>
#include <cstddef>
#include <cstdint>

namespace cxfun::batch {

// Lanes [0, count) of the host numbers (a[k], b[k]), count a multiple of the
// level's width: the principal square root's parts, for ordinary lanes
// (below).
using SqrtLanesFunction = void(const double* a, const double* b, double* re, double* im,
                               std::size_t count);
using SqrtLanes = SqrtLanesFunction*;

// The functions whose series near 0 the lanes run: the arcsine family, which
// shares ZASIN's series, and the arctangent and the inverse hyperbolic
// tangent, which share ZATAN's.
enum class SeriesKind { kAsin, kAcos, kAsinh, kAcosh, kAtan, kAtanh };

// Lanes [0, count) of the host numbers (a[k], b[k]), count a multiple of the
// level's width, all of them candidates (below: whole-plane candidates at a
// level with whole_plane, else series candidates): the function's parts
// where taken[k] is 1; where it is 0 (a method or a range the kernel leaves
// to it, or a rounding that a fast path leaves open) the single path must
// give the element.
using SeriesLanesFunction = void(SeriesKind kind, const double* a, const double* b, double* re,
                                 double* im, unsigned char* taken, std::size_t count);
using SeriesLanes = SeriesLanesFunction*;

// Lanes [0, count) of the host numbers (a[k], b[k]), count a multiple of the
// level's width, all of them ordinary for the logarithm (below): the
// principal logarithm's parts where decided[k] is 1; where it is 0 (a
// rounding that the fast paths leave open) the single path must give the
// element.
using LnLanesFunction = void(const double* a, const double* b, double* re, double* im,
                             unsigned char* decided, std::size_t count);
using LnLanes = LnLanesFunction*;

// Lanes [0, count) of the reals (x[k], base[k]), count a multiple of the
// level's width, each ordinary for the logarithm as (v, 0): the logarithm of
// x to the base where decided[k] is 1, the single path's otherwise.
using CdlogLanesFunction = void(const double* x, const double* base, double* re, double* im,
                                unsigned char* decided, std::size_t count);
using CdlogLanes = CdlogLanesFunction*;

// Lanes [0, count): the parts (re[k], im[k]) of a logarithm each divided by
// the logarithm of a base held with its 64-bit significand as dh[k] + dl[k],
// rounded once, in place where decided[k] is 1 (the single path's division
// must give the element where it is 0).
using DivideLanesFunction = void(double* re, double* im, const double* dh, const double* dl,
                                 unsigned char* decided, std::size_t count);
using DivideLanes = DivideLanesFunction*;

// The fast paths of the real logarithm and arctangent alone, for the
// rounding tool: out[k] where decided[k] is 1.
using RealLogLanesFunction = void(const double* x, double* out, unsigned char* decided,
                                  std::size_t count);
using RealLogLanes = RealLogLanesFunction*;
using RealAtan2LanesFunction = void(const double* y, const double* x, double* out,
                                    unsigned char* decided, std::size_t count);
using RealAtan2Lanes = RealAtan2LanesFunction*;

struct Lanes {
  const char* name;           // "scalar", "sse2", "avx2", "avx512" or "neon"
  int width;                  // doubles per vector; 1 for scalar
  SqrtLanes sqrt;             // null for scalar
  SeriesLanes series;         // null for scalar
  bool whole_plane;           // the inverse functions' kernels take every region
  LnLanes ln;                 // null for scalar
  CdlogLanes cdlog;           // null for scalar
  DivideLanes divide;         // null for scalar
  RealLogLanes real_log;      // null for scalar
  RealAtan2Lanes real_atan2;  // null for scalar
};

// The level in effect for the process.
const Lanes& lanes();

// The level of that name if the CPU has it, whatever CXFUN_SIMD says (for
// the rounding tool and the tests); null otherwise.
const Lanes* lanes_named(const char* name);

// The magnitude's bits of a double: for numbers they order as the
// magnitudes do, and a NaN's lie above every number's, so a comparison of
// these integers tells "at most this bound" exactly, NaNs failing, without a
// floating-point comparison (which raises the invalid flag for a signalling
// NaN, and an element that ends raises none).
constexpr std::uint64_t magnitude_bits(double v) {
  return std::bit_cast<std::uint64_t>(v) & 0x7fffffffffffffffULL;
}

// Whether the square root's vector kernels take the host numbers (a, b):
// both finite and at most 2^1020, and not both below the smallest normal
// number.
inline bool sqrt_lane_is_ordinary(double a, double b) {
  constexpr std::uint64_t kBound = 0x7fb0000000000000ULL;     // 2^1020
  constexpr std::uint64_t kSmallest = 0x0010000000000000ULL;  // DBL_MIN
  const std::uint64_t p = magnitude_bits(a);
  const std::uint64_t q = magnitude_bits(b);
  return p <= kBound && q <= kBound && !(p < kSmallest && q < kSmallest);
}

// Whether the series kernels take the host numbers (a, b): both finite and
// at most 0.1 in magnitude. That square holds the whole series region (a
// modulus of at most 0.1) and little else: every element it holds beyond the
// region the kernel computes only to give it back to the single path.
inline bool series_lane_is_candidate(double a, double b) {
  constexpr std::uint64_t kBound = 0x3fb999999999999aULL;  // 0.1
  return magnitude_bits(a) <= kBound && magnitude_bits(b) <= kBound;
}

// Whether the inverse functions' kernels take the host numbers (a, b) at a
// level whose kernels take the whole plane: both finite and at most 2^1000 in
// magnitude, where ZA1S needs no rescaling; the kernels choose the method.
inline bool whole_plane_lane_is_candidate(double a, double b) {
  constexpr std::uint64_t kBound = 0x7e70000000000000ULL;  // 2^1000
  return magnitude_bits(a) <= kBound && magnitude_bits(b) <= kBound;
}

// Whether (a, b) lies near the point i of the arctangent (|a| at most 2^-20,
// |b| within 2^-20 of 1), told from the bits: it may end the single call
// there (beyond 2^-24 from +-i it never does), and an element that ends must
// raise no flag, so the whole-plane kernels of atan and atanh, whose every
// step raises inexact, must not see it.
inline bool near_the_arctangent_pole(double a, double b) {
  constexpr std::uint64_t kSmall = 0x3eb0000000000000ULL;  // 2^-20
  constexpr std::uint64_t kBelow = 0x3feffffe00000000ULL;  // 1 - 2^-20
  constexpr std::uint64_t kAbove = 0x3ff0000100000000ULL;  // 1 + 2^-20
  const std::uint64_t q = magnitude_bits(b);
  return magnitude_bits(a) <= kSmall && q >= kBelow && q <= kAbove;
}

// Whether the logarithm's kernels take the host numbers (a, b): a between
// 2^-300 and 2^990 in magnitude (biased exponents 723 to 2012), and b zero
// or in that range with an exponent within 238 of a's. The modulus and the
// angle then need no rescaling, and nothing on the way overflows or
// reaches the subnormal range.
inline bool ln_lane_is_ordinary(double a, double b) {
  const auto ea = static_cast<int>(magnitude_bits(a) >> 52);
  const auto eb = static_cast<int>(magnitude_bits(b) >> 52);
  const bool a_in = ea >= 723 && ea <= 2012;
  if (magnitude_bits(b) == 0) return a_in;
  return a_in && eb >= 723 && eb <= 2012 && ea - eb <= 238 && eb - ea <= 238;
}

// The kernels of each level (lanes_*.cpp, lanes_entries.inc), named by the
// width; a level the build does not have is not declared.
SqrtLanesFunction sqrt_lanes_2;
SeriesLanesFunction series_lanes_2;
#if defined(__ARM_NEON)
LnLanesFunction ln_lanes_2;
CdlogLanesFunction cdlog_lanes_2;
DivideLanesFunction divide_lanes_2;
RealLogLanesFunction real_log_lanes_2;
RealAtan2LanesFunction real_atan2_lanes_2;
#endif
#if defined(__x86_64__)
SqrtLanesFunction sqrt_lanes_4;
SeriesLanesFunction series_lanes_4;
LnLanesFunction ln_lanes_4;
CdlogLanesFunction cdlog_lanes_4;
DivideLanesFunction divide_lanes_4;
RealLogLanesFunction real_log_lanes_4;
RealAtan2LanesFunction real_atan2_lanes_4;
SqrtLanesFunction sqrt_lanes_8;
SeriesLanesFunction series_lanes_8;
LnLanesFunction ln_lanes_8;
CdlogLanesFunction cdlog_lanes_8;
DivideLanesFunction divide_lanes_8;
RealLogLanesFunction real_log_lanes_8;
RealAtan2LanesFunction real_atan2_lanes_8;
#endif

}  // namespace cxfun::batch

#endif
