// The error state, one per thread: the routine-name stack with the error
// type and code recorded at each level, the last recorded message, the
// message-parameter store, and the print and stop switches per error type.
// Each thread that reaches the error layer gets its own record, set up on
// its first use, so the inverse functions may run in any number of threads
// at once.
// Texts are 8-bit character buffers without terminator; text position k
// (counted from 1) is element k-1. Per-level arrays hold level k (1 to 50)
// at index k-1, through level_index(); per-type arrays hold the types note
// to immediate fatal at index 0 to 6, through type_index().
#ifndef CXFUN_ERRORS_ERROR_STATE_H
#define CXFUN_ERRORS_ERROR_STATE_H

#include <cstdint>

namespace cxfun {

constexpr int kDepthLimit = 50;
constexpr int kMessageCapacity = 1024;
constexpr int kRoutineNameLength = 32;

// The kinds of error a routine records, with the numbers that tracebacks
// print. Two values are not errors: kNone, a level with nothing recorded,
// and -1, which a level holds while unused (kUnused) and which E1MES takes
// as "keep the type recorded" (kKeepRecorded). Any other number is an
// illegal type, which E1MES reports.
enum class ErrorType : int {
  kUnused = -1,
  kKeepRecorded = -1,
  kNone = 0,
  kNote = 1,
  kAlert = 2,
  kWarning = 3,
  kFatal = 4,
  kTerminal = 5,
  kImmediateWarning = 6,
  kImmediateFatal = 7,
};

constexpr int type_number(ErrorType t) { return static_cast<int>(t); }

// Note to immediate fatal: the kinds of error, which have a printed name and
// print and stop switches.
constexpr bool is_error(ErrorType t) {
  return t >= ErrorType::kNote && t <= ErrorType::kImmediateFatal;
}

// What E1MES accepts: an error, no error, or keep the recorded type.
constexpr bool is_recordable(ErrorType t) {
  return t >= ErrorType::kKeepRecorded && t <= ErrorType::kImmediateFatal;
}

// Every error but a note travels up to the caller's level when its level is
// popped.
constexpr bool is_passed_up(ErrorType t) {
  return t >= ErrorType::kAlert && t <= ErrorType::kImmediateFatal;
}

// Note, alert, warning and fatal are printed and stop, if their switches say
// so, only when they reach the level the user called.
constexpr bool waits_for_user_level(ErrorType t) {
  return t >= ErrorType::kNote && t <= ErrorType::kFatal;
}

// Terminal and the immediate types are printed as they are recorded.
constexpr bool prints_when_recorded(ErrorType t) {
  return t >= ErrorType::kTerminal && t <= ErrorType::kImmediateFatal;
}

// Where level k (1 to kDepthLimit) and error type t (is_error) are kept in
// the per-level and per-type arrays.
constexpr int level_index(int k) { return k - 1; }
constexpr int type_index(ErrorType t) { return type_number(t) - 1; }
constexpr int kErrorTypes = 7;

// The message parameters are kept as what they are: an integer, a complex
// value (two doubles, real part first) or a text. Their room is reckoned in
// the characters that each entry counts: "*", the kind letter, the index
// digit, "*", the length of the value's text in decimal, "%" and that text,
// at most kParamCapacity in all (param_end is the count so far, 1 while the
// store is empty). Each entry counts at least 6 characters, so at most 50
// fit. A value's bytes are never more than its entry counts, except those of
// a complex value: 16 bytes where its shortest text, "(NaN,NaN)", counts 15;
// at most 20 of those fit, so the values take at most 300 + 20 bytes.
constexpr int kParamCapacity = 300;
constexpr int kParamLimit = kParamCapacity / 6;
constexpr int kParamValueCapacity = kParamCapacity + kParamCapacity / 15;

enum class ParamForm : std::uint8_t { kInteger, kComplex, kText };

struct MessageParam {
  char kind;           // the kind letter as stored, any character
  std::uint8_t index;  // 1 to 9
  ParamForm form;
  std::uint16_t first;  // where the value's bytes start in param_values
  std::uint16_t size;   // the value's bytes: 4, 16, or the text's length
};

struct ErrorState {
  bool user_called[kDepthLimit];
  char message[kMessageCapacity];
  MessageParam params[kParamLimit];
  char param_values[kParamValueCapacity];
  char routine_name[kDepthLimit][kRoutineNameLength];
  int depth;
  int depth_limit;
  int message_length;
  ErrorType level_type[kDepthLimit];
  int level_code[kDepthLimit];
  int print_switch[kErrorTypes];
  int stop_switch[kErrorTypes];
  int param_end;
  int param_count;
  int pending_warning;
  int pending_fatal;
  bool initialised;
};

namespace error_state_detail {

// The calling thread's record once it is set up, null before. Only this
// pointer is reached on the common path, and on ELF platforms it is read
// with the initial-exec model: one load relative to the thread pointer, no
// call. The record itself (3.8 KB) is allocated on the thread's first use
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

// Empties the parameter store.
inline void empty_parameter_store(ErrorState& s) {
  s.param_end = 1;
  s.param_count = 0;
}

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
