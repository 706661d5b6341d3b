// The fused multiply-add found at run time: on x86 the library is built for
// the baseline instruction set (no FMA), and the fast paths of the real
// logarithm and arctangent are compiled a second time for CPUs that have it.
// Both versions give the same bits (their exact products are the same pairs
// of doubles); the second is only faster.
#ifndef CXFUN_RUNTIME_FMA_DISPATCH_H
#define CXFUN_RUNTIME_FMA_DISPATCH_H

#include "runtime/double_double.h"

#if !defined(__FP_FAST_FMA) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && \
    defined(__ELF__)
#  define CXFUN_FMA_DISPATCH 1
#  define CXFUN_TARGET_FMA [[gnu::target("fma")]]
#else
#  define CXFUN_FMA_DISPATCH 0
#  define CXFUN_TARGET_FMA
#endif

namespace cxfun::real {

// True when the CPU has the fused multiply-add and a second version of the
// fast paths uses it (always false where the compiler targets it already:
// the one version uses it then).
inline bool run_time_fma() {
#if CXFUN_FMA_DISPATCH
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") != 0;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace cxfun::real

#endif
