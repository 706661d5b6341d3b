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
// 0.86 to 0.91. Its series lanes take 0.67 to 0.83. The logarithms too: on
// two lanes without the fused multiply-add and without 64-bit shifts and
// comparisons, ln took 1.2 to 1.5 times the loop of single calls.
// clang-format off
constexpr Lanes kScalar{"scalar", 1, nullptr, nullptr, false, nullptr, nullptr, nullptr, nullptr, nullptr};
#if defined(__x86_64__)
constexpr Lanes kLevels[] = {
    {"sse2",   2, nullptr,      series_lanes_2, false, nullptr,    nullptr,       nullptr,        nullptr,          nullptr},
    {"avx2",   4, sqrt_lanes_4, series_lanes_4, true,  ln_lanes_4, cdlog_lanes_4, divide_lanes_4, real_log_lanes_4, real_atan2_lanes_4},
    {"avx512", 8, sqrt_lanes_8, series_lanes_8, true,  ln_lanes_8, cdlog_lanes_8, divide_lanes_8, real_log_lanes_8, real_atan2_lanes_8},
};
#elif defined(__SSE2__)
constexpr Lanes kLevels[] = {
    {"sse2", 2, nullptr, series_lanes_2, false, nullptr, nullptr, nullptr, nullptr, nullptr}};
#elif defined(__ARM_NEON)
constexpr Lanes kLevels[] = {
    {"neon", 2, sqrt_lanes_2, series_lanes_2, true, ln_lanes_2, cdlog_lanes_2, divide_lanes_2, real_log_lanes_2, real_atan2_lanes_2}};
#endif
// clang-format on

// Whether the CPU (and the system, which must save the wider registers)
// runs level i of kLevels.
bool cpu_has(int i) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (i == 1) return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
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

const Lanes* lanes_named(const char* name) {
  for (int i = 0; i < static_cast<int>(std::size(kLevels)); ++i) {
    if (std::strcmp(name, kLevels[i].name) == 0 && cpu_has(i)) return &kLevels[i];
  }
  return nullptr;
}

const Lanes& lanes() {
  // Chosen on the first call in the process; the initialisation of a static
  // is complete before any thread sees it.
  static const Lanes& chosen = choose();
  return chosen;
}

}  // namespace cxfun::batch
