// cxfun_bench: every export against its C library counterpart, on the same
// fixed-seed inputs, through the same call shape (four or five addresses of
// doubles, called through a pointer).
//
//   cxfun_bench [--library=PATH] [--baseline=PATH] [--benchmark_repetitions=5]
//               [--benchmark_enable_random_interleaving=true] [other Google Benchmark flags]
//
// With --library the library's side of every pair is taken from the shared
// library at PATH, opened with dlopen as a host does, instead of the copy
// linked into the benchmark; thread-local storage is then reached the way a
// host that loads the library at run time reaches it. With --baseline a
// second shared library (another version of the library) is measured in the
// same run on the same inputs, and the table gives both ratios and the
// change between them, so that a comparison of two versions does not depend
// on how busy the machine was in two separate runs.
//
// Each benchmark runs one call per iteration, cycling through 4096 inputs of
// one region (tests/support/samples.h): the series region (modulus up to
// 0.1), moduli 0.1 to 100 in all quadrants, and large moduli. None of the
// inputs ends the process. After the run it prints a table: export, region,
// ns per call for the library and for the C library (medians when repeated),
// and their ratio; then the time of the library's own kernels alone and of
// one push and pop of the routine-name stack, and the latency and throughput
// of the library's real logarithm and two-argument arctangent against the C
// library's log and atan2, and what the writes of the floating-point control
// and status register cost a call (a caller in other modes, a flag taken
// back) against the common path, which writes none. Before the run it counts the
// heap allocations of every export in a first and a second pass over its
// inputs.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "complex/direct.h"
#include "complex/inline_routines.h"
#include "complex/series.h"
#include "errors/routine_stack.h"
#include "exports.h"
#include "medians.h"
#include "runtime/real_atan2.h"
#include "runtime/real_log.h"
#include "samples.h"

// Heap allocations, counted for the whole process: every operator new of
// the C++ library and every malloc, calloc and realloc reach one of these.
namespace {
std::atomic<long> g_allocations{0};
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
}

namespace cxfun {
namespace {

using sampling::Inputs;
using sampling::Region;
using testing::Export;
using testing::Shape;

// The exports measured against their C library counterparts, with the
// library's side replaced when --library names a shared library; and, with
// --baseline, the same exports with the library's side from the baseline
// library.
std::vector<Export> g_pairs(std::begin(testing::kExports), std::end(testing::kExports));
std::vector<Export> g_baseline;

// Takes the library's side of every pair in `pairs` from the shared library
// at path.
void use_library(const char* path, std::vector<Export>& pairs) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "cxfun_bench: %s\n", dlerror());
    std::exit(1);
  }
  for (Export& p : pairs) {
    void* symbol = dlsym(library, (std::string("cxfun_") + p.name).c_str());
    if (symbol == nullptr) {
      std::fprintf(stderr, "cxfun_bench: %s has no cxfun_%s\n", path, p.name);
      std::exit(1);
    }
    if (p.shape == Shape::kComplexBase) {
      p.base_function = reinterpret_cast<testing::BaseFn>(symbol);
    } else {
      p.function = reinterpret_cast<testing::ComplexFn>(symbol);
    }
  }
  std::printf("%s side from %s (dlopen)\n\n", &pairs == &g_baseline ? "Baseline" : "Library", path);
}

constexpr int kInputs = 4096;  // per region; a power of two for the index mask
constexpr std::uint64_t kSeed = 20261212;
constexpr Region kBenchRegions[] = {Region::kSeries, Region::kMiddle, Region::kLarge};

Inputs region_inputs(const Export& p, Region region) {
  return sampling::region_inputs(p.shape == Shape::kRealPair, region, kInputs, kSeed);
}

// One call per iteration through the pointer, as a host makes it.
void run_complex(benchmark::State& state, testing::ComplexFn fn, const Inputs& in) {
  benchmark::DoNotOptimize(fn);
  double re = 0;
  double im = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    fn(&in.a[i], &in.b[i], &re, &im);
    benchmark::DoNotOptimize(re);
    benchmark::DoNotOptimize(im);
    i = (i + 1) & (kInputs - 1);
  }
}

