// The batch functions against the single exports. An input chooses a
// function, a length, the strides of the arrays (negative, zero for an
// input, in place) and the bits of the values; the batch call runs on arrays
// filled around the elements with a marker, then every element is made again
// by the single export with the process ends trapped. An element the single
// export returns must carry its bits exactly, with code 0 when it printed
// nothing and 1 when it printed a warning; an element it ends must carry code
// 2 after a stop (status 1) and 3 after a fatal math error (status 3), and in
// both parts its first NaN input quieted, else the default NaN. The batch
// call must print nothing, write nothing but its elements and their codes,
// leave the thread's error state as it found it, raise no floating-point
// flag when all its elements end, and return the number of nonzero codes. A
// call that breaks the rules for its arrays must return CXFUN_BATCH_INVALID
// and touch nothing.
#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "cxfun_batch.h"
#include "exports.h"
#include "harness.h"

namespace cxfun::fuzz {
namespace {

using testing::Export;
using testing::kExports;
using testing::Shape;

using UnaryBatch = std::size_t (*)(std::size_t, const double*, std::ptrdiff_t, double*,
                                   std::ptrdiff_t, unsigned char*);
using BasedBatch = std::size_t (*)(std::size_t, const double*, std::ptrdiff_t, const double*,
                                   std::ptrdiff_t, double*, std::ptrdiff_t, unsigned char*);

// The batch function of each export, in the order of the exports' table:
// log and cdlog take a second input array.
struct BatchFunction {
  UnaryBatch unary;
  BasedBatch based;
};

// clang-format off
const BatchFunction kBatch[] = {
    {cxfun_batch_asin,  nullptr},
    {cxfun_batch_acos,  nullptr},
    {cxfun_batch_atan,  nullptr},
    {cxfun_batch_asinh, nullptr},
    {cxfun_batch_acosh, nullptr},
    {cxfun_batch_atanh, nullptr},
    {cxfun_batch_sqrt,  nullptr},
    {cxfun_batch_ln,    nullptr},
    {nullptr,           cxfun_batch_log},
    {nullptr,           cxfun_batch_cdlog},
};
// clang-format on
static_assert(std::size(kBatch) == std::size(kExports));

constexpr std::size_t kMaxLength = 67;
// Doubles of marker on each side of an output array.
constexpr std::size_t kGuard = 4;
// A signalling NaN that no function writes: what output doubles hold before
// the call, and must still hold where no element is.
constexpr std::uint64_t kMarker = 0x7ff4dead5eed1e55ULL;
constexpr unsigned char kStatusMarker = 0xa5;
constexpr std::uint64_t kDefaultNan = 0xfff8000000000000ULL;
constexpr std::uint64_t kQuietBit = 0x0008000000000000ULL;

std::uint64_t to_bits(double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

double from_bits(std::uint64_t u) {
  double v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

std::string hex(double v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(to_bits(v)));
  return text;
}

// One array of doubles: `doubles` of storage with `guard` doubles before and
// after, addressed from `first` with a stride of `stride` doubles.
struct Array {
  std::vector<double> storage;
  std::size_t guard = 0;
  std::ptrdiff_t stride = 0;  // in doubles
  std::size_t width = 1;      // doubles per element: 2 for a complex value
  double* first = nullptr;    // element 0

  Array(std::size_t n, std::ptrdiff_t stride_doubles, std::size_t element_width,
        std::size_t guard_doubles)
      : guard(guard_doubles), stride(stride_doubles), width(element_width) {
    const std::size_t span =
        n == 0 ? 0 : (n - 1) * static_cast<std::size_t>(std::abs(stride)) + width;
    storage.assign(span + 2 * guard, 0.0);
    const std::size_t start = stride < 0 ? (n - 1) * static_cast<std::size_t>(-stride) : 0;
    first = storage.data() + guard + (n == 0 ? 0 : start);
  }

  double* element(std::size_t k) { return first + static_cast<std::ptrdiff_t>(k) * stride; }
  std::ptrdiff_t stride_bytes() const {
    return stride * static_cast<std::ptrdiff_t>(sizeof(double));
  }
};

// Whether storage index i belongs to one of the first n elements.
std::vector<bool> element_cells(Array& a, std::size_t n) {
  std::vector<bool> cell(a.storage.size(), false);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t at = static_cast<std::size_t>(a.element(k) - a.storage.data());
    for (std::size_t j = 0; j < a.width; ++j) cell[at + j] = true;
  }
  return cell;
}

// An input stride in doubles, from -4 to 4 for complex values (1 and -1
// overlap neighbours, 0 repeats one value) and -3 to 3 for reals.
std::ptrdiff_t input_stride(unsigned char selector, bool complex) {
  return complex ? static_cast<int>(selector % 9) - 4 : static_cast<int>(selector % 7) - 3;
}

// An output stride in doubles that keeps the elements apart: -4 to -2 and 2
// to 4, or 0 for a single element.
std::ptrdiff_t output_stride(unsigned char selector, std::size_t n) {
  if (n == 1 && selector % 7 == 6) return 0;
  const int magnitude = 2 + selector % 3;
  return (selector / 3) % 2 ? -magnitude : magnitude;
}

// What one element's single call did.
struct Single {
  bool ended = false;
  int status = 0;  // of the end
  std::string printed;
  double re = 0.0, im = 0.0;
};

// Runs the single export with the thread's error state as it is: the
// caller sets it up fresh, or leaves it as the batch call left it, which must
// be the state the batch call found.
Single run_single(const Export& e, double a, double b, double base) {
  Single s;
  const double marker = from_bits(kMarker);
  s.re = s.im = marker;
  const Outcome outcome = run_trapped([&] {
    if (e.shape == Shape::kComplexBase) {
      e.base_function(&a, &b, &base, &s.re, &s.im);
    } else {
      e.function(&a, &b, &s.re, &s.im);
    }
  });
  s.printed = printed_bytes();
  s.ended = outcome.ended;
  s.status = outcome.end.status;
  return s;
}

// The NaN an ended element carries: its first NaN input quieted, with sign
// and payload, else the default NaN.
std::uint64_t ended_nan(const double* inputs, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::isnan(inputs[i])) return to_bits(inputs[i]) | kQuietBit;
  }
  return kDefaultNan;
}

