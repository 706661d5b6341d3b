// The vector kernels for two lanes of SSE2 (x86's baseline) or NEON (aarch64's).
#include <cfloat>
#include <cstddef>

#include "batch/lanes.h"
#include "complex/constants.h"
#include "runtime/real_atan2.h"
#include "runtime/real_log.h"
#include "runtime/real_tables.h"
#include "runtime/round_twice.h"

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

// The fused multiply-add, which every aarch64 CPU has and SSE2 lacks; only
// the real logarithm's and arctangent's fast paths use it, explicitly.
#  define LANES_FUSED
#  if defined(__ARM_NEON)
constexpr bool kFused = true;
inline Vector fused(Vector a, Vector b, Vector c) {
  return reinterpret_cast<Vector>(vfmaq_f64(reinterpret_cast<float64x2_t>(c),
                                            reinterpret_cast<float64x2_t>(a),
                                            reinterpret_cast<float64x2_t>(b)));
}
#  else
constexpr bool kFused = false;
[[maybe_unused]] inline Vector fused(Vector, Vector, Vector c) { return c; }  // never called
#  endif
// The arctangent's closed formula on lanes needs the fast paths of the real
// logarithm and arctangent, which run at a profit only with the fused
// multiply-add (lanes.cpp).
constexpr bool kClosedArctangent = kFused;

#  include "batch/sqrt_lanes.inc"
// The fast paths of the real logarithm and arctangent build on its helpers.
#  include "batch/real_lanes.inc"
// The series kernels build on both.
#  include "batch/arcsine_lanes.inc"
#  include "batch/arctangent_lanes.inc"
// The logarithms on lanes, on NEON only (lanes.cpp says why).
#  if defined(__ARM_NEON)
#    include "batch/log_lanes.inc"
#  endif

}  // namespace

#  define LANES_ENTRY(name) name##_2
#  if defined(__ARM_NEON)
#    define LANES_WITH_LOGARITHMS
#  endif
#  include "batch/lanes_entries.inc"

}  // namespace cxfun::batch
#endif
