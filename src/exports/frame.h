// What every entry point does around its one call: read the host's numbers,
// compose the complex argument, and write the result, real part first.
//
// Inputs are read in the order of the parameters, and outputs written real
// part first. The accesses go through volatile so that this order is the
// order in memory, whatever the optimiser does; every input is read before
// any output is written, so a host that places an output at an input's
// address gets the function of the input it gave.
#ifndef CXFUN_EXPORTS_FRAME_H
#define CXFUN_EXPORTS_FRAME_H

#include <cstdint>

#include "runtime/complex_value.h"
#include "runtime/double_double.h"
#include "runtime/floating_point_state.h"

namespace cxfun::frame {

inline double load(const double* from) { return *static_cast<const volatile double*>(from); }

inline void store(double* to, double value) { *static_cast<volatile double*>(to) = value; }

inline void write(const Complex& w, double* re, double* im) {
  store(re, w.re);
  store(im, w.im);
}

// Hides a value from the optimiser. On the constants, it makes every product
// and sum of the compositions below really formed in double arithmetic:
// without it the compiler may fold x * 1 into x, which it is allowed to do
// because the two differ only for a signalling NaN, and such an input would
// then reach the routines unquieted. On the two parts of z, it keeps them in
// scalar registers: packed into one vector register, they went through
// memory on their way to the call (about 4 ns of a 15 ns square root).
inline double opaque(double value) {
#if defined(__x86_64__) || defined(__i386__)
  asm("" : "+x"(value));  // in an SSE register
#elif defined(__aarch64__)
  asm("" : "+w"(value));  // in a floating-point register
#else
  asm("" : "+m"(value));
#endif
  return value;
}

// z = ((a * 1) + (b * 0), (b * 1) + (0 * 1)). The cross term makes the real
// part NaN when b is infinite or NaN, and the added zero turns an imaginary
// -0 into +0, so a real argument lies on the upper side of the cut.
inline Complex compose(double a, double b) {
  const double one = opaque(1.0);
  const double zero = opaque(0.0);
  return {opaque((a * one) + (b * zero)), opaque((b * one) + (zero * one))};
}

// A real x as the complex (x * 1, 0 * 1): infinities stay, and -0 stays -0.
inline Complex compose_real(double x) {
  const double one = opaque(1.0);
  const double zero = opaque(0.0);
  return {opaque(x * one), opaque(zero * one)};
}

// How a call's result decides its checked flags (checked_flags).
enum class Rule {
  kPlain,  // the square root and the inverse functions: no exact infinity
  kLn,     // ln: z = 0 (a and b zero, of either sign) gives one
  kLog,    // log: z = 0 or a base of 1 gives one
  kCdlog,  // cdlog: x = 0 or a base of 1 gives one
};

inline std::uint64_t magnitude(double v) { return real::to_bits(v) & 0x7fffffffffffffffULL; }
inline bool is_nan(double v) { return magnitude(v) > 0x7ff0000000000000ULL; }
inline bool is_infinite(double v) { return magnitude(v) == 0x7ff0000000000000ULL; }
inline bool is_zero(double v) { return magnitude(v) == 0; }
inline bool is_one(double v) { return real::to_bits(v) == real::to_bits(1.0); }

// The checked flags (runtime/floating_point_state.h) that a call leaves
// raised, from the host's numbers `given` (a, b and, for log, the base; for
// cdlog x and the base) and the result w:
//   invalid         a signalling NaN among the numbers, or a NaN part of the
//                   result where no number is a NaN;
//   divide-by-zero  an infinite part from finite numbers where the infinity
//                   is exact (the logarithm of 0, a quotient by the
//                   logarithm of a base of 1: `rule`);
//   overflow        any other infinite part from finite numbers.
// Everything is told from the bits, so that telling raises nothing.
inline fp_state::Word checked_flags(Rule rule, const double* given, const Complex& w) {
  const int count = rule == Rule::kLog ? 3 : 2;
  bool any_nan = false;
  bool signalling = false;
  bool all_finite = true;
  for (int i = 0; i < count; ++i) {
    const double v = given[i];
    any_nan = any_nan || is_nan(v);
    signalling = signalling || (is_nan(v) && (real::to_bits(v) & 0x0008000000000000ULL) == 0);
    all_finite = all_finite && !is_nan(v) && !is_infinite(v);
  }
  bool exact = false;
  if (rule == Rule::kLn || rule == Rule::kLog) exact = is_zero(given[0]) && is_zero(given[1]);
  if (rule == Rule::kLog) exact = exact || is_one(given[2]);
  if (rule == Rule::kCdlog) exact = is_zero(given[0]) || is_one(given[1]);

  fp_state::Word flags = 0;
  if (signalling || (!any_nan && (is_nan(w.re) || is_nan(w.im)))) flags |= fp_state::kInvalid;
  if (all_finite && (is_infinite(w.re) || is_infinite(w.im))) {
    flags |= exact ? fp_state::kDivideByZero : fp_state::kOverflow;
  }
  return flags;
}

// Where leave finds work: out of line, and reached through the numbers'
// address, so that the common path does not keep them in registers.
[[gnu::noinline, gnu::cold]] inline void settle_call(const fp_state::Caller& caller,
                                                     fp_state::Word change, Rule rule,
                                                     const double* given, Complex w) {
  fp_state::settle(caller, change, checked_flags(rule, given, w));
}

// A call's way out, after its outputs are written (its way in is
// fp_state::enter, before anything else): the caller's floating-point state
// is left as the calls' rules say. On the common path, a caller in the
// library's state, entry and exit read the register once each and write
// nothing.
template <Rule kRule>
[[gnu::always_inline]] inline void leave(const fp_state::Caller& caller, const double* given,
                                         Complex w) {
  const fp_state::Word change = fp_state::change_since(caller);
  if (fp_state::must_settle(caller, change)) [[unlikely]] {
    settle_call(caller, change, kRule, given, w);
  }
}

}  // namespace cxfun::frame

#endif
