// The constants of the real logarithm and two-argument arctangent, written
// by tools/rounding/make_tables from MPFR (real_tables.inc).
#ifndef CXFUN_RUNTIME_REAL_TABLES_H
#define CXFUN_RUNTIME_REAL_TABLES_H

#include <cstdint>

#include "runtime/double_double.h"

namespace cxfun::real {

// One step of the logarithm's argument reduction: the factor r of the
// reduced significand m and -ln r.
struct LogEntry {
  double r;
  Triple minus_log_r;
};

// The significands M of [1, 2) rounded to j / 256 from j = kHalveFrom on
// (1 + 106/256 is just above sqrt 2) are halved, and the exponent grows by
// one. The table starts at that j, so that the bits of x minus those of
// kLogHalvingPoint = (1 + (kHalveFrom - 1/2) / 256) / 2 give the table's
// index (bits 44 to 51), the exponent (bits 52 up, with the halving) and,
// subtracted from x, the reduced significand.
constexpr int kHalveFrom = 106;
constexpr std::uint64_t kLogHalvingPoint =
    0x3fe0000000000000ULL | (static_cast<std::uint64_t>(2 * kHalveFrom - 1) << 43);

#include "runtime/real_tables.inc"

}  // namespace cxfun::real

#endif
