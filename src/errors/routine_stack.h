// The routine-name stack and error recording. Every numerical routine pushes
// its name on entry, records problems with E1MES, and pops its name on every
// way out; E1POP passes a recorded error up to the caller's level and, for
// the severe types, prints it and stops the process.
//
// In a routine the protocol reads:
//
//   void ZATAN(Complex& result, const Complex& z) {
//     RoutineScope scope("ZATAN ");          // push now, pop on every way out
//     ...
//     ERPUTZ(1, z);                          // values for the placeholders
//     E1MES(ErrorType::kTerminal, 5, "Z = %(Z1) is so close to +i or -i that ...");
//     ...
//   }
//
// A routine that records nothing and calls no routine takes a
// LeafRoutineScope instead, which leaves the same record more cheaply.
#ifndef CXFUN_ERRORS_ROUTINE_STACK_H
#define CXFUN_ERRORS_ROUTINE_STACK_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "errors/error_state.h"

namespace cxfun {

// Pushes name(1:length) as a new level: its first 32 characters, blank-padded.
// A push beyond level 50 is a terminal error that stops the process.
void E1PSH(const char* name, int length);

// Pops the top level after acting on the error recorded there: passes types 2
// to 7 to the caller's level, prints and stops as the type demands. Popping
// with only the user level left, or a name that is not the one on top, is a
// terminal error that stops the process.
void E1POP(const char* name, int length);

// Records an error of the given type and code with message(1:length) at the
// top level; terminal and immediate errors are printed at once. kKeepRecorded
// and a negative code keep what is recorded; kNone or code 0 clears the
// waiting message; an empty or single-blank message keeps the previous text.
// A type that is not recordable is reported and stops the process.
void E1MES(ErrorType type, int code, const char* message, int length);

// 0, or the stop switch of the immediate type pending (type 7 before type 6);
// clears both pending flags.
int ERPEND(int unused);

// A message text written as a string literal: its length is taken at compile
// time, so a routine cannot pass a wrong one. Only literals and other
// constant arrays convert.
class MessageText {
 public:
  template <std::size_t N>
  consteval MessageText(const char (&text)[N])  // NOLINT: implicit by design
      : text_(text), length_(static_cast<int>(N) - 1) {}

  const char* text() const { return text_; }
  int length() const { return length_; }

