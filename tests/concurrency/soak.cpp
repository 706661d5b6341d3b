// Soak: N calls of each of the ten exports (ten million by default) over
// random finite arguments, and N/4 elements of each of the ten batch
// functions in calls of 64, in two passes over the same arguments in one
// process. With T threads (default 1) every pass runs in T threads at once,
// each making all the calls, with no lock. Checks that no result changes
// between the passes or from one thread to another, that the heap and the
// resident set do not grow from the first pass to the second, that every
// batch's ending elements got their codes, and that each thread's
// routine-name stack is back at the user level with no message waiting. The
// single calls' arguments avoid every documented end of the process: no NaN
// or infinity, moduli far below the largest double, nothing within 1e-6 of
// the arctangent's singular band around |z| = 1, positive bases; the batches
// have an ending element (a NaN, an infinite part, z = i, z = 1, a base of
// 0 or -2) in every eighth place.
//
//   cxfun_soak [calls per export] [threads]
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "cxfun_batch.h"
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

constexpr int kBatchSize = 64;
constexpr int kEndingEvery = 8;

// Batch calls of each batch function per pass: N/4 elements.
long batch_calls(long calls) { return (calls / 4 + kBatchSize - 1) / kBatchSize; }

std::size_t block_count(long calls) {
  return 10 * static_cast<std::size_t>((calls + kBlock - 1) / kBlock) +
         10 * static_cast<std::size_t>(batch_calls(calls));
}

// Batches whose count or codes were wrong, over every thread and pass.
std::atomic<long> g_wrong_batches{0};

using UnaryBatch = std::size_t (*)(std::size_t, const double*, std::ptrdiff_t, double*,
                                   std::ptrdiff_t, unsigned char*);
using BaseBatch = std::size_t (*)(std::size_t, const double*, std::ptrdiff_t, const double*,
                                  std::ptrdiff_t, double*, std::ptrdiff_t, unsigned char*);

// The batch function of an export.
UnaryBatch unary_batch(const Export& e) {
  const std::string_view name = e.name;
  if (name == "asin") return cxfun_batch_asin;
  if (name == "acos") return cxfun_batch_acos;
  if (name == "atan") return cxfun_batch_atan;
  if (name == "asinh") return cxfun_batch_asinh;
  if (name == "acosh") return cxfun_batch_acosh;
  if (name == "atanh") return cxfun_batch_atanh;
  if (name == "sqrt") return cxfun_batch_sqrt;
  if (name == "ln") return cxfun_batch_ln;
  return nullptr;
}

// An ending input for each function that has one: element (a, b) and base.
// sqrt, ln and cdlog return on everything; they get a NaN, which they pass.
struct Ending {
  double a;
  double b;
  double base;
};

Ending ending_input(const Export& e, std::uint64_t pick) {
  const std::string_view name = e.name;
  const double nan = std::nan("");
  const double inf = INFINITY;
  if (name == "atan") return pick % 2 ? Ending{0.0, 1.0, 10.0} : Ending{nan, 0.5, 10.0};
  if (name == "atanh") return pick % 2 ? Ending{1.0, 0.0, 10.0} : Ending{inf, 1.0, 10.0};
  if (name == "log") return pick % 2 ? Ending{2.0, 3.0, 0.0} : Ending{2.0, 3.0, -2.0};
  if (e.routine != nullptr) return pick % 2 ? Ending{inf, 1.0, 10.0} : Ending{1.0, nan, 10.0};
  return {nan, 1.0, 2.0};
}

