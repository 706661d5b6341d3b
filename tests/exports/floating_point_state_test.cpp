// The caller's floating-point state around every export and batch call. The
// results are the same bits whatever the caller's rounding mode, subnormal
// modes and trap masks; the caller's modes, masks and earlier flags come
// back; invalid, divide-by-zero and overflow are left raised exactly where
// the result calls for them; and a caller that traps them traps once per
// flag, after the outputs are written and with its own state back.
//
// The registers are read and written here directly (MXCSR on x86-64, FPCR
// and FPSR on aarch64), not through the library's own helpers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "compare.h"
#include "cxfun_batch.h"
#include "exports.h"
#include "samples.h"

#if defined(__x86_64__)
#  include <xmmintrin.h>
#endif
#if defined(__x86_64__) && defined(__linux__)
#  include <signal.h>
#  include <ucontext.h>
#  define CXFUN_TEST_TRAPS 1
#else
#  define CXFUN_TEST_TRAPS 0
#endif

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
// The register: its control part (modes and masks) and its flags.

#if defined(__x86_64__)
using Word = unsigned;
constexpr Word kInvalid = 0x01;
constexpr Word kDivideByZero = 0x04;
constexpr Word kOverflow = 0x08;
constexpr Word kUnderflow = 0x10;
constexpr Word kInexact = 0x20;
constexpr Word kAllFlags = 0x3f;
constexpr Word kNearest = 0x1f80;                     // every exception masked, to nearest
constexpr Word kUnmasked = 0x0080 | 0x0200 | 0x0400;  // invalid, divide-by-zero, overflow

Word control() { return _mm_getcsr() & ~kAllFlags; }
Word flags() { return _mm_getcsr() & kAllFlags; }
void set_state(Word control, Word flags) { _mm_setcsr(control | flags); }
#elif defined(__aarch64__)
using Word = unsigned long;
constexpr Word kInvalid = 0x01;
constexpr Word kDivideByZero = 0x02;
constexpr Word kOverflow = 0x04;
constexpr Word kUnderflow = 0x08;
constexpr Word kInexact = 0x10;
constexpr Word kNearest = 0;

Word control() {
  Word fpcr;
  asm volatile("mrs %0, fpcr" : "=r"(fpcr));
  return fpcr;
}
Word flags() {
  Word fpsr;
  asm volatile("mrs %0, fpsr" : "=r"(fpsr));
  return fpsr & 0x9f;
}
void set_state(Word control, Word flags) {
  asm volatile("msr fpcr, %0" : : "r"(control));
  asm volatile("msr fpsr, %0" : : "r"(flags));
}
#endif

constexpr Word kChecked = kInvalid | kDivideByZero | kOverflow;

std::string flag_names(Word f) {
  std::string s;
  if (f & kInvalid) s += " invalid";
  if (f & kDivideByZero) s += " divide-by-zero";
  if (f & kOverflow) s += " overflow";
  return s.empty() ? "none" : s.substr(1);
}

// The caller's states the calls are made in: each with a control the
// library's results must not depend on, and whether it traps.
struct State {
  const char* name;
  Word control;
  bool traps;
};

#if defined(__x86_64__)
constexpr Word kUpward = 0x4000;
constexpr Word kDownward = 0x2000;
constexpr Word kTowardZero = 0x6000;
constexpr Word kFlushToZero = 0x8000;
constexpr Word kDenormalsAreZero = 0x0040;
// clang-format off
constexpr State kStates[] = {
    {"upward",                                 kNearest | kUpward,                           false},
    {"downward",                               kNearest | kDownward,                         false},
    {"toward zero",                            kNearest | kTowardZero,                       false},
    {"flush-to-zero and denormals-are-zero",   kNearest | kFlushToZero | kDenormalsAreZero,  false},
    {"invalid, divide-by-zero, overflow trap", kNearest & ~kUnmasked,                        true},
    {"all of these, toward zero",
     (kNearest & ~kUnmasked) | kTowardZero | kFlushToZero | kDenormalsAreZero,               true},
};
// clang-format on
#elif defined(__aarch64__)
constexpr Word kUpward = Word{1} << 22;
constexpr Word kDownward = Word{2} << 22;
constexpr Word kTowardZero = Word{3} << 22;
// FZ, DN, AH, FIZ: flush to zero, default NaN, the alternate handling and
// flushing of inputs (the last two where the CPU has them; elsewhere they
// read back as zero, and the state in effect is what is compared).
constexpr Word kFlushAndDefaultNaN = (Word{1} << 24) | (Word{1} << 25) | 0x2 | 0x1;
// clang-format off
constexpr State kStates[] = {
    {"upward",                    kUpward,                             false},
    {"downward",                  kDownward,                           false},
    {"toward zero",               kTowardZero,                         false},
    {"FZ, DN, AH and FIZ",        kFlushAndDefaultNaN,                 false},
    {"all of these, upward",      kFlushAndDefaultNaN | kUpward,       false},
};
// clang-format on
#endif

