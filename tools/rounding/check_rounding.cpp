// check_rounding: the library's real logarithm and two-argument arctangent
// against MPFR. Each result must equal the exact value rounded to a 64-bit
// significand (unbounded exponent) and then to double, both times to
// nearest with ties to even; MPFR gives the first rounding exactly
// (mpfr_log and mpfr_atan2 at 64 bits) and mpfr_get_d the second, onto the
// subnormal grid where the result is that small.
//
//   cxfun_check_rounding [COUNT] [SEED]
//
// COUNT arguments per primitive (default 10,000,000), drawn with a
// fixed-seed generator from several families (below). For each primitive it
// prints the number of arguments, the differences (the first
// ones in full), how many reached the accurate path (each of them is
// checked like the rest, and the accurate path and the multiprecision path
// are also checked on their own on every 16th argument), the largest relative errors seen of the
// fast path's unrounded value and of the accurate path's triple-double value (on every argument
// the two paths take, against their bounds, kLogFastError or kAtan2FastError and kTripleError),
// and the arguments whose exact values lie
// closest to a point where the double rounding changes, in ulps of the result (the hardest cases).
// For the logarithm it also checks real_log_64, ln x rounded once to 64 bits (the divisor of a
// logarithm to a base), against MPFR's 64-bit logarithm on every argument, and the quotients of ln
// x and of x by such a divisor, rounded once, against MPFR. Exit status 1 when any result differs.
//
//   cxfun_check_rounding --lanes [COUNT] [SEED]
//
// The vector copies of the two fast paths (the batch library's lanes) at every level this CPU
// runs: COUNT arguments of each function (default 1,000,000) drawn where the lanes take them, each
// lane's result, where its rounding test decides, against MPFR's. The test suite runs this.
#include <mpfr.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "batch/lanes.h"
#include "complex/direct.h"
#include "runtime/double_double.h"
#include "runtime/multiprecision.h"
#include "runtime/real_atan2.h"
#include "runtime/real_log.h"
#include "runtime/round_twice.h"
#include "samples.h"

namespace {

// The samples' fixed-seed generator, with the draws this check needs.
struct Random {
  cxfun::sampling::Sampler sampler;
  std::uint64_t next() { return sampler.next(); }
  // A positive finite double with a uniform exponent (subnormals included,
  // as one more exponent) and a uniform significand.
  double any_positive() {
    const std::uint64_t r = next();
    const std::uint64_t exponent = (r >> 52) % 2047;  // 0 (subnormal) .. 2046
    return cxfun::real::from_bits((exponent << 52) | (next() & 0x000fffffffffffffULL));
  }
  double subnormal() { return cxfun::real::from_bits(next() & 0x000fffffffffffffULL); }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  double sign(double v) { return (next() & 1) ? -v : v; }
};

// One reference computation: the twice-rounded value, and the exact value
// at high precision for the error and distance measures.
struct Reference {
  mpfr_t at64;
  mpfr_t exact;
  mpfr_t t;
  Reference() {
    mpfr_init2(at64, 64);
    mpfr_inits2(256, exact, t, static_cast<mpfr_ptr>(nullptr));
  }
  ~Reference() { mpfr_clears(at64, exact, t, static_cast<mpfr_ptr>(nullptr)); }

  // Distance of the exact value from the nearest point where the double
  // rounding changes (the midpoint of two doubles plus or minus 2^-12 of
  // their spacing), in units of that spacing. Normal results only.
  double distance() {
    if (mpfr_zero_p(exact) || !mpfr_number_p(exact)) return 1.0;
    const long e = mpfr_get_exp(exact);  // |exact| in [2^(e-1), 2^e)
    if (e - 1 < -1022) return 1.0;
    mpfr_abs(t, exact, MPFR_RNDN);
    mpfr_mul_2si(t, t, 53 - e, MPFR_RNDN);  // in ulps of the result
    mpfr_frac(t, t, MPFR_RNDN);
    mpfr_sub_d(t, t, 0.5, MPFR_RNDN);
    mpfr_abs(t, t, MPFR_RNDN);
    mpfr_sub_d(t, t, 0x1p-12, MPFR_RNDN);
    return std::fabs(mpfr_get_d(t, MPFR_RNDN));
  }

