// The calling thread's floating-point state: the modes the library computes
// in, and the caller's, which every call gives back.
//
// Every export and batch call computes in the library's state: rounding to
// nearest, every exception masked (so infinities and NaN arise silently),
// subnormal numbers kept. On x86 (x86-64, and 32-bit x86, whose doubles are
// SSE2's) that is the SSE control and status register MXCSR with its
// control bits 0x1f80: no flush-to-zero, no denormals-are-zero. The x87
// control word plays no part: the library does no x87 arithmetic. On
// aarch64 it is FPCR zero (no FZ, DN, AH or FIZ, no trap enabled), with the
// flags in FPSR.
//
// A call leaves the caller's modes, masks and earlier flags as they were.
// Inexact and underflow (and x86's denormal-operand flag) may be raised by
// any call. Invalid, divide-by-zero and overflow are the checked flags:
// they leave a call only where its result says so (exports/frame.h tells
// which). Intermediate steps raise them where the result does not, overflow
// on the way to a finite result for one, and those are taken back.
//
// The common path costs reads only: the caller's state is read once on
// entry and, if it is the library's, nothing is written; after the call the
// flags are read again and, where a checked flag rose, the result decides
// which to keep (take_back, which writes the register: rare). A caller in
// other modes gets the library's state written on entry, and on return its
// own back with the flags the call may leave, after which each checked flag
// the result calls for is raised by one arithmetic operation (raise_flags),
// so that a host that traps it traps there, with the outputs written and
// its own state in place, and nowhere else.
#ifndef CXFUN_RUNTIME_FLOATING_POINT_STATE_H
#define CXFUN_RUNTIME_FLOATING_POINT_STATE_H

#if defined(__x86_64__) || defined(__i386__)
#  include <xmmintrin.h>
#elif !defined(__aarch64__)
#  include <cfenv>
#endif

namespace cxfun::fp_state {

#if defined(__x86_64__) || defined(__i386__)
// MXCSR: the flags in bits 0 to 5, denormals-are-zero in bit 6, the masks
// in bits 7 to 12, the rounding mode in 13 and 14, flush-to-zero in 15.
using Word = unsigned;
inline constexpr Word kInvalid = 0x01;
inline constexpr Word kDivideByZero = 0x04;
inline constexpr Word kOverflow = 0x08;
inline constexpr Word kAllFlags = 0x3f;
inline constexpr Word kLibraryControl = 0x1f80;
#elif defined(__aarch64__)
// FPSR's cumulative flags: invalid, divide-by-zero, overflow, underflow,
// inexact, input denormal. FPCR holds every mode and trap enable.
using Word = unsigned long;
inline constexpr Word kInvalid = 0x01;
inline constexpr Word kDivideByZero = 0x02;
inline constexpr Word kOverflow = 0x04;
inline constexpr Word kAllFlags = 0x9f;
#else
// Elsewhere the C library's <cfenv>, with every call on the slow path.
using Word = int;
inline constexpr Word kInvalid = FE_INVALID;
inline constexpr Word kDivideByZero = FE_DIVBYZERO;
inline constexpr Word kOverflow = FE_OVERFLOW;
inline constexpr Word kAllFlags = FE_ALL_EXCEPT;
#endif

// The flags a call raises only where its result says so.
inline constexpr Word kChecked = kInvalid | kDivideByZero | kOverflow;

// The caller's state as found on entry.
struct Caller {
#if defined(__x86_64__) || defined(__i386__)
  Word mxcsr;
#elif defined(__aarch64__)
  Word fpcr;
  Word fpsr;
#else
  std::fenv_t environment;
  Word flags;
#endif
};

// Reads the caller's state into c (on x86 stored straight from the
// register, where change_since compares it).
inline void read_caller(Caller& c) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("stmxcsr %0" : "=m"(c.mxcsr));
#elif defined(__aarch64__)
  asm volatile("mrs %0, fpcr" : "=r"(c.fpcr));
  asm volatile("mrs %0, fpsr" : "=r"(c.fpsr));
#else
  std::fegetenv(&c.environment);
  c.flags = std::fetestexcept(FE_ALL_EXCEPT);
#endif
}

