// cxfun_calls: calls one export (or its C library counterpart) on the
// benchmark's inputs of one region, for instruction counts that do not move
// between runs:
//
//   valgrind --tool=callgrind ./cxfun_calls asin 0.1-100 [calls] [libc|batch]
//
// Divide the export's inclusive count by the number of calls. The inputs are
// the benchmark's (same seed, same regions); the base of log is 10. With
// "batch", the same elements go through the batch function instead, in calls
// of at most 4096 elements (CXFUN_SIMD chooses its level).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cxfun_batch.h"
#include "exports.h"
#include "samples.h"

namespace {

using Unary = std::size_t (*)(std::size_t, const double*, std::ptrdiff_t, double*, std::ptrdiff_t,
                              unsigned char*);

Unary batch_function(const char* name) {
  const struct {
    const char* name;
    Unary unary;
  } table[] = {
      {"asin", cxfun_batch_asin},   {"acos", cxfun_batch_acos},   {"atan", cxfun_batch_atan},
      {"asinh", cxfun_batch_asinh}, {"acosh", cxfun_batch_acosh}, {"atanh", cxfun_batch_atanh},
      {"sqrt", cxfun_batch_sqrt},   {"ln", cxfun_batch_ln},
  };
  for (const auto& t : table) {
    if (std::strcmp(t.name, name) == 0) return t.unary;
  }
  return nullptr;
}

// `elements` elements of the inputs, cyclically, through the batch function
// in calls of at most as many elements as there are inputs; returns the sum
// of the results' parts.
double batch_calls(const cxfun::testing::Export& e, const std::vector<double>& a,
                   const std::vector<double>& b, int elements) {
  using cxfun::testing::Shape;
  const std::size_t inputs = a.size();
  std::vector<double> first;
  std::vector<double> base;
  for (std::size_t i = 0; i < inputs; ++i) {
    first.push_back(a[i]);
    if (e.shape == Shape::kRealPair) {
      base.push_back(b[i]);
    } else {
      first.push_back(b[i]);
      base.push_back(cxfun::testing::kLibcBase);
    }
  }
  std::vector<double> w(2 * inputs);
  std::vector<unsigned char> status(inputs);
  double sum = 0;
  for (int done = 0; done < elements;) {
    const std::size_t n = std::min<std::size_t>(inputs, static_cast<std::size_t>(elements - done));
    if (e.shape == Shape::kRealPair) {
      cxfun_batch_cdlog(n, first.data(), 8, base.data(), 8, w.data(), 16, status.data());
    } else if (e.shape == Shape::kComplexBase) {
      cxfun_batch_log(n, first.data(), 16, base.data(), 8, w.data(), 16, status.data());
    } else {
      batch_function(e.name)(n, first.data(), 16, w.data(), 16, status.data());
    }
    for (std::size_t i = 0; i < n; ++i) sum += w[2 * i] + w[2 * i + 1];
    done += static_cast<int>(n);
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace cxfun;
  if (argc < 3) {
    std::fprintf(stderr, "usage: cxfun_calls export region [calls] [libc]\n");
    return 2;
  }
  const testing::Export* p = testing::find_export(argv[1]);
  const sampling::Region regions[] = {sampling::Region::kSeries, sampling::Region::kMiddle,
                                      sampling::Region::kLarge};
  const sampling::Region* region = nullptr;
  for (const sampling::Region& r : regions) {
    if (std::strcmp(sampling::region_name(r), argv[2]) == 0) region = &r;
  }
  if (p == nullptr || region == nullptr) {
    std::fprintf(stderr, "cxfun_calls: unknown export or region\n");
    return 2;
  }
  const int calls = argc > 3 ? std::atoi(argv[3]) : 4096;
  const bool libc = argc > 4 && std::strcmp(argv[4], "libc") == 0;
  const bool batch = argc > 4 && std::strcmp(argv[4], "batch") == 0;

  constexpr int kInputs = 4096;
  constexpr std::uint64_t kSeed = 20261212;  // the benchmark's
  const sampling::Inputs in =
      sampling::region_inputs(p->shape == testing::Shape::kRealPair, *region, kInputs, kSeed);
  const std::vector<double>& a = in.a;
  const std::vector<double>& b = in.b;
  double re = 0;
  double im = 0;
  double sum = 0;
  if (batch) {
    sum = batch_calls(*p, a, b, calls);
    std::printf("%s %s %d batch elements (%s): checksum %.17g\n", p->name,
                sampling::region_name(*region), calls, cxfun_batch_simd_level(), sum);
    return 0;
  }
  for (int i = 0; i < calls; ++i) {
    const int k = i % kInputs;
    if (p->shape == testing::Shape::kComplexBase) {
      (libc ? p->libc_base : p->base_function)(&a[k], &b[k], &testing::kLibcBase, &re, &im);
    } else {
      (libc ? p->libc : p->function)(&a[k], &b[k], &re, &im);
    }
    sum += re + im;
  }
  std::printf("%s %s %d calls: checksum %.17g\n", p->name, sampling::region_name(*region), calls,
              sum);
  return 0;
}
