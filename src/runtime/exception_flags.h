// The floating-point exception flags of the calling thread, saved and put
// back: what the batch library does around an element that ends, so that
// such an element raises no flag.
//
// On x86-64 and aarch64 the library's double arithmetic reaches only the SSE
// status register (MXCSR) and FPSR respectively, so saving reads one
// register, a single instruction per element; putting it back writes the
// register, which is slow but happens only for an element that ends.
// Elsewhere (32-bit x86, whose C library may also use the x87 unit) the C
// library's fegetexceptflag saves every flag.
#ifndef CXFUN_RUNTIME_EXCEPTION_FLAGS_H
#define CXFUN_RUNTIME_EXCEPTION_FLAGS_H

#if defined(__x86_64__)
#  include <xmmintrin.h>
#elif !defined(__aarch64__)
#  include <cfenv>
#  include <type_traits>
#endif

namespace cxfun::exception_flags {

// The saved state: a scalar, so that it can be kept in a volatile variable
// across a jump.
#if defined(__x86_64__)
using Saved = unsigned;  // MXCSR: flags and modes
#elif defined(__aarch64__)
using Saved = unsigned long;  // FPSR
#else
using Saved = std::fexcept_t;
static_assert(std::is_scalar_v<Saved>);
#endif

inline Saved save() {
#if defined(__x86_64__)
  return _mm_getcsr();
#elif defined(__aarch64__)
  Saved fpsr;
  asm volatile("mrs %0, fpsr" : "=r"(fpsr));
  return fpsr;
#else
  Saved flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  return flags;
#endif
}

// Puts the saved flags back, dropping every flag raised since.
inline void restore(Saved saved) {
#if defined(__x86_64__)
  _mm_setcsr(saved);
#elif defined(__aarch64__)
  asm volatile("msr fpsr, %0" : : "r"(saved));
#else
  std::fesetexceptflag(&saved, FE_ALL_EXCEPT);
#endif
}

}  // namespace cxfun::exception_flags

#endif
