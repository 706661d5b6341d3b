// The batch functions: each element goes through the very code of the single
// entry point (the same composition, the same routine or direct formula), so
// its result has the single call's bits. What differs is what happens where
// the single call would end the process: the element runs inside an
// EndCatch, which turns the stop or the fatal math error into a status code,
// and on a record of its own (SeparateErrorState), which is set up afresh
// after such an element, so that nothing of it reaches the next element or
// the thread's later single calls. Records that the element would print are
// kept from the units; an element that prints and returns is a warning.
#include <cfenv>
#include <cstdint>
#include <cstring>
#include <optional>

#include "complex/complex_routines.h"
#include "complex/direct.h"
#include "cxfun_batch.h"
#include "errors/error_state.h"
#include "exports/frame.h"
#include "runtime/double_double.h"
#include "runtime/end_catch.h"

namespace cxfun::batch {
namespace {

// One element's inputs as the single entry point reads them: z = (a, b) and
// the base of log; for cdlog, x in a and the base in b.
struct Inputs {
  double a;
  double b;
  double base;
};

using Element = Complex (*)(const Inputs&);

template <void (*routine)(Complex&, const Complex&)>
Complex inverse_element(const Inputs& in) {
  Complex w;
  routine(w, frame::compose(in.a, in.b));
  return w;
}

Complex sqrt_element(const Inputs& in) {
  return direct::sqrt_result(frame::compose(in.a, in.b), {in.a, in.b});
}

Complex ln_element(const Inputs& in) {
  return direct::ln_result(frame::compose(in.a, in.b), {in.a, in.b});
}

Complex log_element(const Inputs& in) {
  return direct::log_result(frame::compose(in.a, in.b), in.base, {in.a, in.b});
}

Complex cdlog_element(const Inputs& in) {
  return direct::cdlog_result(frame::compose_real(in.a), frame::compose_real(in.b), {in.a, in.b});
}

// How an element reaches the numbers it needs.
enum class Reach {
  kReturns,     // never ends the process and touches no error state (sqrt, ln, cdlog)
  kMayEnd,      // may end the process, touches no error state (log: a bad base)
  kErrorLayer,  // runs the numerical routines with the error layer (the six inverse functions)
};

// The first NaN among the inputs, quieted with its sign and payload, or the
// NaN an invalid operation gives: what an element that ends gets.
double nan_for_ended(const Inputs& in, int count) {
  const double given[3] = {in.a, in.b, in.base};
  for (int i = 0; i < count; ++i) {
    if (given[i] != given[i])
      return real::from_bits(real::to_bits(given[i]) | 0x0008000000000000ULL);
  }
  return real::default_nan();
}

// The arrays of one call, addressed in bytes.
struct Arrays {
  const char* first;  // z, or x for cdlog
  std::ptrdiff_t first_stride;
  bool first_complex;
  const char* base;  // null where the function has none
  std::ptrdiff_t base_stride;
  char* w;
  std::ptrdiff_t w_stride;
  unsigned char* status;
};

double load(const char* at) {
  double value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void store(char* at, double value) { std::memcpy(at, &value, sizeof value); }

Inputs read(const Arrays& arrays, std::size_t k) {
  const auto i = static_cast<std::ptrdiff_t>(k);
  const char* first = arrays.first + i * arrays.first_stride;
  Inputs in{load(first), 0.0, 0.0};
  if (arrays.first_complex) in.b = load(first + sizeof(double));
  if (arrays.base != nullptr) {
    const double base = load(arrays.base + i * arrays.base_stride);
    (arrays.first_complex ? in.base : in.b) = base;
  }
  return in;
}

void write(const Arrays& arrays, std::size_t k, Complex w) {
  char* at = arrays.w + static_cast<std::ptrdiff_t>(k) * arrays.w_stride;
  store(at, w.re);
  store(at + sizeof(double), w.im);
}

bool aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % sizeof(double) == 0; }

bool stride_ok(std::ptrdiff_t stride) {
  return stride % static_cast<std::ptrdiff_t>(sizeof(double)) == 0;
}

// The rules every call's arrays must keep (cxfun_batch.h), for n > 0.
bool arrays_ok(std::size_t n, const Arrays& arrays) {
  if (arrays.first == nullptr || arrays.w == nullptr) return false;
  if (!aligned(arrays.first) || !aligned(arrays.w) || !stride_ok(arrays.first_stride) ||
      !stride_ok(arrays.w_stride)) {
    return false;
  }
  if (arrays.w_stride == 0 && n > 1) return false;
  if (arrays.first_complex && arrays.base == nullptr) return true;
  return arrays.base != nullptr && aligned(arrays.base) && stride_ok(arrays.base_stride);
}

// Element k on the path that may end: inside the catch, with the
// floating-point flags as they were before it where it ends. Returns the
// status code and writes the result.
template <Element element, int kInputs>
unsigned char caught_element(EndCatch& caught, SeparateErrorState* state, const Inputs& in,
                             Complex& w) {
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  if (caught.run([&] { w = element(in); })) {
    return caught.wrote() ? CXFUN_BATCH_WARNING : CXFUN_BATCH_OK;
  }
  std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
  if (state != nullptr) state->restart();
  const double nan = nan_for_ended(in, kInputs);
  w = {nan, nan};
  return caught.end().status == kStopStatus ? CXFUN_BATCH_STOP : CXFUN_BATCH_MATH_ERROR;
}

template <Element element, Reach kReach, int kInputs>
std::size_t evaluate(std::size_t n, const Arrays& arrays) {
  if (n == 0) return 0;
  if (!arrays_ok(n, arrays)) return CXFUN_BATCH_INVALID;
  std::size_t failed = 0;
  if constexpr (kReach == Reach::kReturns) {
    for (std::size_t k = 0; k < n; ++k) {
      write(arrays, k, element(read(arrays, k)));
      if (arrays.status != nullptr) arrays.status[k] = CXFUN_BATCH_OK;
    }
  } else {
    EndCatch caught;
    // Only the inverse functions need a record; log's element reaches no
    // routine of the error layer.
    std::optional<SeparateErrorState> record;
    if constexpr (kReach == Reach::kErrorLayer) record.emplace();
    SeparateErrorState* state = record ? &*record : nullptr;
    for (std::size_t k = 0; k < n; ++k) {
      Complex w{0.0, 0.0};
      const unsigned char code =
          caught_element<element, kInputs>(caught, state, read(arrays, k), w);
      write(arrays, k, w);
      if (arrays.status != nullptr) arrays.status[k] = code;
      if (code != CXFUN_BATCH_OK) ++failed;
    }
  }
  return failed;
}

Arrays complex_arrays(const double* z, std::ptrdiff_t z_stride, const double* base,
                      std::ptrdiff_t base_stride, double* w, std::ptrdiff_t w_stride,
                      unsigned char* status) {
  return {reinterpret_cast<const char*>(z),
          z_stride,
          true,
          reinterpret_cast<const char*>(base),
          base_stride,
          reinterpret_cast<char*>(w),
          w_stride,
          status};
}

// The ten functions by name, for the message function.
struct Named {
  const char* name;
  Element element;
  int inputs;
};

// clang-format off
constexpr Named kFunctions[] = {
    {"sqrt",  sqrt_element,             2},
    {"ln",    ln_element,               2},
    {"log",   log_element,              3},
    {"cdlog", cdlog_element,            2},
    {"asin",  inverse_element<ZASIN>,   2},
    {"acos",  inverse_element<ZACOS>,   2},
    {"atan",  inverse_element<ZATAN>,   2},
    {"asinh", inverse_element<ZASINH>,  2},
    {"acosh", inverse_element<ZACOSH>,  2},
    {"atanh", inverse_element<ZATANH>,  2},
};
// clang-format on

std::size_t message(const char* function, const double* args, int stream, char* text,
                    std::size_t size) {
  if (text != nullptr && size > 0) text[0] = '\0';
  if (function == nullptr || args == nullptr ||
      (stream != kCaughtStandardOutput && stream != kCaughtStandardError)) {
    return CXFUN_BATCH_INVALID;
  }
  const Named* named = nullptr;
  for (const Named& f : kFunctions) {
    if (std::strcmp(function, f.name) == 0) named = &f;
  }
  if (named == nullptr) return CXFUN_BATCH_INVALID;

  const Inputs in{args[0], args[1], named->inputs == 3 ? args[2] : 0.0};
  std::fexcept_t flags;
  std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
  std::size_t length = 0;
  {
    SeparateErrorState state;
    EndCatch caught;
    caught.capture(stream, text, size);
    caught.run([&] { (void)named->element(in); });
    length = caught.captured();
  }
  std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
  if (text != nullptr && size > 0) text[length < size ? length : size - 1] = '\0';
  return length;
}

}  // namespace
}  // namespace cxfun::batch

