// Real square root, natural logarithm and two-argument arctangent with the
// platform's fatal math errors. A NaN argument, a negative square root or
// logarithm, the logarithm of zero and the arctangent of two infinities do not
// return: the process ends with the run-time error message and exit status 3.
// The numerical routines rely on this wherever a NaN reaches them.
//
// The logarithm and the arctangent are the library's own (real_log.h,
// real_atan2.h): the exact value rounded to 64 bits and then to double, the
// same bits on every platform.
#ifndef CXFUN_RUNTIME_CHECKED_MATH_H
#define CXFUN_RUNTIME_CHECKED_MATH_H

#include <cmath>

#include "runtime/real_atan2.h"
#include "runtime/real_log.h"
#include "runtime/termination.h"

namespace cxfun {

// Whether v has a real logarithm: the condition of the checks below, and of
// the batch library, which tells a bad base of cxfun_log by it. A quiet
// comparison: a NaN gives false without raising the invalid flag.
inline bool has_real_log(double v) { return std::isgreater(v, 0.0); }

inline double checked_sqrt(double v) {
  // v >= 0 is false exactly for negative numbers and NaN; -0 is allowed.
  if (!(v >= 0.0)) [[unlikely]]
    fatal_math_error("sqrt", MathFault::kDomain);
  return std::sqrt(v);
}

inline double checked_log(double v) {
  if (!has_real_log(v)) [[unlikely]] {
    fatal_math_error("log", v == 0.0 ? MathFault::kSingularity : MathFault::kDomain);
  }
  return real_log(v);
}

// ln(m 2^e) for a value beyond the double range held as m and a power of two,
// with the checks of checked_log on m.
inline double checked_log_scaled(double m, int e) {
  if (!has_real_log(m)) [[unlikely]] {
    fatal_math_error("log", m == 0.0 ? MathFault::kSingularity : MathFault::kDomain);
  }
  return real_log_scaled(m, e);
}

// The logarithm rounded to a 64-bit significand and held exactly as a pair of
// doubles, for divisors that must not be rounded to double before use.
inline RealLog64 checked_log_64(double v) {
  if (!has_real_log(v)) [[unlikely]] {
    fatal_math_error("log", v == 0.0 ? MathFault::kSingularity : MathFault::kDomain);
  }
  return real_log_64(v);
}

inline double checked_atan2(double y, double x) {
  if (std::isnan(y) || std::isnan(x) || (std::isinf(y) && std::isinf(x))) [[unlikely]] {
    fatal_math_error("atan2", MathFault::kDomain);
  }
  return real_atan2(y, x);
}

}  // namespace cxfun

#endif
