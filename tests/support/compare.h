// The ways the tests compare doubles, one helper per kind of comparison, each
// with its rule for NaN stated; the ulp they count in; and the printing of
// doubles in failure messages.
//
// One ulp is 2^-52 relative: the spacing of the doubles in the binade of the
// value measured against (2^-52 times its leading bit). An error in ulps is
// the distance divided by that spacing, or, normwise for a complex result,
// |w - e| / |e| / 2^-52.
#ifndef CXFUN_TESTS_SUPPORT_COMPARE_H
#define CXFUN_TESTS_SUPPORT_COMPARE_H

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "runtime/complex_value.h"

namespace cxfun::testing {

inline constexpr double kUlp = 0x1p-52;

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;

inline std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }
inline double from_bits(std::uint64_t u) { return std::bit_cast<double>(u); }

// A double's bit pattern in 16 hexadecimal digits, as the line hosts read it.
inline std::string hex(double v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits(v)));
  return text;
}

// Bit for bit: the sign of a zero, and a NaN's sign and payload, must match.
inline bool same_bits(double got, double want) { return bits(got) == bits(want); }
inline bool same_bits(const Complex& got, const Complex& want) {
  return same_bits(got.re, want.re) && same_bits(got.im, want.im);
}

// Bit for bit, except that any NaN matches any NaN: for results whose NaN
// payload the platform chooses.
inline bool same_value(double got, double want) {
  return std::isnan(want) ? std::isnan(got) : same_bits(got, want);
}

// got is want within `ulps` of the spacing of the doubles in the binade of
// `scale`. An expected NaN wants a NaN (any payload); an expected zero or
// infinity, and a bound of 0 ulps, want the same bits.
inline bool within_ulps(double got, double want, int ulps, double scale) {
  if (std::isnan(want)) return std::isnan(got);
  if (ulps == 0 || want == 0.0 || std::isinf(want)) return same_bits(got, want);
  const double unit = std::ldexp(kUlp, std::ilogb(scale));
  return std::fabs(got - want) <= ulps * unit;
}

// The number of doubles from a to b, for two finite doubles of one sign
// (within a binade, the distance in ulps); INT64_MAX for opposite signs. No
// NaN rule: it is not for NaN.
inline std::int64_t ulp_distance(double a, double b) {
  const auto x = static_cast<std::int64_t>(bits(std::fabs(a)));
  const auto y = static_cast<std::int64_t>(bits(std::fabs(b)));
  return std::signbit(a) == std::signbit(b) ? std::llabs(x - y) : INT64_MAX;
}

// "%.17g (%a)": the value to the last bit and in hexadecimal.
inline std::string show(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (%a)", v, v);
  return text;
}

// "(%.17g, %.17g)".
inline std::string show(const Complex& z) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.17g, %.17g)", z.re, z.im);
  return text;
}

}  // namespace cxfun::testing

#endif
