// The vector kernels for four lanes of AVX2. This file alone is built with
// -mavx2 (not -mfma: nothing may be contracted), and everything in it but
// the kernels' entry points has internal linkage, so no code built for AVX2
// can stand in for a function that other files share.
#include <immintrin.h>

#include <cfloat>
#include <cstddef>

#include "batch/lanes.h"
#include "complex/constants.h"

namespace cxfun::batch {
namespace {

constexpr int kLanes = 4;
typedef double Vector __attribute__((vector_size(8 * kLanes)));

inline Vector root(Vector v) {
  return reinterpret_cast<Vector>(_mm256_sqrt_pd(reinterpret_cast<__m256d>(v)));
}

#include "batch/sqrt_lanes.inc"
// The series kernels build on the helpers above.
#include "batch/arcsine_lanes.inc"
#include "batch/arctangent_lanes.inc"

}  // namespace

void sqrt_lanes_4(const double* a, const double* b, double* re, double* im, std::size_t count) {
  sqrt_lanes(a, b, re, im, count);
}

void series_lanes_4(SeriesKind kind, const double* a, const double* b, double* re, double* im,
                    unsigned char* taken, std::size_t count) {
  series_lanes(kind, a, b, re, im, taken, count);
}

}  // namespace cxfun::batch