void run_base(benchmark::State& state, testing::BaseFn fn, const Inputs& in) {
  benchmark::DoNotOptimize(fn);
  double re = 0;
  double im = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    fn(&in.a[i], &in.b[i], &testing::kLibcBase, &re, &im);
    benchmark::DoNotOptimize(re);
    benchmark::DoNotOptimize(im);
    i = (i + 1) & (kInputs - 1);
  }
}

// Calls every input of every region once and returns the number of heap
// allocations made meanwhile.
long allocations_per_pass(const Export& p, const std::vector<Inputs>& regions, bool ours) {
  const long before = g_allocations.load();
  double re = 0;
  double im = 0;
  for (const Inputs& in : regions) {
    for (int i = 0; i < kInputs; ++i) {
      if (p.shape == Shape::kComplexBase) {
        (ours ? p.base_function : p.libc_base)(&in.a[i], &in.b[i], &testing::kLibcBase, &re, &im);
      } else {
        (ours ? p.function : p.libc)(&in.a[i], &in.b[i], &re, &im);
      }
      benchmark::DoNotOptimize(re);
    }
  }
  return g_allocations.load() - before;
}

// Counts the allocations of a first pass over all inputs (it holds the first
// call, which may fill caches) and of a second pass.
void report_allocations(const std::vector<std::vector<Inputs>>& inputs) {
  // The count must see an allocation that is known to happen.
  const long probe = g_allocations.load();
  benchmark::DoNotOptimize(std::vector<double>(3).data());
  if (g_allocations.load() == probe) {
    std::fprintf(stderr, "cxfun_bench: the allocation count sees no allocation\n");
    std::exit(1);
  }
  std::printf("Heap allocations in a first and a second pass of %d calls per export:\n",
              kInputs * static_cast<int>(std::size(kBenchRegions)));
  int k = 0;
  for (const Export& p : g_pairs) {
    const std::vector<Inputs>& regions = inputs[static_cast<std::size_t>(k++)];
    const long ours_first = allocations_per_pass(p, regions, true);
    const long ours = allocations_per_pass(p, regions, true);
    const long theirs_first = allocations_per_pass(p, regions, false);
    const long theirs = allocations_per_pass(p, regions, false);
    std::printf("  cxfun_%-6s %ld, %ld    %-9s %ld, %ld\n", p.name, ours_first, ours, p.libc_name,
                theirs_first, theirs);
  }
  std::printf("\n");
}

// The routine-name stack's protocol on its own: one push and one pop of a
// six-character name with no error recorded, as every numerical routine
// does on entry and exit.
[[gnu::noinline]] void scoped_routine() {
  RoutineScope scope("ZASIN ");
  benchmark::ClobberMemory();
}

// The same call with nothing in it: what the loop and the call cost around
// the push and pop.
[[gnu::noinline]] void empty_routine() { benchmark::ClobberMemory(); }

void BM_push_pop(benchmark::State& state) {
  for (auto _ : state) scoped_routine();
}

void BM_empty_call(benchmark::State& state) {
  for (auto _ : state) empty_routine();
}

// The library's own kernels alone (complex/series.h, inline_routines.h,
// direct.h, the real functions), without the routine-name stack, the error
// layer and the calls between routines: a lower bound for what the
// library's method costs on these inputs.
namespace floor {

void asin_series(const double* a, const double* b, double* re, double* im) {
  const Complex w = series::arcsine(Complex{*a, *b});
  *re = w.re;
  *im = w.im;
}

void atan_series(const double* a, const double* b, double* re, double* im) {
  const Complex w = series::arctangent(Complex{*a, *b});
  *re = w.re;
  *im = w.im;
}

// The logarithmic method for z' in the first quadrant: two square roots, a
// logarithm and an arctangent, G = V * U + z' as ZASIN forms it.
void asin_logarithmic(const double* a, const double* b, double* re, double* im) {
  using namespace root_log_detail;
  const double x = std::fabs(*a);
  const double y = std::fabs(*b);
  const Complex u = sqrt_zeroing_nan(Complex{x + 1.0, y + 0.0});
  const Complex v = sqrt_zeroing_nan(Complex{x - 1.0, y - 0.0});
  const Complex g{(v.re * u.re - v.im * u.im) + x, (v.re * u.im + v.im * u.re) + y};
  *re = constants::kHalfPi - (0.0 * 0.0 - 1.0 * real_atan2(g.im, g.re));
  *im = -log_wide(modulus_wide(g.re, g.im));
}

// The arctangent's closed formula: a modulus, an arctangent, a logarithm.
void atan_closed(const double* a, const double* b, double* re, double* im) {
  const double x = *a;
  const double y = *b;
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  const double r = modulus_detail::modulus_below_bound(std::fmax(ax, ay), std::fmin(ax, ay));
  const double r2 = r * r;
  *re = 0.5 * real_atan2(x * 2.0, 1.0 - r2);
  *im = 0.25 * real_log(((r2 + y * 2.0) + 1.0) / ((r2 - y * 2.0) + 1.0));
}

// ln z divided by the base's logarithm with a 64-bit significand, the
// base's logarithm known (the library keeps the last base's): the
// logarithm, the arctangent and two divisions rounded once.
void log_base(const double* a, const double* b, const double* base, double* re, double* im) {
  static const RealLog64 d = real_log_64(*base);
  const Complex l = direct::log_passing_nan(Complex{*a, *b});
  const Complex q = direct::quotient_rounded_once(l, d);
  *re = q.re;
  *im = q.im;
}

}  // namespace floor

