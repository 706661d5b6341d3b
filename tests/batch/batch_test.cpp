// The batch library against the single exports: every element's bits, its
// status code and the call's count under every layout of the arrays; the
// elements on which the single call ends the process (code, NaN rule,
// floating-point flags, no trace in the error state); the message texts
// against what a real process writes; the calls that break the rules; and
// the shared library's load after start-up. The C++ layer has its own
// program (batch_span_test.cpp), built with exceptions.
//
// The expected value of every element comes from the single export itself,
// called in process: its ends of the process are trapped (process_end_trap.h)
// and its printing goes to a scratch file, so a warning shows as printed
// bytes. Every output array and status array is filled with a marker before
// a call, so a skipped or misplaced element cannot pass.
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cfenv>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "compare.h"
#include "cxfun.h"
#include "cxfun_batch.h"
#include "errors/error_state.h"
#include "exports.h"
#include "process_end_trap.h"
#include "process_runner.h"
#include "samples.h"

namespace cxfun {
namespace {

using testing::bits;
using testing::Export;
using testing::from_bits;
using testing::hex;
using testing::kExports;
using testing::kInf;
using testing::kNaN;
using testing::Shape;

// ---------------------------------------------------------------------------
// The batch function of each export.

using UnaryBatch = std::size_t (*)(std::size_t, const double*, std::ptrdiff_t, double*,
                                   std::ptrdiff_t, unsigned char*);
using BaseBatch = std::size_t (*)(std::size_t, const double*, std::ptrdiff_t, const double*,
                                  std::ptrdiff_t, double*, std::ptrdiff_t, unsigned char*);

struct BatchFunction {
  const char* name;
  UnaryBatch unary;     // the eight of one complex argument
  BaseBatch with_base;  // log (z and a base) and cdlog (x and a base)
};

// clang-format off
constexpr BatchFunction kBatchFunctions[] = {
    {"asin",  cxfun_batch_asin,  nullptr},
    {"acos",  cxfun_batch_acos,  nullptr},
    {"atan",  cxfun_batch_atan,  nullptr},
    {"asinh", cxfun_batch_asinh, nullptr},
    {"acosh", cxfun_batch_acosh, nullptr},
    {"atanh", cxfun_batch_atanh, nullptr},
    {"sqrt",  cxfun_batch_sqrt,  nullptr},
    {"ln",    cxfun_batch_ln,    nullptr},
    {"log",   nullptr,           cxfun_batch_log},
    {"cdlog", nullptr,           cxfun_batch_cdlog},
};
// clang-format on

const BatchFunction& batch_of(const Export& e) {
  for (const BatchFunction& f : kBatchFunctions) {
    if (std::strcmp(f.name, e.name) == 0) return f;
  }
  std::abort();  // every export has one
}

// How many doubles one element of the first input array holds: a complex z,
// or cdlog's real x.
int first_width(const Export& e) { return e.shape == Shape::kRealPair ? 1 : 2; }
bool has_base_array(const Export& e) { return e.shape != Shape::kComplex; }

// One element's inputs: z = (a, b) and log's base; for cdlog a is x and b
// the base, as testing::call takes them.
struct In {
  double a;
  double b;
  double base = 10.0;
};

// What the base array holds for an element.
double base_of(const Export& e, const In& in) {
  return e.shape == Shape::kRealPair ? in.b : in.base;
}

// ---------------------------------------------------------------------------
// The single call, in process.

// The standard streams go to one scratch file while a single call runs, so
// that the test can tell whether it printed and its output does not flood
// the test's own.
class Printed {
 public:
  Printed() {
    std::fflush(stdout);
    std::fflush(stderr);
    if (scratch_ == nullptr) scratch_ = std::tmpfile();
    const int fd = fileno(scratch_);
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
    saved_out_ = dup(1);
    saved_err_ = dup(2);
    dup2(fd, 1);
    dup2(fd, 2);
  }
  // Restores the streams; true if anything was written meanwhile.
  bool any() {
    std::fflush(stdout);
    std::fflush(stderr);
    const off_t written = lseek(fileno(scratch_), 0, SEEK_END);
    dup2(saved_out_, 1);
    dup2(saved_err_, 2);
    close(saved_out_);
    close(saved_err_);
    return written > 0;
  }

