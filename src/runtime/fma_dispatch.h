// The fused multiply-add found at run time: on x86 the library is built for
// the baseline instruction set (no FMA), and the fast paths of the real
// logarithm and arctangent are compiled a second time for CPUs that have it.
// Both versions give the same results: their exact products are the same
// pairs of doubles, and the small terms, which the second rounds once where
// the first rounds twice, stay within the same error bounds. The second is
// only faster.
#ifndef CXFUN_RUNTIME_FMA_DISPATCH_H
#define CXFUN_RUNTIME_FMA_DISPATCH_H

#include <atomic>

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

// A whole entry point, Entry::template run<kFma>(args...), compiled in both
// versions where the FMA one is chosen at run time, and called through a
// pointer that names the version: the first call finds the CPU's features
// and stores the pointer, every later call jumps straight to the version.
// Threads that race on the first call store the same pointer. For the
// entry points whose every instruction counts; where the compiler targets
// the fused multiply-add (or no second version is compiled) the one version
// is called directly.
template <class Entry, class R, class... Args>
class ChosenOnce {
 public:
  static R call(Args... args) {
#if CXFUN_FMA_DISPATCH
    return chosen_.load(std::memory_order_relaxed)(args...);
#else
    return Entry::template run<kTargetFma>(args...);
#endif
  }

#if CXFUN_FMA_DISPATCH
 private:
  using Function = R (*)(Args...);
  static R plain(Args... args) { return Entry::template run<false>(args...); }
  CXFUN_TARGET_FMA static R fused(Args... args) { return Entry::template run<true>(args...); }
  static R choose(Args... args) {
    const Function f = run_time_fma() ? fused : plain;
    chosen_.store(f, std::memory_order_relaxed);
    return f(args...);
  }
  static inline std::atomic<Function> chosen_{choose};
#endif
};

}  // namespace cxfun::real

#endif