// The library's real logarithm and two-argument arctangent against the C
// library's log and atan2, through a pointer each, on the middle region's
// parts (|real part| for the logarithm). Latency: each call waits for the
// one before (its argument is the next input plus 0 times the last
// result); throughput: independent calls.
namespace primitives {

using Log = double (*)(double);
using Atan2 = double (*)(double, double);

double libc_log(double x) { return std::log(x); }
double libc_atan2(double y, double x) { return std::atan2(y, x); }

void log_latency(benchmark::State& state, Log fn, const Inputs& in) {
  benchmark::DoNotOptimize(fn);
  double r = 0.0;
  std::size_t i = 0;
  for (auto _ : state) {
    r = fn(std::fabs(in.a[i]) + r * 0.0);
    i = (i + 1) & (kInputs - 1);
  }
  benchmark::DoNotOptimize(r);
}

void log_throughput(benchmark::State& state, Log fn, const Inputs& in) {
  benchmark::DoNotOptimize(fn);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fn(std::fabs(in.a[i])));
    i = (i + 1) & (kInputs - 1);
  }
}

void atan2_latency(benchmark::State& state, Atan2 fn, const Inputs& in) {
  benchmark::DoNotOptimize(fn);
  double r = 0.0;
  std::size_t i = 0;
  for (auto _ : state) {
    r = fn(in.b[i] + r * 0.0, in.a[i]);
    i = (i + 1) & (kInputs - 1);
  }
  benchmark::DoNotOptimize(r);
}

void atan2_throughput(benchmark::State& state, Atan2 fn, const Inputs& in) {
  benchmark::DoNotOptimize(fn);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fn(in.b[i], in.a[i]));
    i = (i + 1) & (kInputs - 1);
  }
}

// Registers real_<name>/<kind> and libc_<name>/<kind> for both kinds.
void register_primitives(const Inputs* in) {
  using benchmark::RegisterBenchmark;
  using benchmark::State;
  RegisterBenchmark("real_ln/latency", [in](State& s) { log_latency(s, real_log, *in); });
  RegisterBenchmark("libc_ln/latency", [in](State& s) { log_latency(s, libc_log, *in); });
  RegisterBenchmark("real_ln/throughput", [in](State& s) { log_throughput(s, real_log, *in); });
  RegisterBenchmark("libc_ln/throughput", [in](State& s) { log_throughput(s, libc_log, *in); });
  RegisterBenchmark("real_atan2/latency", [in](State& s) { atan2_latency(s, real_atan2, *in); });
  RegisterBenchmark("libc_atan2/latency", [in](State& s) { atan2_latency(s, libc_atan2, *in); });
  RegisterBenchmark("real_atan2/throughput",
                    [in](State& s) { atan2_throughput(s, real_atan2, *in); });
  RegisterBenchmark("libc_atan2/throughput",
                    [in](State& s) { atan2_throughput(s, libc_atan2, *in); });
}

}  // namespace primitives