 private:
  static inline std::FILE* scratch_ = nullptr;
  int saved_out_;
  int saved_err_;
};

// The NaN an element that ends must get in both parts: its first NaN input
// (a, b, then log's base) quieted with sign and payload kept, else the NaN
// with the bits 0xfff8000000000000.
double nan_for_ended(const Export& e, const In& in) {
  const double given[3] = {in.a, in.b, in.base};
  const int count = e.shape == Shape::kComplexBase ? 3 : 2;
  for (int i = 0; i < count; ++i) {
    if (std::isnan(given[i])) return from_bits(bits(given[i]) | 0x0008000000000000ull);
  }
  return from_bits(0xfff8000000000000ull);
}

// What the batch must give for one element.
struct Expected {
  Complex w;
  unsigned char code;
  int flags;  // the floating-point flags the single call raises
};

// The single export on `in`, from the error state of a fresh process, with
// its end of the process trapped: its bits and the code its outcome maps to
// (a stop 2, a fatal math error 3, printed and returned 1, silent 0).
Expected single_call(const Export& e, const In& in) {
  static const bool kFreshKept = (testing::keep_fresh_state(), true);
  (void)kFreshKept;
  testing::restore_fresh_state();
  Complex w{0, 0};
  Printed printed;
  std::feclearexcept(FE_ALL_EXCEPT);
  const testing::Outcome outcome =
      testing::run_trapped([&] { w = testing::call(e, in.a, in.b, in.base); });
  const int flags = std::fetestexcept(FE_ALL_EXCEPT);
  set_process_end_hook_for_testing(nullptr);
  const bool wrote = printed.any();
  std::feclearexcept(FE_ALL_EXCEPT);
  if (outcome.ended) {
    const double nan = nan_for_ended(e, in);
    return {{nan, nan},
            static_cast<unsigned char>(outcome.end.status == 1 ? CXFUN_BATCH_STOP
                                                               : CXFUN_BATCH_MATH_ERROR),
            0};
  }
  return {w, static_cast<unsigned char>(wrote ? CXFUN_BATCH_WARNING : CXFUN_BATCH_OK), flags};
}

// single_call with its results kept: the layouts ask for the same inputs
// many times.
Expected expected_for(const Export& e, const In& in) {
  static std::map<std::array<std::uint64_t, 4>, Expected> known;
  const std::array<std::uint64_t, 4> key = {static_cast<std::uint64_t>(&e - kExports), bits(in.a),
                                            bits(in.b), bits(in.base)};
  auto it = known.find(key);
  if (it == known.end()) it = known.emplace(key, single_call(e, in)).first;
  return it->second;
}

// ---------------------------------------------------------------------------
// Inputs.

// The sampled regions of the plane (or of the reals and bases for cdlog),
// with log's bases, and a few special values on which every export returns.
std::vector<In> returning_inputs(const Export& e) {
  std::vector<In> inputs;
  const bool two_reals = e.shape == Shape::kRealPair;
  for (sampling::Region region : sampling::kRegions) {
    const sampling::Inputs sample = sampling::region_inputs(two_reals, region, 24, 0xBA7C4);
    const std::vector<double> bases = sampling::bases(24, 0xBA7C5 + static_cast<int>(region));
    for (std::size_t i = 0; i < sample.a.size(); ++i) {
      inputs.push_back({sample.a[i], sample.b[i], bases[i]});
    }
  }
  if (two_reals) {
    inputs.push_back({0.0, 10.0});
    inputs.push_back({-0.0, 10.0});
    inputs.push_back({-1.0, 2.0});
  } else {
    inputs.push_back({0.0, 0.0, 10.0});
    inputs.push_back({-0.0, 0.0, 2.0});
    inputs.push_back({0.0, -0.0, 0.5});
    inputs.push_back({-2.0, -0.0, 10.0});
  }
  return inputs;
}

// Inputs on which the single call ends the process, with how it ends and the
// NaN the element then gets. Each row is checked against the trapped single
// call first, so the table cannot drift from what the exports do.
struct EndingRow {
  const char* function;
  In in;
  int status;  // of the single call's end: 1 a stop, 3 a fatal math error
  std::uint64_t nan;
  const char* why;
};

constexpr std::uint64_t kDefaultNaN = 0xfff8000000000000ull;
// A signalling NaN with a payload, and a negative quiet one with another.
const double kSignalling = from_bits(0x7ff0000000000123ull);
const double kNegativeQuiet = from_bits(0xfff8000000000abcull);

const std::vector<EndingRow>& ending_rows() {
  static const std::vector<EndingRow> rows = {
      {"asin", {kNaN, 1.0}, 3, bits(kNaN), "asin: NaN real part"},
      {"asin", {1.0, kSignalling}, 3, 0x7ff8000000000123ull, "asin: signalling NaN, payload kept"},
      {"asin", {kInf, 1.0}, 1, kDefaultNaN, "asin: infinite real part overflows"},
      {"asin", {1.0, -kInf}, 3, kDefaultNaN, "asin: -inf imaginary part"},
      {"asin", {1.7e308, 1.7e308}, 1, kDefaultNaN, "asin: modulus beyond the overflow bound"},
      {"acos", {kNegativeQuiet, 0.5}, 3, 0xfff8000000000abcull, "acos: negative NaN, payload kept"},
      {"acos", {kInf, 1.0}, 1, kDefaultNaN, "acos: infinite real part"},
      {"acos", {1e308, 1.7e308}, 1, kDefaultNaN, "acos: modulus beyond the overflow bound"},
      {"atan", {0.0, 1.0}, 1, kDefaultNaN, "atan at i"},
      {"atan", {0.0, -1.0}, 1, kDefaultNaN, "atan at -i"},
      {"atan", {1e-17, 1.0}, 1, kDefaultNaN, "atan within 1e-17 of i"},
      {"atan", {1e-300, 1.0}, 1, kDefaultNaN, "atan within 1e-300 of i"},
      {"atan", {kNaN, kSignalling}, 3, bits(kNaN), "atan: two NaNs, the first one wins"},
      {"atan", {1.0, -kInf}, 3, kDefaultNaN, "atan: -inf imaginary part"},
      {"atan", {-1.7e308, 1e308}, 1, kDefaultNaN, "atan: modulus beyond the overflow bound"},
      {"asinh", {kInf, 1.0}, 3, kDefaultNaN, "asinh: infinite real part"},
      {"asinh", {kNaN, 1.0}, 3, bits(kNaN), "asinh: NaN real part"},
      {"asinh", {-1.7e308, 1e308}, 1, kDefaultNaN, "asinh: modulus beyond the overflow bound"},
      {"acosh", {kInf, 1.0}, 1, kDefaultNaN, "acosh: infinite real part"},
      {"acosh", {1.0, kNegativeQuiet}, 3, 0xfff8000000000abcull, "acosh: NaN imaginary part"},
      {"acosh", {1.7e308, 1.7e308}, 1, kDefaultNaN, "acosh: modulus beyond the overflow bound"},
      {"atanh", {1.0, 0.0}, 1, kDefaultNaN, "atanh at 1"},
      {"atanh", {-1.0, 0.0}, 1, kDefaultNaN, "atanh at -1"},
      {"atanh", {1.0, 1e-20}, 1, kDefaultNaN, "atanh within 1e-20 of 1"},
      {"atanh", {kInf, 1.0}, 3, kDefaultNaN, "atanh: infinite real part"},
      {"atanh", {1e308, 1.7e308}, 1, kDefaultNaN, "atanh: modulus beyond the overflow bound"},
      {"log", {2.0, 3.0, 0.0}, 3, kDefaultNaN, "log to the base 0"},
      {"log", {2.0, 3.0, -0.0}, 3, kDefaultNaN, "log to the base -0"},
      {"log", {2.0, 3.0, -2.0}, 3, kDefaultNaN, "log to the base -2"},
      {"log", {2.0, 3.0, -kInf}, 3, kDefaultNaN, "log to the base -inf"},
      {"log", {2.0, 3.0, kSignalling}, 3, 0x7ff8000000000123ull, "log to a NaN base, payload kept"},
      {"log",
       {kNegativeQuiet, 3.0, 0.0},
       3,
       0xfff8000000000abcull,
       "log of a NaN to the base 0: the NaN of z comes first"},
  };
  return rows;
}

std::vector<In> ending_inputs(const Export& e) {
  std::vector<In> inputs;
  for (const EndingRow& row : ending_rows()) {
    if (std::strcmp(row.function, e.name) == 0) inputs.push_back(row.in);
  }
  return inputs;
}

// ---------------------------------------------------------------------------
// One batch call under a layout, checked element by element.

enum class Layout {
  kContiguous,
  kPositive,       // random strides larger than an element
  kNegative,       // the same, walking down from the last element
  kBroadcastZ,     // input stride 0: one z (or x) for all
  kBroadcastBase,  // base stride 0: one base for all (log, cdlog)
  kInPlace,        // w == z with the same stride (the complex-argument functions)
};

constexpr Layout kLayouts[] = {Layout::kContiguous, Layout::kPositive,      Layout::kNegative,
                               Layout::kBroadcastZ, Layout::kBroadcastBase, Layout::kInPlace};

const char* layout_name(Layout l) {
  switch (l) {
    case Layout::kContiguous:
      return "contiguous";
    case Layout::kPositive:
      return "positive strides";
    case Layout::kNegative:
      return "negative strides";
    case Layout::kBroadcastZ:
      return "input stride 0";
    case Layout::kBroadcastBase:
      return "base stride 0";
    case Layout::kInPlace:
      return "in place";
  }
  return "?";
}

bool layout_applies(const Export& e, Layout l) {
  if (l == Layout::kBroadcastBase) return has_base_array(e);
  if (l == Layout::kInPlace) return e.shape != Shape::kRealPair;
  return true;
}

constexpr std::uint64_t kMarkerBits = 0x7ff4deadbeef0001ull;
constexpr unsigned char kStatusMarker = 0xA5;

// An array of doubles inside a larger buffer filled with the marker: element
// k at index first + k * stride (in doubles).
struct Placed {
  std::vector<double> buffer;
  std::ptrdiff_t first = 0;
  std::ptrdiff_t stride = 0;

