/* The caller's floating-point states that the line hosts (single_lines.c,
 * batch_lines.c) run the identity corpus in, with --modes LIST:
 *
 *   nearest     round to nearest, every exception masked: the default
 *   upward, downward, towardzero
 *               the directed rounding modes, set with fesetround
 *   flush       x86: flush-to-zero and denormals-are-zero (MXCSR); aarch64:
 *               FZ, DN (default NaN), AH and FIZ (FPCR; AH and FIZ only
 *               where the CPU has them, elsewhere they read back as 0)
 *   traps       invalid, divide-by-zero and overflow unmasked, with
 *               feenableexcept (glibc) or _controlfp_s (Windows); x86-64
 *               only (qemu-user delivers no traps for aarch64)
 *
 * The first mode of the list gives the answers; every call is repeated in
 * each other mode and must give the same bits. A host sets a mode
 * (fenv_set) for a run of calls and clears the flags before each
 * (fenv_begin_call); after each the control (MXCSR's modes and masks and
 * the x87 control word, or FPCR) must be what was set, and the checked
 * flags (invalid, divide-by-zero, overflow) those that fenv_rule_flags
 * gives for the call's numbers and result (fenv_end_call). In the traps
 * mode a handler records each trap and masks its exception in the
 * interrupted context, so that the operation completes when it runs again:
 * the traps must be the rule's flags, each once, each with the outputs
 * already written and the caller's control in place. */
#ifndef CXFUN_TOOLS_IDENTITY_FENV_MODES_H
#define CXFUN_TOOLS_IDENTITY_FENV_MODES_H

#include <fenv.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "corpus_line.h"

#if defined(__x86_64__) || defined(__i386__)
#  include <xmmintrin.h>
#  define FENV_X86 1
#else
#  define FENV_X86 0
#endif
#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN /* no winsock, whose send() batch_lines would meet */
#  endif
#  include <float.h>
#  include <windows.h>
#elif defined(__x86_64__)
#  include <signal.h>
#  include <ucontext.h>
#endif
#if defined(__x86_64__)
#  define FENV_TRAPS 1
#else
#  define FENV_TRAPS 0
#endif

enum { FENV_NEAREST, FENV_UPWARD, FENV_DOWNWARD, FENV_TOWARD_ZERO, FENV_FLUSH, FENV_TRAPS_MODE };
static const char* const fenv_mode_names[] = {"nearest",    "upward", "downward",
                                              "towardzero", "flush",  "traps"};
enum { FENV_MODES = 6, FENV_MAX_LIST = 16 };

/* The checked flags, as the hosts number them. */
enum { FENV_INVALID = 1, FENV_DIVIDE_BY_ZERO = 2, FENV_OVERFLOW = 4 };

/* Parses a comma-separated list of mode names into modes; returns how many,
 * or 0, after saying so on standard error in program's name, for a list with
 * an unknown name, a traps mode where there are no traps, or a traps mode
 * first (the first mode's answers are the reference the traps are checked
 * against). */
static int fenv_parse_modes(const char* program, const char* list, int* modes) {
  int count = 0;
  while (*list != '\0' && count < FENV_MAX_LIST) {
    const char* end = strchr(list, ',');
    const size_t length = end != NULL ? (size_t)(end - list) : strlen(list);
    int found = -1;
    for (int m = 0; m < FENV_MODES; ++m) {
      if (strlen(fenv_mode_names[m]) == length && strncmp(list, fenv_mode_names[m], length) == 0) {
        found = m;
      }
    }
    if (found < 0 || (found == FENV_TRAPS_MODE && (!FENV_TRAPS || count == 0))) {
      count = 0;
      break;
    }
    modes[count++] = found;
    list += length;
    if (*list == ',') ++list;
  }
  if (count == 0 || *list != '\0') {
    fprintf(stderr,
            "%s: modes are nearest, upward, downward, towardzero, flush%s; traps not first\n",
            program, FENV_TRAPS ? ", traps" : "");
    return 0;
  }
  return count;
}

/* --- the registers ------------------------------------------------------- */

/* The control in effect: MXCSR's modes and masks (the x87 control word in
 * the upper half, which the library must not change either), or FPCR. */
