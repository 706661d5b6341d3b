// A trap that turns the library's ends of the process into returns, for the
// fuzz targets and the test of the process-end hook, and a fresh error state
// for every run.
//
// The trap uses the runtime's test-only process-end hook. The hook longjmps
// back into run_trapped(), skipping the frames of the routines that were
// active, exactly as a real end of the process would have left them. The
// error state is then stale, so every run starts from the state a fresh
// process has after its first set-up.
#ifndef CXFUN_TESTS_SUPPORT_PROCESS_END_TRAP_H
#define CXFUN_TESTS_SUPPORT_PROCESS_END_TRAP_H

#include <csetjmp>

#include "errors/error_state.h"
#include "runtime/termination.h"

namespace cxfun::testing {

// How one trapped run went.
struct Outcome {
  bool ended = false;  // the library ended the process
  ProcessEnd end{};    // how, when it did
};

inline std::jmp_buf g_trap;
inline ProcessEnd g_trapped_end;

[[noreturn]] inline void trap_process_end(const ProcessEnd& end) {
  g_trapped_end = end;
  std::longjmp(g_trap, 1);
}

// Runs body(); an end of the process inside it comes back as the outcome.
// Kept out of line, so that the frame holding the jump target is this one.
template <class Body>
[[gnu::noinline]] Outcome run_trapped(Body&& body) {
  set_process_end_hook_for_testing(&trap_process_end);
  if (setjmp(g_trap) == 0) {
    body();
    return {};
  }
  return {true, g_trapped_end};
}

// The error state right after its one-time set-up, as every run sees it.
inline ErrorState g_fresh_state;

// Sets the error state up once and keeps that state as the fresh one.
inline void keep_fresh_state() { g_fresh_state = ensure_error_state(); }

inline void restore_fresh_state() { ensure_error_state() = g_fresh_state; }

}  // namespace cxfun::testing

#endif
