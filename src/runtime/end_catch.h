// A catch for the library's ends of the process, one per thread at a time.
//
// The batch library evaluates every element inside one: while a thread runs
// a body through EndCatch::run(), a stop or a fatal math error in that
// thread does not end the process but comes back out of run() as the end it
// would have been, and every record the thread writes to a unit is kept from
// the unit (and, where asked, copied as the bytes the unit would have got).
// Threads without a catch are not affected: their stops and records go where
// they always went.
//
// Leaving by a jump skips the frames of the routines that were active, as a
// real end of the process would; those frames hold no lock and no memory, and
// the error state they leave is the caller's to reset (errors/error_state.h,
// SeparateErrorState).
#ifndef CXFUN_RUNTIME_END_CATCH_H
#define CXFUN_RUNTIME_END_CATCH_H

#include <cstddef>

#include "runtime/termination.h"

// The jump: the compiler's own (__builtin_setjmp keeps three words and
// takes a few instructions, where the C library's setjmp takes about 30 per
// element, and on 64-bit Windows the C run time's longjmp would unwind the
// stack through the system's exception machinery). Under a sanitizer the C
// library's, whose longjmp the sanitizer intercepts to keep its view of the
// stack right.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#  define CXFUN_CATCH_WITH_LIBC_JUMP 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
      __has_feature(memory_sanitizer)
#    define CXFUN_CATCH_WITH_LIBC_JUMP 1
#  endif
#endif
#if defined(CXFUN_CATCH_WITH_LIBC_JUMP)
#  include <csetjmp>
#  define CXFUN_CATCH_SET(buffer) setjmp(buffer)
#  define CXFUN_CATCH_JUMP(buffer) std::longjmp(buffer, 1)
#else
#  define CXFUN_CATCH_SET(buffer) __builtin_setjmp(buffer)
#  define CXFUN_CATCH_JUMP(buffer) __builtin_longjmp(buffer, 1)
#endif

namespace cxfun {

class EndCatch;

namespace end_catch_detail {

// The calling thread's catch, null while it has none. Its address also
// serves the units' lock as a mark of the thread (runtime/units_stdio.cpp):
// one pointer of thread-local storage for both, so that the library's block
// stays at 64 bytes of the static TLS that a library opened with dlopen
// draws on (errors/error_state.h says why that is scarce).
#if defined(__ELF__)
[[gnu::tls_model("initial-exec")]]
#endif
extern thread_local constinit EndCatch* t_current;

}  // namespace end_catch_detail

// The stream numbers of the text a catch can copy.
constexpr int kCaughtStandardOutput = 1;
constexpr int kCaughtStandardError = 2;

class EndCatch {
 public:
  // Becomes the calling thread's catch until destroyed.
  EndCatch();
  ~EndCatch();
  EndCatch(const EndCatch&) = delete;
  EndCatch& operator=(const EndCatch&) = delete;

  // Copies the bytes that the process would have written to `stream`
  // (kCaughtStandardOutput or kCaughtStandardError) into text[0 .. size-1],
  // as many as fit, and counts all of them (captured()).
  void capture(int stream, char* text, std::size_t size);
  std::size_t captured() const { return captured_; }

  // Runs body(). True if it returned; false if it ended the process, and
  // then end() says how. Kept out of line so that the frame holding the
  // jump target is this one, alive until the jump lands. What the body
  // changes and the caller reads after an end must be volatile: the jump
  // restores no register.
  template <class Body>
  [[gnu::noinline]] bool run(Body&& body) {
    wrote_ = false;
    if (CXFUN_CATCH_SET(jump_) != 0) return false;
    body();
    return true;
  }

  const ProcessEnd& end() const { return end_; }

  // Whether a record was written (a warning printed) since the last run or
  // forget_records().
  bool wrote() const { return wrote_; }
  void forget_records() { wrote_ = false; }

  // For the runtime: a record for `unit`, and an end of the process.
  void take_record(int unit, const char* text, int length);
  [[noreturn]] void take_end(const ProcessEnd& end);

 private:
  void copy(const char* text, std::size_t length);

#if defined(CXFUN_CATCH_WITH_LIBC_JUMP)
  std::jmp_buf jump_;
#else
  void* jump_[5];
#endif
  ProcessEnd end_{};
  EndCatch* outer_;
  bool wrote_ = false;
  int stream_ = 0;  // the stream copied, 0 for none
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::size_t captured_ = 0;
};

// The calling thread's catch, or null.
inline EndCatch* current_end_catch() { return end_catch_detail::t_current; }

}  // namespace cxfun

#endif
