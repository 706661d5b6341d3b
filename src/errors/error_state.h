// The error state, one per thread: the routine-name stack with the error
// type and code recorded at each level, the last recorded message, the
// message-parameter store, and the print and stop switches per error type.
// Each thread that reaches the error layer gets its own record, set up on
// its first use, so the inverse functions may run in any number of threads
// at once.
// Texts are 8-bit character buffers without terminator; text position k
// (counted from 1) is element k-1. Per-level arrays are indexed by the level
// itself (1 to 50, element 0 unused, element 51 the spare beyond the limit);
// per-type arrays by the type (1 to 7, element 0 unused).
#ifndef CXFUN_ERRORS_ERROR_STATE_H
#define CXFUN_ERRORS_ERROR_STATE_H

namespace cxfun {

constexpr int kDepthLimit = 50;
constexpr int kMessageCapacity = 1024;
constexpr int kParamCapacity = 300;
constexpr int kRoutineNameLength = 32;

struct ErrorState {
  bool user_called[kDepthLimit + 2];
  char message[kMessageCapacity];
  char param_store[kParamCapacity];
  char routine_name[kDepthLimit + 2][kRoutineNameLength];
  int depth;
  int depth_limit;
  int message_length;
  int level_type[kDepthLimit + 2];
  int level_code[kDepthLimit + 2];
  int print_switch[8];
  int stop_switch[8];
  int param_end;
  int pending_warning;
  int pending_fatal;
  bool initialised;
};

namespace error_state_detail {

// The calling thread's record once it is set up, null before. Only this
// pointer is reached on the common path, and on ELF platforms it is read
// with the initial-exec model: one load relative to the thread pointer, no
// call. The record itself (3.5 KB) is allocated on the thread's first use
// and freed when the thread ends: the only memory the library allocates
// itself, once per thread that calls an inverse function.
//
// Why not the record itself as thread-local storage: a single initial-exec
// access in a module puts the module's whole thread-local block into the
// static TLS area, which for a library opened with dlopen comes from a small
// surplus that glibc keeps for this (512 bytes by default, shared by all such
// libraries); with the record in the block, dlopen of the library failed
// with "cannot allocate memory in static TLS block". The library's whole
// block is now 64 bytes. Without initial-exec, every access from the shared
// library goes through a call of __tls_get_addr, at least once in every
// routine (see the benchmark's --library and --baseline). On Windows MinGW
// emulates thread-local storage with a call per access; RoutineScope makes
// that call once per routine.
#if defined(__ELF__)
[[gnu::tls_model("initial-exec")]]
#endif
extern thread_local constinit ErrorState* t_current;

// Sets up the calling thread's record and returns it.
[[gnu::cold]] ErrorState* set_up_this_thread();

}  // namespace error_state_detail

// The calling thread's state, set up first if this is its first use: the one
// way the library makes sure the state exists. The inline fast paths of the
// routine-name stack read error_state_detail::t_current directly and, where
// it is null, take the full push, which comes here.
inline ErrorState& ensure_error_state() {
  ErrorState* s = error_state_detail::t_current;
  if (s == nullptr) [[unlikely]] {
    s = error_state_detail::set_up_this_thread();
  }
  return *s;
}

// Sets up the calling thread's state on its first call in the thread; later
// calls do nothing.
inline void ERINIT() { (void)ensure_error_state(); }

// True once the calling thread's state is set up.
inline bool error_state_ready() { return error_state_detail::t_current != nullptr; }

// A record of its own for the calling thread while the object lives: the
// routines the thread runs meanwhile find a state exactly as a new thread's
// first call would set it up, and the thread's own record is neither read
// nor changed. A call that is abandoned halfway (the batch library's caught
// ends of the process, runtime/end_catch.h) leaves only this record stale,
// and restart() sets it up afresh. The record lives in the object, so this
// allocates nothing.
class SeparateErrorState {
 public:
  SeparateErrorState();
  ~SeparateErrorState();
  SeparateErrorState(const SeparateErrorState&) = delete;
  SeparateErrorState& operator=(const SeparateErrorState&) = delete;

  void restart();

 private:
  ErrorState record_;
  ErrorState* own_;
};

// Prints the recorded message (header, wrapped continuation lines, and a
// traceback when the stack is deeper than 2) to the error output unit, then
// empties the message and the parameter store. Writes nothing when no
// message is waiting.
void ERPRNT();

}  // namespace cxfun

#endif
