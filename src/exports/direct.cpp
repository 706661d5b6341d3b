// The four entry points that compute their result directly: square root,
// natural logarithm, logarithm to a real base, and the logarithm of one real
// to the base of another. They keep no state and report nothing; the only
// way they fail is a base without a real logarithm in cxfun_log, which ends
// the process with the platform's fatal math error.
//
// Inputs are read first and second input in that order, outputs written real
// part first. The accesses go through volatile so that this order is the
// order in memory, whatever the optimiser does.
#include <bit>
#include <cstdint>

#include "cxfun.h"
#include "exports/platform_complex.h"
#include "machine/complex_value.h"
#include "runtime/checked_math.h"
#include "runtime/double_double.h"

namespace {

using cxfun::Complex;

double load(const double* from) { return *static_cast<const volatile double*>(from); }

void store(double* to, double value) { *static_cast<volatile double*>(to) = value; }

// Hides a constant's value from the optimiser, so that every product and sum
// of the composition below is really formed in double arithmetic.
double opaque(double value) {
  asm("" : "+m"(value));
  return value;
}

// z = ((a * 1) + (b * 0), (b * 1) + (0 * 1)). The cross term makes the real
// part NaN when b is infinite or NaN, and the added zero turns an imaginary
// -0 into +0, so a real argument lies on the upper side of the cut.
Complex compose(double a, double b) {
  const double one = opaque(1.0);
  const double zero = opaque(0.0);
  return {(a * one) + (b * zero), (b * one) + (zero * one)};
}

// A real x as the complex (x * 1, 0 * 1): infinities stay, and -0 stays -0.
Complex compose_real(double x) {
  const double one = opaque(1.0);
  const double zero = opaque(0.0);
  return {x * one, zero * one};
}

// The last base this thread took the logarithm of, and that logarithm with
// its 64-bit significand. A host that takes many logarithms to one base pays
// for the base's logarithm (the accurate path of the real logarithm, about
// 2^-140, and its rounding to 64 bits) once. The kept value is the one the
// checked logarithm gives for exactly these bits, so no result can tell it
// from a fresh one. A base without a logarithm ends the process before
// anything is kept.
struct BaseLogarithm {
  std::uint64_t base_bits;
  bool filled;
  cxfun::RealLog64 divisor;
};

#if defined(__ELF__)
// Initial-exec: a plain thread-pointer access, no call; 32 bytes of the
// static TLS that the loader keeps for libraries opened later.
[[gnu::tls_model("initial-exec")]]
#endif
thread_local BaseLogarithm t_last_base{0, false, {0.0, 0.0}};

cxfun::RealLog64 base_logarithm(double base) {
  BaseLogarithm& last = t_last_base;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(base);
  if (last.filled && last.base_bits == bits) return last.divisor;
  const cxfun::RealLog64 divisor = cxfun::checked_log_64(base);
  last = {bits, true, divisor};
  return divisor;
}

// A NaN that the arithmetic created from numbers (inf * 0, inf / inf, 0 / 0)
// is written as 0xfff8000000000000, the NaN an invalid operation gives on x86,
// so that it has these bits on every platform; where an input was a NaN, the
// NaN that the arithmetic carries through (that input, quieted) is kept.
double settle(double v, bool input_nan) {
  return v != v && !input_nan ? cxfun::real::default_nan() : v;
}

void deliver(const Complex& result, double* re, double* im, bool input_nan) {
  store(re, settle(result.re, input_nan));
  store(im, settle(result.im, input_nan));
}

bool either_nan(double x, double y) { return x != x || y != y; }

}  // namespace

extern "C" {

CXFUN_API void CXFUN_CALL cxfun_sqrt(const double* a, const double* b, double* re, double* im) {
  const double x = load(a);
  const double y = load(b);
  deliver(cxfun::platform::principal_sqrt(compose(x, y)), re, im, either_nan(x, y));
}

CXFUN_API void CXFUN_CALL cxfun_ln(const double* a, const double* b, double* re, double* im) {
  const double x = load(a);
  const double y = load(b);
  deliver(cxfun::platform::principal_log(compose(x, y)), re, im, either_nan(x, y));
}

CXFUN_API void CXFUN_CALL cxfun_log(const double* a, const double* b, const double* base,
                                    double* re, double* im) {
  const double x = load(a);
  const double y = load(b);
  Complex l = cxfun::platform::principal_log(compose(x, y));
  // ln z is complete in memory before the base is touched: a base without a
  // logarithm ends the process only after it.
  asm volatile("" : "+m"(l)::"memory");
  // The divisor keeps its 64-bit significand; each part is rounded once.
  const cxfun::RealLog64 d = base_logarithm(load(base));
  const bool input_nan = either_nan(x, y);
  store(re, settle(cxfun::platform::quotient_rounded_once(l.re, d), input_nan));
  store(im, settle(cxfun::platform::quotient_rounded_once(l.im, d), input_nan));
}

CXFUN_API void CXFUN_CALL cxfun_cdlog(const double* x, const double* base, double* re, double* im) {
  const double number = load(x);
  const double b = load(base);
  const Complex p = cxfun::platform::principal_log(compose_real(number));
  const Complex q = cxfun::platform::principal_log(compose_real(b));
  deliver(cxfun::platform::quotient(p, q), re, im, either_nan(number, b));
}

}  // extern "C"
