// The library's own natural logarithm of a double: the exact value rounded to
// a 64-bit significand and then to double (to nearest, ties to even, both
// times), the same bits on every platform and CPU.
#ifndef CXFUN_RUNTIME_REAL_LOG_H
#define CXFUN_RUNTIME_REAL_LOG_H

namespace cxfun {

// ln x. ln(+-0) = -inf, ln(+inf) = +inf, a NaN argument gives that NaN
// quieted, a negative argument (-inf included) the NaN 0xfff8000000000000.
// The checked layer, not this function, treats the last three as errors.
double real_log(double x);

// ln(m 2^e), rounded the same way, for a value beyond the double range held
// as a double m > 0 and a power of two, with m 2^e between 2^-2000 and
// 2^2000; a zero, infinite, negative or NaN m gives real_log(m).
double real_log_scaled(double m, int e);

// ln x rounded once, to a 64-bit significand, and held exactly as hi + lo
// (hi its upper 53 bits, lo the lower 11), for the divisor of a logarithm
// to a base. Where real_log(x) is not finite and nonzero, that is hi and
// lo is 0.
struct RealLog64 {
  double hi;
  double lo;
};
RealLog64 real_log_64(double x);

namespace real {

// The two paths of real_log_scaled(x, extra) for positive finite x with
// x 2^extra other than 1, for the rounding tool and the tests: the fast path
// writes the result and returns true when its error bound decides the
// rounding, and returns false otherwise; the accurate path decides every
// case.
bool log_fast(double x, int extra, double& result);
double log_accurate(double x, int extra);

// The fast path with the products the compiler targets, never the version
// for a fused multiply-add found at run time: the tests compare the two.
bool log_fast_without_run_time_fma(double x, int extra, double& result);

// The fast path's unrounded value hi + lo, within kLogFastError |hi| of ln x.
inline constexpr double kLogFastError = 0x1p-66;
void log_fast_pair(double x, int extra, double& hi, double& lo);

// The double-double logarithm that real_log_64 rounds when it can (relative
// error below 2^-98), for the rounding tool.
void log_double_double(double x, double& hi, double& lo);

// The accurate path's triple-double value of ln(x 2^extra) (double_double.h)
// before its rounding, within kTripleError of it (round_twice.h), for the
// rounding tool.
struct Triple;
Triple log_triple(double x, int extra);

}  // namespace real
}  // namespace cxfun

#endif
