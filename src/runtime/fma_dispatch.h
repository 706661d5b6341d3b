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
// the one version uses it then). The C runtime fills the CPU's features
// before the library's code runs; a read before that would see none and
// take the first version, which gives the same bits.
inline bool run_time_fma() {
#if CXFUN_FMA_DISPATCH
  return __builtin_cpu_supports("fma") != 0;
#else
  return false;
#endif
}

// Runs Kernel::template run<kFma>(args...), the version with the fused
// multiply-add where the CPU has it: where the compiler does not target it,
// a second copy of the kernel compiled for it is chosen at run time. Kernel
// is a class whose static member template run<bool kFma> takes the
// arguments, all by value, so that they stay in registers on the way; it
// should be always_inline, so that each copy compiles it with its own
// instructions.
#if CXFUN_FMA_DISPATCH
template <class Kernel, class... Args>
CXFUN_TARGET_FMA auto run_with_fma(Args... args) {
  return Kernel::template run<true>(args...);
}
#endif

template <class Kernel, class... Args>
[[gnu::always_inline]] inline auto run_fast_path(Args... args) {
#if CXFUN_FMA_DISPATCH
  if (run_time_fma()) return run_with_fma<Kernel>(args...);
#endif
  return Kernel::template run<kTargetFma>(args...);
}

}  // namespace cxfun::real

#endif