  Placed(std::size_t n, std::ptrdiff_t stride_doubles, int width, std::size_t offset) {
    stride = stride_doubles;
    const std::size_t reach =
        n == 0 ? 0 : (n - 1) * static_cast<std::size_t>(std::abs(stride_doubles));
    buffer.assign(offset + reach + static_cast<std::size_t>(width) + 9, from_bits(kMarkerBits));
    first = static_cast<std::ptrdiff_t>(offset) +
            (stride_doubles < 0 ? static_cast<std::ptrdiff_t>(reach) : 0);
  }
  double* at(std::size_t k) {
    return buffer.data() + first + static_cast<std::ptrdiff_t>(k) * stride;
  }
  std::ptrdiff_t stride_bytes() const {
    return stride * static_cast<std::ptrdiff_t>(sizeof(double));
  }
};

// One call of e's batch function on `elements` laid out as `layout` with the
// sampler's strides and offsets. Checks every element's bits and code
// against the single call, the return value, and that nothing outside the
// elements changed. `why` names the call in every message.
void check_batch(const Export& e, std::vector<In> elements, Layout layout,
                 sampling::Sampler& random, const std::string& why) {
  const std::size_t n = elements.size();
  const int width = first_width(e);
  // In the broadcast layouts every element reads the first one's value.
  if (layout == Layout::kBroadcastZ) {
    for (In& in : elements) {
      in.a = elements.front().a;
      if (width == 2) in.b = elements.front().b;
    }
  }
  if (layout == Layout::kBroadcastBase) {
    for (In& in : elements)
      (e.shape == Shape::kRealPair ? in.b : in.base) = base_of(e, elements.front());
  }

  auto stride = [&](int minimum) -> std::ptrdiff_t {
    switch (layout) {
      case Layout::kContiguous:
        return minimum;
      case Layout::kNegative:
        return -(minimum + static_cast<std::ptrdiff_t>(random.next() % 4));
      default:
        return minimum + static_cast<std::ptrdiff_t>(random.next() % 4);
    }
  };
  const std::ptrdiff_t z_stride = layout == Layout::kBroadcastZ ? 0 : stride(width);
  const std::ptrdiff_t base_stride = layout == Layout::kBroadcastBase ? 0 : stride(1);
  const std::ptrdiff_t w_stride = layout == Layout::kInPlace ? z_stride : stride(2);
  auto offset = [&] { return static_cast<std::size_t>(random.next() % 13); };

  Placed z(n, z_stride, width, offset());
  Placed base(n, base_stride, 1, offset());
  Placed w_own(n, w_stride, 2, offset());
  Placed& w = layout == Layout::kInPlace ? z : w_own;
  for (std::size_t k = 0; k < n; ++k) {
    z.at(k)[0] = elements[k].a;
    if (width == 2) {
      z.at(k)[1] = elements[k].b;
      if (has_base_array(e)) base.at(k)[0] = elements[k].base;
    } else {
      base.at(k)[0] = elements[k].b;
    }
  }
  // What every buffer must hold afterwards: the inputs untouched, the
  // results in place of the marker at the elements.
  std::vector<double> want_z = z.buffer;
  const std::vector<double> want_base = base.buffer;
  std::vector<double> want_w_own = w_own.buffer;
  std::vector<double>& want_w = layout == Layout::kInPlace ? want_z : want_w_own;
  std::vector<unsigned char> status(n + 16, kStatusMarker);
  std::vector<unsigned char> want_status = status;
  const std::size_t status_offset = offset();
  std::size_t want_count = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const Expected x = expected_for(e, elements[k]);
    const std::ptrdiff_t at = w.first + static_cast<std::ptrdiff_t>(k) * w.stride;
    want_w[static_cast<std::size_t>(at)] = x.w.re;
    want_w[static_cast<std::size_t>(at) + 1] = x.w.im;
    want_status[status_offset + k] = x.code;
    if (x.code != CXFUN_BATCH_OK) ++want_count;
  }

  const BatchFunction& f = batch_of(e);
  unsigned char* st = status.data() + status_offset;
  const std::size_t count =
      f.unary != nullptr ? f.unary(n, z.at(0), z.stride_bytes(), w.at(0), w.stride_bytes(), st)
                         : f.with_base(n, z.at(0), z.stride_bytes(), base.at(0),
                                       base.stride_bytes(), w.at(0), w.stride_bytes(), st);

