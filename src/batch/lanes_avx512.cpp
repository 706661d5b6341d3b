// The vector kernels for eight lanes of AVX-512 (AVX512F). This file alone is built with
// -mavx512f (not -mfma: nothing may be contracted), and everything in it but
// the kernels' entry points has internal linkage, so no code built for AVX-512
// can stand in for a function that other files share.
#include <immintrin.h>

#include <cfloat>
#include <cstddef>

#include "batch/lanes.h"
#include "complex/constants.h"

namespace cxfun::batch {
namespace {

constexpr int kLanes = 8;
typedef double Vector __attribute__((vector_size(8 * kLanes)));

// The zero-masked form with every lane selected: the plain _mm512_sqrt_pd
// starts from an undefined vector, which GCC 12 reports as uninitialised.
inline Vector root(Vector v) {
  return reinterpret_cast<Vector>(_mm512_maskz_sqrt_pd(0xff, reinterpret_cast<__m512d>(v)));
}

#include "batch/sqrt_lanes.inc"
// The series kernels build on the helpers above.
#include "batch/arcsine_lanes.inc"
#include "batch/arctangent_lanes.inc"

}  // namespace

void sqrt_lanes_8(const double* a, const double* b, double* re, double* im, std::size_t count) {
  sqrt_lanes(a, b, re, im, count);
}

void series_lanes_8(SeriesKind kind, const double* a, const double* b, double* re, double* im,
                    unsigned char* taken, std::size_t count) {
  series_lanes(kind, a, b, re, im, taken, count);
}

}  // namespace cxfun::batch
