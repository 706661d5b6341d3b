/*
 * Keeps the thread's current catch in a thread-local pointer, with each catch linking to the one
 * it replaced, so they must end in reverse order of creation. capture chooses which stream is
 * copied. take_record and take_end append bytes through copy, and take_end then jumps back into
 * run.
 */
#include "runtime/end_catch.h"

#include "runtime/units.h"

namespace cxfun {

namespace end_catch_detail {

#if defined(__ELF__)
[[gnu::tls_model("initial-exec")]]
#endif
thread_local constinit EndCatch* t_current = nullptr;

}  // namespace end_catch_detail

namespace {

// What ends a record on the standard streams: the C run time of Windows
// writes them in text mode, which turns the line feed into CR LF.
#if defined(_WIN32)
constexpr char kRecordEnd[] = "\r\n";
#else
constexpr char kRecordEnd[] = "\n";
#endif

}  // namespace

EndCatch::EndCatch() : outer_(end_catch_detail::t_current) { end_catch_detail::t_current = this; }

EndCatch::~EndCatch() { end_catch_detail::t_current = outer_; }

void EndCatch::capture(int stream, char* text, std::size_t size) {
  stream_ = stream;
  text_ = text;
  // A null buffer gets size zero, so copy only counts.
  size_ = text == nullptr ? 0 : size;
  captured_ = 0;
}

void EndCatch::copy(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i, ++captured_) {
    // Bytes past size are counted but not stored: with size 4 and 6 bytes written, captured is 6
    // and text holds the first 4.
    if (captured_ < size_) text_[captured_] = text[i];
  }
}

void EndCatch::take_record(int unit, const char* text, int length) {
  wrote_ = true;
  const int stream = unit == kStandardOutputUnit  ? kCaughtStandardOutput
                     : unit == kStandardErrorUnit ? kCaughtStandardError
                                                  : 0;
  // wrote_ is already set, so even a record that isn't copied counts as written.
  if (stream == 0 || stream != stream_) return;
  if (length > 0) copy(text, static_cast<std::size_t>(length));
  copy(kRecordEnd, sizeof kRecordEnd - 1);
}

void EndCatch::take_end(const ProcessEnd& end) {
  end_ = end;
  if (end.function != nullptr && stream_ == kCaughtStandardError) {
    char message[kMathMessageCapacity];
    const int length = math_error_message(
        message, end.function, end.domain ? MathFault::kDomain : MathFault::kSingularity);
    copy(message, static_cast<std::size_t>(length));
  }
  // Lands in run, which then returns false.
  CXFUN_CATCH_JUMP(jump_);
}

}  // namespace cxfun