  EXPECT_EQ(count, want_count) << why;
  for (std::size_t k = 0; k < n; ++k) {
    const Expected x = expected_for(e, elements[k]);
    const double* got = w.at(k);
    EXPECT_TRUE(testing::same_bits(got[0], x.w.re) && testing::same_bits(got[1], x.w.im))
        << why << ", element " << k << " of " << n << ": (" << testing::show(elements[k].a) << ", "
        << testing::show(elements[k].b) << ", base " << testing::show(elements[k].base)
        << ") gave (" << testing::show(got[0]) << ", " << testing::show(got[1])
        << "), the single call (" << testing::show(x.w.re) << ", " << testing::show(x.w.im) << ")";
    EXPECT_EQ(st[k], x.code) << why << ", element " << k << " of " << n;
  }
  // Byte for byte: the marker must be intact wherever no element is.
  EXPECT_EQ(std::memcmp(w.buffer.data(), want_w.data(), want_w.size() * sizeof(double)), 0)
      << why << ": the output buffer differs outside the written elements";
  if (layout != Layout::kInPlace) {
    EXPECT_EQ(std::memcmp(z.buffer.data(), want_z.data(), want_z.size() * sizeof(double)), 0)
        << why << ": the input array changed";
  }
  EXPECT_EQ(std::memcmp(base.buffer.data(), want_base.data(), want_base.size() * sizeof(double)), 0)
      << why << ": the base array changed";
  EXPECT_EQ(status, want_status) << why << ": the status bytes outside the n elements changed";
}

// `n` elements drawn from the pools: from `ending` every `every`-th one when
// it is not empty.
std::vector<In> draw(const std::vector<In>& good, const std::vector<In>& ending, std::size_t n,
                     std::size_t every, sampling::Sampler& random) {
  std::vector<In> elements;
  for (std::size_t k = 0; k < n; ++k) {
    const bool end = !ending.empty() && random.next() % every == 0;
    const std::vector<In>& pool = end ? ending : good;
    elements.push_back(pool[random.next() % pool.size()]);
  }
  return elements;
}

// ---------------------------------------------------------------------------
// Bits: every export, every layout, n from 0 to 67.

TEST(BatchTest, EveryElementHasTheSingleCallsBitsInEveryLayout) {
  sampling::Sampler random(0xB17E5);
  for (const Export& e : kExports) {
    const std::vector<In> good = returning_inputs(e);
    for (Layout layout : kLayouts) {
      if (!layout_applies(e, layout)) continue;
      for (int trial = 0; trial < 10; ++trial) {
        const std::size_t n = trial == 0 ? 0 : trial == 1 ? 1 : random.next() % 68;
        const std::string why = std::string(e.name) + ", " + layout_name(layout) + ", trial " +
                                std::to_string(trial) + ", n = " + std::to_string(n);
        check_batch(e, draw(good, {}, n, 1, random), layout, random, why);
      }
    }
  }
}

// The sampled inputs are the ones the exports return on: every code 0, or 1
// where the single call prints a warning, never an end.
TEST(BatchTest, SampledInputsReturn) {
  for (const Export& e : kExports) {
    for (const In& in : returning_inputs(e)) {
      const Expected x = expected_for(e, in);
      EXPECT_LE(x.code, CXFUN_BATCH_WARNING)
          << e.name << "(" << testing::show(in.a) << ", " << testing::show(in.b) << ")";
    }
  }
}

// ---------------------------------------------------------------------------
// Ending elements.

TEST(BatchTest, EndingRowsEndTheSingleCall) {
  for (const EndingRow& row : ending_rows()) {
    const Export& e = *testing::find_export(row.function);
    const Expected x = expected_for(e, row.in);
    EXPECT_EQ(x.code, row.status == 1 ? CXFUN_BATCH_STOP : CXFUN_BATCH_MATH_ERROR) << row.why;
  }
}

// Each ending row alone, then all of a function's rows with good elements
// between them, in every layout: codes, the NaN of the row, the count, and
// the good elements' bits.
TEST(BatchTest, EndingElementsGetTheirCodeAndNaN) {
  for (const EndingRow& row : ending_rows()) {
    const Export& e = *testing::find_export(row.function);
    const BatchFunction& f = batch_of(e);
    double z[2] = {row.in.a, row.in.b};
    double w[2] = {from_bits(kMarkerBits), from_bits(kMarkerBits)};
    unsigned char status = kStatusMarker;
    const std::size_t count = f.unary != nullptr
                                  ? f.unary(1, z, 16, w, 16, &status)
                                  : f.with_base(1, z, 16, &row.in.base, 8, w, 16, &status);
    EXPECT_EQ(count, 1u) << row.why;
    EXPECT_EQ(status, row.status == 1 ? CXFUN_BATCH_STOP : CXFUN_BATCH_MATH_ERROR) << row.why;
    EXPECT_EQ(bits(w[0]), row.nan) << row.why << ": " << testing::show(w[0]);
    EXPECT_EQ(bits(w[1]), row.nan) << row.why << ": " << testing::show(w[1]);
  }
  sampling::Sampler random(0xE4D);
  for (const Export& e : kExports) {
    const std::vector<In> ending = ending_inputs(e);
    if (ending.empty()) continue;
    const std::vector<In> good = returning_inputs(e);
    for (Layout layout : kLayouts) {
      if (!layout_applies(e, layout)) continue;
      for (int trial = 0; trial < 6; ++trial) {
        const std::size_t n = 1 + random.next() % 67;
        const std::string why = std::string(e.name) + " with ending elements, " +
                                layout_name(layout) + ", trial " + std::to_string(trial);
        check_batch(e, draw(good, ending, n, 3, random), layout, random, why);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Floating-point flags.

// The exceptions of <cfenv> by name, for messages.
std::string flag_names(int flags) {
  std::string s;
  if (flags & FE_INVALID) s += "invalid ";
  if (flags & FE_DIVBYZERO) s += "divbyzero ";
  if (flags & FE_OVERFLOW) s += "overflow ";
  if (flags & FE_UNDERFLOW) s += "underflow ";
  if (flags & FE_INEXACT) s += "inexact ";
  return s.empty() ? "none" : s;
}

std::size_t run_contiguous(const Export& e, const std::vector<In>& elements, std::vector<double>& w,
                           std::vector<unsigned char>& status) {
  const std::size_t n = elements.size();
  std::vector<double> first;
  std::vector<double> base;
  for (const In& in : elements) {
    first.push_back(in.a);
    if (first_width(e) == 2) first.push_back(in.b);
    base.push_back(base_of(e, in));
  }
  w.assign(2 * n, from_bits(kMarkerBits));
  status.assign(n, kStatusMarker);
  const BatchFunction& f = batch_of(e);
  const auto z_stride = static_cast<std::ptrdiff_t>(first_width(e) * sizeof(double));
  return f.unary != nullptr
             ? f.unary(n, first.data(), z_stride, w.data(), 16, status.data())
             : f.with_base(n, first.data(), z_stride, base.data(), 8, w.data(), 16, status.data());
}

// Whether an input is a signalling NaN: reading one into a comparison
// raises the invalid flag.
bool signalling(double v) { return std::isnan(v) && (bits(v) & 0x0008000000000000ull) == 0; }

// Each ending row alone, signalling NaNs among them: no flag at all.
TEST(BatchTest, EndingElementsRaiseNoFlag) {
  for (const EndingRow& row : ending_rows()) {
    const Export& e = *testing::find_export(row.function);
    std::vector<double> w;
    std::vector<unsigned char> status;
    std::feclearexcept(FE_ALL_EXCEPT);
    run_contiguous(e, {row.in}, w, status);
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(raised, 0) << row.why << ": raised " << flag_names(raised);
  }
}

// Mixed batches raise exactly the union of the good elements' flags, and
// flags raised before the call stay raised. The ending elements here hold no
// signalling NaN, which the test above checks alone.
TEST(BatchTest, GoodElementsAmongEndingOnesRaiseTheirFlags) {
  sampling::Sampler random(0xF1A9);
  for (const Export& e : kExports) {
    std::vector<In> ending;
    for (const In& in : ending_inputs(e)) {
      if (!signalling(in.a) && !signalling(in.b) && !signalling(in.base)) ending.push_back(in);
    }
    if (ending.empty()) continue;
    const std::vector<In> good = returning_inputs(e);
    // Warm: the first call of a routine fills its caches, whose flags are
    // not the call's.
    for (const In& in : good) (void)expected_for(e, in);
    std::vector<double> w;
    std::vector<unsigned char> status;

    for (int trial = 0; trial < 8; ++trial) {
      const std::vector<In> mixed = draw(good, ending, 1 + random.next() % 40, 2, random);
      int want = 0;
      for (const In& in : mixed) want |= expected_for(e, in).flags;
      std::feclearexcept(FE_ALL_EXCEPT);
      run_contiguous(e, mixed, w, status);
      const int got = std::fetestexcept(FE_ALL_EXCEPT);
      EXPECT_EQ(got, want) << e.name << ", mixed trial " << trial << ": raised " << flag_names(got)
                           << ", the single calls " << flag_names(want);

      // Flags raised before the call stay raised.
      std::feclearexcept(FE_ALL_EXCEPT);
      std::feraiseexcept(FE_DIVBYZERO | FE_INVALID);
      run_contiguous(e, mixed, w, status);
      const int kept = std::fetestexcept(FE_ALL_EXCEPT);
      EXPECT_EQ(kept, want | FE_DIVBYZERO | FE_INVALID)
          << e.name << ", mixed trial " << trial << " after raised flags: " << flag_names(kept);
    }
    std::feclearexcept(FE_ALL_EXCEPT);
  }
}

// ---------------------------------------------------------------------------
// No trace in the error state.

// Batches of every function with all of its ending rows among good values.
void run_all_ending_batches() {
  std::vector<double> w;
  std::vector<unsigned char> status;
  for (const Export& e : kExports) {
    std::vector<In> elements = returning_inputs(e);
    elements.resize(8);
    for (const In& in : ending_inputs(e)) elements.push_back(in);
    run_contiguous(e, elements, w, status);
  }
}

TEST(BatchTest, EndingElementsLeaveTheThreadsErrorStateAlone) {
  // A state that is set up and has been used: a single call that warns.
  const Export& atan = *testing::find_export("atan");
  (void)single_call(atan, {0.0, 1.0 + 1e-9});
  const ErrorState before = ensure_error_state();
  run_all_ending_batches();
  EXPECT_EQ(std::memcmp(&before, &ensure_error_state(), sizeof before), 0)
      << "a batch with ending elements changed the calling thread's error state";

  // A thread that has never made a single call has no state, and a batch
  // does not give it one.
  bool ready_after = true;
  std::thread([&] {
    run_all_ending_batches();
    ready_after = error_state_ready();
  }).join();
  EXPECT_FALSE(ready_after) << "a batch set up the error state of a thread that had none";
}

// What a single call prints and how its process ends are the same after
// batches with ending elements as in a fresh process: in a thread whose state
// the batches find not set up, and in one that made a single call before.
TEST(BatchTest, SingleCallsAfterBatchesBehaveAsInAFreshProcess) {
  struct Row {
    std::vector<std::string> args;
    const char* why;
  };
  const Row rows[] = {
      {{"atan", hex(0.0), hex(1.0 + 1e-9)}, "atan near i: a warning"},
      {{"atan", hex(0.0), hex(1.0)}, "atan at i: a terminal error"},
      {{"asin", hex(kNaN), hex(1.0)}, "asin of a NaN: a fatal math error"},
      {{"atanh", hex(1.0), hex(0.0)}, "atanh at 1: a terminal error"},
      {{"asin", hex(0.5), hex(0.25)}, "asin: silent"},
      {{"log", hex(2.0), hex(3.0), hex(0.0)}, "log to the base 0"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> argv = {HOST_BATCH, "call"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    const testing::ProcessResult fresh = testing::run_process(argv);
    for (const char* mode : {"after-batch", "between"}) {
      argv[1] = mode;
      const testing::ProcessResult after = testing::run_process(argv);
      EXPECT_EQ(after.exit_status, fresh.exit_status) << row.why << ", " << mode;
      EXPECT_EQ(after.out, fresh.out) << row.why << ", " << mode << "\n"
                                      << testing::visible(after.out);
      EXPECT_EQ(after.err, fresh.err) << row.why << ", " << mode << "\n"
                                      << testing::visible(after.err);
    }
  }
}

// ---------------------------------------------------------------------------
// Messages.

std::string message(const char* function, const double* args, int stream) {
  const std::size_t length = cxfun_batch_message(function, args, stream, nullptr, 0);
  if (length == CXFUN_BATCH_INVALID) return "<invalid>";
  std::string text(length + 1, '\x7f');
  const std::size_t again = cxfun_batch_message(function, args, stream, text.data(), text.size());
  EXPECT_EQ(again, length) << function;
  EXPECT_EQ(text[length], '\0') << function;
  text.resize(length);
  return text;
}

// Each row: the text of both streams, compared with a process that makes the
// single call, and the batch's code with the way that process ends.
TEST(BatchTest, MessagesAreWhatTheSingleCallWrites) {
  struct Row {
    const char* function;
    double args[3];
    const char* why;
  };
  const Row rows[] = {
      {"atan", {0.0, 1.0, 0}, "atan at i"},
      {"atan", {0.0, -1.0, 0}, "atan at -i"},
      {"atan", {1e-17, 1.0, 0}, "atan within 1e-17 of i"},
      {"atan", {0.0, 1.0 + 1e-9, 0}, "atan near i: a warning"},
      {"atan", {1e-9, -1.0 + 1e-9, 0}, "atan near -i"},
      {"atanh", {1.0, 0.0, 0}, "atanh at 1"},
      {"atanh", {-1.0, 0.0, 0}, "atanh at -1"},
      {"atanh", {1.0 - 1e-9, 0.0, 0}, "atanh near 1"},
      {"asin", {1.7e308, 1.7e308, 0}, "asin overflows"},
      {"acosh", {kInf, 1.0, 0}, "acosh of an infinite part"},
      {"asin", {kNaN, 1.0, 0}, "asin of a NaN"},
      {"acos", {1.0, kNaN, 0}, "acos of a NaN"},
      {"atan", {kNaN, 0.0, 0}, "atan of a NaN"},
      {"asinh", {kNaN, kNaN, 0}, "asinh of NaNs"},
      {"acosh", {2.0, kNaN, 0}, "acosh of a NaN"},
      {"atanh", {kNaN, 0.5, 0}, "atanh of a NaN"},
      {"log", {2.0, 3.0, 0.0}, "log to the base 0"},
      {"log", {2.0, 3.0, -0.0}, "log to the base -0"},
      {"log", {2.0, 3.0, -2.0}, "log to the base -2"},
      {"log", {2.0, 3.0, kNaN}, "log to a NaN base"},
      {"log", {2.0, 3.0, 10.0}, "log: nothing written"},
      {"asin", {0.5, 0.25, 0}, "asin: nothing written"},
      {"sqrt", {kNaN, 1.0, 0}, "sqrt of a NaN: nothing written"},
      {"ln", {0.0, 0.0, 0}, "ln of 0: nothing written"},
      {"cdlog", {-2.0, 10.0, 0}, "cdlog: nothing written"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> argv = {HOST_BATCH, "call", row.function, hex(row.args[0]),
                                     hex(row.args[1])};
    if (std::strcmp(row.function, "log") == 0) argv.push_back(hex(row.args[2]));
    const testing::ProcessResult r = testing::run_process(argv);
    const std::string out = message(row.function, row.args, CXFUN_BATCH_STDOUT);
    const std::string err = message(row.function, row.args, CXFUN_BATCH_STDERR);
    EXPECT_EQ(out, r.out) << row.why << "\n" << testing::visible(out);
    EXPECT_EQ(err, r.err) << row.why << "\n" << testing::visible(err);

    const Export& e = *testing::find_export(row.function);
    const In in = e.shape == Shape::kRealPair ? In{row.args[0], row.args[1]}
                                              : In{row.args[0], row.args[1], row.args[2]};
    std::vector<double> w;
    std::vector<unsigned char> status;
    run_contiguous(e, {in}, w, status);
    const int want = r.exit_status == 1               ? CXFUN_BATCH_STOP
                     : r.exit_status == 3             ? CXFUN_BATCH_MATH_ERROR
                     : r.out.empty() && r.err.empty() ? CXFUN_BATCH_OK
                                                      : CXFUN_BATCH_WARNING;
    EXPECT_EQ(status[0], want) << row.why << ": the process exited with " << r.exit_status;
  }
}

TEST(BatchTest, MessageIsWrittenLikeSnprintf) {
  const double at_i[2] = {0.0, 1.0};
  const std::size_t length = cxfun_batch_message("atan", at_i, CXFUN_BATCH_STDOUT, nullptr, 0);
  ASSERT_GT(length, 20u);
  ASSERT_NE(length, CXFUN_BATCH_INVALID);
  std::string whole(length + 1, '\0');
  ASSERT_EQ(cxfun_batch_message("atan", at_i, CXFUN_BATCH_STDOUT, whole.data(), whole.size()),
            length);
  whole.resize(length);

  struct Row {
    std::size_t size;
    const char* why;
  };
  const Row rows[] = {
      {0, "size 0: nothing written"},
      {1, "size 1: only the NUL"},
      {10, "a short buffer: truncated and NUL-terminated"},
      {length, "one byte short: the last byte gives way to the NUL"},
      {length + 1, "just large enough"},
  };
  for (const Row& row : rows) {
    std::string text(length + 8, '#');
    EXPECT_EQ(cxfun_batch_message("atan", at_i, CXFUN_BATCH_STDOUT, text.data(), row.size), length)
        << row.why;
    if (row.size > 0) {
      EXPECT_EQ(text.substr(0, row.size - 1), whole.substr(0, row.size - 1)) << row.why;
      EXPECT_EQ(text[row.size - 1], '\0') << row.why;
    }
    EXPECT_EQ(text.substr(row.size), std::string(length + 8 - row.size, '#'))
        << row.why << ": bytes beyond size were written";
  }

  // Calls outside the rules: CXFUN_BATCH_INVALID and an empty text.
  struct Invalid {
    const char* function;
    const double* args;
    int stream;
    const char* why;
  };
  const Invalid invalid[] = {
      {"tan", at_i, CXFUN_BATCH_STDOUT, "an unknown function"},
      {"ATAN", at_i, CXFUN_BATCH_STDOUT, "names are lower case"},
      {"atan", at_i, 0, "stream 0"},
      {"atan", at_i, 3, "stream 3"},
      {"atan", nullptr, CXFUN_BATCH_STDOUT, "NULL args"},
  };
  for (const Invalid& row : invalid) {
    char text[8] = "marker";
    EXPECT_EQ(cxfun_batch_message(row.function, row.args, row.stream, text, sizeof text),
              CXFUN_BATCH_INVALID)
        << row.why;
    EXPECT_EQ(text[0], '\0') << row.why;
    EXPECT_EQ(cxfun_batch_message(row.function, row.args, row.stream, nullptr, 0),
              CXFUN_BATCH_INVALID)
        << row.why;
  }
}

// ---------------------------------------------------------------------------
// Rejected calls.

TEST(BatchTest, CallsBreakingTheRulesAreRejectedAndWriteNothing) {
  alignas(16) double z[8] = {0.5, 0.25, -3.0, 2.0, 1.5, -0.5, 0.125, 4.0};
  alignas(16) double base[4] = {10.0, 2.0, 3.0, 0.5};
  alignas(16) double w[10];
  unsigned char status[5];
  // A pointer 4 bytes past an aligned one.
  const double* z_odd = reinterpret_cast<const double*>(reinterpret_cast<const char*>(z) + 4);
  double* w_odd = reinterpret_cast<double*>(reinterpret_cast<char*>(w) + 4);
  const double* base_odd = reinterpret_cast<const double*>(reinterpret_cast<const char*>(base) + 4);

  struct Row {
    std::size_t n;
    const double* z;
    std::ptrdiff_t z_stride;
    const double* base;  // for log and cdlog
    std::ptrdiff_t base_stride;
    double* w;
    std::ptrdiff_t w_stride;
    bool for_unary;  // whether the row applies to the functions without a base
    const char* why;
  };
  const Row rows[] = {
      {2, nullptr, 16, base, 8, w, 16, true, "NULL input with n = 2"},
      {2, z, 16, base, 8, nullptr, 16, true, "NULL output with n = 2"},
      {2, z, 16, nullptr, 8, w, 16, false, "NULL base with n = 2"},
      {2, z_odd, 16, base, 8, w, 16, true, "misaligned input"},
      {2, z, 16, base, 8, w_odd, 16, true, "misaligned output"},
      {2, z, 16, base_odd, 8, w, 16, false, "misaligned base"},
      {2, z, 12, base, 8, w, 16, true, "input stride 12"},
      {2, z, -20, base, 8, w + 2, 16, true, "input stride -20"},
      {2, z, 16, base, 4, w, 16, false, "base stride 4"},
      {2, z, 16, base, 8, w, 20, true, "output stride 20"},
      {2, z, 16, base, 8, w, 0, true, "output stride 0 with n = 2"},
      {3, z, 0, base, 0, w, 0, true, "output stride 0 with n = 3 and broadcast inputs"},
  };
  for (const BatchFunction& f : kBatchFunctions) {
    for (const Row& row : rows) {
      if (f.unary != nullptr && !row.for_unary) continue;
      std::fill(std::begin(w), std::end(w), from_bits(kMarkerBits));
      std::fill(std::begin(status), std::end(status), kStatusMarker);
      const std::size_t got = f.unary != nullptr
                                  ? f.unary(row.n, row.z, row.z_stride, row.w, row.w_stride, status)
                                  : f.with_base(row.n, row.z, row.z_stride, row.base,
                                                row.base_stride, row.w, row.w_stride, status);
      EXPECT_EQ(got, CXFUN_BATCH_INVALID) << f.name << ", " << row.why;
      for (double v : w) EXPECT_EQ(bits(v), kMarkerBits) << f.name << ", " << row.why;
      for (unsigned char s : status) EXPECT_EQ(s, kStatusMarker) << f.name << ", " << row.why;
    }
    // n = 0: nothing read or written, any pointer NULL.
    const std::size_t none = f.unary != nullptr
                                 ? f.unary(0, nullptr, 16, nullptr, 16, nullptr)
                                 : f.with_base(0, nullptr, 16, nullptr, 8, nullptr, 16, nullptr);
    EXPECT_EQ(none, 0u) << f.name << ": n = 0 with NULL pointers";
    const std::size_t odd = f.unary != nullptr
                                ? f.unary(0, z_odd, 3, w_odd, 0, nullptr)
                                : f.with_base(0, z_odd, 3, base_odd, 5, w_odd, 0, nullptr);
    EXPECT_EQ(odd, 0u) << f.name << ": n = 0 with misaligned pointers and odd strides";
  }
}

// The rules' allowed edges: output stride 0 for one element, and no status
// array.
TEST(BatchTest, OneElementWithOutputStrideZeroAndNoStatusArray) {
  for (const Export& e : kExports) {
    const BatchFunction& f = batch_of(e);
    const In in = returning_inputs(e)[5];
    const Expected x = expected_for(e, in);
    const double first[2] = {in.a, in.b};
    const double base = base_of(e, in);
    double w[2] = {from_bits(kMarkerBits), from_bits(kMarkerBits)};
    const std::size_t count = f.unary != nullptr
                                  ? f.unary(1, first, 16, w, 0, nullptr)
                                  : f.with_base(1, first, 0, &base, 0, w, 0, nullptr);
    EXPECT_EQ(count, x.code == CXFUN_BATCH_OK ? 0u : 1u) << e.name;
    EXPECT_TRUE(testing::same_bits(w[0], x.w.re) && testing::same_bits(w[1], x.w.im)) << e.name;

    // An ending element with no status array: still counted.
    const std::vector<In> ending = ending_inputs(e);
    if (ending.empty()) continue;
    const double end_first[2] = {ending[0].a, ending[0].b};
    const double end_base = base_of(e, ending[0]);
    EXPECT_EQ(f.unary != nullptr ? f.unary(1, end_first, 16, w, 16, nullptr)
                                 : f.with_base(1, end_first, 16, &end_base, 8, w, 16, nullptr),
              1u)
        << e.name << ", an ending element without a status array";
  }
}

// ---------------------------------------------------------------------------
// Vector lanes.

// Every ordered pair (a, b) of the values, as z = a + ib, one after another.
template <std::size_t N>
std::vector<double> every_pair(const double (&values)[N]) {
  std::vector<double> z;
  for (double a : values) {
    for (double b : values) {
      z.push_back(a);
      z.push_back(b);
    }
  }
  return z;
}

// Each element of z alone, repeated over a batch of 8 (input stride 0, so
// that every lane of every level holds it), raises exactly the flags its
// single call raises: none where the single call ends.
void expect_each_element_raises_its_flags(const Export& e, const std::vector<double>& z) {
  for (std::size_t k = 0; k < z.size() / 2; ++k) {
    const In in{z[2 * k], z[2 * k + 1]};
    const Expected x = expected_for(e, in);
    double w[16];
    unsigned char status[8];
    std::feclearexcept(FE_ALL_EXCEPT);
    batch_of(e).unary(8, &z[2 * k], 0, w, 16, status);
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    const int expected = x.code >= CXFUN_BATCH_STOP ? 0 : x.flags;
    EXPECT_EQ(raised, expected) << e.name << "(" << hex(in.a) << ", " << hex(in.b) << ") at "
                                << cxfun_batch_simd_level() << ": flags " << raised
                                << ", the single call's " << expected;
  }
}

// The level in effect is the one CXFUN_SIMD names, where the CPU has it: the
// test command runs the bit tests under every level, and each run must
// really be at its level.
TEST(BatchTest, LevelIsTheOneAskedFor) {
  const std::string level = cxfun_batch_simd_level();
  const char* asked = std::getenv("CXFUN_SIMD");
  if (asked == nullptr) GTEST_SKIP() << "no level asked for; in effect: " << level;
  bool cpu_has = true;
#if defined(__x86_64__)
  if (std::string(asked) == "avx2") {
    cpu_has = __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
  }
  if (std::string(asked) == "avx512") cpu_has = __builtin_cpu_supports("avx512f") != 0;
#endif
  if (!cpu_has) GTEST_SKIP() << "this CPU has no " << asked << "; in effect: " << level;
  EXPECT_EQ(level, asked);
}

// The square root's lanes where they hand over to the single path, or
// switch formulas: every pair of parts from a set of edges (zeros of both
// signs, subnormals, the smallest normal, values at 1 and around it, around
// 2^1020, the largest double, infinities and NaNs), in one call so that
// ordinary and handed-over elements share vectors.
TEST(BatchTest, SquareRootLanesAtTheirEdges) {
  const double edges[] = {0.0,
                          -0.0,
                          0x1p-1074,
                          -0x1p-1060,
                          0x1p-1022,
                          -0x1.8p-1022,
                          0x1p-600,
                          1.0,
                          -1.0,
                          0x1.0000000000001p0,
                          0x1.fffffffffffffp-1,
                          2.0,
                          -3.5,
                          1e300,
                          0x1p1020,
                          -0x1.0000000000001p1020,
                          DBL_MAX,
                          -DBL_MAX,
                          kInf,
                          -kInf,
                          kNaN,
                          from_bits(0x7ff0000000000123ull)};
  const std::vector<double> z = every_pair(edges);
  const std::size_t n = z.size() / 2;
  std::vector<double> w(z.size(), from_bits(kMarkerBits));
  std::vector<unsigned char> status(n, 0xee);
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(cxfun_batch_sqrt(n, z.data(), 16, w.data(), 16, status.data()), 0u);
  const int raised = std::fetestexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  for (std::size_t k = 0; k < n; ++k) {
    double re = 0.0;
    double im = 0.0;
    cxfun_sqrt(&z[2 * k], &z[2 * k + 1], &re, &im);
    EXPECT_TRUE(testing::same_bits(w[2 * k], re) && testing::same_bits(w[2 * k + 1], im))
        << "sqrt(" << hex(z[2 * k]) << ", " << hex(z[2 * k + 1]) << ") at "
        << cxfun_batch_simd_level() << ": " << hex(w[2 * k]) << " " << hex(w[2 * k + 1])
        << ", single " << hex(re) << " " << hex(im);
    EXPECT_EQ(status[k], CXFUN_BATCH_OK);
  }
  // The lanes raise exactly the flags of the single calls together.
  EXPECT_EQ(raised, std::fetestexcept(FE_ALL_EXCEPT)) << "at " << cxfun_batch_simd_level();
  std::feclearexcept(FE_ALL_EXCEPT);
  expect_each_element_raises_its_flags(*testing::find_export("sqrt"), z);
}

// The inverse functions' lanes where they hand over or switch methods: every
// pair of parts from a set around the identity bounds of the arcsine
// (2.58e-8) and the arctangent (1.83e-8), the series' upper end (a modulus
// of 0.1, reached along an axis and along the diagonal, which is also the
// bound on each part of the series lanes), the unit circle and the points
// +-1 and +-i, the arctangent's recomputed 1 - R^2 and |z +- i|^2 (0.8 and
// -1.2 with subnormal partners among them), its value at infinity (2^53),
// the roots' rescaling (2^500), the whole-plane lanes' bound of 2^1000,
// signed zeros and subnormals, for the six inverse functions.
TEST(BatchTest, SeriesLanesAtTheirEdges) {
  const double identity = 0x1.bb67ae8584caap-26;
  const double atan_identity = 0x1.3988e1409212ep-26;
  const double diagonal = 0.1 / std::sqrt(2.0);
  const double edges[] = {0.0,
                          -0.0,
                          0x1p-1074,
                          -0x1p-1022,
                          std::nextafter(identity, 0.0),
                          identity,
                          -std::nextafter(identity, 1.0),
                          std::nextafter(atan_identity, 0.0),
                          -atan_identity,
                          0.05,
                          std::nextafter(diagonal, 0.0),
                          -diagonal,
                          std::nextafter(diagonal, 1.0),
                          std::nextafter(0.1, 0.0),
                          -0.1,
                          std::nextafter(0.1, 1.0),
                          0.25,
                          -std::nextafter(0.25, 1.0),
                          0.7,
                          0.8,
                          1.0,
                          -1.0,
                          std::nextafter(1.0, 2.0),
                          -1.2,
                          3.0,
                          -0x1p53,
                          0x1.0000000000001p53,
                          0x1p500,
                          -0x1.0000000000001p500,
                          1e300,
                          0x1p1000,
                          -0x1.0000000000001p1000,
                          kNaN};
  const std::vector<double> z = every_pair(edges);
  const std::size_t n = z.size() / 2;
  for (const char* name : {"asin", "acos", "asinh", "acosh", "atan", "atanh"}) {
    const Export& e = *testing::find_export(name);
    std::vector<double> w(z.size(), from_bits(kMarkerBits));
    std::vector<unsigned char> status(n, 0xee);
    std::feclearexcept(FE_ALL_EXCEPT);
    const std::size_t ended = batch_of(e).unary(n, z.data(), 16, w.data(), 16, status.data());
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    int union_of_singles = 0;
    std::size_t ends = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const In in{z[2 * k], z[2 * k + 1]};
      const std::string why = std::string(name) + "(" + hex(in.a) + ", " + hex(in.b) + ") at " +
                              cxfun_batch_simd_level();
      const Expected x = expected_for(e, in);
      if (x.code >= CXFUN_BATCH_STOP) ++ends;
      union_of_singles |= x.flags;
      EXPECT_EQ(status[k], x.code) << why;
      EXPECT_TRUE(testing::same_bits(w[2 * k], x.w.re) && testing::same_bits(w[2 * k + 1], x.w.im))
          << why << ": " << hex(w[2 * k]) << " " << hex(w[2 * k + 1]) << ", single " << hex(x.w.re)
          << " " << hex(x.w.im);
    }
    EXPECT_EQ(ended, ends) << name;
    // The lanes raise exactly the flags of the returning single calls
    // together; the ending ones raise none.
    EXPECT_EQ(raised, union_of_singles) << name << " at " << cxfun_batch_simd_level();
    expect_each_element_raises_its_flags(e, z);
  }
}

// One batch call of e over the inputs (cdlog: x in a, the base in b; log:
// the base in base), with every element checked against its single call,
// the flags of the call against the union of theirs, and each element alone
// over 8 lanes (input strides 0) against its own.
void expect_single_bits_and_flags(const Export& e, const std::vector<In>& inputs) {
  const std::size_t n = inputs.size();
  const bool complex_first = e.shape != Shape::kRealPair;
  std::vector<double> first;
  std::vector<double> bases;
  for (const In& in : inputs) {
    first.push_back(in.a);
    if (complex_first) first.push_back(in.b);
    bases.push_back(base_of(e, in));
  }
  const std::ptrdiff_t first_stride = complex_first ? 16 : 8;
  const BatchFunction& f = batch_of(e);
  auto call = [&](std::size_t count, const double* z, std::ptrdiff_t z_stride, const double* base,
                  std::ptrdiff_t base_stride, double* w, unsigned char* status) {
    return f.unary != nullptr ? f.unary(count, z, z_stride, w, 16, status)
                              : f.with_base(count, z, z_stride, base, base_stride, w, 16, status);
  };
  std::vector<double> w(2 * n, from_bits(kMarkerBits));
  std::vector<unsigned char> status(n, 0xee);
  std::feclearexcept(FE_ALL_EXCEPT);
  const std::size_t ended =
      call(n, first.data(), first_stride, bases.data(), 8, w.data(), status.data());
  const int raised = std::fetestexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  int union_of_singles = 0;
  std::size_t ended_singles = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const In& in = inputs[k];
    const Expected x = expected_for(e, in);
    const std::string why = std::string(e.name) + "(" + hex(in.a) + ", " + hex(in.b) + ", " +
                            hex(in.base) + ") at " + cxfun_batch_simd_level();
    if (x.code >= CXFUN_BATCH_STOP) ++ended_singles;
    union_of_singles |= x.flags;
    EXPECT_EQ(status[k], x.code) << why;
    EXPECT_TRUE(testing::same_bits(w[2 * k], x.w.re) && testing::same_bits(w[2 * k + 1], x.w.im))
        << why << ": " << hex(w[2 * k]) << " " << hex(w[2 * k + 1]) << ", single " << hex(x.w.re)
        << " " << hex(x.w.im);

    // Alone, with both libraries' kept logarithm of the base warm (its
    // first computation raises inexact): the second of two calls each.
    double alone[16];
    unsigned char alone_status[8];
    const double* at = &first[complex_first ? 2 * k : k];
    call(8, at, 0, &bases[k], 0, alone, alone_status);
    std::feclearexcept(FE_ALL_EXCEPT);
    call(8, at, 0, &bases[k], 0, alone, alone_status);
    const int raised_alone = std::fetestexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    int warm = x.flags;
    if (e.shape == Shape::kComplexBase && x.code < CXFUN_BATCH_STOP) {
      (void)single_call(e, in);
      warm = single_call(e, in).flags;
    }
    EXPECT_EQ(raised_alone, warm) << why << ", alone: flags " << flag_names(raised_alone)
                                  << ", the single call's " << flag_names(warm);
  }
  EXPECT_EQ(ended, ended_singles) << e.name;
  EXPECT_EQ(raised, union_of_singles) << e.name << " at " << cxfun_batch_simd_level();
}

// The logarithms' lanes where they hand over to the single path: every pair
// of parts from a set around the lanes' bounds (2^-300 and 2^990, exponents
// 238 and 239 apart), with zeros of both signs (the real axis stays in the
// lanes), |z| = 1 and z = 1, negative parts, subnormals, infinities and NaN;
// log with bases inside and outside the division's lanes and bases that end
// the single call; cdlog with the same values as number and base (1 and -1
// among them, whose logarithm is 0 and i pi).
TEST(BatchTest, LogarithmLanesAtTheirEdges) {
  const double edges[] = {0.0,
                          -0.0,
                          0x1p-1074,
                          0x1p-300,
                          -0x1.fffffffffffffp-301,
                          0x1p-238,
                          -0x1p-239,
                          0.6,
                          0.8,
                          1.0,
                          -1.0,
                          0x1.0000000000001p0,
                          -3.0,
                          1e5,
                          0x1p238,
                          -0x1.8p239,
                          0x1.fffffffffffffp989,
                          -0x1p990,
                          DBL_MAX,
                          kInf,
                          kNaN};
  std::vector<In> pairs;
  for (double a : edges) {
    for (double b : edges) pairs.push_back({a, b});
  }
  expect_single_bits_and_flags(*testing::find_export("ln"), pairs);
  expect_single_bits_and_flags(*testing::find_export("cdlog"), pairs);
  std::vector<In> with_bases;
  for (double base : {10.0, 0.5, 1.0 + 0x1p-52, 0x1p-1000, -2.0, 1.0}) {
    for (const In& in : pairs) with_bases.push_back({in.a, in.b, base});
  }
  expect_single_bits_and_flags(*testing::find_export("log"), with_bases);
}

// ---------------------------------------------------------------------------
// The shared library.

// The library loads with dlopen after start-up and evaluates through it: a
// C89 host prints each element's code and bytes.
TEST(BatchTest, LoadsWithDlopenAfterStartUp) {
  const testing::ProcessResult r = testing::run_process({HOST_BATCH_DLOPEN, CXFUN_BATCH_LIBRARY});
  ASSERT_EQ(r.exit_status, 0) << testing::visible(r.err);
  auto memory_bytes = [](double v) {
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof bytes);
    std::string s;
    char hex[3];
    for (unsigned char byte : bytes) {
      std::snprintf(hex, sizeof hex, "%02x", byte);
      s += hex;
    }
    return s;
  };
  auto line = [&](const Expected& x) {
    return std::to_string(x.code) + " " + memory_bytes(x.w.re) + " " + memory_bytes(x.w.im) + "\n";
  };
  const Export& asin = *testing::find_export("asin");
  std::string want;
  for (const In& in : {In{0.5, 0.25}, In{kInf, 1.0}, In{-3.0, 2.0}})
    want += line(expected_for(asin, in));
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.err, "");
}

// The size of a shared library's thread-local block: the memory size of its
// PT_TLS program header, 0 without one, kUnreadable when the file is not a
// whole 64-bit ELF file.
constexpr std::uint64_t kUnreadable = ~std::uint64_t{0};

std::uint64_t tls_size(const std::string& path) {
  const std::string image = testing::read_file(path);
  Elf64_Ehdr header;
  if (image.size() < sizeof header) return kUnreadable;
  std::memcpy(&header, image.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
    return kUnreadable;
  }
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr program;
    const std::size_t at = header.e_phoff + static_cast<std::size_t>(i) * header.e_phentsize;
    if (at + sizeof program > image.size()) return kUnreadable;
    std::memcpy(&program, image.data() + at, sizeof program);
    if (program.p_type == PT_TLS) return program.p_memsz;
  }
  return 0;
}

// The static TLS a library opened with dlopen draws on is small and shared;
// the batch library takes no more of it than libcxfun.
TEST(BatchTest, ThreadLocalBlockIsNoLargerThanTheSingleLibrarys) {
  const std::uint64_t batch_size = tls_size(CXFUN_BATCH_LIBRARY);
  const std::uint64_t single_size = tls_size(CXFUN_LIBRARY);
  ASSERT_NE(batch_size, kUnreadable) << CXFUN_BATCH_LIBRARY;
  ASSERT_NE(single_size, kUnreadable) << CXFUN_LIBRARY;
  EXPECT_GT(single_size, 0u) << "libcxfun has no thread-local block: the reading is wrong";
  EXPECT_LE(batch_size, single_size)
      << "libcxfun_batch " << batch_size << " bytes, libcxfun " << single_size;
  EXPECT_LE(batch_size, 64u);
}

}  // namespace
}  // namespace cxfun