// ---------------------------------------------------------------------------
// Traps: a handler that records each trap and masks its exception in the
// interrupted context, so that the operation completes when it runs again.

constexpr std::uint64_t kMarker = 0x7ff4000000000badULL;  // no result is a signalling NaN

struct Traps {
  Word trapped = 0;
  int count = 0;
  bool before_outputs = false;  // a trap while an output still held the marker
  bool in_other_state = false;  // a trap under a control other than the caller's
};

volatile Traps* g_traps = nullptr;
const volatile double* g_outputs = nullptr;
std::size_t g_output_count = 0;
Word g_caller_control = 0;

#if CXFUN_TEST_TRAPS
void on_trap(int, siginfo_t*, void* context) {
  auto& mxcsr = static_cast<ucontext_t*>(context)->uc_mcontext.fpregs->mxcsr;
  const Word cause = mxcsr & kAllFlags & ~(mxcsr >> 7);
  if (g_traps != nullptr) {
    volatile Traps& t = *g_traps;
    t.trapped = t.trapped | cause;
    t.count = t.count + 1;
    if ((mxcsr & ~kAllFlags) != g_caller_control) t.in_other_state = true;
    for (std::size_t i = 0; i < g_output_count; ++i) {
      if (bits(g_outputs[i]) == kMarker) t.before_outputs = true;
    }
    g_caller_control |= cause << 7;  // as the caller's state is from now on
  }
  mxcsr |= cause << 7;
}

// The handler installed for a scope.
class TrapHandler {
 public:
  TrapHandler() {
    struct sigaction action = {};
    action.sa_sigaction = on_trap;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, &previous_);
  }
  ~TrapHandler() { sigaction(SIGFPE, &previous_, nullptr); }

 private:
  struct sigaction previous_;
};
#endif

// ---------------------------------------------------------------------------
// One call of an export or a batch function in a state.

struct Outcome {
  std::vector<double> w;  // the results, re and im for each input
  Word control_set;       // in effect before the call (bits the CPU lacks read as 0)
  Word control;           // after the call
  Word flags;             // after the call
  Traps traps;
};

struct In {
  double a, b, base;
};

// Calls f(outputs) in `state` (with `earlier` flags raised before), and
// gives back what it wrote and the state after it; the caller's state is to
// nearest with no flag raised again afterwards.
template <class Call>
Outcome in_state(Word state_control, Word earlier, std::size_t outputs, Call call) {
  Outcome o;
  o.w.assign(outputs, from_bits(kMarker));
  Traps traps;
  g_traps = &traps;
  g_outputs = o.w.data();
  g_output_count = o.w.size();
  g_caller_control = state_control;
  set_state(state_control, earlier);
  o.control_set = control();
  call(o.w.data());
  o.control = control();
  o.flags = flags();
  set_state(kNearest, 0);
  o.traps = traps;
  g_traps = nullptr;
  return o;
}

void call_single(const Export& e, const In& in, double* w) {
  if (e.shape == Shape::kComplexBase) {
    e.base_function(&in.a, &in.b, &in.base, &w[0], &w[1]);
  } else {
    e.function(&in.a, &in.b, &w[0], &w[1]);
  }
}

using UnaryBatch = std::size_t (*)(std::size_t, const double*, std::ptrdiff_t, double*,
                                   std::ptrdiff_t, unsigned char*);
using BaseBatch = std::size_t (*)(std::size_t, const double*, std::ptrdiff_t, const double*,
                                  std::ptrdiff_t, double*, std::ptrdiff_t, unsigned char*);

