// cxfun_batch_bench: the batch functions against a loop of the single
// exports and a loop of the C library's counterparts, per element, on the
// same fixed-seed inputs as cxfun_bench (4096 per region: the series region,
// moduli 0.1 to 100, large moduli).
//
//   cxfun_batch_bench [--benchmark_repetitions=5]
//                     [--benchmark_enable_random_interleaving=true] [other flags]
//
// Each iteration evaluates all 4096 inputs of a region: the batch in one call
// (n = 4096) and in calls of 16 (what a host that feeds short rows pays for
// each call), the single exports and the C library one call per element
// through a pointer. After Google Benchmark's report it prints a table: ns per
// element for each, and the batch's ratios to the loops, all from one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cxfun_batch.h"
#include "exports.h"
#include "medians.h"
#include "samples.h"

namespace cxfun {
namespace {

using sampling::Region;
using testing::Export;
using testing::Shape;

constexpr int kInputs = 4096;
constexpr std::uint64_t kSeed = 20261212;
constexpr Region kBenchRegions[] = {Region::kSeries, Region::kMiddle, Region::kLarge};
constexpr int kShortRow = 16;

using Unary = std::size_t (*)(std::size_t, const double*, std::ptrdiff_t, double*, std::ptrdiff_t,
                              unsigned char*);

// The batch function of each export, by the export's name.
struct BatchFunction {
  const char* name;
  Unary unary;  // null for log and cdlog
};
constexpr BatchFunction kBatch[] = {
    {"asin", cxfun_batch_asin},   {"acos", cxfun_batch_acos},   {"atan", cxfun_batch_atan},
    {"asinh", cxfun_batch_asinh}, {"acosh", cxfun_batch_acosh}, {"atanh", cxfun_batch_atanh},
    {"sqrt", cxfun_batch_sqrt},   {"ln", cxfun_batch_ln},       {"log", nullptr},
    {"cdlog", nullptr},
};

Unary unary_of(const Export& e) {
  for (const BatchFunction& b : kBatch) {
    if (std::string(b.name) == e.name) return b.unary;
  }
  return nullptr;
}

// One region's inputs in the batch's layout: z as (re, im) pairs (or x
// alone for cdlog), and the base.
struct Arrays {
  std::vector<double> first;
  std::vector<double> base;
  std::vector<double> w;
  std::vector<unsigned char> status;
};

Arrays arrays_for(const Export& e, Region region) {
  const sampling::Inputs in =
      sampling::region_inputs(e.shape == Shape::kRealPair, region, kInputs, kSeed);
  Arrays arrays;
  for (int i = 0; i < kInputs; ++i) {
    arrays.first.push_back(in.a[i]);
    if (e.shape == Shape::kRealPair) {
      arrays.base.push_back(in.b[i]);
    } else {
      arrays.first.push_back(in.b[i]);
      arrays.base.push_back(testing::kLibcBase);
    }
  }
  arrays.w.assign(2 * kInputs, 0.0);
  arrays.status.assign(kInputs, 0);
  return arrays;
}

// Elements [from, from + n) of the region through the batch function.
std::size_t batch_call(const Export& e, Arrays& a, int from, int n) {
  const auto k = static_cast<std::size_t>(from);
  double* w = a.w.data() + 2 * k;
  unsigned char* status = a.status.data() + k;
  if (e.shape == Shape::kRealPair) {
    return cxfun_batch_cdlog(static_cast<std::size_t>(n), a.first.data() + k, 8, a.base.data() + k,
                             8, w, 16, status);
  }
  const double* z = a.first.data() + 2 * k;
  if (e.shape == Shape::kComplexBase) {
    return cxfun_batch_log(static_cast<std::size_t>(n), z, 16, a.base.data() + k, 8, w, 16, status);
  }
  return unary_of(e)(static_cast<std::size_t>(n), z, 16, w, 16, status);
}

void run_batch(benchmark::State& state, const Export& e, Arrays a, int row) {
  for (auto _ : state) {
    std::size_t failed = 0;
    for (int from = 0; from < kInputs; from += row) failed += batch_call(e, a, from, row);
    if (failed != 0) state.SkipWithError("an element did not return");
    benchmark::DoNotOptimize(a.w.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kInputs);
}

// The loop a host writes without the batch: one call per element through a
// pointer, the single export's or the C library's.
void run_loop(benchmark::State& state, const Export& e, Arrays a, bool libc) {
  const testing::ComplexFn fn = libc ? e.libc : e.function;
  const testing::BaseFn base_fn = libc ? e.libc_base : e.base_function;
  benchmark::DoNotOptimize(fn);
  benchmark::DoNotOptimize(base_fn);
  for (auto _ : state) {
    for (int i = 0; i < kInputs; ++i) {
      double* w = a.w.data() + 2 * i;
      if (e.shape == Shape::kRealPair) {
        fn(&a.first[i], &a.base[i], w, w + 1);
      } else if (e.shape == Shape::kComplexBase) {
        base_fn(&a.first[2 * i], &a.first[2 * i + 1], &a.base[i], w, w + 1);
      } else {
        fn(&a.first[2 * i], &a.first[2 * i + 1], w, w + 1);
      }
    }
    benchmark::DoNotOptimize(a.w.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kInputs);
}

// Keeps the medians (or the single runs) in ns per element, and prints the
// table at the end.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    medians_.take(runs, kInputs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const std::map<std::string, double>& times = medians_.ns();
    std::printf("\nns per element (4096 inputs per region)\n");
    std::printf("%-7s %-8s %10s %10s %10s %10s %12s %12s\n", "export", "region", "batch",
                "batch/16", "single", "libc", "batch/single", "batch/libc");
    for (const Export& e : testing::kExports) {
      for (Region region : kBenchRegions) {
        const std::string key = std::string(e.name) + "/" + sampling::region_name(region);
        const auto batch = times.find("batch_" + key);
        const auto row = times.find("batch16_" + key);
        const auto single = times.find("single_" + key);
        const auto libc = times.find("libc_" + key);
        if (batch == times.end() || row == times.end() || single == times.end() ||
            libc == times.end()) {
          continue;
        }
        std::printf("%-7s %-8s %10.1f %10.1f %10.1f %10.1f %12.2f %12.2f\n", e.name,
                    sampling::region_name(region), batch->second, row->second, single->second,
                    libc->second, batch->second / single->second, batch->second / libc->second);
      }
    }
  }

 private:
  bench::Medians medians_;
};

void register_benchmarks() {
  for (const Export& e : testing::kExports) {
    for (Region region : kBenchRegions) {
      const std::string key = std::string(e.name) + "/" + sampling::region_name(region);
      const Arrays a = arrays_for(e, region);
      benchmark::RegisterBenchmark(("batch_" + key).c_str(),
                                   [e, a](benchmark::State& s) { run_batch(s, e, a, kInputs); });
      benchmark::RegisterBenchmark(("batch16_" + key).c_str(),
                                   [e, a](benchmark::State& s) { run_batch(s, e, a, kShortRow); });
      benchmark::RegisterBenchmark(("single_" + key).c_str(),
                                   [e, a](benchmark::State& s) { run_loop(s, e, a, false); });
      benchmark::RegisterBenchmark(("libc_" + key).c_str(),
                                   [e, a](benchmark::State& s) { run_loop(s, e, a, true); });
    }
  }
}

}  // namespace
}  // namespace cxfun

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  cxfun::register_benchmarks();
  cxfun::TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
