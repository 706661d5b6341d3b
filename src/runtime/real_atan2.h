// The library's own two-argument arctangent: the exact value rounded to a
// 64-bit significand and then to double (to nearest, ties to even, both
// times), the same bits on every platform and CPU.
#ifndef CXFUN_RUNTIME_REAL_ATAN2_H
#define CXFUN_RUNTIME_REAL_ATAN2_H

namespace cxfun {

// The angle of (x, y) in [-pi, pi], with the IEEE conventions for zeros and
// infinities: atan2(+-0, +0) = +-0, atan2(+-0, -0) = +-pi, atan2(+-0, x) =
// +-pi for x < 0, atan2(y, +-0) = +-pi/2 for y != 0, atan2(+-inf, +inf) =
// +-pi/4, atan2(+-inf, -inf) = +-3pi/4, atan2(+-inf, x) = +-pi/2 and
// atan2(y, +inf) = +-0, atan2(y, -inf) = +-pi for finite x and y. A NaN
// operand gives a NaN: x quieted when x is a NaN, y quieted otherwise. The
// checked layer, not this function, treats NaN and two infinities as errors.
double real_atan2(double y, double x);

namespace real {

// The two paths of real_atan2 for finite nonzero x and y whose ratio
// |y / x| or |x / y| is at least 2^-600, for the rounding tool and the
// tests: the fast path writes the result and returns true when its error
// bound decides the rounding, and returns false otherwise; the accurate
// path decides every case.
bool atan2_fast(double y, double x, double& result);
double atan2_accurate(double y, double x);

// The fast path with the products the compiler targets, never the version
// for a fused multiply-add found at run time: the tests compare the two.
bool atan2_fast_without_run_time_fma(double y, double x, double& result);

// The fast path's unrounded value hi + lo, within kAtan2FastError |hi| of
// the angle.
inline constexpr double kAtan2FastError = 0x1p-65;
void atan2_fast_pair(double y, double x, double& hi, double& lo);

// The accurate path's triple-double angle (double_double.h) before its
// rounding, within kTripleError of it (round_twice.h), for the rounding tool.
struct Triple;
Triple atan2_triple(double y, double x);

}  // namespace real
}  // namespace cxfun

#endif