struct BatchOf {
  const char* name;
  UnaryBatch unary;
  BaseBatch with_base;
};

// clang-format off
constexpr BatchOf kBatches[] = {
    {"asin",  cxfun_batch_asin,  nullptr},          {"acos",  cxfun_batch_acos,  nullptr},
    {"atan",  cxfun_batch_atan,  nullptr},          {"asinh", cxfun_batch_asinh, nullptr},
    {"acosh", cxfun_batch_acosh, nullptr},          {"atanh", cxfun_batch_atanh, nullptr},
    {"sqrt",  cxfun_batch_sqrt,  nullptr},          {"ln",    cxfun_batch_ln,    nullptr},
    {"log",   nullptr,           cxfun_batch_log},  {"cdlog", nullptr,           cxfun_batch_cdlog},
};
// clang-format on

void call_batch(const Export& e, const std::vector<In>& ins, double* w) {
  const BatchOf* f = nullptr;
  for (const BatchOf& b : kBatches) {
    if (std::string(b.name) == e.name) f = &b;
  }
  std::vector<double> z;
  std::vector<double> base;
  for (const In& in : ins) {
    z.push_back(in.a);
    if (e.shape != Shape::kRealPair) z.push_back(in.b);
    base.push_back(e.shape == Shape::kRealPair ? in.b : in.base);
  }
  const std::size_t n = ins.size();
  if (f->unary != nullptr) {
    f->unary(n, z.data(), 16, w, 16, nullptr);
  } else {
    f->with_base(n, z.data(), e.shape == Shape::kRealPair ? 8 : 16, base.data(), 8, w, 16, nullptr);
  }
}

// ---------------------------------------------------------------------------
// The rule, row by row: the checked flags each call leaves raised.

struct FlagCase {
  const char* function;
  In in;
  Word flags;
  const char* why;
};

const double kSignalling = from_bits(0x7ff0000000000001ULL);

// clang-format off
const FlagCase kFlagCases[] = {
    {"sqrt",  {4, 0, 0},             0,                           "an ordinary root"},
    {"sqrt",  {1, kInf, 0},          kInvalid,                    "inf * 0 in the composition: NaN from no NaN"},
    {"sqrt",  {kSignalling, 1, 0},   kInvalid,                    "a signalling NaN given"},
    {"sqrt",  {kNaN, 1, 0},          0,                           "a quiet NaN given: NaN out, nothing raised"},
    {"ln",    {0, 0, 0},             kDivideByZero,               "the logarithm of 0"},
    {"ln",    {-0.0, -0.0, 0},       kDivideByZero,               "the logarithm of -0 + 0i"},
    {"ln",    {1e300, 1e300, 0},     0,                           "an overflow on the way to a finite result"},
    {"ln",    {1.7e308, 1.7e308, 0}, 0,                           "a modulus beyond the largest double, finite result"},
    {"ln",    {kInf, 1, 0},          0,                           "an infinity from an infinity"},
    {"ln",    {1, kSignalling, 0},   kInvalid,                    "a signalling imaginary part"},
    {"log",   {0, 0, 10},            kDivideByZero,               "the logarithm of 0 to the base 10"},
    {"log",   {2, 0, 1},             kDivideByZero | kInvalid,    "a base of 1: ln 2 / 0 and 0 / 0"},
    {"log",   {1, 0, 1},             kInvalid,                    "a base of 1: 0 / 0 in both parts"},
    {"log",   {1e300, 1e300, 10},    0,                           "an overflow on the way to a finite result"},
    {"log",   {kSignalling, 1, 10},  kInvalid,                    "a signalling real part"},
    {"cdlog", {0, 2, 0},             kDivideByZero | kInvalid,    "-inf from log 0, and inf * 0"},
    {"cdlog", {0, 0, 0},             kInvalid,                    "log 0 inside, no infinity out"},
    {"cdlog", {8, 1, 0},             kInvalid,                    "a base of 1: 0 / 0"},
    {"cdlog", {kInf, 2, 0},          kInvalid,                    "an infinite number: NaN from inf * 0"},
    {"asin",  {0, 1e308, 0},         0,                           "an overflow on the way to a finite result"},
    {"acos",  {1e308, 1e308, 0},     0,                           "an overflow on the way to a finite result"},
    {"atan",  {1e300, 1e300, 0},     0,                           "a large argument"},
    {"asinh", {0.5, -0.25, 0},       0,                           "an ordinary argument"},
    {"acosh", {-1e308, 1e-300, 0},   0,                           "large and small parts"},
    {"atanh", {0.3, 1e-310, 0},      0,                           "a subnormal part"},
};
// clang-format on

