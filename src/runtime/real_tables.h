// The constants of the real logarithm and two-argument arctangent, written
// by tools/rounding/make_tables from MPFR (real_tables.inc).
#ifndef CXFUN_RUNTIME_REAL_TABLES_H
#define CXFUN_RUNTIME_REAL_TABLES_H

#include "runtime/double_double.h"

namespace cxfun::real {

// One step of the logarithm's argument reduction: the factor of the
// significand M (r, or r / 2 where M is halved) and -ln r.
struct LogEntry {
  double r;
  Triple minus_log_r;
};

// The first logarithm table entry whose significand is halved (1 + 106/256
// is just above sqrt 2).
constexpr int kHalveFrom = 106;

#include "runtime/real_tables.inc"

}  // namespace cxfun::real

#endif
