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

// The tables and kHalveFrom, the first significand j / 256 that the
// logarithm's reduction halves.
#include "runtime/real_tables.inc"

// The table starts at j = kHalveFrom, so that the bits of x minus those of
// kLogHalvingPoint = (1 + (kHalveFrom - 1/2) / 256) / 2 give the table's
// index (bits 44 to 51), the exponent (bits 52 up, with the halving) and,
// subtracted from x, the reduced significand.
constexpr std::uint64_t kLogHalvingPoint =
    0x3fe0000000000000ULL | (static_cast<std::uint64_t>(2 * kHalveFrom - 1) << 43);

}  // namespace cxfun::real

#endif
