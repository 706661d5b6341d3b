// The batch functions: each element goes through the very code of the single
// entry point (the same composition, the same routine or direct formula), so
// its result has the single call's bits. What differs is what happens where
// the single call would end the process: the element runs inside an
// EndCatch, which turns the stop or the fatal math error into a status code,
// and on a record of its own (SeparateErrorState), which is set up afresh
// after such an element, so that nothing of it reaches the next element or
// the thread's later single calls. Records that the element would print are
// kept from the units; an element that prints and returns is a warning.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "batch/lanes.h"
#include "complex/complex_routines.h"
#include "complex/direct.h"
#include "cxfun_batch.h"
#include "errors/error_state.h"
#include "exports/frame.h"
#include "runtime/checked_math.h"
#include "runtime/double_double.h"
#include "runtime/end_catch.h"
#include "runtime/floating_point_state.h"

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

// How an element's result decides its checked flags (frame.h): by the rule
// of its single entry point, the inverse functions' unless named.
template <Element element>
constexpr frame::Rule kRule = frame::Rule::kPlain;
template <>
constexpr frame::Rule kRule<ln_element> = frame::Rule::kLn;
template <>
constexpr frame::Rule kRule<log_element> = frame::Rule::kLog;
template <>
constexpr frame::Rule kRule<cdlog_element> = frame::Rule::kCdlog;

template <Element element>
fp_state::Word checked_flags(const Inputs& in, const Complex& w) {
  const double given[3] = {in.a, in.b, in.base};
  return frame::checked_flags(kRule<element>, given, w);
}

// After an element that returned w with `code`: of the checked flags raised
// since `before`, those its result does not call for are taken back (all of
// them for a code other than 0). Returns the flags now. On the common path
// one read of the register.
template <Element element>
[[gnu::always_inline]] inline fp_state::Word settle_flags(fp_state::Word before, const Inputs& in,
                                                          const Complex& w, unsigned char code) {
  const fp_state::Word now = fp_state::read_flags();
  if (!fp_state::checked_flag_rose(before, now)) [[likely]]
    return now;
  return fp_state::take_back(before, now,
                             code == CXFUN_BATCH_OK ? checked_flags<element>(in, w) : 0);
}

// How the single entry point may end, and so how an element is run.
enum class Reach {
  // Never ends the process (sqrt, ln, cdlog): the element is computed.
  kReturns,
  // Ends exactly where the base has no real logarithm (log: ln z is formed
  // first, and nothing in it can end): the base is looked at first, and an
  // element that would end is not computed at all.
  kBase,
  // Runs the numerical routines, which may stop anywhere on the way (the six
  // inverse functions): the element runs inside the catch, on the separate
  // error state.
  kRoutines,
};

// Whether v is a NaN, told from its bits: a comparison would raise the
// invalid flag for a signalling NaN, and an element that ends raises none.
bool is_nan(double v) { return magnitude_bits(v) > magnitude_bits(INFINITY); }

// The first NaN among the inputs, quieted with its sign and payload, or the
// NaN an invalid operation gives: what an element that ends gets.
double nan_for_ended(const Inputs& in, int count) {
  const double given[3] = {in.a, in.b, in.base};
  for (int i = 0; i < count; ++i) {
    if (is_nan(given[i])) return real::quieted(given[i]);
  }
  return real::default_nan();
}

// Whether cxfun_log ends on this base: where it has no real logarithm. A
// NaN is told first, from its bits, so that a signalling one raises no flag.
bool base_ends(double base) { return is_nan(base) || !has_real_log(base); }