static uint64_t fenv_control(void) {
#if FENV_X86
  unsigned short x87;
  __asm__ volatile("fnstcw %0" : "=m"(x87));
  return (uint64_t)x87 << 32 | (_mm_getcsr() & ~0x3fu);
#elif defined(__aarch64__)
  uint64_t fpcr;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  return fpcr;
#else
  return 0;
#endif
}

/* The checked flags raised, as FENV_ bits. */
static int fenv_checked_flags(void) {
#if FENV_X86
  const unsigned csr = _mm_getcsr();
  return ((csr & 0x01) ? FENV_INVALID : 0) | ((csr & 0x04) ? FENV_DIVIDE_BY_ZERO : 0) |
         ((csr & 0x08) ? FENV_OVERFLOW : 0);
#elif defined(__aarch64__)
  uint64_t fpsr;
  __asm__ volatile("mrs %0, fpsr" : "=r"(fpsr));
  return (int)(fpsr & 0x7);
#else
  return 0;
#endif
}

/* Sets the mode with no flag raised (cleared first too, so that no flag
 * is pending where the x87 unit's masks change). */
static void fenv_set(int mode) {
  feclearexcept(FE_ALL_EXCEPT);
  fesetround(mode == FENV_UPWARD        ? FE_UPWARD
             : mode == FENV_DOWNWARD    ? FE_DOWNWARD
             : mode == FENV_TOWARD_ZERO ? FE_TOWARDZERO
                                        : FE_TONEAREST);
#if defined(_WIN32)
  unsigned int control;
  const unsigned int traps = _EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW;
  _controlfp_s(&control, mode == FENV_TRAPS_MODE ? _MCW_EM & ~traps : _MCW_EM, _MCW_EM);
#elif FENV_TRAPS
  fedisableexcept(FE_ALL_EXCEPT);
  if (mode == FENV_TRAPS_MODE) feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
#endif
#if FENV_X86
  unsigned csr = _mm_getcsr() & ~0x8040u;
  if (mode == FENV_FLUSH) csr |= 0x8040u;
  _mm_setcsr(csr);
#elif defined(__aarch64__)
  const uint64_t flushing = (1u << 24) | (1u << 25) | 0x2 | 0x1; /* FZ, DN, AH, FIZ */
  uint64_t fpcr;
  __asm__ volatile("mrs %0, fpcr" : "=r"(fpcr));
  fpcr &= ~flushing;
  if (mode == FENV_FLUSH) fpcr |= flushing;
  __asm__ volatile("msr fpcr, %0" : : "r"(fpcr));
#endif
  feclearexcept(FE_ALL_EXCEPT);
}

/* --- the rule ------------------------------------------------------------- */

static int fenv_is_nan(uint64_t b) {
  return (b & UINT64_C(0x7fffffffffffffff)) > UINT64_C(0x7ff0000000000000);
}
static int fenv_is_infinite(uint64_t b) {
  return (b & UINT64_C(0x7fffffffffffffff)) == UINT64_C(0x7ff0000000000000);
}
static int fenv_is_zero(uint64_t b) { return (b & UINT64_C(0x7fffffffffffffff)) == 0; }
static int fenv_is_one(uint64_t b) { return b == UINT64_C(0x3ff0000000000000); }

/* The checked flags a call must leave raised, from its numbers and result:
 * invalid for a signalling NaN among the numbers, or a NaN part of the
 * result where no number is a NaN; for an infinite part from finite
 * numbers, divide-by-zero where the infinity is exact (ln and log of 0, a
 * base of 1 for log and cdlog, cdlog of 0) and overflow elsewhere. */
