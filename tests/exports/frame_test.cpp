// The composition of the argument forms every product it writes. A
// compiler may fold x * 1 into x, since the two differ only for a signalling
// NaN; the frame keeps it from doing so, and a signalling NaN that the host
// passes reaches the routines quieted, its payload kept.
#include "exports/frame.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace cxfun {
namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(FrameTest, CompositionQuietsSignallingNaNs) {
  constexpr std::uint64_t kSignalling = 0x7ff0000000000001;
  constexpr std::uint64_t kQuieted = 0x7ff8000000000001;
  volatile double host_value = std::bit_cast<double>(kSignalling);
  const double s = host_value;
  const struct {
    Complex z;
    std::uint64_t re, im;
    const char* why;
  } cases[] = {
      {frame::compose_real(s), kQuieted, 0, "x * 1"},
      {frame::compose(s, 0.0), kQuieted, 0, "(a * 1) + (b * 0)"},
      {frame::compose(0.0, s), kQuieted, kQuieted, "b * 0 and (b * 1) + (0 * 1)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bits(c.z.re), c.re) << c.why;
    EXPECT_EQ(bits(c.z.im), c.im) << c.why;
  }
}

}  // namespace
}  // namespace cxfun
