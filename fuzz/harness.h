// Shared pieces of the fuzz targets: the bytes the library printed on
// standard output during one input, the reader of an input's pieces, and the
// checks' way of failing. The trap of the library's ends of the process and
// the fresh error state for every input come from the test support
// (process_end_trap.h).
#ifndef CXFUN_FUZZ_HARNESS_H
#define CXFUN_FUZZ_HARNESS_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "process_end_trap.h"

namespace cxfun::fuzz {

using testing::Outcome;
using testing::restore_fresh_state;
using testing::run_trapped;

// Reports a broken expectation and aborts, so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "\ncxfun fuzz check failed: %s\n", what);
  std::fwrite(detail.data(), 1, detail.size(), stderr);  // NUL bytes included
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

inline void check(bool ok, const char* what, const std::string& detail = "") {
  if (!ok) fail(what, detail);
}

// Standard output goes to an unlinked temporary file opened for appending;
// printed_bytes() takes what one input printed and empties the file.
inline int g_output_fd = -1;

inline void set_up_harness() {
  testing::keep_fresh_state();

  char path[] = "/tmp/cxfun-fuzz-stdout-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) fail("cannot create the capture file for standard output");
  unlink(path);
  if (fcntl(fd, F_SETFL, O_APPEND) != 0 || dup2(fd, STDOUT_FILENO) < 0) {
    fail("cannot redirect standard output");
  }
  g_output_fd = fd;
}

inline std::string printed_bytes() {
  std::fflush(stdout);
  struct stat info {};
  if (fstat(g_output_fd, &info) != 0) fail("cannot read the capture file");
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  if (!bytes.empty() &&
      pread(g_output_fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    fail("cannot read the capture file");
  }
  if (ftruncate(g_output_fd, 0) != 0) fail("cannot empty the capture file");
  return bytes;
}

// Splits printed bytes into lines; false unless every record ends with a
// line feed.
inline bool split_lines(const std::string& bytes, std::vector<std::string>& lines) {
  lines.clear();
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) return false;
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

// Reads consecutive little pieces of a fuzz input; past its end every piece is zero.
class InputReader {
 public:
  InputReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  unsigned char byte() { return at_ < size_ ? data_[at_++] : 0; }

  template <class T>
  T value() {
    unsigned char bytes[sizeof(T)] = {};
    for (unsigned char& b : bytes) b = byte();
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }

  // An integer that is small most of the time, and any 32-bit value sometimes.
  int position() {
    const unsigned char selector = byte();
    if (selector < 224) return static_cast<int>(selector % 48) - 8;
    return value<int>();
  }

  std::size_t remaining() const { return at_ < size_ ? size_ - at_ : 0; }
  const unsigned char* rest() const { return data_ + at_; }
  void skip(std::size_t n) { at_ = n < remaining() ? at_ + n : size_; }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace cxfun::fuzz

#endif
