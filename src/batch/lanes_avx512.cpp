// The vector kernels for eight lanes of AVX-512 (AVX512F). This file alone is built with
// -mavx512f (not -mfma: nothing may be contracted), and everything in it but
// the kernels' entry points has internal linkage, so no code built for AVX-512
// can stand in for a function that other files share.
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

constexpr int kLanes = 8;
typedef double Vector __attribute__((vector_size(8 * kLanes)));

// The zero-masked form with every lane selected: the plain _mm512_sqrt_pd
// starts from an undefined vector, which GCC 12 reports as uninitialised.
inline Vector root(Vector v) {
  return reinterpret_cast<Vector>(_mm512_maskz_sqrt_pd(0xff, reinterpret_cast<__m512d>(v)));
}

// AVX-512F has the fused multiply-add; only the real logarithm's and
// arctangent's fast paths use it, explicitly.
#define LANES_FUSED
constexpr bool kFused = true;
constexpr bool kClosedArctangent = true;
inline Vector fused(Vector a, Vector b, Vector c) {
  return reinterpret_cast<Vector>(_mm512_maskz_fmadd_pd(0xff, reinterpret_cast<__m512d>(a),
                                                        reinterpret_cast<__m512d>(b),
                                                        reinterpret_cast<__m512d>(c)));
}

#include "batch/sqrt_lanes.inc"
// The fast paths of the real logarithm and arctangent build on its helpers.
#include "batch/real_lanes.inc"
// The series kernels build on both, and the logarithms on lanes too.
#include "batch/arcsine_lanes.inc"
#include "batch/arctangent_lanes.inc"
#include "batch/log_lanes.inc"

}  // namespace

#define LANES_ENTRY(name) name##_8
#define LANES_WITH_LOGARITHMS
#include "batch/lanes_entries.inc"

}  // namespace cxfun::batch