// The arrays of one call, addressed in bytes.
struct Arrays {
  const char* first;  // z, or x for cdlog
  std::ptrdiff_t first_stride;
  bool first_complex;
  bool with_base;    // log and cdlog: base must be given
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
  if (arrays.with_base) {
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
  if (!arrays.with_base) return true;
  return arrays.base != nullptr && aligned(arrays.base) && stride_ok(arrays.base_stride);
}

// Where the elements inside the catch have got to: the position of the
// element running, and the flags from before it. Volatile, because an end
// jumps back out of the loop that updates them, and the values it finds must
// be the last ones written.
struct Progress {
  volatile std::size_t j;
  volatile fp_state::Word flags;
  volatile std::size_t failed;
};

// The elements to take through the single path: positions 0 to count - 1,
// element index[j] at position j, or element first + j where index is null.
struct Elements {
  std::size_t count;
  const std::size_t* index;
  std::size_t first = 0;
  std::size_t operator[](std::size_t j) const { return index == nullptr ? first + j : index[j]; }
};

// The elements from position p.j on, each through the single path; an end
// jumps out of the loop to the catch. Out of line: inlined into the function
// that sets the jump target, the loop would be compiled under the rules for
// code that may be returned to twice, which keep every value in memory (25
// instructions an element more, counted by callgrind).
template <Element element>
[[gnu::noinline]] void run_elements(EndCatch& caught, Progress& p, const Elements& elements,
                                    const Arrays& arrays) {
  fp_state::Word flags = fp_state::read_flags();
  for (std::size_t j = p.j; j < elements.count; j = p.j + 1) {
    p.j = j;
    const std::size_t k = elements[j];
    const Inputs in = read(arrays, k);
    p.flags = flags;
    caught.forget_records();
    const Complex w = element(in);
    write(arrays, k, w);
    // An element that printed and returned is a warning.
    const unsigned char code = caught.wrote() ? CXFUN_BATCH_WARNING : CXFUN_BATCH_OK;
    flags = settle_flags<element>(flags, in, w, code);
    if (arrays.status != nullptr) arrays.status[k] = code;
    if (code != CXFUN_BATCH_OK) p.failed = p.failed + 1;
  }
}

// The elements from position p.j on until one ends; returns false at such an
// element, true when all have returned. The catch is armed once for the
// whole run, not once per element.
template <Element element>
bool run_until_an_end(EndCatch& caught, Progress& p, const Elements& elements,
                      const Arrays& arrays) {
  return caught.run([&] { run_elements<element>(caught, p, elements, arrays); });
}

// The elements through the single path of an inverse function, inside the
// catch and on the separate error state; returns how many got a code other
// than 0.
template <Element element, int kInputs>
std::size_t through_the_single_path(const Elements& elements, const Arrays& arrays,
                                    EndCatch& caught, SeparateErrorState& state) {
  Progress p{0, 0, 0};
  while (!run_until_an_end<element>(caught, p, elements, arrays)) {
    // The element at p.j ended: its flags and the stale error state are
    // dropped.
    fp_state::write_flags(p.flags);
    state.restart();
    const std::size_t j = p.j;
    const std::size_t k = elements[j];
    const double nan = nan_for_ended(read(arrays, k), kInputs);
    write(arrays, k, {nan, nan});
    const bool stop = caught.end().status == kStopStatus;
    if (arrays.status != nullptr) {
      arrays.status[k] = stop ? CXFUN_BATCH_STOP : CXFUN_BATCH_MATH_ERROR;
    }
    p.failed = p.failed + 1;
    p.j = j + 1;
  }
  return p.failed;
}

// Element k of a direct function (one that ends, if at all, only on a base
// without a logarithm) through the single path: its result and code; returns
// 1 where the element ends, else 0.
// `flags` are the flags before the element, and after it on return.
template <Element element, Reach kReach, int kInputs>
std::size_t direct_element(const Arrays& arrays, std::size_t k, fp_state::Word& flags) {
  const Inputs in = read(arrays, k);
  std::size_t ended = 0;
  unsigned char code = CXFUN_BATCH_OK;
  if (kReach == Reach::kBase && base_ends(in.base)) [[unlikely]] {
    const double nan = nan_for_ended(in, kInputs);
    write(arrays, k, {nan, nan});
    code = CXFUN_BATCH_MATH_ERROR;
    ended = 1;
  } else {
    const Complex w = element(in);
    write(arrays, k, w);
    flags = settle_flags<element>(flags, in, w, code);
  }
  if (arrays.status != nullptr) arrays.status[k] = code;
  return ended;
}

template <Element element, Reach kReach, int kInputs>
std::size_t evaluate(std::size_t n, const Arrays& arrays) {
  if (n == 0) return 0;
  if (!arrays_ok(n, arrays)) return CXFUN_BATCH_INVALID;
  std::size_t failed = 0;
  if constexpr (kReach == Reach::kRoutines) {
    EndCatch caught;
    SeparateErrorState state;
    failed = through_the_single_path<element, kInputs>({n, nullptr}, arrays, caught, state);
  } else {
    fp_state::Word flags = fp_state::read_flags();
    for (std::size_t k = 0; k < n; ++k) {
      failed += direct_element<element, kReach, kInputs>(arrays, k, flags);
    }
  }
  return failed;
}

// One chunk of elements sorted for a vector kernel: the elements it takes,
// gathered into contiguous lanes (lane_of says whose each lane is), the
// lanes padded to the level's width, and the other elements in rest.
constexpr std::size_t kChunk = 64;  // a multiple of every width
struct Chunk {
  std::size_t lane_of[kChunk];
  double a[kChunk];
  double b[kChunk];
  double re[kChunk];
  double im[kChunk];
  std::size_t lanes;
  std::size_t padded;
  std::size_t rest[kChunk];
  std::size_t rest_count;
};

// Sorts elements [start, start + count) into c by takes(in); the spare
// lanes get `spare`, an argument whose result the kernel forms exactly,
// raising no flag.
template <bool (*takes)(const Inputs&)>
void gather(const Arrays& arrays, std::size_t start, std::size_t count, std::size_t width,
            Complex spare, Chunk& c) {
  std::size_t lanes = 0;
  std::size_t rest = 0;
  const auto append = [&](std::size_t k, const Inputs& in) {
    if (takes(in)) {
      c.lane_of[lanes] = k;
      c.a[lanes] = in.a;
      c.b[lanes] = in.b;
      ++lanes;
    } else {
      c.rest[rest++] = k;
    }
  };
  if (arrays.first_complex && !arrays.with_base) {
    // z alone, read through a pointer that steps by the stride.
    const char* at = arrays.first + static_cast<std::ptrdiff_t>(start) * arrays.first_stride;
    for (std::size_t k = start; k < start + count; ++k, at += arrays.first_stride) {
      append(k, {load(at), load(at + sizeof(double)), 0.0});
    }
  } else {
    for (std::size_t k = start; k < start + count; ++k) append(k, read(arrays, k));
  }
  c.lanes = lanes;
  c.rest_count = rest;
  c.padded = (c.lanes + width - 1) / width * width;
  for (std::size_t l = c.lanes; l < c.padded; ++l) {
    c.a[l] = spare.re;
    c.b[l] = spare.im;
  }
}

// Whether the series kernel would take few elements of [start, start + count)
// of a function of z alone, judged from every fourth: fewer than 2 of those.
// Only the speed depends on the guess; either way each element gets its
// single call's bits.
bool few_series_candidates(const Arrays& arrays, std::size_t start, std::size_t count) {
  constexpr std::size_t kStep = 4;
  const std::ptrdiff_t stride = arrays.first_stride * static_cast<std::ptrdiff_t>(kStep);
  const char* at = arrays.first + static_cast<std::ptrdiff_t>(start) * arrays.first_stride;
  int found = 0;
  for (std::size_t k = 0; k < count; k += kStep, at += stride) {
    found += series_lane_is_candidate(load(at), load(at + sizeof(double))) ? 1 : 0;
    if (found == 2) return false;
  }
  return true;
}

// Writes the result of every lane whose done[l] is not 0 (of every lane
// where done is null) to its element, with the code 0 where kWithCode, and
// adds the other lanes' elements to the rest. The arrays' fields are read
// once: the compiler would otherwise read them again after every store
// through w, which might have changed them.
template <bool kWithCode>
void write_lanes(const Arrays& arrays, Chunk& c, const unsigned char* done) {
  char* const w = arrays.w;
  const std::ptrdiff_t w_stride = arrays.w_stride;
  unsigned char* const status = kWithCode ? arrays.status : nullptr;
  std::size_t rest = c.rest_count;
  for (std::size_t l = 0; l < c.lanes; ++l) {
    const std::size_t k = c.lane_of[l];
    if (done != nullptr && done[l] == 0) {
      c.rest[rest++] = k;
      continue;
    }
    char* const at = w + static_cast<std::ptrdiff_t>(k) * w_stride;
    store(at, c.re[l]);
    store(at + sizeof(double), c.im[l]);
    if (status != nullptr) status[k] = CXFUN_BATCH_OK;
  }
  c.rest_count = rest;
}

bool series_takes(const Inputs& in) { return series_lane_is_candidate(in.a, in.b); }
bool whole_plane_takes(const Inputs& in) { return whole_plane_lane_is_candidate(in.a, in.b); }
// atan near +-i and atanh near +-1 (the arctangent of i z near +-i) stay with
// the single path.
bool whole_plane_atan_takes(const Inputs& in) {
  return whole_plane_takes(in) && !near_the_arctangent_pole(in.a, in.b);
}
bool whole_plane_atanh_takes(const Inputs& in) {
  return whole_plane_takes(in) && !near_the_arctangent_pole(in.b, in.a);
}
bool sqrt_takes(const Inputs& in) { return sqrt_lane_is_ordinary(in.a, in.b); }
bool ln_takes(const Inputs& in) { return ln_lane_is_ordinary(in.a, in.b); }
// log: z ordinary and a base that has a logarithm (the elements whose base
// ends the single call stay with the single path's rules).
bool log_takes(const Inputs& in) { return ln_lane_is_ordinary(in.a, in.b) && !base_ends(in.base); }
// cdlog: x and the base each ordinary as a complex number with b = 0.
bool cdlog_takes(const Inputs& in) {
  return ln_lane_is_ordinary(in.a, 0.0) && ln_lane_is_ordinary(in.b, 0.0);
}

// The arcsine and arctangent families through the kernel of the process's
// level, chunk by chunk: the candidates (small parts, or at the levels whose
// kernels take the whole plane any parts up to 2^1000) go to the kernel;
// every other element, and every candidate the kernel leaves, goes through
// the single path.
template <Element element, SeriesKind kKind>
std::size_t series_through_lanes(std::size_t n, const Arrays& arrays, const Lanes& level) {
  EndCatch caught;
  SeparateErrorState state;
  Chunk c;
  unsigned char taken[kChunk];
  const auto width = static_cast<std::size_t>(level.width);
  std::size_t failed = 0;
  for (std::size_t start = 0; start < n; start += kChunk) {
    // Spare lanes get z = 0, the identity.
    const std::size_t count = std::min(kChunk, n - start);
    constexpr bool (*whole_plane_for_kind)(const Inputs&) =
        kKind == SeriesKind::kAtan    ? whole_plane_atan_takes
        : kKind == SeriesKind::kAtanh ? whole_plane_atanh_takes
                                      : whole_plane_takes;
    if (level.whole_plane) {
      gather<whole_plane_for_kind>(arrays, start, count, width, {0.0, 0.0}, c);
    } else if (few_series_candidates(arrays, start, count)) {
      // Where the kernel takes the series only, a chunk with few small
      // elements goes through the single path as it is: sorting it costs
      // about 17 instructions an element, and the kernel of two lanes saves
      // about 150 on each element it takes (callgrind, atan), so sorting
      // pays from about 8 such elements in 64 on.
      failed += through_the_single_path<element, 2>({count, nullptr, start}, arrays, caught, state);
      continue;
    } else {
      gather<series_takes>(arrays, start, count, width, {0.0, 0.0}, c);
    }
    if (c.lanes != 0) level.series(kKind, c.a, c.b, c.re, c.im, taken, c.padded);
    write_lanes<true>(arrays, c, taken);
    if (c.rest_count != 0) {
      failed += through_the_single_path<element, 2>({c.rest_count, c.rest}, arrays, caught, state);
    }
  }
  return failed;
}

template <Element element, SeriesKind kKind>
std::size_t batch_series(std::size_t n, const Arrays& arrays) {
  const Lanes& level = lanes();
  if (level.series == nullptr || n == 0 || !arrays_ok(n, arrays)) {
    return evaluate<element, Reach::kRoutines, 2>(n, arrays);
  }
  return series_through_lanes<element, kKind>(n, arrays, level);
}

// The square root through the vector kernel of the process's level, chunk
// by chunk: the ordinary elements go to the kernel, every other element
// through the single path. It never ends, so every code is 0.
std::size_t sqrt_through_lanes(std::size_t n, const Arrays& arrays, const Lanes& level) {
  Chunk c;
  const auto width = static_cast<std::size_t>(level.width);
  for (std::size_t start = 0; start < n; start += kChunk) {
    const std::size_t count = std::min(kChunk, n - start);
    // Spare lanes get z = 4, whose root is exact.
    gather<sqrt_takes>(arrays, start, count, width, {4.0, 0.0}, c);
    if (c.lanes != 0) level.sqrt(c.a, c.b, c.re, c.im, c.padded);
    // The status is written for the whole chunk below.
    write_lanes<false>(arrays, c, nullptr);
    fp_state::Word flags = fp_state::read_flags();
    for (std::size_t r = 0; r < c.rest_count; ++r) {
      const Inputs in = read(arrays, c.rest[r]);
      const Complex w = sqrt_element(in);
      write(arrays, c.rest[r], w);
      flags = settle_flags<sqrt_element>(flags, in, w, CXFUN_BATCH_OK);
    }
    if (arrays.status != nullptr) std::memset(arrays.status + start, CXFUN_BATCH_OK, count);
  }
  return 0;
}

std::size_t batch_sqrt(std::size_t n, const Arrays& arrays) {
  const Lanes& level = lanes();
  if (level.sqrt == nullptr || n == 0 || !arrays_ok(n, arrays)) {
    return evaluate<sqrt_element, Reach::kReturns, 2>(n, arrays);
  }
  return sqrt_through_lanes(n, arrays, level);
}

// The three logarithms through the kernels of the process's level, chunk by
// chunk: ln z from the logarithm's kernel (log: then each part over the
// base's logarithm from the division's kernel), the logarithm of a real to
// a real base from its own kernel. Every other element, and every lane
// whose rounding a kernel leaves open, goes through the single path; so
// does every element of cxfun_log whose base ends the single call (code 3).
enum class LogKind { kLn, kLog, kCdlog };

template <LogKind kKind>
std::size_t logarithm_through_lanes(std::size_t n, const Arrays& arrays, const Lanes& level) {
  constexpr bool (*takes)(const Inputs&) = kKind == LogKind::kLn    ? ln_takes
                                           : kKind == LogKind::kLog ? log_takes
                                                                    : cdlog_takes;
  constexpr Element element = kKind == LogKind::kLn    ? ln_element
                              : kKind == LogKind::kLog ? log_element
                                                       : cdlog_element;
  constexpr Reach reach = kKind == LogKind::kLog ? Reach::kBase : Reach::kReturns;
  constexpr int inputs = kKind == LogKind::kLog ? 3 : 2;
  Chunk c;
  unsigned char decided[kChunk];
  // log: the bases' logarithms, and where the division decided.
  double dh[kChunk];
  double dl[kChunk];
  unsigned char divided[kChunk];
  const auto width = static_cast<std::size_t>(level.width);
  std::size_t failed = 0;
  for (std::size_t start = 0; start < n; start += kChunk) {
    const std::size_t count = std::min(kChunk, n - start);
    // Spare lanes get z = 1, whose logarithm is exactly 0, and for cdlog
    // x = 1 to the base 1, which the kernel runs exactly on a divisor of 1
    // and leaves undecided; neither raises a flag.
    gather<takes>(arrays, start, count, width, {1.0, kKind == LogKind::kCdlog ? 1.0 : 0.0}, c);
    if (c.lanes != 0) {
      if constexpr (kKind == LogKind::kCdlog) {
        level.cdlog(c.a, c.b, c.re, c.im, decided, c.padded);
      } else {
        level.ln(c.a, c.b, c.re, c.im, decided, c.padded);
      }
      if constexpr (kKind == LogKind::kLog) {
        for (std::size_t l = 0; l < c.padded; ++l) {
          // Spare lanes take the last element's base, which the thread's
          // kept base logarithm holds already.
          const double base = read(arrays, c.lane_of[std::min(l, c.lanes - 1)]).base;
          const RealLog64 d = direct::base_logarithm(base);
          dh[l] = d.hi;
          dl[l] = d.lo;
        }
        level.divide(c.re, c.im, dh, dl, divided, c.padded);
      }
    }
    if constexpr (kKind == LogKind::kLog) {
      for (std::size_t l = 0; l < c.lanes; ++l) {
        decided[l] = decided[l] != 0 && divided[l] != 0 ? 1 : 0;
      }
    }
    write_lanes<true>(arrays, c, decided);
    fp_state::Word flags = fp_state::read_flags();
    for (std::size_t r = 0; r < c.rest_count; ++r) {
      failed += direct_element<element, reach, inputs>(arrays, c.rest[r], flags);
    }
  }
  return failed;
}

template <LogKind kKind>
std::size_t batch_logarithm(std::size_t n, const Arrays& arrays) {
  constexpr Element element = kKind == LogKind::kLn    ? ln_element
                              : kKind == LogKind::kLog ? log_element
                                                       : cdlog_element;
  constexpr Reach reach = kKind == LogKind::kLog ? Reach::kBase : Reach::kReturns;
  constexpr int inputs = kKind == LogKind::kLog ? 3 : 2;
  const Lanes& level = lanes();
  if (level.ln == nullptr || n == 0 || !arrays_ok(n, arrays)) {
    return evaluate<element, reach, inputs>(n, arrays);
  }
  return logarithm_through_lanes<kKind>(n, arrays, level);
}

// The arrays of a function of z; with_base for log, whose base array must
// be given.
Arrays complex_arrays(const double* z, std::ptrdiff_t z_stride, bool with_base, const double* base,
                      std::ptrdiff_t base_stride, double* w, std::ptrdiff_t w_stride,
                      unsigned char* status) {
  return {reinterpret_cast<const char*>(z),
          z_stride,
          true,
          with_base,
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
  // The single path runs in the library's floating-point state, and the
  // caller's comes back exactly: a message raises no flag.
  fp_state::Caller caller;
  fp_state::read_caller(caller);
  if (!fp_state::in_library_state(caller)) fp_state::enter_library_state();
  std::size_t length = 0;
  {
    SeparateErrorState state;
    EndCatch caught;
    caught.capture(stream, text, size);
    caught.run([&] { (void)named->element(in); });
    length = caught.captured();
  }
  fp_state::restore_caller(caller);
  if (text != nullptr && size > 0) text[length < size ? length : size - 1] = '\0';
  return length;
}

// A batch call in the library's floating-point state. Each element's
// checked flags are settled as it returns (settle_flags), so on the common
// path nothing is left to do at the end. A caller in other modes gets its
// state back with the checked flags that remain, each raised once after the
// outputs are written: those of the elements with code 0.
template <class Run>
std::size_t run_in_library_state(Run run) {
  fp_state::Caller caller;
  fp_state::enter(caller);
  const std::size_t failed = run();
  if (!fp_state::in_library_state(caller)) [[unlikely]] {
    const fp_state::Word now = fp_state::read_flags();
    fp_state::return_to_caller(caller, now, now & fp_state::kChecked);
  }
  return failed;
}

}  // namespace
}  // namespace cxfun::batch