// In the library's own state, with no earlier flag and with every checked
// flag raised before (which all stay raised).
TEST(FloatingPointStateTest, ChecksFlagsByTheResult) {
  for (const FlagCase& c : kFlagCases) {
    const Export& e = *testing::find_export(c.function);
    for (Word earlier : {Word{0}, kChecked}) {
      const Outcome o = in_state(kNearest, earlier, 2, [&](double* w) { call_single(e, c.in, w); });
      EXPECT_EQ(o.flags & kChecked, c.flags | earlier)
          << c.function << ": " << c.why << "; raised " << flag_names(o.flags & kChecked)
          << ", earlier " << flag_names(earlier);
      EXPECT_EQ(o.control, kNearest) << c.function << ": " << c.why;
    }
  }
}

// The inputs of every export: the rule's rows and a sample of each region.
std::vector<In> inputs_of(const Export& e) {
  std::vector<In> ins;
  for (const FlagCase& c : kFlagCases) {
    if (std::string(c.function) == e.name) ins.push_back(c.in);
  }
  const bool real_pair = e.shape == Shape::kRealPair;
  for (sampling::Region r : sampling::kRegions) {
    const sampling::Inputs s = sampling::region_inputs(real_pair, r, 48, 0x5eed);
    for (std::size_t i = 0; i < s.a.size(); ++i) ins.push_back({s.a[i], s.b[i], 10.0});
  }
  // Subnormal parts, which a flushing caller would have made zero.
  ins.push_back({0x1p-1060, -0x1.8p-1070, 10.0});
  ins.push_back({-0.75, 0x1p-1074, 0x1p-1050});
  return ins;
}

// Every input of every export, in every state, with no earlier flag and with
// inexact and underflow raised before: the bits of the call in the
// library's own state, the control as it was, the earlier flags kept, and
// the checked flags of the library's own state (where the state traps,
// trapped instead: once each, with the outputs written and the caller's
// control in place).
TEST(FloatingPointStateTest, EveryStateGivesTheSameBitsAndComesBack) {
#if CXFUN_TEST_TRAPS
  const TrapHandler handler;
#endif
  for (const Export& e : kExports) {
    for (const In& in : inputs_of(e)) {
      const Outcome own = in_state(kNearest, 0, 2, [&](double* w) { call_single(e, in, w); });
      const std::string call = std::string(e.name) + "(" + hex(in.a) + ", " + hex(in.b) +
                               (e.shape == Shape::kComplexBase ? ", " + hex(in.base) : "") + ")";
      for (const State& s : kStates) {
#if !CXFUN_TEST_TRAPS
        if (s.traps) continue;
#endif
        for (Word earlier : {Word{0}, kInexact | kUnderflow}) {
          const Outcome o =
              in_state(s.control, earlier, 2, [&](double* w) { call_single(e, in, w); });
          const std::string why = call + " " + s.name;
          EXPECT_TRUE(testing::same_bits(o.w[0], own.w[0]) && testing::same_bits(o.w[1], own.w[1]))
              << why << ": " << hex(o.w[0]) << " " << hex(o.w[1]) << ", in the library's state "
              << hex(own.w[0]) << " " << hex(own.w[1]);
          EXPECT_EQ(o.control, o.control_set | o.traps.trapped << 7) << why << ": the control";
          EXPECT_EQ(o.flags & earlier, earlier) << why << ": earlier flags lost";
          EXPECT_EQ(o.flags & kChecked, own.flags & kChecked)
              << why << ": raised " << flag_names(o.flags & kChecked) << " instead of "
              << flag_names(own.flags & kChecked);
          const Word expected_traps = s.traps ? own.flags & kChecked : 0;
          EXPECT_EQ(o.traps.trapped, expected_traps) << why << ": trapped";
          EXPECT_EQ(o.traps.count, __builtin_popcount(expected_traps)) << why << ": traps";
          EXPECT_FALSE(o.traps.before_outputs) << why << ": a trap before the outputs";
          EXPECT_FALSE(o.traps.in_other_state) << why << ": a trap in the library's state";
          if (HasFailure()) return;
        }
      }
    }
  }
}