 private:
  const char* text_;
  int length_;
};

inline void E1MES(ErrorType type, int code, MessageText message) {
  E1MES(type, code, message.text(), message.length());
}

// The push and pop of a library routine's six-character name, inline: the
// common case, with the state set up, room on the stack, the name on top and
// no error recorded at that level, does exactly what E1PSH and E1POP do, in a
// few stores and compares; every other case goes to them.
namespace routine_stack_detail {

inline constexpr std::uint64_t kBlanks = 0x2020202020202020u;

// name(1:6) and two blanks, as the first eight stored characters. Built
// from the characters, so that for a literal name it is a constant.
inline std::uint64_t first_word(const char* name) {
  std::uint64_t word = kBlanks;
  if constexpr (std::endian::native == std::endian::little) {
    for (int i = 5; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>(name[i]);
  } else {
    std::memcpy(&word, name, 6);
  }
  return word;
}

inline void store_word(char* stored, int k, std::uint64_t word) {
  std::memcpy(stored + 8 * k, &word, 8);
}

// The two steps of the protocol that every push and pop takes, the full ones
// (E1PSH, E1POP) and the inline ones below alike.
//
// A push leaves no error recorded at the level it fills.
inline void open_level(ErrorState& s, int level) {
  s.level_type[level_index(level)] = ErrorType::kNone;
  s.level_code[level_index(level)] = 0;
}

// A pop of level d leaves the level above it, which an earlier call may have
// used, marked as holding nothing valid: type and code -1.
inline void close_level_above(ErrorState& s, int d) {
  s.level_type[level_index(d + 1)] = ErrorType::kUnused;
  s.level_code[level_index(d + 1)] = -1;
}

// What a push leaves at `level`: the name whose first eight stored characters
// are `word`, blank-padded to 32, and the level opened.
inline void fill_level(ErrorState& s, int level, std::uint64_t word) {
  char* stored = s.routine_name[level_index(level)];
  store_word(stored, 0, word);
  store_word(stored, 1, kBlanks);
  store_word(stored, 2, kBlanks);
  store_word(stored, 3, kBlanks);
  open_level(s, level);
}

// Whether a push at depth d and the pop after it can both take the common
// case: the level pushed, d + 1, lies below the limit, so that the pop's
// marking of the level above it stays within the stack, as E1POP's does.
// The limit is the record's depth_limit, which the set-up fixes at
// kDepthLimit.
inline bool plain_depth(int d) {
  // 1 <= d <= kDepthLimit - 2, in one comparison (the depth is never below 1).
  return static_cast<unsigned>(d - 1) < static_cast<unsigned>(kDepthLimit - 2);
}

// Pushes name(1:6) on the calling thread's stack and returns the thread's
// record. `level` is the level the name now occupies where its pop can take
// the common case, else 0, which sends the pop to E1POP.
inline ErrorState& push_six(const char* name, int& level) {
  ErrorState* s = error_state_detail::t_current;
  if (s == nullptr || !plain_depth(s->depth)) [[unlikely]] {
    E1PSH(name, 6);  // sets the state up first, or stops at the limit
    level = 0;
    return *error_state_detail::t_current;
  }
  level = s->depth + 1;
  fill_level(*s, level, first_word(name));
  s->depth = level;
  return *s;
}

// Pops name(1:6), pushed at `level` (0: by E1PSH) of the thread's record s.
// Where the depth is back at that level, the name on top is the one pushed
// there: every routine called in between pushed and popped in pairs, and a
// pop of any other name stops the process. So the common case needs no
// comparison of names, and no check of the limit, which the push made.
inline void pop_six(ErrorState& s, const char* name, int level) {
  const int d = s.depth;
  if (d != level || s.level_type[level_index(d)] != ErrorType::kNone) [[unlikely]] {
    E1POP(name, 6);
    return;
  }
  close_level_above(s, d);
  s.depth = d - 1;
}

// Whether a push at the current depth of s (null: not set up) and the pop
// after it would both take the common case.
inline bool push_and_pop_are_plain(const ErrorState* s) {
  return s != nullptr && plain_depth(s->depth);
}

// What a push of name(1:6) followed by its pop leaves in the record, with no
// error recorded in between: the name stored one level above the top, that
// level's type and code 0, the next level's -1, and the depth unchanged.
// `word` is first_word(name).
inline void leave_push_and_pop_trace(ErrorState& s, std::uint64_t word) {
  const int level = s.depth + 1;
  fill_level(s, level, word);
  close_level_above(s, level);
}

}  // namespace routine_stack_detail

// Pushes a routine's six-character name when constructed and pops it when
// destroyed, so that every way out of the routine pops exactly once. The pop
// may end the process (a terminal error recorded in the routine, or an error
// that stops when it reaches the level the user called). The thread's record
// is looked up once, by the push, and kept for the pop.
class RoutineScope {
 public:
  explicit RoutineScope(const char (&name)[7])
      : name_(name), state_(&routine_stack_detail::push_six(name, level_)) {}
  ~RoutineScope() { routine_stack_detail::pop_six(*state_, name_, level_); }
  RoutineScope(const RoutineScope&) = delete;
  RoutineScope& operator=(const RoutineScope&) = delete;

 private:
  const char* name_;
  int level_ = 0;  // set by the push, before state_ is
  ErrorState* state_;
};

// The scope of a routine that records no error and calls no routine, so that
// nothing between its push and its pop can look at the stack: its only way of
// failing is a checked math function, which ends the process without a word
// from the stack. There the push and the pop are done at once on the way out,
// as the stores they leave behind, and the depth is never changed. Where
// either of them would not take the common case, they are done in full, in
// their places.
class LeafRoutineScope {
 public:
  explicit LeafRoutineScope(const char (&name)[7])
      : name_(name),
        word_(routine_stack_detail::first_word(name)),
        state_(error_state_detail::t_current),
        plain_(routine_stack_detail::push_and_pop_are_plain(state_)) {
    if (!plain_) [[unlikely]]
      E1PSH(name_, 6);
  }
  ~LeafRoutineScope() {
    if (plain_) {
      routine_stack_detail::leave_push_and_pop_trace(*state_, word_);
    } else {
      E1POP(name_, 6);
    }
  }
  LeafRoutineScope(const LeafRoutineScope&) = delete;
  LeafRoutineScope& operator=(const LeafRoutineScope&) = delete;

 private:
  const char* name_;
  std::uint64_t word_;  // the name's first eight stored characters, worked out once
  ErrorState* state_;   // the thread's record, null before its set-up
  bool plain_;
};

}  // namespace cxfun

#endif