namespace batch = cxfun::batch;

extern "C" {

// The inverse functions: vector lanes for their series near 0.
#define CXFUN_BATCH_SERIES(name, routine, kind)                                                    \
  CXFUN_BATCH_API std::size_t CXFUN_BATCH_CALL name(                                               \
      std::size_t n, const double* z, std::ptrdiff_t z_stride, double* w, std::ptrdiff_t w_stride, \
      unsigned char* status) {                                                                     \
    return batch::run_in_library_state([&] {                                                       \
      return batch::batch_series<batch::inverse_element<routine>, batch::SeriesKind::kind>(        \
          n, batch::complex_arrays(z, z_stride, false, nullptr, 0, w, w_stride, status));          \
    });                                                                                            \
  }

CXFUN_BATCH_SERIES(cxfun_batch_asin, cxfun::ZASIN, kAsin)
CXFUN_BATCH_SERIES(cxfun_batch_acos, cxfun::ZACOS, kAcos)
CXFUN_BATCH_SERIES(cxfun_batch_asinh, cxfun::ZASINH, kAsinh)
CXFUN_BATCH_SERIES(cxfun_batch_acosh, cxfun::ZACOSH, kAcosh)
CXFUN_BATCH_SERIES(cxfun_batch_atan, cxfun::ZATAN, kAtan)
CXFUN_BATCH_SERIES(cxfun_batch_atanh, cxfun::ZATANH, kAtanh)

#undef CXFUN_BATCH_SERIES

CXFUN_BATCH_API std::size_t CXFUN_BATCH_CALL cxfun_batch_sqrt(std::size_t n, const double* z,
                                                              std::ptrdiff_t z_stride, double* w,
                                                              std::ptrdiff_t w_stride,
                                                              unsigned char* status) {
  return batch::run_in_library_state([&] {
    return batch::batch_sqrt(
        n, batch::complex_arrays(z, z_stride, false, nullptr, 0, w, w_stride, status));
  });
}

CXFUN_BATCH_API std::size_t CXFUN_BATCH_CALL cxfun_batch_ln(std::size_t n, const double* z,
                                                            std::ptrdiff_t z_stride, double* w,
                                                            std::ptrdiff_t w_stride,
                                                            unsigned char* status) {
  return batch::run_in_library_state([&] {
    return batch::batch_logarithm<batch::LogKind::kLn>(
        n, batch::complex_arrays(z, z_stride, false, nullptr, 0, w, w_stride, status));
  });
}

CXFUN_BATCH_API std::size_t CXFUN_BATCH_CALL cxfun_batch_log(
    std::size_t n, const double* z, std::ptrdiff_t z_stride, const double* base,
    std::ptrdiff_t base_stride, double* w, std::ptrdiff_t w_stride, unsigned char* status) {
  return batch::run_in_library_state([&] {
    return batch::batch_logarithm<batch::LogKind::kLog>(
        n, batch::complex_arrays(z, z_stride, true, base, base_stride, w, w_stride, status));
  });
}

CXFUN_BATCH_API std::size_t CXFUN_BATCH_CALL cxfun_batch_cdlog(
    std::size_t n, const double* x, std::ptrdiff_t x_stride, const double* base,
    std::ptrdiff_t base_stride, double* w, std::ptrdiff_t w_stride, unsigned char* status) {
  const batch::Arrays arrays{reinterpret_cast<const char*>(x),
                             x_stride,
                             false,
                             true,
                             reinterpret_cast<const char*>(base),
                             base_stride,
                             reinterpret_cast<char*>(w),
                             w_stride,
                             status};
  return batch::run_in_library_state(
      [&] { return batch::batch_logarithm<batch::LogKind::kCdlog>(n, arrays); });
}

CXFUN_BATCH_API const char* CXFUN_BATCH_CALL cxfun_batch_simd_level(void) {
  return batch::lanes().name;
}

CXFUN_BATCH_API std::size_t CXFUN_BATCH_CALL cxfun_batch_message(const char* function,
                                                                 const double* args, int stream,
                                                                 char* text, std::size_t size) {
  return batch::message(function, args, stream, text, size);
}

}  // extern "C"