namespace batch = cxfun::batch;

extern "C" {

#define CXFUN_BATCH_UNARY(name, element, reach)                                                    \
  CXFUN_BATCH_API std::size_t CXFUN_BATCH_CALL name(                                               \
      std::size_t n, const double* z, std::ptrdiff_t z_stride, double* w, std::ptrdiff_t w_stride, \
      unsigned char* status) {                                                                     \
    return batch::evaluate<element, reach, 2>(                                                     \
        n, batch::complex_arrays(z, z_stride, nullptr, 0, w, w_stride, status));                   \
  }

CXFUN_BATCH_UNARY(cxfun_batch_sqrt, batch::sqrt_element, batch::Reach::kReturns)
CXFUN_BATCH_UNARY(cxfun_batch_ln, batch::ln_element, batch::Reach::kReturns)
CXFUN_BATCH_UNARY(cxfun_batch_asin, batch::inverse_element<cxfun::ZASIN>, batch::Reach::kErrorLayer)
CXFUN_BATCH_UNARY(cxfun_batch_acos, batch::inverse_element<cxfun::ZACOS>, batch::Reach::kErrorLayer)
CXFUN_BATCH_UNARY(cxfun_batch_atan, batch::inverse_element<cxfun::ZATAN>, batch::Reach::kErrorLayer)
CXFUN_BATCH_UNARY(cxfun_batch_asinh, batch::inverse_element<cxfun::ZASINH>,
                  batch::Reach::kErrorLayer)
CXFUN_BATCH_UNARY(cxfun_batch_acosh, batch::inverse_element<cxfun::ZACOSH>,
                  batch::Reach::kErrorLayer)
CXFUN_BATCH_UNARY(cxfun_batch_atanh, batch::inverse_element<cxfun::ZATANH>,
                  batch::Reach::kErrorLayer)

#undef CXFUN_BATCH_UNARY

CXFUN_BATCH_API std::size_t CXFUN_BATCH_CALL cxfun_batch_log(
    std::size_t n, const double* z, std::ptrdiff_t z_stride, const double* base,
    std::ptrdiff_t base_stride, double* w, std::ptrdiff_t w_stride, unsigned char* status) {
  return batch::evaluate<batch::log_element, batch::Reach::kMayEnd, 3>(
      n, batch::complex_arrays(z, z_stride, base, base_stride, w, w_stride, status));
}

CXFUN_BATCH_API std::size_t CXFUN_BATCH_CALL cxfun_batch_cdlog(
    std::size_t n, const double* x, std::ptrdiff_t x_stride, const double* base,
    std::ptrdiff_t base_stride, double* w, std::ptrdiff_t w_stride, unsigned char* status) {
  const batch::Arrays arrays{reinterpret_cast<const char*>(x),
                             x_stride,
                             false,
                             reinterpret_cast<const char*>(base),
                             base_stride,
                             reinterpret_cast<char*>(w),
                             w_stride,
                             status};
  return batch::evaluate<batch::cdlog_element, batch::Reach::kReturns, 2>(n, arrays);
}

CXFUN_BATCH_API std::size_t CXFUN_BATCH_CALL cxfun_batch_message(const char* function,
                                                                 const double* args, int stream,
                                                                 char* text, std::size_t size) {
  return batch::message(function, args, stream, text, size);
}

}  // extern "C"