static int fenv_rule_flags(const CorpusLine* line, uint64_t re, uint64_t im) {
  int any_nan = 0, signalling = 0, all_finite = 1;
  for (int i = 0; i < line->count; ++i) {
    const uint64_t b = line->arg[i];
    any_nan |= fenv_is_nan(b);
    signalling |= fenv_is_nan(b) && (b & UINT64_C(0x0008000000000000)) == 0;
    all_finite &= !fenv_is_nan(b) && !fenv_is_infinite(b);
  }
  int exact = 0;
  const int f = line->function;
  if (f == 1 || f == CORPUS_LOG) exact = fenv_is_zero(line->arg[0]) && fenv_is_zero(line->arg[1]);
  if (f == CORPUS_LOG) exact = exact || fenv_is_one(line->arg[2]);
  if (f == CORPUS_CDLOG) exact = fenv_is_zero(line->arg[0]) || fenv_is_one(line->arg[1]);
  int flags = 0;
  if (signalling || (!any_nan && (fenv_is_nan(re) || fenv_is_nan(im)))) flags |= FENV_INVALID;
  if (all_finite && (fenv_is_infinite(re) || fenv_is_infinite(im))) {
    flags |= exact ? FENV_DIVIDE_BY_ZERO : FENV_OVERFLOW;
  }
  return flags;
}

/* --- traps --------------------------------------------------------------- */

/* What the handler saw during one call: the flags trapped, how many traps,
 * a trap while a watched output did not yet hold its answer, a trap under a
 * control other than the caller's. */
enum { FENV_MAX_WATCH = 2 * 128 };
static struct {
  volatile int trapped, count, early, elsewhere;
  unsigned caller_mxcsr; /* the caller's MXCSR control, as the handler leaves it */
  int watched;
  const unsigned char* at[FENV_MAX_WATCH];
  uint64_t answer[FENV_MAX_WATCH];
} fenv_traps;

/* Starts a call in the mode set: no flag raised, no trap seen, the outputs
 * to watch none yet. */
static void fenv_begin_call(void) {
#if FENV_X86
  _mm_setcsr(_mm_getcsr() & ~0x3fu);
#elif defined(__aarch64__)
  __asm__ volatile("msr fpsr, %0" : : "r"((uint64_t)0));
#else
  feclearexcept(FE_ALL_EXCEPT);
#endif
  fenv_traps.trapped = 0;
  fenv_traps.count = 0;
  fenv_traps.early = 0;
  fenv_traps.elsewhere = 0;
  fenv_traps.watched = 0;
#if FENV_X86
  fenv_traps.caller_mxcsr = _mm_getcsr() & ~0x3fu;
#endif
}

/* An output double at `at` whose answer the call must have written before
 * it traps. */
static void fenv_watch(const void* at, uint64_t answer) {
  if (fenv_traps.watched == FENV_MAX_WATCH) return;
  fenv_traps.at[fenv_traps.watched] = (const unsigned char*)at;
  fenv_traps.answer[fenv_traps.watched++] = answer;
}

#if FENV_TRAPS
/* The trap's exception from the interrupted MXCSR, recorded, and masked. */
static void fenv_trapped(unsigned* mxcsr) {
  const unsigned cause = *mxcsr & 0x3f & ~(*mxcsr >> 7);
  fenv_traps.trapped |= ((cause & 0x01) ? FENV_INVALID : 0) |
                        ((cause & 0x04) ? FENV_DIVIDE_BY_ZERO : 0) |
                        ((cause & 0x08) ? FENV_OVERFLOW : 0);
  fenv_traps.count++;
  if ((*mxcsr & ~0x3fu) != fenv_traps.caller_mxcsr) fenv_traps.elsewhere = 1;
  for (int i = 0; i < fenv_traps.watched; ++i) {
    uint64_t bits;
    memcpy(&bits, (const void*)fenv_traps.at[i], sizeof bits);
    if (bits != fenv_traps.answer[i]) fenv_traps.early = 1;
  }
  *mxcsr |= cause << 7;
  fenv_traps.caller_mxcsr |= cause << 7;
}

#  if defined(_WIN32)
static LONG CALLBACK fenv_on_exception(EXCEPTION_POINTERS* e) {
  switch (e->ExceptionRecord->ExceptionCode) {
    case STATUS_FLOAT_INVALID_OPERATION:
    case STATUS_FLOAT_DIVIDE_BY_ZERO:
    case STATUS_FLOAT_OVERFLOW:
    case STATUS_FLOAT_UNDERFLOW:
    case STATUS_FLOAT_INEXACT_RESULT:
    case STATUS_FLOAT_DENORMAL_OPERAND:
    case STATUS_FLOAT_MULTIPLE_TRAPS:
    case STATUS_FLOAT_MULTIPLE_FAULTS: {
      unsigned mxcsr = (unsigned)e->ContextRecord->MxCsr;
      fenv_trapped(&mxcsr);
      e->ContextRecord->MxCsr = mxcsr;
      e->ContextRecord->FltSave.MxCsr = mxcsr;
      return EXCEPTION_CONTINUE_EXECUTION;
    }
    default:
      return EXCEPTION_CONTINUE_SEARCH;
  }
}

