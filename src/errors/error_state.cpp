// The error state of each thread and its set-up on the thread's first use.
#include "errors/error_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/termination.h"

namespace cxfun {
namespace error_state_detail {

#if defined(__ELF__)
[[gnu::tls_model("initial-exec")]]
#endif
thread_local constinit ErrorState* t_current = nullptr;

}  // namespace error_state_detail

namespace {

// Expects every field zero.
void set_up(ErrorState& s) {
  s.depth = 1;
  s.depth_limit = kDepthLimit;
  char* user = s.routine_name[level_index(1)];
  std::memset(user, ' ', kRoutineNameLength);
  std::memcpy(user, "USER", 4);

  // Level 1 starts clean; every level above it is marked unused.
  s.level_type[level_index(1)] = ErrorType::kNone;
  s.level_code[level_index(1)] = 0;
  for (int level = 2; level <= kDepthLimit; ++level) {
    s.level_type[level_index(level)] = ErrorType::kUnused;
    s.level_code[level_index(level)] = -1;
  }

  // Only level 2 is the routine the user called; level 1 stays false.
  s.user_called[level_index(2)] = true;
  for (int level = 3; level <= kDepthLimit; ++level) s.user_called[level_index(level)] = false;

  // Notes and alerts are kept quiet; warnings and the immediate warning are
  // printed and go on; fatal, terminal and immediate fatal errors stop.
  constexpr int kPrint[kErrorTypes] = {0, 0, 1, 1, 1, 1, 1};
  constexpr int kStop[kErrorTypes] = {0, 0, 0, 1, 1, 0, 1};
  for (int k = 0; k < kErrorTypes; ++k) {
    s.print_switch[k] = kPrint[k];
    s.stop_switch[k] = kStop[k];
  }

  empty_parameter_store(s);
  s.pending_warning = 0;
  s.pending_fatal = 0;
  s.initialised = true;
  // message_length keeps its start value 0.
}

// Owns the thread's record and gives it back when the thread ends. Only the
// set-up touches it, so its registration for the thread's end costs nothing
// on the common path.
struct RecordOwner {
  ErrorState* record = nullptr;
  ~RecordOwner() {
    error_state_detail::t_current = nullptr;
    std::free(record);
  }
};
thread_local RecordOwner t_owner;

}  // namespace

namespace error_state_detail {

ErrorState* set_up_this_thread() {
  // The record starts with every field zero, as set_up expects.
  auto* s = static_cast<ErrorState*>(std::calloc(1, sizeof(ErrorState)));
  if (s == nullptr) {
    std::fputs("cxfun: no memory for this thread's error state\n", stderr);
    stop_process();
  }
  set_up(*s);
  t_owner.record = s;
  t_current = s;
  return s;
}

}  // namespace error_state_detail

SeparateErrorState::SeparateErrorState() : own_(error_state_detail::t_current) {
  restart();
  error_state_detail::t_current = &record_;
}

SeparateErrorState::~SeparateErrorState() { error_state_detail::t_current = own_; }

void SeparateErrorState::restart() {
  std::memset(&record_, 0, sizeof record_);
  set_up(record_);
}

}  // namespace cxfun
