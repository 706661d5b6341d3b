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

namespace real {

// The two paths of real_log for positive finite x other than 1, for the
// rounding tool and the tests: the fast path writes the result and returns
// true when its error bound decides the rounding, and returns false
// otherwise; the accurate path decides every case.
bool log_fast(double x, double& result);
double log_accurate(double x);

// The fast path's unrounded value hi + lo, within kLogFastError |hi| of ln x.
inline constexpr double kLogFastError = 0x1p-66;
void log_fast_pair(double x, double& hi, double& lo);

}  // namespace real
}  // namespace cxfun

#endif
