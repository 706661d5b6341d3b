// The vector kernels for four lanes of AVX2. This file alone is built with
// -mavx2 (not -mfma: nothing may be contracted), and everything in it but
// the kernels' entry points has internal linkage, so no code built for AVX2
// can stand in for a function that other files share. The level also
// requires the fused multiply-add (lanes.cpp), which only the real
// logarithm's and arctangent's fast paths use, explicitly, in functions
// built for it (LANES_FUSED).
#include <immintrin.h>

#include <cfloat>
#include <cstddef>

#include "batch/lanes.h"
#include "complex/constants.h"
#include "runtime/real_atan2.h"
#include "runtime/real_log.h"
#include "runtime/real_tables.h"
#include "runtime/round_twice.h"

namespace cxfun::batch {
namespace {

constexpr int kLanes = 4;
typedef double Vector __attribute__((vector_size(8 * kLanes)));

inline Vector root(Vector v) {
  return reinterpret_cast<Vector>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(v)));
}

#define LANES_FUSED __attribute__((target("fma")))
constexpr bool kFused = true;
constexpr bool kClosedArctangent = true;
LANES_FUSED inline Vector fused(Vector a, Vector b, Vector c) {
  return reinterpret_cast<Vector>(_mm256_fmadd_pd(
      reinterpret_cast<__m256d>(a), reinterpret_cast<__m256d>(b), reinterpret_cast<__m256d>(c)));
}

#include "batch/sqrt_lanes.inc"
// The fast paths of the real logarithm and arctangent build on its helpers.
#include "batch/real_lanes.inc"
// The series kernels build on both, and the logarithms on lanes too.
#include "batch/arcsine_lanes.inc"
#include "batch/arctangent_lanes.inc"
#include "batch/log_lanes.inc"

}  // namespace

#define LANES_ENTRY(name) name##_4
#define LANES_WITH_LOGARITHMS
#include "batch/lanes_entries.inc"

}  // namespace cxfun::batch
