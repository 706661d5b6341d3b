// The library's own real logarithm and two-argument arctangent: the exact
// value rounded to 64 bits and then to double, with MPFR as the reference.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/double_double.h"
#include "runtime/multiprecision.h"
#include "runtime/real_atan2.h"
#include "runtime/real_log.h"

namespace cxfun {
namespace {

// MPFR's ln x or atan2(y, x) rounded to `precision` bits (unbounded
// exponent), then to double.
double mpfr_rounded(bool log, double y, double x, mpfr_prec_t precision) {
  mpfr_t r, my, mx;
  mpfr_init2(r, precision);
  mpfr_inits2(53, my, mx, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(my, y, MPFR_RNDN);
  mpfr_set_d(mx, x, MPFR_RNDN);
  if (log) {
    mpfr_log(r, mx, MPFR_RNDN);
  } else {
    mpfr_atan2(r, my, mx, MPFR_RNDN);
  }
  const double d = mpfr_get_d(r, MPFR_RNDN);
  mpfr_clears(r, my, mx, static_cast<mpfr_ptr>(nullptr));
  return d;
}

struct Row {
  bool log;  // ln x, or atan2(y, x)
  double y;
  double x;
  std::uint64_t expected;
  const char* why;
};

double ours(const Row& row) { return row.log ? real_log(row.x) : real_atan2(row.y, row.x); }

// The multiprecision path's value, from its default first precision and
// from one 32-bit word (which must double it before it decides).
void expect_multiprecision(const Row& row) {
  for (const int start_bits : {real::kMultiprecisionStartBits, 32}) {
    const double v = row.log ? real::log_multiprecision(row.x, 0, start_bits)
                             : real::atan2_multiprecision(row.y, row.x, start_bits);
    EXPECT_EQ(real::to_bits(v), row.expected)
        << row.why << " (multiprecision path from " << start_bits << " bits)";
  }
}

// Arguments whose exact value lies within half a 64-bit ulp of a midpoint
// of two doubles, on the side away from the even one: the first rounding
// lands on the midpoint and the second goes to the even double, one ulp
// from the correctly rounded result.
TEST(RealFunctionsTest, DoubleRoundingGoesToTheEvenNeighbour) {
  // clang-format off
  const Row rows[] = {
      {true, 0, 0x1.00001ea76efadp+0, 0x3ebea76d24fa6320, "ln just above 1"},
      {true, 0, 0x1.000011d469fc2p+0, 0x3eb1d4695d2cddc8, "ln just above 1, downwards"},
      {true, 0, 0x1.b689a80439a98p-233, 0xc0641ee17b7377ce, "ln of a small number"},
      {true, 0, 0x1.c7371cc490cf1p+525, 0x4076c7a553781008, "ln of a large number"},
      {true, 0, 0x1.87467293bb0efp+908, 0x4083ae6a3cb6efd8, "ln of a large number, e != 0"},
      {true, 0, 0x1.ffffffffffffep-1, 0xbcb0000000000000, "ln(1 - 2^-52): the midpoint exactly"},
      {false, -0x1.b7eed59e4d205p-457, -0x1.ada7ee0cab10bp-431, 0xc00921fb5237edfa, "near -pi"},
      {false, 0x1.2038cb2abf3f4p-129, 0x1.ff67d58863333p-136, 0x3ff8e934cf06e66a, "pi/2 - atan t"},
      {false, 0x1.09a3c1616e653p-109, 0x1.fcb0df8091114p-131, 0x3ff921fad9b55ff0, "near pi/2"},
      {false, 0x1.3e8169bfc4b98p-370, 0x1.734e47e1d5b6fp-364, 0x3f8b72a9fd02b646, "atan t"},
      {false, -0x1.067fde2668c36p-389, -0x1.422388f1f5649p-399, 0xbff926e3faac0d86, "pi/2 + atan t"},
      {false, 0x1.563fe68c694a6p+439, -0x1.529d17d5f6c2ep+464, 0x400921fb50392e3e, "pi - atan t"},
  };
  // clang-format on
  for (const Row& row : rows) {
    const double twice = mpfr_rounded(row.log, row.y, row.x, 64);
    const double once = mpfr_rounded(row.log, row.y, row.x, 53);
    ASSERT_EQ(real::to_bits(twice), row.expected)
        << row.why << ": the row's expected value is not MPFR's";
    ASSERT_NE(once, twice) << row.why << ": this row no longer tells the roundings apart";
    EXPECT_EQ(real::to_bits(ours(row)), row.expected) << row.why;
    expect_multiprecision(row);
  }
}

// The arguments of the rounding tool's runs whose exact values lie closest
// to a point where the double rounding changes (distance in ulps of the
// result). Every path must decide them as MPFR does.
TEST(RealFunctionsTest, HardestCasesFound) {
  // clang-format off
  const Row rows[] = {
      {true, 0, 0x1.ffffffffffbffp-1, 0xbd40040000000101, "ln(1 - 1025 2^-53): 2.0e-11 ulp"},
      {true, 0, 0x1.0000000000bffp+0, 0x3d67fdfffffff702, "ln(1 + 3071 2^-52): 1.1e-9 ulp"},
      {true, 0, 0x1.fffffffffe802p-1, 0xbd67fe00000008ff, "ln(1 - 6142 2^-53): 1.1e-9 ulp"},
      {true, 0, 0x1.1fdeb23b720a1p+284, 0x40689f138045d93c, "ln of a large number: 2.4e-9 ulp"},
      {true, 0, 0x1.afbbd244b25a3p-108, 0xc0529595bbe3e5c9, "ln of a small number: 5.8e-9 ulp"},
      {false, 0x1.e873b91dd985bp+689, 0x1.70ff11980bcf2p+765, 0x3b352e00e5ccc26e, "4.3e-9 ulp"},
      {false, 0x0.7a167498ca005p-1022, 0x1.fb20f8fc3dc16p-630, 0x274ed0aaca3e5278, "6.5e-8 ulp"},
      {false, 0x0.e8497e0a79167p-1022, -0x0.35b4f6bc03482p-1022, 0x3ffcc4a90b96f796,
       "subnormal parts: 1.4e-7 ulp"},
      {false, -0x0.c210fc3f8996cp-1022, -0x0.fda507d1e2adp-1022, 0xc003e86da0eebaec,
       "subnormal parts: 1.9e-7 ulp"},
      {false, 0x1.274e91477d90cp+198, 0x1.280b4e9be94bap+198, 0x3fe917c4b78881e9, "2.0e-7 ulp"},
      {false, 0x1.0ad1aa496777dp-755, 0x1.0b7334dd69b18p-755, 0x3fe9184e66b6f86a, "3.3e-7 ulp"},
  };
  // clang-format on
  for (const Row& row : rows) {
    ASSERT_EQ(real::to_bits(mpfr_rounded(row.log, row.y, row.x, 64)), row.expected) << row.why;
    EXPECT_EQ(real::to_bits(ours(row)), row.expected) << row.why;
    const double accurate =
        row.log ? real::log_accurate(row.x, 0) : real::atan2_accurate(row.y, row.x);
    EXPECT_EQ(real::to_bits(accurate), row.expected) << row.why << " (accurate path)";
    expect_multiprecision(row);
  }
}

// Arguments whose angle lies within 2^-110 of a point where the double
// rounding changes, nearer than the triple-double path's pair can tell
// (its rounding alone is 2^-106): the accurate path hands them on to the
// multiprecision path, which must decide them as MPFR does. Found by
// choosing a quotient t = a / b whose arctangent puts pi/2 -+ atan t or
// pi - atan t there.
TEST(RealFunctionsTest, ClosestAnglesReachTheMultiprecisionPath) {
  // clang-format off
  const Row rows[] = {
      {false, 0x1.957a956278c51p-49, -0x1.ad964a8b7209cp+0, 0x400921fb54442d15, "pi - atan t"},
      {false, -0x1.957a956278c51p-49, -0x1.ad964a8b7209cp+0, 0xc00921fb54442d15, "-(pi - atan t)"},
      {false, 0x1.3aceddc1677e3p+0, -0x1.40d42762c5f3ap-46, 0x3ff921fb54442d5a, "pi/2 + atan t"},
      {false, -0x1.3aceddc1677e3p+0, -0x1.40d42762c5f3ap-46, 0xbff921fb54442d5a, "-(pi/2 + atan t)"},
      {false, 0x1.be9d88f32e542p+0, 0x1.48b2108a1d190p-48, 0x3ff921fb54442d0c, "pi/2 - atan t"},
      {false, -0x1.be9d88f32e542p+0, 0x1.48b2108a1d190p-48, 0xbff921fb54442d0c, "-(pi/2 - atan t)"},
  };
  // clang-format on
  mpfr_t v, end, y, x;
  mpfr_inits2(256, v, end, static_cast<mpfr_ptr>(nullptr));
  mpfr_inits2(53, y, x, static_cast<mpfr_ptr>(nullptr));
  for (const Row& row : rows) {
    ASSERT_EQ(real::to_bits(mpfr_rounded(false, row.y, row.x, 64)), row.expected) << row.why;
    // The angle times 1 -+ 2^-106 rounds twice to two different doubles.
    mpfr_set_d(y, row.y, MPFR_RNDN);
    mpfr_set_d(x, row.x, MPFR_RNDN);
    mpfr_atan2(v, y, x, MPFR_RNDN);
    double ends[2];
    for (int i = 0; i < 2; ++i) {
      mpfr_mul_2si(end, v, -106, MPFR_RNDN);
      if (i == 0) mpfr_neg(end, end, MPFR_RNDN);
      mpfr_add(end, v, end, MPFR_RNDN);
      mpfr_prec_round(end, 64, MPFR_RNDN);
      ends[i] = mpfr_get_d(end, MPFR_RNDN);
      mpfr_set_prec(end, 256);
    }
    ASSERT_NE(ends[0], ends[1]) << row.why << ": this row no longer lies that close";
    EXPECT_EQ(real::to_bits(ours(row)), row.expected) << row.why;
    EXPECT_EQ(real::to_bits(real::atan2_accurate(row.y, row.x)), row.expected)
        << row.why << " (accurate path)";
    expect_multiprecision(row);
  }
  mpfr_clears(v, end, y, x, static_cast<mpfr_ptr>(nullptr));
}

// Zeros, infinities, NaN and the extremes of the range.
TEST(RealFunctionsTest, SpecialValues) {
  const double inf = HUGE_VAL;
  const double nan_payload = real::from_bits(0x7ff4000000000123);  // signaling, payload 0x123
  // clang-format off
  const Row rows[] = {
      {true, 0, 1.0, 0x0000000000000000, "ln 1 = +0"},
      {true, 0, 0.0, 0xfff0000000000000, "ln +0 = -inf"},
      {true, 0, -0.0, 0xfff0000000000000, "ln -0 = -inf"},
      {true, 0, inf, 0x7ff0000000000000, "ln +inf = +inf"},
      {true, 0, -1.0, 0xfff8000000000000, "ln of a negative number: the default NaN"},
      {true, 0, -inf, 0xfff8000000000000, "ln -inf: the default NaN"},
      {true, 0, nan_payload, 0x7ffc000000000123, "ln NaN: the NaN quieted, payload kept"},
      {true, 0, 0x1p-1074, 0xc0874385446d71c3, "ln of the smallest subnormal"},
      {true, 0, 0x1.fffffffffffffp+1023, 0x40862e42fefa39ef, "ln of the largest double"},
      // Each side of where the kernel's exponent leaves [-1021, 1023].
      {true, 0, 0x1p-1022, 0xc086232bdd7abcd2, "ln of the smallest normal"},
      {true, 0, 0x1.69p-1022, 0xc086206bf76ca7e0, "ln below the lowest halved significand"},
      {true, 0, 0x1.8p-1022, 0xc0861fed78fd24df, "ln of the lowest halved significand"},
      {true, 0, 0x1.6p+1023, 0x40862b439fb2beed, "ln of the highest unhalved significand"},
      {true, 0, 0x1.8p+1023, 0x40862bf5d2b81354, "ln above the highest unhalved significand"},
      {true, 0, 2.0, 0x3fe62e42fefa39ef, "ln 2"},
      {false, 0.0, 0.0, 0x0000000000000000, "atan2(+0, +0) = +0"},
      {false, -0.0, 0.0, 0x8000000000000000, "atan2(-0, +0) = -0"},
      {false, 0.0, -0.0, 0x400921fb54442d18, "atan2(+0, -0) = +pi"},
      {false, -0.0, -0.0, 0xc00921fb54442d18, "atan2(-0, -0) = -pi"},
      {false, 0.0, -3.0, 0x400921fb54442d18, "atan2(+0, x < 0) = +pi"},
      {false, -0.0, 5.0, 0x8000000000000000, "atan2(-0, x > 0) = -0"},
      {false, 2.0, 0.0, 0x3ff921fb54442d18, "atan2(y > 0, 0) = pi/2"},
      {false, -2.0, -0.0, 0xbff921fb54442d18, "atan2(y < 0, -0) = -pi/2"},
      {false, inf, inf, 0x3fe921fb54442d18, "atan2(+inf, +inf) = pi/4"},
      {false, -inf, -inf, 0xc002d97c7f3321d2, "atan2(-inf, -inf) = -3pi/4"},
      {false, inf, -7.0, 0x3ff921fb54442d18, "atan2(+inf, finite) = pi/2"},
      {false, 7.0, inf, 0x0000000000000000, "atan2(finite, +inf) = +0"},
      {false, -7.0, -inf, 0xc00921fb54442d18, "atan2(-finite, -inf) = -pi"},
      {false, 1.0, nan_payload, 0x7ffc000000000123, "atan2(y, NaN): x's NaN quieted"},
      {false, nan_payload, 1.0, 0x7ffc000000000123, "atan2(NaN, x): y's NaN quieted"},
      {false, 1.0, 1.0, 0x3fe921fb54442d18, "atan2(1, 1) = pi/4"},
      {false, 0x3p-1074, 2.0, 0x0000000000000002, "subnormal 1.5 ulp: tie at 64 bits, to even"},
      {false, 0x5p-1074, 2.0, 0x0000000000000002, "subnormal 2.5 ulp: tie to even"},
      {false, -0x1p-1074, 2.0, 0x8000000000000000, "half the smallest subnormal: to -0"},
      {false, 0x1p-1074, 0x1p+1023, 0x0000000000000000, "far below the subnormals: +0"},
      {false, 0x1p-1074, -0x1p+1023, 0x400921fb54442d18, "far below, x < 0: pi"},
      {false, 0x1p+1023, 0x1p-1074, 0x3ff921fb54442d18, "huge ratio: pi/2"},
      {false, 0x1.fffffffffffffp+1023, 0x1.ffffffffffffep+1023, 0x3fe921fb54442d19,
       "largest doubles"},
  };
  // clang-format on
  for (const Row& row : rows) {
    EXPECT_EQ(real::to_bits(ours(row)), row.expected) << row.why;
    // MPFR agrees wherever it gives a number (its NaN has its own bits).
    const double reference = mpfr_rounded(row.log, row.y, row.x, 64);
    if (reference == reference) {
      EXPECT_EQ(real::to_bits(reference), row.expected) << row.why << " (MPFR)";
    }
  }
}

// The base's logarithm for a divisor: ln x rounded once to 64 bits, held
// exactly as hi + lo with lo below half an ulp of hi.
TEST(RealFunctionsTest, LogTo64BitsIsExactPair) {
  const double xs[] = {2.0,
                       10.0,
                       0.5,
                       7.0,
                       1e-300,
                       0x1.0000000000001p+0,
                       0x1.fffffffffffffp-1,
                       0x1p-1074,
                       0x1.fffffffffffffp+1023,
                       2.718281828459045};
  mpfr_t want, got;
  mpfr_inits2(64, want, static_cast<mpfr_ptr>(nullptr));
  mpfr_init2(got, 200);
  for (const double x : xs) {
    mpfr_set_d(got, x, MPFR_RNDN);
    mpfr_log(want, got, MPFR_RNDN);
    const RealLog64 d = real_log_64(x);
    mpfr_set_d(got, d.hi, MPFR_RNDN);
    mpfr_add_d(got, got, d.lo, MPFR_RNDN);  // exact at 200 bits
    EXPECT_TRUE(mpfr_equal_p(got, want)) << "ln " << x;
    EXPECT_LE(std::fabs(d.lo), std::fabs(d.hi) * 0x1p-52) << "ln " << x;
  }
  mpfr_clears(want, got, static_cast<mpfr_ptr>(nullptr));
  EXPECT_EQ(real::to_bits(real_log_64(1.0).hi), 0u) << "ln 1 = +0";
  EXPECT_EQ(real::to_bits(real_log_64(HUGE_VAL).hi), 0x7ff0000000000000u) << "ln +inf = +inf";
}

// ln(m 2^e) for values beyond the double range: one rounding to 64 bits and
// then to double of the exact value, as MPFR gives it.
TEST(RealFunctionsTest, LogOfScaledValues) {
  const struct {
    double m;
    int e;
  } cases[] = {{1.5, 1100},       {0x1.6a09e667f3bcdp+0, -1100}, {1.0, 1100}, {0.75, -1074},
               {1.0, -1100},      {0x1.fffffffffffffp+0, 1023},  {0.5, 2},    {0x1p-1074, 1074},
               {0x1.8p-1070, -60}};
  mpfr_t v, r;
  mpfr_init2(v, 60);
  mpfr_init2(r, 64);
  for (const auto& c : cases) {
    mpfr_set_d(v, c.m, MPFR_RNDN);
    mpfr_mul_2si(v, v, c.e, MPFR_RNDN);  // exact: 53 bits, unbounded exponent
    mpfr_log(r, v, MPFR_RNDN);
    const double want = mpfr_get_d(r, MPFR_RNDN);
    EXPECT_EQ(real::to_bits(real_log_scaled(c.m, c.e)), real::to_bits(want)) << c.m << " 2^" << c.e;
  }
  mpfr_clears(v, r, static_cast<mpfr_ptr>(nullptr));
}

// splitmix64, for fixed-seed arguments.
std::uint64_t next_random(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A positive finite double, uniform in exponent (subnormals included) and
// significand.
double any_positive(std::uint64_t& state) {
  const std::uint64_t exponent = (next_random(state) >> 52) % 2047;
  return real::from_bits((exponent << 52) | (next_random(state) & 0x000fffffffffffffULL));
}

// Wherever the fast path decides, it gives the accurate path's bits; both
// give MPFR's. The rounding tool checks millions of arguments the same way.
// On a CPU with the fused multiply-add, the fast path's version for it and
// the baseline version give the same bits wherever both decide (their small
// terms may round differently, so one may leave an argument to the
// accurate path that the other decides).
TEST(RealFunctionsTest, FastPathMatchesAccuratePath) {
  std::uint64_t state = 20261212;
  int decided = 0;
  for (int i = 0; i < 3000; ++i) {
    const double x =
        i % 2 ? any_positive(state) : 1.0 + static_cast<double>(next_random(state) >> 20) * 0x1p-52;
    double fast, plain;
    const double accurate = real::log_accurate(x, 0);
    ASSERT_EQ(real::to_bits(accurate), real::to_bits(mpfr_rounded(true, 0, x, 64))) << "ln " << x;
    if (real::log_fast(x, 0, fast)) {
      ++decided;
      ASSERT_EQ(real::to_bits(fast), real::to_bits(accurate)) << "ln " << x;
    }
    if (real::log_fast_without_run_time_fma(x, 0, plain)) {
      ASSERT_EQ(real::to_bits(plain), real::to_bits(accurate)) << "ln " << x;
    }
  }
  for (int i = 0; i < 3000; ++i) {
    const double y =
        real::from_bits(
            real::to_bits(1.0 + static_cast<double>(next_random(state) >> 12) * 0x1p-52) +
            ((next_random(state) % 120) << 52)) *
        (i % 2 ? 1.0 : -1.0);
    const double x =
        real::from_bits(
            real::to_bits(1.0 + static_cast<double>(next_random(state) >> 12) * 0x1p-52) +
            ((next_random(state) % 400) << 52)) *
        (i % 5 ? 0x1p-200 : -0x1p-200);
    double fast, plain;
    const double accurate = real::atan2_accurate(y, x);
    ASSERT_EQ(real::to_bits(accurate), real::to_bits(mpfr_rounded(false, y, x, 64)))
        << "atan2 " << y << " " << x;
    if (real::atan2_fast(y, x, fast)) {
      ++decided;
      ASSERT_EQ(real::to_bits(fast), real::to_bits(accurate)) << "atan2 " << y << " " << x;
    }
    if (real::atan2_fast_without_run_time_fma(y, x, plain)) {
      ASSERT_EQ(real::to_bits(plain), real::to_bits(accurate)) << "atan2 " << y << " " << x;
    }
  }
  // The fast path must decide nearly everything, or it is no fast path.
  EXPECT_GT(decided, 5900);
}

}  // namespace
}  // namespace cxfun