// The caller's floating-point state (runtime/floating_point_state.h). The
// common path reads the control and status register twice and writes it
// never; a caller in other modes (here rounding upward) has it written on
// entry and on return, and a call whose way to a finite result raises
// overflow has it written once to take the flag back: ln with both parts
// near 1e200, whose arctangent's range test overflows, against ln with both
// parts near 1e100, which takes the same path and raises nothing. The
// register's own read and write alone come last.
namespace caller_state {

// The middle region's inputs times `scale`.
Inputs scaled(const Inputs& in, double scale) {
  Inputs s = in;
  for (double& v : s.a) v *= scale;
  for (double& v : s.b) v *= scale;
  return s;
}

void in_mode(benchmark::State& state, testing::ComplexFn fn, const Inputs& in, int mode) {
  std::fesetround(mode);
  run_complex(state, fn, in);
  std::fesetround(FE_TONEAREST);
}

// The register alone: a read, and writes that change a flag (as taking a
// flag back does) or the rounding mode (as entering the library's state
// and returning to the caller's do), two writes per iteration either way.
#if defined(__x86_64__) || defined(__i386__)
void register_read(benchmark::State& state) {
  for (auto _ : state) {
    unsigned v;
    asm volatile("stmxcsr %0" : "=m"(v));
    benchmark::DoNotOptimize(v);
  }
}

void register_writes(benchmark::State& state, unsigned bits) {
  unsigned v;
  asm volatile("stmxcsr %0" : "=m"(v));
  const unsigned other = v ^ bits;
  for (auto _ : state) {
    asm volatile("ldmxcsr %0" : : "m"(other));
    asm volatile("ldmxcsr %0" : : "m"(v));
  }
}
constexpr unsigned kFlagBit = 0x20;         // inexact
constexpr unsigned kRoundingBits = 0x4000;  // upward
#elif defined(__aarch64__)
void register_read(benchmark::State& state) {
  for (auto _ : state) {
    unsigned long v;
    asm volatile("mrs %0, fpsr" : "=r"(v));
    benchmark::DoNotOptimize(v);
  }
}

void register_writes(benchmark::State& state, unsigned long bits) {
  unsigned long fpsr, fpcr;
  asm volatile("mrs %0, fpsr" : "=r"(fpsr));
  asm volatile("mrs %0, fpcr" : "=r"(fpcr));
  if (bits == 0x10) {
    for (auto _ : state) {
      asm volatile("msr fpsr, %0" : : "r"(fpsr ^ bits));
      asm volatile("msr fpsr, %0" : : "r"(fpsr));
    }
  } else {
    for (auto _ : state) {
      asm volatile("msr fpcr, %0" : : "r"(fpcr ^ bits));
      asm volatile("msr fpcr, %0" : : "r"(fpcr));
    }
  }
}
constexpr unsigned long kFlagBit = 0x10;            // FPSR inexact
constexpr unsigned long kRoundingBits = 1ul << 22;  // FPCR upward
#endif

void register_benchmarks(const Export& sqrt, const Export& ln, const Inputs* middle_sqrt,
                         const Inputs* middle_ln) {
  using benchmark::RegisterBenchmark;
  using benchmark::State;
  static const Inputs near_1e100 = scaled(*middle_ln, 1e100);
  static const Inputs near_1e200 = scaled(*middle_ln, 1e200);
  const testing::ComplexFn sqrt_fn = sqrt.function;
  const testing::ComplexFn ln_fn = ln.function;
  RegisterBenchmark("state_sqrt/own",
                    [=](State& s) { in_mode(s, sqrt_fn, *middle_sqrt, FE_TONEAREST); });
  RegisterBenchmark("state_sqrt/upward",
                    [=](State& s) { in_mode(s, sqrt_fn, *middle_sqrt, FE_UPWARD); });
  RegisterBenchmark("state_ln/own", [=](State& s) { in_mode(s, ln_fn, *middle_ln, FE_TONEAREST); });
  RegisterBenchmark("state_ln/upward", [=](State& s) { in_mode(s, ln_fn, *middle_ln, FE_UPWARD); });
  RegisterBenchmark("state_ln/1e100",
                    [=](State& s) { in_mode(s, ln_fn, near_1e100, FE_TONEAREST); });
  RegisterBenchmark("state_ln/1e200",
                    [=](State& s) { in_mode(s, ln_fn, near_1e200, FE_TONEAREST); });
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__)
  RegisterBenchmark("state_register/read", register_read);
  RegisterBenchmark("state_register/flag_writes", [](State& s) { register_writes(s, kFlagBit); });
  RegisterBenchmark("state_register/mode_writes",
                    [](State& s) { register_writes(s, kRoundingBits); });
#endif
}

}  // namespace caller_state