  // |hi + lo + low - exact| / |exact| (the sum is exact at 256 bits).
  double error_of(double hi, double lo, double low = 0.0) {
    mpfr_set_d(t, hi, MPFR_RNDN);
    mpfr_add_d(t, t, lo, MPFR_RNDN);
    mpfr_add_d(t, t, low, MPFR_RNDN);
    mpfr_sub(t, t, exact, MPFR_RNDN);
    mpfr_div(t, t, exact, MPFR_RNDN);
    return std::fabs(mpfr_get_d(t, MPFR_RNDN));
  }
  double error_of(const cxfun::real::Triple& v) { return error_of(v.h, v.m, v.l); }
};

bool same(double a, double b) {
  if (a != a && b != b) return true;
  return cxfun::real::to_bits(a) == cxfun::real::to_bits(b);
}

struct Hard {
  double distance;
  double y;
  double x;
};

struct Tally {
  explicit Tally(const char* n) : name(n) {}
  const char* name;
  long checked = 0;
  long differences = 0;
  long accurate = 0;
  long accurate_alone = 0;
  double worst_fast_error = 0.0;
  double worst_triple_error = 0.0;         // the accurate path's triple-double value
  long checked_64 = 0;                     // ln x to 64 bits (the logarithm only)
  long checked_quotients = 0;              // n / (ln b to 64 bits), rounded once
  double worst_double_double_error = 0.0;  // its double-double value (bound 2^-98)
  std::vector<Hard> hardest;

