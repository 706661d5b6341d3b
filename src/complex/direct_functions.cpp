// The four direct functions from the complex logarithm, root and division,
// with the one rule for the NaNs they write, and the per-thread logarithm of
// the last base that cxfun_log was given.
//
// Accuracy: against MPC, on the fixed sample of the accuracy test (ctest
// AccuracyTest.LargestErrorPerFunction, moduli 1e-10 to 1e10 and around +-1
// and +-i), a normwise relative error |w - e| / |e| of at most 2 ulp (2^-52)
// for the logarithm to the base 10 and for cdlog (of the sample's two parts
// as x and base); for |z - 1| < 1/4 the base-10 logarithm's error relative
// to 1 is at most 0.75 ulp. Each part of log's quotient by the base's
// logarithm is rounded once (direct_quotient.cpp).
#include <bit>
#include <cstdint>

#include "complex/direct.h"
#include "runtime/checked_math.h"
#include "runtime/double_double.h"

namespace cxfun::direct {
namespace {

// The last base this thread took the logarithm of, and that logarithm with
// its 64-bit significand. A host that takes many logarithms to one base pays
// for the base's logarithm (the accurate path of the real logarithm, about
// 2^-140, and its rounding to 64 bits) once. The kept value is the one the
// checked logarithm gives for exactly these bits, so no result can tell it
// from a fresh one. A base without a logarithm ends the process before
// anything is kept. This is the only state the direct functions keep.
struct BaseLogarithm {
  std::uint64_t base_bits;
  bool filled;
  RealLog64 divisor;
};

#if defined(__ELF__)
// Initial-exec: a plain thread-pointer access, no call; 32 bytes of the
// static TLS that the loader keeps for libraries opened later.
[[gnu::tls_model("initial-exec")]]
#endif
thread_local BaseLogarithm t_last_base{0, false, {0.0, 0.0}};

}  // namespace

RealLog64 base_logarithm(double base) {
  BaseLogarithm& last = t_last_base;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(base);
  if (last.filled && last.base_bits == bits) return last.divisor;
  const RealLog64 divisor = checked_log_64(base);
  last = {bits, true, divisor};
  return divisor;
}

double nan_to_write(HostNumbers given) {
  if (given.first != given.first) return real::quieted(given.first);
  if (given.second != given.second) return real::quieted(given.second);
  return real::default_nan();
}

Complex log_result(Complex z, double base, HostNumbers given) {
  Complex l = log_passing_nan(z);
  // ln z is complete in memory before the base's logarithm is taken (the
  // frame has read the base already).
  asm volatile("" : "+m"(l)::"memory");
  return log_result_from(l, base, given);
}

Complex log_result_from(Complex l, double base, HostNumbers given) {
  // The divisor keeps its 64-bit significand; each part is rounded once.
  const RealLog64 d = base_logarithm(base);
  return settle(quotient_rounded_once(l, d), given);
}

Complex cdlog_result(Complex x, Complex base, HostNumbers given) {
  const Complex p = log_passing_nan(x);
  const Complex q = log_passing_nan(base);
  return cdlog_result_from(p, q, given);
}

Complex cdlog_result_from(Complex p, Complex q, HostNumbers given) {
  return settle(quotient(p, q), given);
}

}  // namespace cxfun::direct
