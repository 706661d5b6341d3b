// The method-choosing constants are fixed when the library is compiled;
// here they are worked out again from DMACH at run time, as their comments
// derive them, and must agree to the bit.
#include "complex/constants.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "errors/dmach.h"
#include "runtime/checked_math.h"

namespace cxfun {
namespace {

TEST(ConstantsTest, FollowFromTheMachineCharacteristics) {
  using namespace constants;
  const double eps = DMACH(3);
  EXPECT_EQ(kSeriesTerms, static_cast<int>(1.0 - 0.4343 * checked_log(eps)));
  const struct {
    const char* name;
    double fixed;
    double derived;
  } rows[] = {
      {"kNegligible", kNegligible, checked_sqrt(DMACH(4))},
      {"kModulusBound", kModulusBound, DMACH(2) / 1.415},
      {"kArcsineIdentity", kArcsineIdentity, checked_sqrt(6.0 * eps)},
      {"kArctangentIdentity", kArctangentIdentity, checked_sqrt(3.0 * eps)},
      {"kNearUnitBand", kNearUnitBand, checked_sqrt(DMACH(4))},
      {"kArctangentHuge", kArctangentHuge, 1.0 / eps},
      {"kSingularMargin", kSingularMargin, 10.0 * DMACH(4)},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(row.fixed), std::bit_cast<std::uint64_t>(row.derived))
        << row.name << ": fixed " << row.fixed << ", derived " << row.derived;
  }
}

}  // namespace
}  // namespace cxfun
