// The multiprecision path of the real logarithm and arctangent against MPFR:
// the exact value rounded to 64 bits and then to double (or to 64 bits
// alone, split into hi + lo), from the default first precision and from one
// word, which must double its precision at least once before it decides.
#include "runtime/multiprecision.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

#include "runtime/double_double.h"
#include "runtime/power_of_two.h"

namespace cxfun {
namespace {

// One 32-bit word: too little for any rounding, so every argument runs the
// precision-doubling loop.
constexpr int kOneWord = 32;

// splitmix64, for fixed-seed arguments.
std::uint64_t next_random(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// A double in [1, 2) with a random significand.
double random_significand(std::uint64_t& state) {
  return real::from_bits(0x3ff0000000000000ULL | (next_random(state) >> 12));
}

// A positive finite double, uniform in exponent (subnormals included) and
// significand.
double any_positive(std::uint64_t& state) {
  const std::uint64_t exponent = (next_random(state) >> 52) % 2047;
  return real::from_bits((exponent << 52) | (next_random(state) & 0x000fffffffffffffULL));
}

// v 2^k.
double scaled(double v, int k) { return times_power_of_two(v, k); }

// MPFR's ln(x 2^extra) rounded to r's precision.
void mpfr_log_scaled(double x, int extra, mpfr_t r) {
  mpfr_t v;
  mpfr_init2(v, 53);
  mpfr_set_d(v, x, MPFR_RNDN);
  mpfr_mul_2si(v, v, extra, MPFR_RNDN);  // exact: the exponent is unbounded
  mpfr_log(r, v, MPFR_RNDN);
  mpfr_clear(v);
}

// MPFR's ln(x 2^extra) and atan2(y, x) rounded to 64 bits and then to
// double.
double mpfr_log_twice(double x, int extra) {
  mpfr_t r;
  mpfr_init2(r, 64);
  mpfr_log_scaled(x, extra, r);
  const double d = mpfr_get_d(r, MPFR_RNDN);
  mpfr_clear(r);
  return d;
}

double mpfr_atan2_twice(double y, double x) {
  mpfr_t r, my, mx;
  mpfr_init2(r, 64);
  mpfr_inits2(53, my, mx, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(my, y, MPFR_RNDN);
  mpfr_set_d(mx, x, MPFR_RNDN);
  mpfr_atan2(r, my, mx, MPFR_RNDN);
  const double d = mpfr_get_d(r, MPFR_RNDN);
  mpfr_clears(r, my, mx, static_cast<mpfr_ptr>(nullptr));
  return d;
}

struct LogFamily {
  const char* name;
  std::function<void(std::uint64_t&, double&, int&)> draw;  // x and extra
};

// ln(x 2^extra): both first precisions give MPFR's bits.
TEST(MultiprecisionTest, LogMatchesMpfr) {
  const LogFamily families[] = {
      {"any positive double",
       [](std::uint64_t& s, double& x, int& extra) {
         x = any_positive(s);
         extra = 0;
       }},
      {"near 1, a few ulps away",
       [](std::uint64_t& s, double& x, int& extra) {
         const double k = static_cast<double>(next_random(s) % 4096 + 1);
         x = next_random(s) % 2 ? 1.0 + k * 0x1p-52 : 1.0 - k * 0x1p-53;
         extra = 0;
       }},
      {"near 1, up to 2^-20 away",
       [](std::uint64_t& s, double& x, int& extra) {
         x = 1.0 +
             (random_significand(s) - 1.5) * scaled(1.0, -static_cast<int>(next_random(s) % 20));
         extra = 0;
       }},
      {"near 1 through extra",
       [](std::uint64_t& s, double& x, int& extra) {
         const int k = static_cast<int>(next_random(s) % 2000) - 1000;
         x = scaled(1.0 + (random_significand(s) - 1.0) * 0x1p-30, k);
         extra = -k;
         if (x == scaled(1.0, k)) x = std::nextafter(x, 0.0);  // x 2^extra = 1
       }},
      {"large and small extra",
       [](std::uint64_t& s, double& x, int& extra) {
         x = any_positive(s);
         extra = static_cast<int>(next_random(s) % 8189) - 4094;
       }},
      {"subnormal",
       [](std::uint64_t& s, double& x, int& extra) {
         x = real::from_bits(next_random(s) >> (12 + next_random(s) % 52));
         if (x == 0.0) x = 0x1p-1074;
         extra = static_cast<int>(next_random(s) % 3) * 1074 - 1074;
         if (x == scaled(1.0, -extra)) extra = 0;
       }},
  };
  std::uint64_t state = 20261213;
  for (const LogFamily& family : families) {
    for (int i = 0; i < 400; ++i) {
      double x;
      int extra;
      family.draw(state, x, extra);
      const std::uint64_t want = real::to_bits(mpfr_log_twice(x, extra));
      ASSERT_EQ(real::to_bits(real::log_multiprecision(x, extra)), want)
          << family.name << ": x=" << std::hexfloat << x << " extra=" << extra;
      ASSERT_EQ(real::to_bits(real::log_multiprecision(x, extra, kOneWord)), want)
          << family.name << " from one word: x=" << std::hexfloat << x << " extra=" << extra;
    }
  }
}

// ln x rounded once to 64 bits, hi the upper 53 bits and lo the lower 11
// (lo = 0 with hi's sign), from both first precisions, subnormal x
// included.
TEST(MultiprecisionTest, LogTo64BitsMatchesMpfr) {
  std::uint64_t state = 20261214;
  mpfr_t want, rest;
  mpfr_init2(want, 64);
  mpfr_init2(rest, 64);
  for (int i = 0; i < 1200; ++i) {
    // Any positive double, a subnormal, or near 1.
    double x = i % 3 == 0   ? any_positive(state)
               : i % 3 == 1 ? real::from_bits((next_random(state) >> (12 + i % 52)) | 1)
                            : 1.0 + (random_significand(state) - 1.5) * scaled(1.0, -(i % 60));
    if (x == 1.0) x = 0x1.0000000000001p+0;
    mpfr_log_scaled(x, 0, want);
    const double hi = mpfr_get_d(want, MPFR_RNDZ);  // the upper 53 bits
    mpfr_sub_d(rest, want, hi, MPFR_RNDN);          // exact: the lower 11
    const double lo = std::copysign(mpfr_get_d(rest, MPFR_RNDN), hi);
    for (const int start : {real::kMultiprecisionStartBits, kOneWord}) {
      double got_hi, got_lo;
      real::log_64_multiprecision(x, got_hi, got_lo, start);
      ASSERT_EQ(real::to_bits(got_hi), real::to_bits(hi))
          << "x=" << std::hexfloat << x << " from " << start << " bits";
      ASSERT_EQ(real::to_bits(got_lo), real::to_bits(lo))
          << "x=" << std::hexfloat << x << " from " << start << " bits";
    }
  }
  mpfr_clears(want, rest, static_cast<mpfr_ptr>(nullptr));
}

struct Atan2Family {
  const char* name;
  std::function<void(std::uint64_t&, double&, double&)> draw;  // y and x, before the signs
};

// atan2(y, x) in every quadrant and with both signs of y: both first
// precisions give MPFR's bits.
TEST(MultiprecisionTest, Atan2MatchesMpfr) {
  const Atan2Family families[] = {
      {"ratio from 2^-600 to 2^600",
       [](std::uint64_t& s, double& y, double& x) {
         const int k = static_cast<int>(next_random(s) % 1000) - 500;
         y = scaled(random_significand(s), k + static_cast<int>(next_random(s) % 1199) - 599);
         x = scaled(random_significand(s), k);
       }},
      {"t near 1/2",
       [](std::uint64_t& s, double& y, double& x) {
         x = random_significand(s);
         const double k = static_cast<double>(next_random(s) % 64) - 32.0;
         y = 0.5 * x + k * 0x1p-53;
       }},
      {"t near 1",
       [](std::uint64_t& s, double& y, double& x) {
         x = scaled(random_significand(s), static_cast<int>(next_random(s) % 200) - 100);
         y = x + static_cast<double>(next_random(s) % 64) *
                     (next_random(s) % 2 ? 0x1p-52 : -0x1p-53) * x;
       }},
      {"t = 1",
       [](std::uint64_t& s, double& y, double& x) {
         x = any_positive(s);
         y = x;
       }},
      {"t near 2^-600",
       [](std::uint64_t& s, double& y, double& x) {
         x = scaled(random_significand(s), static_cast<int>(next_random(s) % 600) - 300);
         y = x * 0x1p-600 * (1.0 + static_cast<double>(next_random(s) % 1024) * 0x1p-10);
       }},
      {"huge parts",
       [](std::uint64_t& s, double& y, double& x) {
         y = scaled(random_significand(s), 1023 - static_cast<int>(next_random(s) % 64));
         x = scaled(random_significand(s), 1023 - static_cast<int>(next_random(s) % 64));
       }},
      {"subnormal parts",
       [](std::uint64_t& s, double& y, double& x) {
         y = real::from_bits((next_random(s) >> 12) | 1);
         x = real::from_bits((next_random(s) >> (12 + next_random(s) % 8)) | 1);
       }},
      {"a subnormal and a small normal part",
       [](std::uint64_t& s, double& y, double& x) {
         y = real::from_bits((next_random(s) >> 12) | 1);
         x = scaled(random_significand(s), -1022 + static_cast<int>(next_random(s) % 40));
       }},
  };
  std::uint64_t state = 20261215;
  for (const Atan2Family& family : families) {
    for (int i = 0; i < 300; ++i) {
      double y, x;
      family.draw(state, y, x);
      if (i % 2) std::swap(y, x);
      if (i % 4 >= 2) x = -x;
      if (i % 8 >= 4) y = -y;
      const std::uint64_t want = real::to_bits(mpfr_atan2_twice(y, x));
      ASSERT_EQ(real::to_bits(real::atan2_multiprecision(y, x)), want)
          << family.name << ": y=" << std::hexfloat << y << " x=" << x;
      ASSERT_EQ(real::to_bits(real::atan2_multiprecision(y, x, kOneWord)), want)
          << family.name << " from one word: y=" << std::hexfloat << y << " x=" << x;
    }
  }
}

// At the largest precision the value itself is rounded, without the
// interval: it must still be MPFR's, on arguments whose values lie close to
// a decision point.
TEST(MultiprecisionTest, LargestPrecisionRoundsTheValue) {
  for (const double x : {0x1.ffffffffffffep-1, 0x1.00001ea76efadp+0, 0x1.c7371cc490cf1p+525}) {
    EXPECT_EQ(real::to_bits(real::log_multiprecision(x, 0, real::kMultiprecisionMaxBits)),
              real::to_bits(mpfr_log_twice(x, 0)))
        << "x=" << std::hexfloat << x;
  }
  const double angles[][2] = {{-0x1.b7eed59e4d205p-457, -0x1.ada7ee0cab10bp-431},
                              {0x1.3e8169bfc4b98p-370, 0x1.734e47e1d5b6fp-364}};
  for (const auto& a : angles) {
    EXPECT_EQ(real::to_bits(real::atan2_multiprecision(a[0], a[1], real::kMultiprecisionMaxBits)),
              real::to_bits(mpfr_atan2_twice(a[0], a[1])))
        << "y=" << std::hexfloat << a[0] << " x=" << a[1];
  }
}

}  // namespace
}  // namespace cxfun
