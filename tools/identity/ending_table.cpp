// ending_table: what the single calls do with the ending corpus, the table
// that every platform's batch library is compared with.
//
//   ending_table < ENDING_CORPUS > TABLE
//
// Each request runs the single export in this process, under the test-only
// trap of the process's ends (process_end_trap.h), from the error state of a
// fresh process, with standard output and standard error sent to files. It
// prints one line per request in the form of "batch_lines --ending":
//   CODE RE IM STDOUT STDERR
// CODE is 0 where the call returns without writing, 1 where it returns and
// writes a warning, 2 where it stops and 3 where it ends with a fatal math
// error. RE and IM are the result's bits where it returns, and where it ends
// the NaN a batch element gets: its first NaN input (a, b, then the base)
// quieted, or else 0xfff8000000000000. STDOUT and STDERR are the bytes the
// process writes to each stream, in hexadecimal ("-" for none): the records
// as they reach standard output, and for a math error the run time's message,
// composed here from its documented text (the trap comes before the library
// writes it).
//
// The table is made on Linux x86-64; scripts/test_identity.sh checks a sample
// of its lines against real processes of the command-line host cxfun.
#include <fcntl.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "corpus_line.h"
#include "cxfun.h"
#include "process_end_trap.h"

namespace {

// The single exports in the order of corpus_functions.
using ComplexFn = void (*)(const double*, const double*, double*, double*);
using BaseFn = void (*)(const double*, const double*, const double*, double*, double*);
const ComplexFn kComplex[CORPUS_FUNCTIONS] = {
    cxfun_sqrt, cxfun_ln,   nullptr,     cxfun_cdlog, cxfun_asin,
    cxfun_acos, cxfun_atan, cxfun_asinh, cxfun_acosh, cxfun_atanh,
};

// Where the table and the tool's own complaints go: the process's standard
// output and standard error before they were redirected.
std::FILE* g_table = nullptr;
std::FILE* g_complaints = stderr;

[[noreturn]] void give_up(const std::string& what) {
  std::fprintf(g_complaints, "ending_table: %s\n", what.c_str());
  std::exit(1);
}

std::FILE* keep(int fd, const char* what) {
  const int copy = dup(fd);
  std::FILE* stream = copy < 0 ? nullptr : fdopen(copy, "w");
  if (stream == nullptr) give_up(std::string("cannot keep ") + what);
  return stream;
}

// A stream's file, emptied before each call.
struct Capture {
  int fd;
  std::FILE* stream;

  void reset() {
    if (std::fflush(stream) != 0 || ftruncate(fd, 0) != 0 || std::fseek(stream, 0, SEEK_SET) != 0)
      give_up("cannot empty a capture file");
  }

  std::string bytes() {
    if (std::fflush(stream) != 0) give_up("cannot flush a capture file");
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t got = pread(fd, buffer, sizeof buffer, at);
      if (got < 0) give_up("cannot read a capture file");
      if (got == 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
      at += got;
    }
    return text;
  }
};

// Sends the descriptor `target` (1 or 2) to a new temporary file.
Capture capture(int target, std::FILE* stream) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr || std::fflush(stream) != 0 || dup2(fileno(file), target) < 0)
    give_up("cannot redirect a standard stream");
  return {target, stream};
}

// The run time's message for a fatal math error.
std::string math_message(const char* function, bool domain) {
  return std::string("\r\nrun-time error M") + (domain ? "6201" : "6202") + ": MATH\r\n- " +
         function + ": " + (domain ? "DOMAIN" : "SING") + " error\r\n";
}

// The NaN an element that ends gets.
std::uint64_t ended_nan(const CorpusLine& line) {
  for (int i = 0; i < line.count; ++i) {
    const std::uint64_t bits = line.arg[i];
    if ((bits & 0x7ff0000000000000u) == 0x7ff0000000000000u && (bits & 0x000fffffffffffffu) != 0)
      return bits | 0x0008000000000000u;
  }
  return 0xfff8000000000000u;
}

void print_hex(const std::string& text) {
  std::fputc(' ', g_table);
  if (text.empty()) std::fputc('-', g_table);
  for (const char c : text) std::fprintf(g_table, "%02x", static_cast<unsigned char>(c));
}

std::uint64_t bits_of(const double& value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

int main() {
  g_complaints = keep(2, "standard error");
  g_table = keep(1, "standard output");
  Capture out = capture(1, stdout);
  Capture err = capture(2, stderr);
  cxfun::testing::keep_fresh_state();

  char text[512];
  long number = 0;
  while (std::fgets(text, sizeof text, stdin) != nullptr) {
    ++number;
    CorpusLine line;
    if (!corpus_parse(text, &line)) {
      give_up("line " + std::to_string(number) + " cannot be read");
    }
    double in[3];
    std::memcpy(in, line.arg, sizeof in);
    double re = 0.0;
    double im = 0.0;
    out.reset();
    err.reset();
    cxfun::testing::restore_fresh_state();
    const cxfun::testing::Outcome outcome = cxfun::testing::run_trapped([&] {
      if (line.function == CORPUS_LOG) {
        cxfun_log(&in[0], &in[1], &in[2], &re, &im);
      } else {
        kComplex[line.function](&in[0], &in[1], &re, &im);
      }
    });
    const std::string written = out.bytes();
    std::string errors = err.bytes();

    int code = written.empty() ? 0 : 1;
    std::uint64_t re_bits = bits_of(re);
    std::uint64_t im_bits = bits_of(im);
    if (outcome.ended) {
      if (outcome.end.status == 1) {
        code = 2;
      } else if (outcome.end.status == 3 && outcome.end.function != nullptr) {
        code = 3;
        errors += math_message(outcome.end.function, outcome.end.domain);
      } else {
        give_up("line " + std::to_string(number) + ": an end of the process with status " +
                std::to_string(outcome.end.status));
      }
      re_bits = im_bits = ended_nan(line);
    }
    std::fprintf(g_table, "%d %016" PRIx64 " %016" PRIx64, code, re_bits, im_bits);
    print_hex(written);
    print_hex(errors);
    std::fputc('\n', g_table);
  }
  cxfun::set_process_end_hook_for_testing(nullptr);
  return std::fflush(g_table) == 0 && std::ferror(g_table) == 0 ? 0 : 1;
}