// The ways a call can break the rules for its arrays.
std::size_t invalid_call(const BatchFunction& f, unsigned char kind, double* z, double* base,
                         double* w, unsigned char* status) {
  const std::ptrdiff_t d = sizeof(double);
  const char* bytes = reinterpret_cast<const char*>(z);
  const double* odd = reinterpret_cast<const double*>(bytes + 4);
  switch (kind % 6) {
    case 0:  // no input
      return f.unary ? f.unary(2, nullptr, 2 * d, w, 2 * d, status)
                     : f.based(2, nullptr, 2 * d, base, d, w, 2 * d, status);
    case 1:  // no output
      return f.unary ? f.unary(2, z, 2 * d, nullptr, 2 * d, status)
                     : f.based(2, z, 2 * d, base, d, nullptr, 2 * d, status);
    case 2:  // a misaligned input
      return f.unary ? f.unary(2, odd, 2 * d, w, 2 * d, status)
                     : f.based(2, z, 2 * d, odd, d, w, 2 * d, status);
    case 3:  // an input stride that is not a multiple of 8
      return f.unary ? f.unary(2, z, 2 * d + 4, w, 2 * d, status)
                     : f.based(2, z, 2 * d, base, d - 4, w, 2 * d, status);
    case 4:  // an output stride of 0 for two elements
      return f.unary ? f.unary(2, z, 2 * d, w, 0, status)
                     : f.based(2, z, 2 * d, base, d, w, 0, status);
    default:  // a missing base
      return f.unary ? f.unary(2, z, 2 * d, w, -2 * d - 4, status)
                     : f.based(2, z, 2 * d, nullptr, d, w, 2 * d, status);
  }
}

