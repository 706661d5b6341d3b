// The vector kernels for two lanes of SSE2 (x86's baseline) or NEON (aarch64's).
#include <cfloat>
#include <cstddef>

#include "batch/lanes.h"
#include "complex/constants.h"

#if defined(__SSE2__)
#  include <emmintrin.h>
#elif defined(__ARM_NEON)
#  include <arm_neon.h>
#endif

#if defined(__SSE2__) || defined(__ARM_NEON)
namespace cxfun::batch {
namespace {

constexpr int kLanes = 2;
typedef double Vector __attribute__((vector_size(8 * kLanes)));

inline Vector root(Vector v) {
#  if defined(__SSE2__)
  return reinterpret_cast<Vector>(_mm_sqrt_pd(reinterpret_cast<__m128d>(v)));
#  else
  return reinterpret_cast<Vector>(vsqrtq_f64(reinterpret_cast<float64x2_t>(v)));
#  endif
}

#  include "batch/sqrt_lanes.inc"
// The series kernels build on the helpers above.
#  include "batch/arcsine_lanes.inc"
#  include "batch/arctangent_lanes.inc"

}  // namespace

void sqrt_lanes_2(const double* a, const double* b, double* re, double* im, std::size_t count) {
  sqrt_lanes(a, b, re, im, count);
}

void series_lanes_2(SeriesKind kind, const double* a, const double* b, double* re, double* im,
                    unsigned char* taken, std::size_t count) {
  series_lanes(kind, a, b, re, im, taken, count);
}

}  // namespace cxfun::batch
#endif