// Collects the results while the console reporter shows them, and prints
// the side-by-side table at the end.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    medians_.take(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const std::map<std::string, double>& times = medians_.ns();
    const bool baseline = !g_baseline.empty();
    std::printf("\n%-7s %-8s %12s %12s %8s", "export", "region", "cxfun ns", "libc ns", "ratio");
    if (baseline) std::printf(" %12s %8s %8s", "baseline ns", "ratio", "change");
    std::printf("\n");
    for (const Export& p : g_pairs) {
      for (Region region : kBenchRegions) {
        const std::string key = std::string(p.name) + "/" + sampling::region_name(region);
        const auto ours = times.find("cxfun_" + key);
        const auto theirs = times.find("libc_" + key);
        if (ours == times.end() || theirs == times.end()) continue;
        const double ratio = ours->second / theirs->second;
        std::printf("%-7s %-8s %12.1f %12.1f %8.2f", p.name, sampling::region_name(region),
                    ours->second, theirs->second, ratio);
        const auto base = times.find("baseline_" + key);
        if (base != times.end()) {
          const double base_ratio = base->second / theirs->second;
          std::printf(" %12.1f %8.2f %+7.1f%%", base->second, base_ratio,
                      100.0 * (ratio / base_ratio - 1.0));
        }
        std::printf("\n");
      }
    }
    std::printf("\n%-18s %12s %12s %8s\n", "real function", "cxfun ns", "libc ns", "ratio");
    for (const char* key : {"ln/latency", "ln/throughput", "atan2/latency", "atan2/throughput"}) {
      const auto ours = times.find(std::string("real_") + key);
      const auto theirs = times.find(std::string("libc_") + key);
      if (ours == times.end() || theirs == times.end()) continue;
      std::printf("%-18s %12.1f %12.1f %8.2f\n", key, ours->second, theirs->second,
                  ours->second / theirs->second);
    }
    std::printf("\nthe library's kernels alone (no routine-name stack, no error layer):\n");
    for (const auto& [name, ns] : times) {
      if (name.rfind("floor_", 0) == 0) std::printf("  %-20s %8.1f ns\n", name.c_str() + 6, ns);
    }
    const auto ns = [&](const char* name) {
      const auto t = times.find(name);
      return t == times.end() ? 0.0 : t->second;
    };
    std::printf(
        "\nthe caller's floating-point state, ns per call (the register's writes against none):\n");
    for (const char* f : {"sqrt", "ln"}) {
      const std::string key = std::string("state_") + f;
      const double own = ns((key + "/own").c_str());
      const double upward = ns((key + "/upward").c_str());
      std::printf(
          "  %-5s 0.1-100  own state %6.1f, rounding upward %6.1f: %+5.1f for a write on "
          "entry and one on return\n",
          f, own, upward, upward - own);
    }
    const double near_1e100 = ns("state_ln/1e100");
    const double near_1e200 = ns("state_ln/1e200");
    std::printf(
        "  ln    near 1e100 %6.1f, near 1e200 %6.1f: %+5.1f for a write taking back an "
        "overflow\n",
        near_1e100, near_1e200, near_1e200 - near_1e100);
    std::printf(
        "  the register alone: a read %.2f ns; two writes changing a flag %.2f ns, "
        "changing the rounding mode %.2f ns\n",
        ns("state_register/read"), ns("state_register/flag_writes"),
        ns("state_register/mode_writes"));
    const auto push_pop = times.find("push_pop");
    const auto empty_call = times.find("empty_call");
    if (push_pop != times.end() && empty_call != times.end()) {
      std::printf(
          "\none push and pop of the routine-name stack: %.2f ns in a call, %.2f ns without "
          "the call and the loop (an empty call: %.2f ns)\n",
          push_pop->second, push_pop->second - empty_call->second, empty_call->second);
    }
    std::fflush(stdout);
  }

 private:
  bench::Medians medians_;
};