// One pass of batch calls of every batch function, a checksum of results
// and codes per call into sums from `block`. Every eighth element ends
// where the function has an ending input: its code must be nonzero, and
// the count must be the number of nonzero codes.
void batch_pass(long calls, std::vector<std::uint64_t>& sums, std::size_t block) {
  double z[kBatchSize][2];
  double base[kBatchSize];
  double w[kBatchSize][2];
  unsigned char status[kBatchSize];
  for (const Export& e : kExports) {
    Random random{
        cxfun::sampling::Sampler(0xBA7C0000ull + static_cast<std::uint64_t>(&e - kExports))};
    const bool ends = e.routine != nullptr || e.shape == Shape::kComplexBase;
    for (long c = 0; c < batch_calls(calls); ++c) {
      for (int k = 0; k < kBatchSize; ++k) {
        z[k][0] = argument(random);
        z[k][1] = argument(random);
        if (arctangent(e) && std::fabs(std::hypot(z[k][0], z[k][1]) - 1.0) < 1e-6) z[k][0] *= 2.0;
        base[k] = std::fabs(argument(random));
        if (base[k] == 0.0) base[k] = 2.0;
        if (k % kEndingEvery == kEndingEvery - 1) {
          const Ending end = ending_input(e, random.next());
          z[k][0] = end.a;
          z[k][1] = end.b;
          base[k] = end.base;
        }
      }
      std::size_t count = 0;
      if (const UnaryBatch f = unary_batch(e)) {
        count = f(kBatchSize, &z[0][0], sizeof z[0], &w[0][0], sizeof w[0], status);
      } else if (e.shape == Shape::kComplexBase) {
        count = cxfun_batch_log(kBatchSize, &z[0][0], sizeof z[0], base, sizeof base[0], &w[0][0],
                                sizeof w[0], status);
      } else {
        // cdlog: x is the real part, read with the stride of z.
        count = cxfun_batch_cdlog(kBatchSize, &z[0][0], sizeof z[0], base, sizeof base[0], &w[0][0],
                                  sizeof w[0], status);
      }
      std::uint64_t h = 0xCBF29CE484222325ull;
      std::size_t nonzero = 0;
      bool wrong = false;
      for (int k = 0; k < kBatchSize; ++k) {
        h = mix(mix(mix(h, w[k][0]), w[k][1]), static_cast<double>(status[k]));
        if (status[k] != CXFUN_BATCH_OK) ++nonzero;
        if (ends && k % kEndingEvery == kEndingEvery - 1 && status[k] < CXFUN_BATCH_STOP) {
          wrong = true;
        }
      }
      if (wrong || count != nonzero) g_wrong_batches.fetch_add(1);
      sums[block++] = h;
    }
  }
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
  batch_pass(calls, sums, block);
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

// The resident set now, from /proc/self/statm (its second field, in pages);
// -1 where it cannot be read.
long resident_kib() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return -1;
  long size = 0, resident = -1;
  if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = -1;
  std::fclose(statm);
  return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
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
  const long resident_at_start = resident_kib();
  if (threads == 1) {
    pass(calls, first[0]);
  } else {
    pass_in_threads(calls, first, unclean);
  }
  const std::size_t heap_after_first = mallinfo2().uordblks;
  const long resident_after_first = max_resident_kib();
  const long resident_after_warm_up = resident_kib();
  if (threads == 1) {
    pass(calls, second[0]);
  } else {
    pass_in_threads(calls, second, unclean);
  }
  const std::size_t heap_after_second = mallinfo2().uordblks;
  const long resident_after_second = max_resident_kib();
  const long resident_at_end = resident_kib();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf(
      "%ld calls of each of 10 exports and %ld batch calls of %d of each of 10 batch functions, "
      "twice, in %d thread%s, in %.1f s\n",
      calls, batch_calls(calls), kBatchSize, threads, threads == 1 ? "" : "s", seconds);
  std::printf("resident %ld KiB at the start, %ld after the first pass, %ld at the end\n",
              resident_at_start, resident_after_warm_up, resident_at_end);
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
    // The same for the resident set as it is at the end, which unlike the
    // peak also falls: after the first pass has touched every page the calls
    // need, the second must touch no new ones. The slack of 16 pages is for
    // the C run time's lazily touched memory (stdio buffers, the dynamic
    // loader's and the thread library's bookkeeping), not for the library;
    // a leak of 32 bytes per batch call or of an error record per ending
    // element exceeds it at the test suite's short soak already.
    verdict(resident_at_end >= 0 && resident_at_end - resident_after_warm_up <= 64,
            "the resident set after warm-up stays flat to the end");
  }
  verdict(g_wrong_batches.load() == 0,
          "every batch's ending elements got a stop or math-error code, and its count");
  if (threads == 1 && !state_is_clean()) unclean.fetch_add(1);
  verdict(unclean.load() == 0, "every stack is back at the user level with nothing waiting");
  std::printf("%d passed, %d failed\n", checked - failed, failed);
  return failed == 0 ? 0 : 1;
}
