// The two ways the library ends the process. A stop (a terminal or fatal
// error of the error layer, a bad index of the machine-constant tables) ends
// it with exit status 1, so that a failure is never reported as success; a
// fatal math error ends it with status 3. Both flush every unit, run the exit
// handlers and write no text beyond their own. Only one thread ever ends the
// process: a second thread that tries waits until the process is gone.
#ifndef CXFUN_RUNTIME_TERMINATION_H
#define CXFUN_RUNTIME_TERMINATION_H

#include <atomic>

namespace cxfun {

// The exit status of a stop.
constexpr int kStopStatus = 1;

[[noreturn]] void stop_process();

enum class MathFault { kDomain, kSingularity };

// Writes "\r\nrun-time error M620n: MATH\r\n- <function>: <DOMAIN|SING> error\r\n"
// where the platform shows run-time errors (standard error, or a message box
// in a windowed Windows host), then ends the process with status 3 after
// ordinary exit processing. One file per platform defines it.
[[noreturn]] void fatal_math_error(const char* function, MathFault fault);

// That message, NUL-terminated, in buffer[0 .. kMathMessageCapacity - 1];
// returns its length. The longest, for a domain error of "atan2", has 53
// characters.
constexpr int kMathMessageCapacity = 96;
int math_error_message(char* buffer, const char* function, MathFault fault);

// Test-only seam. A fuzzing or stress harness that must survive the ends of
// the process installs a hook; stop_process() and fatal_math_error() then
// hand it a description of the end instead of writing the math error message
// and exiting. The hook must not return: it leaves by longjmp to its harness,
// which treats the library's error state as that of a process that has ended
// (the routines that were on the stack never pop). Should the hook return,
// the process ends as it would without it. The hook is read only on the way
// to ending the process; without one, nothing changes.
struct ProcessEnd {
  int status;            // 1 after a stop, 3 after a fatal math error
  const char* function;  // "sqrt", "log" or "atan2" after a fatal math error, else null
  bool domain;           // a domain error (true) or a singularity error (false)
};
using ProcessEndHook = void (*)(const ProcessEnd& end);

inline std::atomic<ProcessEndHook> g_process_end_hook{nullptr};

inline void set_process_end_hook_for_testing(ProcessEndHook hook) {
  g_process_end_hook.store(hook, std::memory_order_release);
}

inline void call_process_end_hook(const ProcessEnd& end) {
  if (const ProcessEndHook hook = g_process_end_hook.load(std::memory_order_acquire)) hook(end);
}

// What every end of the process does first: a thread inside an EndCatch
// (runtime/end_catch.h) returns to it, and the test-only hook is called;
// neither comes back here.
void hand_over_end(const ProcessEnd& end);

}  // namespace cxfun

#endif