// Registers one export and region for the library's side, the C library's
// and, where --baseline names one, the baseline library's, all through `run`.
template <class Fn>
void register_sides(const std::string& key, const Inputs* in,
                    void (*run)(benchmark::State&, Fn, const Inputs&), Fn ours, Fn libc,
                    Fn baseline) {
  benchmark::RegisterBenchmark(("cxfun_" + key).c_str(),
                               [=](benchmark::State& s) { run(s, ours, *in); });
  benchmark::RegisterBenchmark(("libc_" + key).c_str(),
                               [=](benchmark::State& s) { run(s, libc, *in); });
  if (baseline != nullptr) {
    benchmark::RegisterBenchmark(("baseline_" + key).c_str(),
                                 [=](benchmark::State& s) { run(s, baseline, *in); });
  }
}

int run(int argc, char** argv) {
  // --library=PATH and --baseline=PATH are this program's own flags; the
  // rest go to Google Benchmark.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--library=", 0) == 0) {
      use_library(argv[i] + 10, g_pairs);
    } else if (arg.rfind("--baseline=", 0) == 0) {
      g_baseline = g_pairs;
      use_library(argv[i] + 11, g_baseline);
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;

  std::vector<std::vector<Inputs>> inputs;
  for (const Export& p : g_pairs) {
    std::vector<Inputs> regions;
    for (Region region : kBenchRegions) regions.push_back(region_inputs(p, region));
    inputs.push_back(std::move(regions));
  }

  report_allocations(inputs);

  for (std::size_t k = 0; k < g_pairs.size(); ++k) {
    const Export& p = g_pairs[k];
    for (std::size_t r = 0; r < std::size(kBenchRegions); ++r) {
      const Inputs* in = &inputs[k][r];
      const std::string key = std::string(p.name) + "/" + sampling::region_name(kBenchRegions[r]);
      const Export* b = g_baseline.empty() ? nullptr : &g_baseline[k];
      if (p.shape == Shape::kComplexBase) {
        register_sides(key, in, run_base, p.base_function, p.libc_base,
                       b != nullptr ? b->base_function : nullptr);
      } else {
        register_sides(key, in, run_complex, p.function, p.libc,
                       b != nullptr ? b->function : nullptr);
      }
    }
  }
  benchmark::RegisterBenchmark("push_pop", BM_push_pop);
  benchmark::RegisterBenchmark("empty_call", BM_empty_call);
  // The kernels alone, on the inputs of the regions where the library uses them.
  const auto index_of = [](const char* name) {
    std::size_t k = 0;
    while (std::string(g_pairs[k].name) != name) ++k;
    return k;
  };
  primitives::register_primitives(&inputs[index_of("ln")][1]);
  caller_state::register_benchmarks(g_pairs[index_of("sqrt")], g_pairs[index_of("ln")],
                                    &inputs[index_of("sqrt")][1], &inputs[index_of("ln")][1]);
  struct Floor {
    const char* name;
    testing::ComplexFn fn;
    const Inputs* in;
  };
  static const Floor floors[] = {
      {"floor_asin/series", floor::asin_series, &inputs[index_of("asin")][0]},
      {"floor_asin/0.1-100", floor::asin_logarithmic, &inputs[index_of("asin")][1]},
      {"floor_asin/large", floor::asin_logarithmic, &inputs[index_of("asin")][2]},
      {"floor_atan/series", floor::atan_series, &inputs[index_of("atan")][0]},
      {"floor_atan/0.1-100", floor::atan_closed, &inputs[index_of("atan")][1]},
  };
  for (const Floor& f : floors) {
    benchmark::RegisterBenchmark(f.name,
                                 [&f](benchmark::State& s) { run_complex(s, f.fn, *f.in); });
  }
  const Inputs* log_middle = &inputs[index_of("log")][1];
  benchmark::RegisterBenchmark("floor_log/0.1-100", [log_middle](benchmark::State& s) {
    run_base(s, floor::log_base, *log_middle);
  });

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace
}  // namespace cxfun

int main(int argc, char** argv) { return cxfun::run(argc, argv); }
