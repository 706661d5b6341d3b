#include "batch/lanes.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace cxfun::batch {
namespace {

static_assert(magnitude_bits(0x1p1020) == 0x7fb0000000000000ULL);
static_assert(magnitude_bits(-0x1p-1022) == 0x0010000000000000ULL);
static_assert(magnitude_bits(-0.25) == 0x3fd0000000000000ULL);

// SSE2 runs the square root through the single path: its two lanes took
// 1.23 to 1.27 times the time of a loop of single calls (cxfun_batch_bench,
// one run, the three regions), where the single path in the batch takes
// 0.86 to 0.91. Its series lanes take 0.67 to 0.83.
// clang-format off
constexpr Lanes kScalar{"scalar", 1, nullptr, nullptr};
#if defined(__x86_64__)
constexpr Lanes kLevels[] = {
    {"sse2",   2, nullptr,      series_lanes_2},
    {"avx2",   4, sqrt_lanes_4, series_lanes_4},
    {"avx512", 8, sqrt_lanes_8, series_lanes_8},
};
#elif defined(__SSE2__)
constexpr Lanes kLevels[] = {{"sse2", 2, nullptr, series_lanes_2}};
#elif defined(__ARM_NEON)
constexpr Lanes kLevels[] = {{"neon", 2, sqrt_lanes_2, series_lanes_2}};
#endif
// clang-format on

// Whether the CPU (and the system, which must save the wider registers)
// runs level i of kLevels.
bool cpu_has(int i) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (i == 1) return __builtin_cpu_supports("avx2") != 0;
  if (i == 2) return __builtin_cpu_supports("avx512f") != 0;
#endif
  return i == 0;
}

const Lanes& choose() {
  // The best level the CPU has, then the cap: a named level below it, or
  // scalar. A value that names no level (or one above the CPU's) caps
  // nothing.
  int best = -1;
  for (int i = 0; i < static_cast<int>(std::size(kLevels)); ++i) {
    if (cpu_has(i)) best = i;
  }
  if (const char* cap = std::getenv("CXFUN_SIMD")) {
    if (std::strcmp(cap, "scalar") == 0) return kScalar;
    for (int i = 0; i < best; ++i) {
      if (std::strcmp(cap, kLevels[i].name) == 0) best = i;
    }
  }
  return best < 0 ? kScalar : kLevels[best];
}

}  // namespace

const Lanes& lanes() {
  // Chosen on the first call in the process; the initialisation of a static
  // is complete before any thread sees it.
  static const Lanes& chosen = choose();
  return chosen;
}

}  // namespace cxfun::batch