static void fenv_install_trap_handler(void) { AddVectoredExceptionHandler(1, fenv_on_exception); }
#  else
static void fenv_on_signal(int signal, siginfo_t* info, void* context) {
  (void)signal;
  (void)info;
  fenv_trapped(&((ucontext_t*)context)->uc_mcontext.fpregs->mxcsr);
}

static void fenv_install_trap_handler(void) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = fenv_on_signal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, NULL);
}
#  endif
#else
static void fenv_install_trap_handler(void) {}
#endif

/* --- checks -------------------------------------------------------------- */

static long fenv_failures = 0;
static long fenv_trap_counts[3] = {0, 0, 0}; /* invalid, divide-by-zero, overflow */

static int fenv_bit_count(int v) { return (v & 1) + (v >> 1 & 1) + (v >> 2 & 1); }

/* After a call in `mode` whose control before it was `control`: the state
 * after it against the rule's `flags`; a difference is written to standard
 * error (the first 20) and counted. Where the handler masked a trap, the
 * mode is set again for the next call. */
static void fenv_end_call(const char* host, long line, int mode, uint64_t control, int flags) {
  const uint64_t after = fenv_control();
  const int raised = fenv_checked_flags();
  if (fenv_traps.count > 0) fenv_set(mode);
  const int traps = mode == FENV_TRAPS_MODE;
  /* The handler masks what trapped, in the context it returns to. */
  uint64_t expected = control;
#if FENV_X86
  const int masked = fenv_traps.trapped;
  expected |= ((masked & FENV_INVALID) ? 0x80u : 0) |
              ((masked & FENV_DIVIDE_BY_ZERO) ? 0x200u : 0) |
              ((masked & FENV_OVERFLOW) ? 0x400u : 0);
#endif
  char what[160] = "";
  if (after != expected) {
    snprintf(what, sizeof what, "control %08lx%08lx after the call, %08lx%08lx before",
             (unsigned long)(after >> 32), (unsigned long)(after & 0xffffffffu),
             (unsigned long)(expected >> 32), (unsigned long)(expected & 0xffffffffu));
  } else if (raised != flags) {
    snprintf(what, sizeof what, "checked flags %d raised, the rule's %d", raised, flags);
  } else if (fenv_traps.trapped != (traps ? flags : 0) ||
             fenv_traps.count != fenv_bit_count(traps ? flags : 0)) {
    snprintf(what, sizeof what, "%d traps of flags %d, the rule's %d", fenv_traps.count,
             fenv_traps.trapped, traps ? flags : 0);
  } else if (fenv_traps.early) {
    snprintf(what, sizeof what, "a trap before the outputs were written");
  } else if (fenv_traps.elsewhere) {
    snprintf(what, sizeof what, "a trap under a control other than the caller's");
  }
  if (what[0] != '\0') {
    if (fenv_failures < 20) {
      fprintf(stderr, "%s: line %ld in mode %s: %s\n", host, line, fenv_mode_names[mode], what);
    }
    ++fenv_failures;
  }
  for (int i = 0; i < 3; ++i) fenv_trap_counts[i] += fenv_traps.trapped >> i & 1;
}

/* The summary on standard error: modes, calls, traps seen. */
static void fenv_summary(const char* host, const int* modes, int count, long calls) {
  fprintf(stderr, "%s: %ld calls in modes", host, calls);
  for (int i = 0; i < count; ++i)
    fprintf(stderr, "%s%s", i == 0 ? " " : ",", fenv_mode_names[modes[i]]);
  fprintf(stderr, "; traps: invalid %ld, divide-by-zero %ld, overflow %ld; %ld differences\n",
          fenv_trap_counts[0], fenv_trap_counts[1], fenv_trap_counts[2], fenv_failures);
}

#endif
