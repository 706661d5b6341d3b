// The IEEE helpers every scaling goes through, against the C library's
// ldexp and ilogb at the edges of the exponent range, where the normal and
// subnormal grids meet and where a scaling needs more than one step.
#include "runtime/power_of_two.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "compare.h"

namespace cxfun {
namespace {

using testing::bits;

TEST(PowerOfTwoTest, EveryPowerOfTwoIsLdexpOfOne) {
  for (int k = -1074; k <= 1023; ++k) {
    ASSERT_EQ(bits(power_of_two(k)), bits(std::ldexp(1.0, k))) << "2^" << k;
    ASSERT_EQ(exponent_of(power_of_two(k)), k) << "2^" << k;
  }
}

TEST(PowerOfTwoTest, ExponentOfIsIlogb) {
  const double cases[] = {DBL_TRUE_MIN,
                          3 * DBL_TRUE_MIN,
                          0x1.fffffffffffffp-1023,
                          DBL_MIN,
                          -0x1.8p-1050,
                          0x1p-1060 + DBL_TRUE_MIN,
                          1.0,
                          -1.5,
                          DBL_MAX};
  for (double v : cases) {
    EXPECT_EQ(exponent_of(v), std::ilogb(v)) << v;
  }
}

TEST(PowerOfTwoTest, ScalingIsLdexp) {
  // Significands with a last bit set lose it where the result is subnormal,
  // and overflow where it is too large: both as ldexp rounds them.
  const double values[] = {1.0,     -0x1.fffffffffffffp0, 0x1.0000000000001p0,
                           0x1.8p0, DBL_TRUE_MIN,         0x1.ffffp-1030,
                           DBL_MAX};
  const int ks[] = {-2200, -2098, -2097, -1075, -1074, -1073, -1023, -1022,
                    -600,  0,     600,   1023,  1024,  1076,  2046,  2098};
  for (double v : values) {
    for (int k : ks) {
      EXPECT_EQ(bits(times_power_of_two(v, k)), bits(std::ldexp(v, k))) << v << " * 2^" << k;
    }
  }
}

}  // namespace
}  // namespace cxfun
