#include "machine/machine.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>

#include "runtime/termination.h"
#include "runtime/units.h"
#include "text/text.h"

namespace cxfun {
namespace {

// Stored bit patterns, not values computed at run time.
constexpr std::uint64_t kDoubleTable[8] = {
    0x0010000000000000,  // 2^-1022, smallest positive normalised double
    0x7FEFFFFFFFFFFFFF,  // largest finite double
    0x3CA0000000000000,  // 2^-53, smallest relative spacing
    0x3CB0000000000000,  // 2^-52, largest relative spacing
    0x3FD34413509F79FF,  // log10(2), correctly rounded
    0x7FF8000000000000,  // quiet NaN: no value yet
    0x7FF0000000000000,  // +infinity
    0xFFF0000000000000,  // -infinity
};

constexpr int kIntegerTable[12] = {32, 4, 2, 31, 2147483647, 2, 24, -125, 128, 53, -1021, 1024};

// Unit table: standard input, standard output, error output. Shared by all
// threads; a query that meets a change sees the old or the new unit.
std::atomic<int> g_units[3] = {5, 6, 6};

void write_line(int unit, const char* text) {
  int length = 0;
  while (text[length] != '\0') ++length;
  write_record(unit, text, length);
}

// Appends n right-justified in six columns, or six asterisks when it needs
// more, then a period.
void write_numbered_line(int unit, const char* prefix, int n) {
  char line[96];
  int length = 0;
  for (; prefix[length] != '\0' && length < 80; ++length) line[length] = prefix[length];
  int status = 0;
  TXIFMT(n, line + length, 6, status);
  if (status != 0) std::memset(line + length, '*', 6);
  length += 6;
  line[length++] = '.';
  write_record(unit, line, length);
}

// The five records of a bad-index message, in one piece (no other thread's
// lines between them): a blank line, two lines of text, the offending value,
// and a blank line.
void write_bad_index(int unit, const char* first, const char* second, const char* label,
                     int value) {
  const UnitsHeld held;
  write_record(unit, "", 0);
  write_line(unit, first);
  write_line(unit, second);
  write_numbered_line(unit, label, value);
  write_record(unit, "", 0);
}

}  // namespace

double machine_double(int n) { return std::bit_cast<double>(kDoubleTable[n - 1]); }

int IMACH(int n) {
  if (n >= 1 && n <= 12) return kIntegerTable[n - 1];
  int unit = 0;
  UMACH(2, unit);
  write_bad_index(unit, " *** TERMINAL ERROR 5 from IMACH.  The argument",
                  " ***          must be between 1 and 12 inclusive.", " ***          N = ", n);
  stop_process();
}

void UMACH(int n, int& unit) {
  // The magnitude wraps like 32-bit integer arithmetic: |-2147483648| stays
  // negative and so is out of range too.
  const int magnitude = n < 0 ? static_cast<int>(0u - static_cast<unsigned>(n)) : n;
  if (magnitude >= 1 && magnitude <= 3) {
    if (n > 0) {
      unit = g_units[n - 1].load(std::memory_order_relaxed);
    } else {
      g_units[magnitude - 1].store(unit, std::memory_order_relaxed);
    }
    return;
  }
  const int error_unit = g_units[2].load(std::memory_order_relaxed);
  write_bad_index(error_unit, " *** TERMINAL ERROR 5 from UMACH.  The absolute",
                  " ***          value of the index variable must be",
                  " ***          1, 2, or 3.  IABS(N) = ", magnitude);
  stop_process();
}

}  // namespace cxfun
