// Soak: N calls of each of the ten exports (ten million by default) over
// random finite arguments, in two passes over the same arguments in one
// process. With T threads (default 1) every pass runs in T threads at once,
// each making all the calls, with no lock. Checks that no result changes
// between the passes or from one thread to another, that the heap and the
// resident set do not grow from the first pass to the second, and that each
// thread's routine-name stack is back at the user level with no message
// waiting. The arguments avoid every documented end of the process: no NaN
// or infinity, moduli far below the largest double, nothing within 1e-6 of
// the arctangent's singular band around |z| = 1, positive bases.
//
//   cxfun_soak [calls per export] [threads]
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "errors/error_state.h"
#include "exports.h"
#include "samples.h"

namespace {

constexpr int kBlock = 4096;  // calls per checksum

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A cross-built soak runs under a user-mode emulator (qemu), whose own
// memory for every new thread is part of the process's resident set.
#if defined(CXFUN_CROSS_BUILT)
constexpr bool kEmulated = true;
#else
constexpr bool kEmulated = false;
#endif

// The samples' fixed-seed generator: the same sequence in both passes.
struct Random {
  cxfun::sampling::Sampler sampler;
  std::uint64_t next() { return sampler.next(); }
  double uniform(double low, double high) { return low + (high - low) * sampler.uniform(); }
};

// A finite double: small, moderate, or of any size from 2^-1000 to 2^1000.
double argument(Random& random) {
  switch (random.next() % 4) {
    case 0:
      return random.uniform(-0.2, 0.2);
    case 1:
      return random.uniform(-4.0, 4.0);
    case 2:
      return random.uniform(-1e6, 1e6);
    default: {
      const double sign = random.next() & 1 ? -1.0 : 1.0;
      const int exponent = static_cast<int>(random.next() % 2001) - 1000;
      return sign * std::ldexp(random.uniform(1.0, 2.0), exponent);
    }
  }
}

using cxfun::testing::Export;
using cxfun::testing::kExports;
using cxfun::testing::Shape;

// The exports whose routine is the arctangent, with its singular band.
bool arctangent(const Export& e) { return e.routine == cxfun::ZATAN || e.routine == cxfun::ZATANH; }

std::uint64_t mix(std::uint64_t h, double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return (h ^ u) * 0x100000001B3ull;
}

std::size_t block_count(long calls) {
  return 10 * static_cast<std::size_t>((calls + kBlock - 1) / kBlock);
}

// One pass over every export: one checksum per block of calls. The sums are
// allocated and written before the first pass, so neither pass allocates or
// touches new memory of its own.
void pass(long calls, std::vector<std::uint64_t>& sums) {
  std::size_t block = 0;
  for (const Export& e : kExports) {
    Random random{
        cxfun::sampling::Sampler(0x5EED0000ull + static_cast<std::uint64_t>(&e - kExports))};
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (long k = 0; k < calls; ++k) {
      double a = argument(random);
      double b = argument(random);
      if (arctangent(e) && std::fabs(std::hypot(a, b) - 1.0) < 1e-6) a *= 2.0;
      double base = std::fabs(argument(random));
      if (base == 0.0) base = 2.0;
      double re, im;
      switch (e.shape) {
        case Shape::kComplex:
          e.function(&a, &b, &re, &im);
          break;
        case Shape::kRealPair:
          e.function(&a, &base, &re, &im);
          break;
        case Shape::kComplexBase:
          e.base_function(&a, &b, &base, &re, &im);
          break;
      }
      h = mix(mix(h, re), im);
      if ((k + 1) % kBlock == 0 || k + 1 == calls) {
        sums[block++] = h;
        h = 0xCBF29CE484222325ull;
      }
    }
  }
}

// Whether the calling thread's error state is back at the user level with
// nothing waiting.
bool state_is_clean() {
  const cxfun::ErrorState& s = cxfun::ensure_error_state();
  return s.depth == 1 && s.message_length == 0 && s.param_end == 1;
}

// One pass in `threads` threads at once, each into its own sums; counts the
// threads whose error state is not clean at the end.
void pass_in_threads(long calls, std::vector<std::vector<std::uint64_t>>& sums,
                     std::atomic<int>& unclean) {
  std::vector<std::thread> running;
  for (std::vector<std::uint64_t>& mine : sums) {
    running.emplace_back([&, calls] {
      pass(calls, mine);
      if (!state_is_clean()) unclean.fetch_add(1);
    });
  }
  for (std::thread& thread : running) thread.join();
}

long max_resident_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const long calls = argc > 1 ? std::atol(argv[1]) : 10000000L;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 1;
  if (calls <= 0 || threads <= 0) {
    std::fprintf(stderr, "usage: cxfun_soak [calls per export] [threads]\n");
    return 2;
  }
  int checked = 0;
  int failed = 0;
  auto verdict = [&checked, &failed](bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    ++checked;
    if (!ok) ++failed;
  };

  const auto start = std::chrono::steady_clock::now();
  const std::size_t blocks = block_count(calls);
  std::vector<std::vector<std::uint64_t>> first(static_cast<std::size_t>(threads),
                                                std::vector<std::uint64_t>(blocks, 0));
  std::vector<std::vector<std::uint64_t>> second(static_cast<std::size_t>(threads),
                                                 std::vector<std::uint64_t>(blocks, 1));
  std::atomic<int> unclean{0};
  if (threads == 1) {
    pass(calls, first[0]);
  } else {
    pass_in_threads(calls, first, unclean);
  }
  const std::size_t heap_after_first = mallinfo2().uordblks;
  const long resident_after_first = max_resident_kib();
  if (threads == 1) {
    pass(calls, second[0]);
  } else {
    pass_in_threads(calls, second, unclean);
  }
  const std::size_t heap_after_second = mallinfo2().uordblks;
  const long resident_after_second = max_resident_kib();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("%ld calls of each of 10 exports, twice, in %d thread%s, in %.1f s\n", calls, threads,
              threads == 1 ? "" : "s", seconds);
  std::printf("heap in use %zu -> %zu bytes, max resident %ld -> %ld KiB\n", heap_after_first,
              heap_after_second, resident_after_first, resident_after_second);
  std::size_t differing = 0;
  for (int t = 0; t < threads; ++t) {
    for (std::size_t k = 0; k < blocks; ++k) {
      if (first[static_cast<std::size_t>(t)][k] != first[0][k]) ++differing;
      if (second[static_cast<std::size_t>(t)][k] != first[0][k]) ++differing;
    }
  }
  verdict(differing == 0, "every block of results is the same in both passes and every thread");
  verdict(heap_after_second <= heap_after_first, "the heap does not grow");
  if ((kSanitized || kEmulated) && threads > 1) {
    // The sanitizers' run time and an emulator keep memory of their own for
    // every new thread, so there the resident set says nothing about the
    // library.
    std::printf("skipped: the resident set, with a sanitizer or an emulator and new threads\n");
  } else {
    // A leak of a byte per call would add megabytes; a few pages of slack
    // allow for the run time's own lazily touched memory.
    verdict(resident_after_second - resident_after_first <= 64, "the resident set does not grow");
  }
  if (threads == 1 && !state_is_clean()) unclean.fetch_add(1);
  verdict(unclean.load() == 0, "every stack is back at the user level with nothing waiting");
  std::printf("%d passed, %d failed\n", checked - failed, failed);
  return failed == 0 ? 0 : 1;
}
