// The four direct functions: square root, natural logarithm, logarithm to a
// real base, and the logarithm of one real to another, and the complex
// logarithm, square root and division they are built from. Each is written
// out operation by operation in plain double arithmetic, so that special
// values, signs of zero and last bits come out the same at every
// optimisation level and on every platform. They report nothing: infinities
// and NaN pass through silently, and the only way to end the process is a
// base without a real logarithm in cxfun_log.
//
// The inverse functions have twins of the modulus, root and logarithm below
// under another rule (ZA1S, ZS1RT and ZL1G in inline_routines.h): there the
// modulus never skips a part, and a NaN part gives the root (0, 0) and ends
// the process in the modulus and the logarithm; their root and logarithm
// also start from sqrt(x^2 + y^2) rather than from the modulus formed here.
#ifndef CXFUN_COMPLEX_DIRECT_H
#define CXFUN_COMPLEX_DIRECT_H

#include "runtime/complex_value.h"
#include "runtime/real_log.h"

namespace cxfun::direct {

// Modulus of (x, y): the larger part times sqrt(1 + r*r), r the ratio of the
// smaller to the larger. A zero or NaN part is skipped, so m is the other
// part's magnitude; two infinite parts give NaN. May overflow to +inf.
double modulus_ignoring_nan(double x, double y);

// Principal natural logarithm: (ln |z|, atan2(im, re)), |z| by
// modulus_ignoring_nan; a NaN that reaches either part passes through.
Complex log_passing_nan(Complex z);

// Principal square root; its real part is never negative for a numeric z.
// A NaN part passes into the result, as in the logarithm.
Complex sqrt_passing_nan(Complex z);

// The quotient n / d, formed with the reciprocal of the divisor's scaled norm.
Complex quotient(Complex n, Complex d);

// Each part of n over d, the double nearest to the exact quotient (ties to
// even), where d is a logarithm held with its 64-bit significand as a pair
// of doubles: each quotient is rounded once. A NaN part gives that NaN
// quieted; a NaN that the division creates (0 / 0, inf / inf) is
// 0xfff8000000000000.
Complex quotient_rounded_once(Complex n, const RealLog64& d);

// The host's two numbers as given (for cxfun_cdlog: the number and the
// base), before the composition: the NaN rule below reads them.
struct HostNumbers {
  double first;
  double second;
};

// The NaN the four entry points write for every NaN part of a result: the
// first of the host's numbers that is a NaN, quieted, its sign and payload
// kept; where neither is a NaN, 0xfff8000000000000, the NaN an invalid
// operation gives on x86. Where two NaNs meet in an operation (two NaN
// inputs, or an input NaN and one that inf * 0 or 0 / 0 creates), which of
// them comes out depends on the operands' order, which the compiler may
// change and the instruction sets treat differently; by this rule no
// written NaN depends on it. (A base of cxfun_log that is a NaN ends the
// process, so it never reaches a result.)
double nan_to_write(HostNumbers given);

// w with each NaN part replaced by nan_to_write(given).
inline Complex settle(Complex w, HostNumbers given) {
  if (w.re != w.re) [[unlikely]]
    w.re = nan_to_write(given);
  if (w.im != w.im) [[unlikely]]
    w.im = nan_to_write(given);
  return w;
}

// The results of the four entry points for their composed arguments.
inline Complex sqrt_result(Complex z, HostNumbers given) {
  return settle(sqrt_passing_nan(z), given);
}
inline Complex ln_result(Complex z, HostNumbers given) { return settle(log_passing_nan(z), given); }
// ln z / ln base. ln z is formed first: a base without a logarithm ends the
// process only after it.
Complex log_result(Complex z, double base, HostNumbers given);
// The same from ln z = l, formed elsewhere with the same bits (the batch's
// vector lanes).
Complex log_result_from(Complex l, double base, HostNumbers given);
// The divisor of log_result: ln base with its 64-bit significand, kept per
// thread for the last base. The base must have a real logarithm (a base
// without one ends the process).
RealLog64 base_logarithm(double base);
// ln x / ln base for the reals composed as complex numbers.
Complex cdlog_result(Complex x, Complex base, HostNumbers given);
// The same from their logarithms p = ln x and q = ln base.
Complex cdlog_result_from(Complex p, Complex q, HostNumbers given);

}  // namespace cxfun::direct

#endif