// A batch of all the inputs of each function in every state: each element
// the bits of its single call, the control as it was, and the checked flags
// of the single calls together, raised (or trapped) once for the call.
TEST(FloatingPointStateTest, BatchesInEveryState) {
#if CXFUN_TEST_TRAPS
  const TrapHandler handler;
#endif
  for (const Export& e : kExports) {
    const std::vector<In> ins = inputs_of(e);
    std::vector<double> singles;
    Word union_of_singles = 0;
    for (const In& in : ins) {
      const Outcome own = in_state(kNearest, 0, 2, [&](double* w) { call_single(e, in, w); });
      singles.insert(singles.end(), own.w.begin(), own.w.end());
      union_of_singles |= own.flags & kChecked;
    }
    for (const State& s : kStates) {
#if !CXFUN_TEST_TRAPS
      if (s.traps) continue;
#endif
      const Outcome o =
          in_state(s.control, 0, 2 * ins.size(), [&](double* w) { call_batch(e, ins, w); });
      const std::string why = std::string("cxfun_batch_") + e.name + " " + s.name;
      for (std::size_t k = 0; k < singles.size(); ++k) {
        EXPECT_TRUE(testing::same_bits(o.w[k], singles[k]))
            << why << ", element " << k / 2 << ": " << hex(o.w[k]) << ", single "
            << hex(singles[k]);
      }
      EXPECT_EQ(o.control, o.control_set | o.traps.trapped << 7) << why << ": the control";
      EXPECT_EQ(o.flags & kChecked, union_of_singles)
          << why << ": raised " << flag_names(o.flags & kChecked) << " instead of "
          << flag_names(union_of_singles);
      const Word expected_traps = s.traps ? union_of_singles : 0;
      EXPECT_EQ(o.traps.trapped, expected_traps) << why << ": trapped";
      EXPECT_EQ(o.traps.count, __builtin_popcount(expected_traps)) << why << ": traps";
      EXPECT_FALSE(o.traps.before_outputs) << why << ": a trap before the outputs";
      EXPECT_FALSE(o.traps.in_other_state) << why << ": a trap in the library's state";
    }
  }
}

// A message is composed in the library's state and raises nothing: the
// caller's control and flags come back exactly, and the text, whose numbers
// are rounded to 16 digits, is the same in every state.
TEST(FloatingPointStateTest, MessagesInEveryState) {
#if CXFUN_TEST_TRAPS
  const TrapHandler handler;
#endif
  // Close enough to +i for the arctangent's terminal error, which shows z.
  const double args[3] = {1e-8 / 3.0, 1.0 + 1e-9 / 7.0, 0.0};
  char own[512];
  set_state(kNearest, 0);
  const std::size_t length = cxfun_batch_message("atan", args, CXFUN_BATCH_STDOUT, own, sizeof own);
  ASSERT_GT(length, 0u);
  ASSERT_LT(length, sizeof own);
  for (const State& s : kStates) {
#if !CXFUN_TEST_TRAPS
    if (s.traps) continue;
#endif
    for (Word earlier : {Word{0}, kInexact | kUnderflow}) {
      char text[512];
      Traps traps;
      g_traps = &traps;
      g_output_count = 0;
      set_state(s.control, earlier);
      const Word control_set = control();
      cxfun_batch_message("atan", args, CXFUN_BATCH_STDOUT, text, sizeof text);
      const Word after_control = control();
      const Word after_flags = flags();
      set_state(kNearest, 0);
      g_traps = nullptr;
      EXPECT_STREQ(text, own) << s.name;
      EXPECT_EQ(after_control, control_set) << s.name;
      EXPECT_EQ(after_flags, earlier) << s.name;
      EXPECT_EQ(traps.count, 0) << s.name;
    }
  }
}

}  // namespace
}  // namespace cxfun