  void keep_hard(double d, double y, double x) {
    for (const Hard& h : hardest) {
      if (h.y == y && h.x == x) return;  // the same argument drawn again
    }
    hardest.push_back({d, y, x});
    if (hardest.size() > 64) {
      std::sort(hardest.begin(), hardest.end(),
                [](const Hard& a, const Hard& b) { return a.distance < b.distance; });
      hardest.resize(12);
    }
  }
  void report_difference(const char* family, double y, double x, double ours, double want) {
    if (++differences <= 10) {
      std::printf("  DIFFERENCE %s (%s): y=%a x=%a ours=%016" PRIx64 " MPFR=%016" PRIx64 "\n", name,
                  family, y, x, cxfun::real::to_bits(ours), cxfun::real::to_bits(want));
    }
  }
  void print(bool two_args, double bound) {
    std::sort(hardest.begin(), hardest.end(),
              [](const Hard& a, const Hard& b) { return a.distance < b.distance; });
    std::printf(
        "%s: %ld arguments, %ld differences; %ld reached the accurate path; accurate "
        "and multiprecision paths alone on %ld\n"
        "  largest relative error: fast path 2^%.2f (bound 2^%.0f), accurate path's "
        "triple-double value 2^%.2f (bound 2^%.0f)\n",
        name, checked, differences, accurate, accurate_alone, std::log2(worst_fast_error),
        std::log2(bound), std::log2(worst_triple_error), std::log2(cxfun::real::kTripleError));
    if (checked_64 > 0) {
      std::printf(
          "  ln x rounded once to 64 bits (the divisor of a base): %ld arguments, "
          "included in the differences; largest double-double error 2^%.2f (bound "
          "2^-98)\n",
          checked_64, std::log2(worst_double_double_error));
      std::printf(
          "  quotients by a base's logarithm, rounded once: %ld, included in the "
          "differences\n",
          checked_quotients);
    }
    std::printf("  hardest cases (distance to a rounding change, in ulps of the result):\n");
    for (std::size_t i = 0; i < hardest.size() && i < 12; ++i) {
      if (two_args) {
        std::printf("    y=%a x=%a  %.3g\n", hardest[i].y, hardest[i].x, hardest[i].distance);
      } else {
        std::printf("    x=%a  %.3g\n", hardest[i].x, hardest[i].distance);
      }
    }
  }
};

void check_log(double x, const char* family, Reference& ref, Tally& tally, bool alone) {
  mpfr_set_d(ref.t, x, MPFR_RNDN);
  mpfr_log(ref.at64, ref.t, MPFR_RNDN);
  mpfr_log(ref.exact, ref.t, MPFR_RNDN);
  const double want = mpfr_get_d(ref.at64, MPFR_RNDN);
  const double ours = cxfun::real_log(x);
  ++tally.checked;
  if (!same(ours, want)) tally.report_difference(family, 0.0, x, ours, want);
  if (!(x > 0.0) || std::isinf(x) || x == 1.0) return;
  double fast;
  if (!cxfun::real::log_fast(x, 0, fast)) {
    ++tally.accurate;
  } else if (!same(fast, want)) {
    tally.report_difference("fast path", 0.0, x, fast, want);
  }
  if (alone) {
    ++tally.accurate_alone;
    const double acc = cxfun::real::log_accurate(x, 0);
    if (!same(acc, want)) tally.report_difference("accurate path", 0.0, x, acc, want);
    const double multi = cxfun::real::log_multiprecision(x, 0);
    if (!same(multi, want)) tally.report_difference("multiprecision path", 0.0, x, multi, want);
    double hi64, lo64;
    cxfun::real::log_64_multiprecision(x, hi64, lo64);
    mpfr_set_d(ref.t, hi64, MPFR_RNDN);
    mpfr_add_d(ref.t, ref.t, lo64, MPFR_RNDN);
    if (!mpfr_equal_p(ref.t, ref.at64)) {
      tally.report_difference("64-bit multiprecision path", 0.0, x, hi64,
                              mpfr_get_d(ref.at64, MPFR_RNDN));
    }
  }
  double hi, lo;
  cxfun::real::log_fast_pair(x, 0, hi, lo);
  tally.worst_fast_error = std::max(tally.worst_fast_error, ref.error_of(hi, lo));
  tally.worst_triple_error =
      std::max(tally.worst_triple_error, ref.error_of(cxfun::real::log_triple(x, 0)));
  tally.keep_hard(ref.distance(), 0.0, x);
  // The base's logarithm: ln x rounded once to 64 bits, as hi + lo.
  const cxfun::RealLog64 d = cxfun::real_log_64(x);
  mpfr_set_d(ref.t, d.hi, MPFR_RNDN);
  mpfr_add_d(ref.t, ref.t, d.lo, MPFR_RNDN);
  ++tally.checked_64;
  if (!mpfr_equal_p(ref.t, ref.at64)) {
    tally.report_difference("64-bit logarithm", 0.0, x, d.hi, mpfr_get_d(ref.at64, MPFR_RNDN));
  }
  cxfun::real::log_double_double(x, hi, lo);
  tally.worst_double_double_error = std::max(tally.worst_double_double_error, ref.error_of(hi, lo));
  // The quotient by a base's logarithm, rounded once: ln x (and x itself,
  // down to the subnormals) over ln b for b = 2, 10, 0.5, 7, 1e-300 and x.
  static const double kBases[] = {2.0, 10.0, 0.5, 7.0, 1e-300};
  const double base = kBases[tally.checked % 6 < 5 ? tally.checked % 6 : 0];
  const double b = tally.checked % 6 == 5 ? x : base;
  const cxfun::RealLog64 divisor = cxfun::real_log_64(b);
  for (const double n : {ours, x}) {
    if (divisor.hi == 0.0) break;
    mpfr_set_d(ref.t, divisor.hi, MPFR_RNDN);
    mpfr_add_d(ref.t, ref.t, divisor.lo, MPFR_RNDN);
    mpfr_d_div(ref.exact, n, ref.t,
               MPFR_RNDN);  // 256 bits: n / d is never that close to a midpoint
    const double want_q = mpfr_get_d(ref.exact, MPFR_RNDN);
    const double got_q = cxfun::direct::quotient_rounded_once(cxfun::Complex{n, 1.0}, divisor).re;
    ++tally.checked_quotients;
    if (!same(got_q, want_q)) tally.report_difference("quotient", b, n, got_q, want_q);
  }
}

// True where the arguments fall to the fast and accurate paths (finite,
// nonzero, ratio not below 2^-600).
bool two_paths(double y, double x) {
  if (!std::isfinite(x) || !std::isfinite(y) || x == 0.0 || y == 0.0) return false;
  const double a = std::min(std::fabs(x), std::fabs(y));
  const double b = std::max(std::fabs(x), std::fabs(y));
  return std::ilogb(b) - std::ilogb(a) <= 600;
}

void check_atan2(double y, double x, const char* family, Reference& ref, Tally& tally, bool alone) {
  mpfr_t my, mx;
  mpfr_inits2(64, my, mx, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(my, y, MPFR_RNDN);
  mpfr_set_d(mx, x, MPFR_RNDN);
  mpfr_atan2(ref.at64, my, mx, MPFR_RNDN);
  mpfr_atan2(ref.exact, my, mx, MPFR_RNDN);
  mpfr_clears(my, mx, static_cast<mpfr_ptr>(nullptr));
  const double want = mpfr_get_d(ref.at64, MPFR_RNDN);
  const double ours = cxfun::real_atan2(y, x);
  ++tally.checked;
  if (!same(ours, want)) tally.report_difference(family, y, x, ours, want);
  if (!two_paths(y, x)) return;
  double fast;
  if (!cxfun::real::atan2_fast(y, x, fast)) {
    ++tally.accurate;
  } else if (!same(fast, want)) {
    tally.report_difference("fast path", y, x, fast, want);
  }
  if (alone) {
    ++tally.accurate_alone;
    const double acc = cxfun::real::atan2_accurate(y, x);
    if (!same(acc, want)) tally.report_difference("accurate path", y, x, acc, want);
    const double multi = cxfun::real::atan2_multiprecision(y, x);
    if (!same(multi, want)) tally.report_difference("multiprecision path", y, x, multi, want);
  }
  double hi, lo;
  cxfun::real::atan2_fast_pair(y, x, hi, lo);
  tally.worst_fast_error = std::max(tally.worst_fast_error, ref.error_of(hi, lo));
  tally.worst_triple_error =
      std::max(tally.worst_triple_error, ref.error_of(cxfun::real::atan2_triple(y, x)));
  tally.keep_hard(ref.distance(), y, x);
}

// The twice-rounded values of ln x and atan2(y, x).
double log_reference(double x, Reference& ref) {
  mpfr_set_d(ref.t, x, MPFR_RNDN);
  mpfr_log(ref.at64, ref.t, MPFR_RNDN);
  return mpfr_get_d(ref.at64, MPFR_RNDN);
}

double atan2_reference(double y, double x, Reference& ref) {
  mpfr_t my, mx;
  mpfr_inits2(64, my, mx, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(my, y, MPFR_RNDN);
  mpfr_set_d(mx, x, MPFR_RNDN);
  mpfr_atan2(ref.at64, my, mx, MPFR_RNDN);
  mpfr_clears(my, mx, static_cast<mpfr_ptr>(nullptr));
  return mpfr_get_d(ref.at64, MPFR_RNDN);
}

// One level's lanes: how many arguments they decided, and the differences
// from MPFR among them.
struct LaneTally {
  const cxfun::batch::Lanes* level;
  long log_decided = 0;
  long log_differences = 0;
  long atan2_decided = 0;
  long atan2_differences = 0;
};

// A double with the exponent e (unbiased) and a random significand, signed
// at random.
double with_exponent(Random& rng, int e) {
  const double m = 1.0 + static_cast<double>(rng.next() >> 12) * 0x1p-52;
  return rng.sign(std::ldexp(m, e));
}

// Runs one level's lanes on a block and compares the decided lanes.
template <typename Run>
void compare_lanes(const char* level, const char* function, Run run, const std::vector<double>& y,
                   const std::vector<double>& x, const std::vector<double>& want, long& decided,
                   long& differences) {
  std::vector<double> out(x.size());
  std::vector<unsigned char> taken(x.size());
  run(out.data(), taken.data());
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (taken[i] == 0) continue;
    ++decided;
    if (!same(out[i], want[i]) && ++differences <= 10) {
      std::printf("  DIFFERENCE %s %s lanes: y=%a x=%a ours=%a MPFR=%a\n", level, function, y[i],
                  x[i], out[i], want[i]);
    }
  }
}

int check_lanes(long count, Random& rng) {
  std::vector<LaneTally> levels;
  for (const char* name : {"sse2", "avx2", "avx512", "neon"}) {
    const cxfun::batch::Lanes* level = cxfun::batch::lanes_named(name);
    if (level != nullptr && level->real_log != nullptr) levels.push_back({level});
  }
  if (levels.empty()) {
    std::printf("lanes: this CPU runs no level with the logarithm's lanes\n");
    return 0;
  }
  Reference ref;
  constexpr std::size_t kBlock = 1024;  // a multiple of every width
  std::vector<double> x(kBlock), y(kBlock), want(kBlock);
  long total = 0;
  for (; total < count; total += static_cast<long>(kBlock)) {
    // The logarithm: positive normal doubles over the whole range, and
    // near 1.
    for (std::size_t i = 0; i < kBlock; ++i) {
      y[i] = 0.0;
      if (i % 2 == 0) {
        x[i] = std::fabs(with_exponent(rng, rng.below(2046) - 1022));
      } else {
        const int s = rng.below(45);
        const double k =
            static_cast<double>((rng.next() >> 11) & ((std::uint64_t{1} << s) - 1)) + 1.0;
        x[i] = (rng.next() & 1) ? 1.0 + k * 0x1p-52 : 1.0 - k * 0x1p-53;
      }
      want[i] = log_reference(x[i], ref);
    }
    for (LaneTally& t : levels) {
      compare_lanes(
          t.level->name, "ln",
          [&](double* out, unsigned char* taken) {
            t.level->real_log(x.data(), out, taken, kBlock);
          },
          y, x, want, t.log_decided, t.log_differences);
    }
    // The arctangent: exponents over the lanes' range with the parts within
    // 2^238 of each other, and near the diagonals.
    for (std::size_t i = 0; i < kBlock; ++i) {
      const int ex = rng.below(1290) - 300;
      x[i] = with_exponent(rng, ex);
      if (i % 2 == 0) {
        y[i] = with_exponent(rng, std::clamp(ex + rng.below(477) - 238, -300, 989));
      } else {
        y[i] = std::copysign(
            std::fabs(x[i]) *
                (1.0 + (static_cast<double>(rng.next() >> 11) * 0x1p-53 - 0.5) * 0x1p-6),
            rng.sign(1.0));
      }
      want[i] = atan2_reference(y[i], x[i], ref);
    }
    for (LaneTally& t : levels) {
      compare_lanes(
          t.level->name, "atan2",
          [&](double* out, unsigned char* taken) {
            t.level->real_atan2(y.data(), x.data(), out, taken, kBlock);
          },
          y, x, want, t.atan2_decided, t.atan2_differences);
    }
  }
  long differences = 0;
  for (const LaneTally& t : levels) {
    std::printf(
        "%s lanes: ln %ld arguments, %ld decided, %ld differences; atan2 %ld arguments, %ld "
        "decided, %ld differences\n",
        t.level->name, total, t.log_decided, t.log_differences, total, t.atan2_decided,
        t.atan2_differences);
    differences += t.log_differences + t.atan2_differences;
    // A level that decides almost nothing proves almost nothing.
    if (t.log_decided < total / 10 * 9 || t.atan2_decided < total / 10 * 9) {
      std::printf("  %s lanes decided fewer than 9 in 10 of the arguments\n", t.level->name);
      ++differences;
    }
  }
  return differences == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--lanes") == 0) {
    const long count = argc > 2 ? std::atol(argv[2]) : 1000000L;
    Random rng{
        cxfun::sampling::Sampler(argc > 3 ? std::strtoull(argv[3], nullptr, 0) : 20261213ULL)};
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    return check_lanes(count, rng);
  }
  const long count = argc > 1 ? std::atol(argv[1]) : 10000000L;
  Random rng{cxfun::sampling::Sampler(argc > 2 ? std::strtoull(argv[2], nullptr, 0) : 20261212ULL)};
  mpfr_set_emin(mpfr_get_emin_min());
  mpfr_set_emax(mpfr_get_emax_max());
  Reference ref;

  // The logarithm: uniform in exponent and significand over all positive
  // doubles (subnormals included); near 1 (1 + k 2^-52 and 1 - k 2^-53 for
  // k up to 2^s with s uniform in 0..44); subnormals; and the special
  // values.
  Tally log_tally("ln");
  const double specials[] = {
      0.0,       -0.0, 1.0, HUGE_VAL, -HUGE_VAL, -1.0, NAN, 0x1p-1074, 0x1.fffffffffffffp1023,
      0x1p-1022, 2.0,  0.5};
  for (double x : specials) check_log(x, "special", ref, log_tally, false);
  for (long i = 0; i < count; ++i) {
    const bool alone = i % 16 == 0;
    switch (i % 4) {
      case 0:
      case 1:
        check_log(rng.any_positive(), "uniform", ref, log_tally, alone);
        break;
      case 2: {
        const int s = rng.below(45);
        const double k =
            static_cast<double>((rng.next() >> 11) & ((std::uint64_t{1} << s) - 1)) + 1.0;
        const double x = (rng.next() & 1) ? 1.0 + k * 0x1p-52 : 1.0 - k * 0x1p-53;
        check_log(x, "near 1", ref, log_tally, alone);
        break;
      }
      default:
        check_log(rng.subnormal(), "subnormal", ref, log_tally, alone);
        break;
    }
  }
  log_tally.print(false, cxfun::real::kLogFastError);

  // The arctangent: both parts uniform in exponent and significand with
  // random signs; ratios 2^-k for k uniform in 0..1100 (tiny and huge,
  // either way round); the axes and infinities; subnormals; and operands of
  // nearly equal size (angles near the diagonals).
  Tally atan_tally("atan2");
  const double axis[] = {0.0, -0.0, HUGE_VAL, -HUGE_VAL, 1.0, -1.0, 0x1p-1074, 3.0};
  for (double y : axis) {
    for (double x : axis) check_atan2(y, x, "axes", ref, atan_tally, false);
  }
  for (long i = 0; i < count; ++i) {
    const bool alone = i % 16 == 0;
    switch (i % 5) {
      case 0:
      case 1:
        check_atan2(rng.sign(rng.any_positive()), rng.sign(rng.any_positive()), "uniform", ref,
                    atan_tally, alone);
        break;
      case 2: {
        const double a = rng.sign(1.0 + static_cast<double>(rng.next() >> 12) * 0x1p-52);
        const double b = rng.sign(1.0 + static_cast<double>(rng.next() >> 12) * 0x1p-52);
        const double big = std::ldexp(a, rng.below(2000) - 1000);
        const double small = std::ldexp(b, std::ilogb(big) - rng.below(1101));
        if (rng.next() & 1) {
          check_atan2(small, big, "ratio", ref, atan_tally, alone);
        } else {
          check_atan2(big, small, "ratio", ref, atan_tally, alone);
        }
        break;
      }
      case 3: {
        const double v = rng.sign(rng.subnormal());
        const double w = rng.sign((rng.next() & 1) ? rng.subnormal() : rng.any_positive());
        check_atan2(v, w, "subnormal", ref, atan_tally, alone);
        break;
      }
      default: {
        const double x = rng.sign(rng.any_positive());
        const double y = std::copysign(
            std::fabs(x) * (1.0 + (static_cast<double>(rng.next() >> 11) * 0x1p-53 - 0.5) * 0x1p-6),
            rng.sign(1.0));
        if (std::isfinite(y)) check_atan2(y, x, "diagonal", ref, atan_tally, alone);
        break;
      }
    }
  }
  atan_tally.print(true, cxfun::real::kAtan2FastError);
  return log_tally.differences + atan_tally.differences == 0 ? 0 : 1;
}
