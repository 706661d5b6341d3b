// The time of each benchmark in a Google Benchmark run, for the tables the
// benchmarks print at the end: the median where the runs are repeated, else
// the one run's time, in ns, by the benchmark's name.
#ifndef CXFUN_BENCH_MEDIANS_H
#define CXFUN_BENCH_MEDIANS_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace cxfun::bench {

class Medians {
 public:
  using Run = benchmark::BenchmarkReporter::Run;

  // Takes a reporter's runs; each time is divided by `per` (the items one
  // iteration handles, where the table gives a time per item).
  void take(const std::vector<Run>& runs, double per = 1.0) {
    for (const Run& run : runs) {
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median") continue;
      const std::string name = run.run_name.function_name;
      // A median replaces the single runs of the same benchmark.
      if (aggregate || median_.count(name) == 0) {
        ns_[name] = run.GetAdjustedRealTime() / per;
        if (aggregate) median_[name] = true;
      }
    }
  }

  const std::map<std::string, double>& ns() const { return ns_; }

 private:
  std::map<std::string, double> ns_;
  std::map<std::string, bool> median_;
};

}  // namespace cxfun::bench

#endif