// Whether the caller computes in the library's state already, its flags
// aside.
inline bool in_library_state(const Caller& c) {
#if defined(__x86_64__) || defined(__i386__)
  // The control bits are the library's exactly where the register lies
  // between kLibraryControl and kLibraryControl with every flag raised.
  return c.mxcsr - kLibraryControl <= kAllFlags;
#elif defined(__aarch64__)
  return c.fpcr == 0;
#else
  (void)c;
  return false;
#endif
}

// The flags now, as a word that write_flags puts back.
inline Word read_flags() {
#if defined(__x86_64__) || defined(__i386__)
  return _mm_getcsr();
#elif defined(__aarch64__)
  Word fpsr;
  asm volatile("mrs %0, fpsr" : "=r"(fpsr));
  return fpsr;
#else
  return std::fetestexcept(FE_ALL_EXCEPT);
#endif
}

// The caller's flags on entry, in read_flags' form.
inline Word entry_flags(const Caller& c) {
#if defined(__x86_64__) || defined(__i386__)
  return c.mxcsr;
#elif defined(__aarch64__)
  return c.fpsr;
#else
  return c.flags;
#endif
}

// Puts back flags that read_flags gave, inside a call: every flag raised
// since is dropped. (On x86 the word holds the library's modes too.)
inline void write_flags(Word flags) {
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(flags);
#elif defined(__aarch64__)
  asm volatile("msr fpsr, %0" : : "r"(flags));
#else
  std::feclearexcept(FE_ALL_EXCEPT & ~flags);
  std::feraiseexcept(flags);
#endif
}

// Whether a checked flag was raised since `before`, read_flags' word from
// earlier in the same call. Flags only rise within a call (where the batch
// puts back a word, it is one read earlier in the call, which holds every
// flag `before` holds), so a change of the checked bits is a rise.
inline bool checked_flag_rose(Word before, Word now) { return ((before ^ now) & kChecked) != 0; }

// Where checked_flag_rose: keeps of the checked flags raised since `before`
// only those in `wanted`, adds any of `wanted` that is missing, and returns
// the flags now. Writes the register.
Word take_back(Word before, Word now, Word wanted);

// For a caller not in the library's state: the library's state with no
// flag raised.
void enter_library_state();

// After a call entered with enter_library_state: the caller's state back,
// with the flags it had and those of `now` that any call may raise, then
// each flag of `raise` raised by one arithmetic operation.
void return_to_caller(const Caller& caller, Word now, Word raise);

// The caller's state back exactly, flags included (a call that raises
// nothing, whichever path it took).
void restore_caller(const Caller& caller);

// A call's way in: the caller's state, read into `caller`, and the
// library's in place.
[[gnu::always_inline]] inline void enter(Caller& caller) {
  read_caller(caller);
  if (!in_library_state(caller)) [[unlikely]]
    enter_library_state();
}

// What changed in the flags (and, on x86, the modes) since entry, once the
// call's outputs are written. On x86 the word read on entry stays where
// stmxcsr stored it, and is compared there: kept in a register across the
// call it would cost a saved register's push and pop.
[[gnu::always_inline]] inline Word change_since(const Caller& caller) {
#if defined(__x86_64__) || defined(__i386__)
  Word now;
  Word change;
  asm volatile("stmxcsr %1\n\tmovl %1, %0\n\txorl %2, %0"
               : "=&r"(change), "=m"(now)
               : "m"(caller.mxcsr));
  return change;
#else
  return entry_flags(caller) ^ read_flags();
#endif
}

// Whether a call with that change has anything left to do: a checked flag
// rose, or the caller is in other modes. One test of the two on x86, where
// the register holds both.
[[gnu::always_inline]] inline bool must_settle(const Caller& caller, Word change) {
#if defined(__x86_64__) || defined(__i386__)
  (void)caller;
  return (change & ~(kAllFlags & ~kChecked)) != 0;
#elif defined(__aarch64__)
  return (caller.fpcr | (change & kChecked)) != 0;
#else
  (void)caller;
  (void)change;
  return true;
#endif
}

// Where must_settle: the flags settled by the call's result (take_back) or
// the caller's state given back (return_to_caller), `checked` being the
// checked flags the result calls for.
void settle(const Caller& caller, Word change, Word checked);

}  // namespace cxfun::fp_state

#endif
