// The routine-name stack: pushes, pops, error recording, and the decisions of
// when a recorded error is printed and when the process stops.
//
// Push and pop without a recorded error are on the path of every numerical
// routine, so they do only the stack work: no allocation, the name copied
// and compared as one 32-character block, and every error path kept out of
// line.
#include "errors/routine_stack.h"

#include <cstring>

#include "errors/error_state.h"
#include "errors/parameters.h"
#include "runtime/termination.h"

namespace cxfun {
namespace {

// The stack's copy of a name: its first min(length, 32) characters,
// blank-padded to 32.
void copy_name(char (&stored)[kRoutineNameLength], const char* name, int length) {
  const int n = length < 0 ? 0 : (length > kRoutineNameLength ? kRoutineNameLength : length);
  std::memset(stored, ' ', kRoutineNameLength);
  if (n > 0) std::memcpy(stored, name, static_cast<std::size_t>(n));
}

[[noreturn, gnu::cold, gnu::noinline]] void report_push_overflow() {
  ERPUTI(1, ensure_error_state().depth_limit);
  E1MES(ErrorType::kTerminal, 1,
        "Error condition in E1PSH.  Push would cause stack level to exceed %(I1). ");
  stop_process();
}

// Reported from a level of its own, so that the header names E1POP.
[[noreturn, gnu::cold, gnu::noinline]] void report_empty_stack(const char* name, int length) {
  E1PSH("E1POP ", 6);
  ERPUTL(1, name, length);
  E1MES(ErrorType::kTerminal, 1,
        "Error condition in E1POP.  Cannot pop from %(L1) because stack is empty.");
  stop_process();
}

[[noreturn, gnu::cold, gnu::noinline]] void report_name_mismatch(const char* name, int length,
                                                                 int level) {
  ERPUTL(1, name, length);
  ERPUTL(2, ensure_error_state().routine_name[level_index(level)], kRoutineNameLength);
  E1MES(ErrorType::kTerminal, 2,
        "Error condition in E1POP.  %(L1) does not match the name %(L2) in the stack.");
  stop_process();
}

// Acts on the error of type t recorded at the level d being popped: passes it
// to the caller's level (a note stays where it is), then prints and stops as
// the type's switches say. Notes to fatal errors are acted upon only where
// the user's call returns; a terminal error stops wherever it was recorded;
// the immediate types were printed when recorded and stop, if at all, where
// the user's call returns.
[[gnu::noinline]] void act_on_recorded_error(int d, ErrorType t) {
  ErrorState& s = ensure_error_state();
  const int here = level_index(d);
  const int caller = level_index(d - 1);
  if (is_passed_up(t)) {
    s.level_type[caller] = t;
    s.level_code[caller] = s.level_code[here];
  }
  if (waits_for_user_level(t)) {
    if (s.print_switch[type_index(t)] == 1 && s.user_called[here]) ERPRNT();
    if (s.stop_switch[type_index(t)] == 1 && s.user_called[here]) stop_process();
  } else if (prints_when_recorded(t)) {
    if (s.print_switch[type_index(t)] == 1) ERPRNT();  // writes nothing if printed already
    if (t == ErrorType::kTerminal) {
      if (s.stop_switch[type_index(ErrorType::kTerminal)] == 1) stop_process();
    } else if (s.user_called[here] && ERPEND(0) != 0) {
      stop_process();
    }
  }
}

}  // namespace

void E1PSH(const char* name, int length) {
  ErrorState& s = ensure_error_state();  // set up on the thread's first push
  if (s.depth >= s.depth_limit) [[unlikely]]
    report_push_overflow();
  const int level = s.depth + 1;
  copy_name(s.routine_name[level_index(level)], name, length);
  routine_stack_detail::open_level(s, level);
  s.depth = level;
}

void E1POP(const char* name, int length) {
  ErrorState& s = ensure_error_state();
  const int d = s.depth;
  if (d <= 1) [[unlikely]]
    report_empty_stack(name, length);

  // The name is compared as the push stored it, exactly, case included, so
  // 'ZASIN ' pushed pops as 'ZASIN' and any name that was pushed can be popped.
  char given[kRoutineNameLength];
  copy_name(given, name, length);
  if (std::memcmp(given, s.routine_name[level_index(d)], kRoutineNameLength) != 0) [[unlikely]] {
    report_name_mismatch(name, length, d);
  }

  const ErrorType t = s.level_type[level_index(d)];
  if (t != ErrorType::kNone) [[unlikely]]
    act_on_recorded_error(d, t);

  // At the limit there is no level above to mark.
  if (d < s.depth_limit) routine_stack_detail::close_level_above(s, d);
  s.depth = d - 1;
}

void E1MES(ErrorType type, int code, const char* message, int length) {
  // Recording before any push sets the state up first, so the error lands at
  // the user level instead of a level that does not exist.
  ErrorState& s = ensure_error_state();
  const int k = level_index(s.depth);

  if (!is_recordable(type)) {
    // Printed under the type and code already recorded at this level.
    static constexpr char kIllegal[] = ".  Error from E1MES.  Illegal error type specified.";
    std::memcpy(s.message, kIllegal, sizeof kIllegal - 1);
    s.message_length = sizeof kIllegal - 1;
    ERPRNT();
    stop_process();
  }

  if (type != ErrorType::kKeepRecorded) s.level_type[k] = type;
  const ErrorType t = s.level_type[k];
  if (code >= 0) s.level_code[k] = code;

  if (type == ErrorType::kNone || code == 0) {
    // No error: nothing is left waiting to be printed.
    s.message_length = 0;
    empty_parameter_store(s);
    return;
  }

  // An empty or single-blank text reissues the waiting message under the new
  // type and code.
  const bool keep_text = length == 0 || (length == 1 && message[0] == ' ');
  if (!keep_text) compose_message(message, length);

  if (t == ErrorType::kImmediateWarning) s.pending_warning = 1;
  if (t == ErrorType::kImmediateFatal) s.pending_fatal = 1;
  if (prints_when_recorded(t) && s.print_switch[type_index(t)] == 1) ERPRNT();
  empty_parameter_store(s);
}

int ERPEND(int /*unused*/) {
  ErrorState& s = ensure_error_state();
  int result = 0;
  if (s.pending_warning > 0) {
    result = s.stop_switch[type_index(ErrorType::kImmediateWarning)];
    s.pending_warning = 0;
  }
  if (s.pending_fatal > 0) {
    result = s.stop_switch[type_index(ErrorType::kImmediateFatal)];
    s.pending_fatal = 0;
  }
  return result;
}

}  // namespace cxfun