void run_invalid(const BatchFunction& f, unsigned char kind) {
  std::vector<double> z(8, 1.0), base(8, 2.0), w(8, from_bits(kMarker));
  unsigned char status[8];
  std::memset(status, kStatusMarker, sizeof status);
  // The output is handed over at an offset that keeps a negative stride in range.
  const std::size_t returned = invalid_call(f, kind, z.data(), base.data(), w.data() + 4, status);
  const std::string what = "rule broken in way " + std::to_string(kind % 6);
  check(returned == CXFUN_BATCH_INVALID, "a call that breaks the rules is not refused", what);
  for (double v : w) check(to_bits(v) == kMarker, "a refused call wrote an output", what);
  for (unsigned char s : status) {
    check(s == kStatusMarker, "a refused call wrote a status", what);
  }
  check(printed_bytes().empty(), "a refused call printed", what);
}

void run_batch(std::size_t selector, InputReader& in) {
  const Export& e = kExports[selector];
  const BatchFunction& f = kBatch[selector];
  const bool complex = e.shape != Shape::kRealPair;
  const bool based = e.shape != Shape::kComplex;

  const std::size_t n = in.byte() % (kMaxLength + 1);
  const unsigned char first_selector = in.byte();
  const unsigned char base_selector = in.byte();
  const unsigned char output_selector = in.byte();
  const unsigned char mode = in.byte();
  // In place (the output is the input array) where the input's elements are
  // apart; no status array now and then.
  const bool in_place = complex && (mode & 1) != 0;
  const bool with_status = (mode & 6) != 0;

  std::ptrdiff_t first_stride = input_stride(first_selector, complex);
  if (in_place) first_stride = output_stride(first_selector, n);
  Array first(n, first_stride, complex ? 2 : 1, in_place ? kGuard : 0);
  Array base(n, input_stride(base_selector, false), 1, 0);
  Array separate_output(in_place ? 0 : n, output_stride(output_selector, n), 2, kGuard);
  Array& output = in_place ? first : separate_output;

  // Every double of the inputs from the input's bytes, round and round; the
  // output's doubles outside the elements keep the marker.
  const std::size_t pool_size = in.remaining() / sizeof(double);
  std::vector<double> pool(pool_size == 0 ? 1 : pool_size, 0.0);
  if (pool_size > 0) std::memcpy(pool.data(), in.rest(), pool_size * sizeof(double));
  std::size_t next = 0;
  for (double& v : first.storage) v = pool[next++ % pool.size()];
  for (double& v : base.storage) v = pool[next++ % pool.size()];
  const double marker = from_bits(kMarker);
  if (in_place) {
    for (std::size_t i = 0; i < kGuard; ++i) {
      first.storage[i] = first.storage[first.storage.size() - 1 - i] = marker;
    }
  } else {
    for (double& v : output.storage) v = marker;
  }

  // Each element's inputs as they lie in memory before the call: a, b, base
  // (for cdlog: x, base).
  std::vector<std::array<double, 3>> inputs(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double* z = first.element(k);
    const double b = based ? *base.element(k) : 0.0;
    inputs[k] =
        complex ? std::array<double, 3>{z[0], z[1], b} : std::array<double, 3>{z[0], b, 0.0};
  }
  const std::vector<double> before = output.storage;
  std::vector<unsigned char> status(n + 2 * kGuard, kStatusMarker);
  unsigned char* status_array = with_status ? status.data() + kGuard : nullptr;

  restore_fresh_state();
  std::feclearexcept(FE_ALL_EXCEPT);
  const double* first_data = in_place ? output.first : first.first;
  const std::size_t returned =
      f.unary ? f.unary(n, first_data, first.stride_bytes(), output.first, output.stride_bytes(),
                        status_array)
              : f.based(n, first_data, first.stride_bytes(), base.first, base.stride_bytes(),
                        output.first, output.stride_bytes(), status_array);
  const int raised = std::fetestexcept(FE_ALL_EXCEPT);
  const std::string call = std::string("cxfun_batch_") + e.name + " n=" + std::to_string(n) +
                           " strides " + std::to_string(first.stride_bytes()) + " " +
                           (based ? std::to_string(base.stride_bytes()) + " " : "") +
                           std::to_string(output.stride_bytes()) + (in_place ? " in place" : "") +
                           (with_status ? "" : " without status");
  check(printed_bytes().empty(), "a batch call printed", call);

  // Nothing written outside the elements and their codes.
  const std::vector<bool> cells = element_cells(output, n);
  for (std::size_t i = 0; i < output.storage.size(); ++i) {
    if (!cells[i]) {
      check(to_bits(output.storage[i]) == to_bits(before[i]),
            "a double outside the elements changed",
            call + " at storage index " + std::to_string(i));
    }
  }
  for (std::size_t i = 0; i < status.size(); ++i) {
    const bool inside = with_status && i >= kGuard && i < kGuard + n;
    if (!inside) check(status[i] == kStatusMarker, "a byte outside the status array changed", call);
  }

  std::size_t nonzero = 0, ended = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double* in_k = inputs[k].data();
    // The first single call finds the error state the batch call left.
    if (k > 0) restore_fresh_state();
    const Single s = run_single(e, in_k[0], in_k[1], in_k[2]);
    const double* w = output.element(k);
    const std::string what = call + ", element " + std::to_string(k) + " (" + hex(in_k[0]) + ", " +
                             hex(in_k[1]) + (based && complex ? ", " + hex(in_k[2]) : "") +
                             ") gives " + hex(w[0]) + " " + hex(w[1]);
    int expected_code = 0;
    if (!s.ended) {
      expected_code = s.printed.empty() ? CXFUN_BATCH_OK : CXFUN_BATCH_WARNING;
      check(to_bits(w[0]) == to_bits(s.re) && to_bits(w[1]) == to_bits(s.im),
            "an element differs from the single call",
            what + ", single " + hex(s.re) + " " + hex(s.im));
    } else {
      check(s.status == 1 || s.status == 3, "the single call ended with another status", what);
      expected_code = s.status == 1 ? CXFUN_BATCH_STOP : CXFUN_BATCH_MATH_ERROR;
      const std::uint64_t nan = ended_nan(in_k, complex && based ? 3 : 2);
      check(to_bits(w[0]) == nan && to_bits(w[1]) == nan, "an ended element's NaN",
            what + ", expected " + hex(from_bits(nan)) + " in both parts");
    }
    if (expected_code != CXFUN_BATCH_OK) ++nonzero;
    if (s.ended) ++ended;
    if (with_status) {
      check(status[kGuard + k] == expected_code, "an element's code",
            what + ": code " + std::to_string(status[kGuard + k]) + ", expected " +
                std::to_string(expected_code));
    }

    // The message function gives what the single call printed on standard
    // output (a stop's message and traceback, a warning), nothing otherwise.
    char text[4096];
    const std::size_t length =
        cxfun_batch_message(e.name, in_k, CXFUN_BATCH_STDOUT, text, sizeof text);
    check(length < sizeof text && std::string(text, length) == s.printed,
          "cxfun_batch_message differs from what the single call printed",
          what + "\nprinted:\n" + s.printed + "\nmessage:\n" + std::string(text));
  }
  // An element that ends leaves the floating-point flags as they were, so a
  // call whose elements all end raises none.
  if (n > 0 && ended == n) {
    check(raised == 0, "a call whose elements all end raised a floating-point flag", call);
  }
  check(returned == nonzero, "the return value does not count the nonzero codes",
        call + ": returned " + std::to_string(returned) + ", codes " + std::to_string(nonzero));
}

}  // namespace
}  // namespace cxfun::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cxfun::fuzz::set_up_harness();
  // The level of vector lanes in effect, which scripts/fuzz.sh checks
  // against the CXFUN_SIMD it runs the target at.
  std::fprintf(stderr, "cxfun_batch level: %s\n", cxfun_batch_simd_level());
  return 0;
}

// Input: one byte choosing the function, with its high bit a call that
// breaks the rules; then the length, the selectors of the three strides, a
// mode byte (in place, no status array), and the bits of the values.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace cxfun::fuzz;
  restore_fresh_state();
  InputReader in(data, size);
  const unsigned char selector = in.byte();
  const std::size_t function = (selector & 0x7f) % std::size(kBatch);
  if (selector & 0x80) {
    run_invalid(kBatch[function], in.byte());
  } else {
    run_batch(function, in);
  }
  return 0;
}
