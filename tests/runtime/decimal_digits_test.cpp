// The library's decimal digits against glibc's printf, which rounds the
// exact binary value to nearest, ties to even, in the default rounding mode.
#include "runtime/decimal_digits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "compare.h"
#include "samples.h"

namespace cxfun {
namespace {

using testing::bits;
using testing::from_bits;

// "d.ddddddddddddddde+XX" from the digits, as printf writes |v|.
std::string as_printf(const DecimalDigits& d) {
  char text[40];
  const int e = d.exponent < 0 ? -d.exponent : d.exponent;
  std::snprintf(text, sizeof text, "%c.%.15se%c%02d", d.digits[0], d.digits + 1,
                d.exponent < 0 ? '-' : '+', e);
  return text;
}

void expect_as_printf(double v, const std::string& why) {
  char expected[40];
  std::snprintf(expected, sizeof expected, "%.15e", std::fabs(v));
  EXPECT_EQ(as_printf(decimal_digits_16(v)), expected) << why << ": " << std::hex << bits(v);
}

TEST(DecimalDigitsTest, MatchesPrintf) {
  // clang-format off
  const struct { double v; const char* why; } rows[] = {
      {0.0,                     "zero"},
      {-0.0,                    "negative zero: the digits of |v|"},
      {1.0,                     "one"},
      {0.1,                     "a binary fraction with a long expansion"},
      {1e99,                    "carries to the next exponent"},
      {9.999999999999999e22,    "below a power of ten"},
      {1e23,                    "the double nearest 1e23"},
      {1234567890123456.5,      "a tie at 16 digits, kept even"},
      {1234567890123457.5,      "a tie at 16 digits, rounded up to even"},
      {9007199254740992.0,      "2^53, exactly 16 digits"},
      {9999999999999998.0,      "16 digits, nothing dropped"},
      {0x1.fffffffffffffp+1023, "the largest double"},
      {DBL_MIN,                 "the smallest normal double"},
      {0x1p-1074,               "the smallest subnormal"},
      {0x1.8p-1073,             "a subnormal with two digits"},
      {0x0.fffffffffffffp-1022, "the largest subnormal"},
      {5e-324,                  "5e-324 as read"},
      {2.5,                     "an exact tie below 16 digits"},
      {123456789.0,             "fewer than 16 digits"},
      {-3.0,                    "a negative number: the digits of |v|"},
  };
  // clang-format on
  for (const auto& row : rows) expect_as_printf(row.v, row.why);
}

// Bit patterns drawn over every exponent, and halves in [2^51, 2^52), whose
// 17th digit is a 5 that ends the expansion: ties at the 16th.
TEST(DecimalDigitsTest, MatchesPrintfOnASample) {
  sampling::Sampler random(0xDEC1);
  for (int i = 0; i < 20000; ++i) {
    const double v = from_bits(random.next() & 0x7fefffffffffffffULL);
    expect_as_printf(v, "random bits");
    if (HasFailure()) return;
  }
  for (int i = 0; i < 4000; ++i) {
    const double v = 0x1p51 + static_cast<double>(random.next() >> 13) + 0.5;
    expect_as_printf(v, "a tie");
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace cxfun
