// The writes of the floating-point state, all off the common path.
#include "runtime/floating_point_state.h"

#include <cfloat>

namespace cxfun::fp_state {
namespace {

// The flags any call may leave raised: inexact, underflow and x86's
// denormal operand.
constexpr Word kFree = kAllFlags & ~kChecked;

// Hides a value from the optimiser, so that the operation on it is done
// when the program runs, in a floating-point register.
double hidden(double v) {
#if defined(__x86_64__) || defined(__i386__)
  asm("" : "+x"(v));
#elif defined(__aarch64__)
  asm("" : "+w"(v));
#else
  asm("" : "+m"(v));
#endif
  return v;
}

// Keeps a result, so that the operation that gives it is not left out.
void keep(double v) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("" : : "x"(v));
#elif defined(__aarch64__)
  asm volatile("" : : "w"(v));
#else
  asm volatile("" : : "m"(v));
#endif
}

// One operation for each flag, in the caller's state: 0 / 0 is invalid,
// 1 / 0 divides by zero and the largest double doubled overflows (in every
// rounding mode, whatever the result it rounds to). A host that traps the
// flag traps on that operation.
[[gnu::noinline]] void raise_flags(Word flags) {
  if ((flags & kInvalid) != 0) keep(hidden(0.0) / hidden(0.0));
  if ((flags & kDivideByZero) != 0) keep(hidden(1.0) / hidden(0.0));
  if ((flags & kOverflow) != 0) keep(hidden(DBL_MAX) * hidden(2.0));
}

}  // namespace

Word take_back(Word before, Word now, Word wanted) {
  const Word raised = (before ^ now) & kChecked;
  const Word kept = (now & ~(raised & ~wanted)) | (wanted & kChecked);
  if (kept != now) write_flags(kept);
  return kept;
}

void enter_library_state() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(kLibraryControl);
#elif defined(__aarch64__)
  asm volatile("msr fpcr, %0" : : "r"(Word{0}));
  asm volatile("msr fpsr, %0" : : "r"(Word{0}));
#else
  std::fesetenv(FE_DFL_ENV);
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

void return_to_caller(const Caller& caller, Word now, Word raise) {
#if defined(__x86_64__) || defined(__i386__)
  // Flags written with their exception unmasked raise no trap.
  _mm_setcsr(caller.mxcsr | (now & kFree));
#elif defined(__aarch64__)
  const Word fpsr = caller.fpsr | (now & kFree);
  asm volatile("msr fpsr, %0" : : "r"(fpsr));
  asm volatile("msr fpcr, %0" : : "r"(caller.fpcr));
#else
  std::fexcept_t free_flags;
  std::fegetexceptflag(&free_flags, now & kFree);
  std::fesetenv(&caller.environment);
  std::fesetexceptflag(&free_flags, now & kFree);
#endif
  raise_flags(raise);
}

void settle(const Caller& caller, Word change, Word checked) {
  const Word now = entry_flags(caller) ^ change;
  if (in_library_state(caller)) {
    take_back(entry_flags(caller), now, checked);
  } else {
    return_to_caller(caller, now, checked);
  }
}

void restore_caller(const Caller& caller) {
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(caller.mxcsr);
#elif defined(__aarch64__)
  asm volatile("msr fpsr, %0" : : "r"(caller.fpsr));
  asm volatile("msr fpcr, %0" : : "r"(caller.fpcr));
#else
  std::fesetenv(&caller.environment);
#endif
}

}  // namespace cxfun::fp_state
