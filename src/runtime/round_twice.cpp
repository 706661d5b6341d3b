#include "runtime/round_twice.h"

namespace cxfun::real {
namespace {

// v rounded to an integer, ties to even, for |v| < 2^51.
double nearest_integer(double v) {
  constexpr double kShifter = 0x1.8p52;
  return (v + kShifter) - kShifter;
}

// v = a + b + c rounded to 64 bits: v = big 2^(e - 63) + rest with
// |rest| <= 2^(e - 64), and the sign of rest.
struct RoundedWithRest {
  Rounded64 rounded;
  int rest_sign;
  double margin;  // distance of v from the nearest 64-bit midpoint, about
};

RoundedWithRest round_to_64(double a, double b, double c) {
  const std::uint64_t bits = to_bits(a);
  const int exponent_a = static_cast<int>(bits >> 52) - 1023;
  const std::uint64_t significand = (bits & 0x000fffffffffffffULL) | 0x0010000000000000ULL;
  // The binade [2^e, 2^(e+1)) of v; one below a's when a is a power of two
  // and the rest is negative.
  const double rest_sign = b != 0.0 ? b : c;
  const bool below = (bits & 0x000fffffffffffffULL) == 0 && rest_sign < 0.0;
  int e = below ? exponent_a - 1 : exponent_a;

  // N = v / g to an integer, g = 2^(e - 63) the 64-bit ulp. a / g is an
  // even integer (a's last bit is at least 2^11 g); b / g is below 2^11 in
  // magnitude, so its nearest integer n and the remainder b - n g are exact,
  // and the remainder plus c decides a move by one. n fits an int, whose
  // conversion from double is an SSE2 instruction on 32-bit x86 too.
  const double g = power_of_two(e - 63);
  double n = nearest_integer(b / g);
  double w, w_low;
  two_sum(b - n * g, c, w, w_low);
  const double half = 0.5 * g;
  double moved = 0.0;
  if (w > half || (w == half && w_low > 0.0)) {
    moved = 1.0;
  } else if (w < -half || (w == -half && w_low < 0.0)) {
    moved = -1.0;
  } else if ((w == half || w == -half) && w_low == 0.0) {
    // A tie at 64 bits: a / g is even, so n must be even.
    if ((static_cast<int>(n) & 1) != 0) moved = w > 0.0 ? 1.0 : -1.0;
  }
  n += moved;
  // What is left, w + w_low - moved g: w - moved g is exact (Sterbenz), and
  // w_low only decides where that is zero.
  const double left = w - moved * g;
  const int sign = left > 0.0 ? 1 : left < 0.0 ? -1 : (w_low > 0.0) - (w_low < 0.0);
  // N = a / g + n, with a / g = 2^64 when a is a power of two above v's
  // binade: the sum wraps and comes back below 2^64, or lands on 2^64
  // exactly (zero after the wrap), the next power of two.
  std::uint64_t big = significand << (11 + exponent_a - e);
  big += static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<int>(n)));
  if (big == 0) {
    big = std::uint64_t{1} << 63;
    ++e;
  }
  return {{big, e}, sign, half - std::fabs(left)};
}

// (a + b + c) 2^scale rounded to double from its 64-bit rounding: when
// `twice`, the 64-bit value itself is rounded; otherwise the exact value,
// whose position against the 64-bit value is rest_sign.
double round_exact(double a, double b, double c, int scale, bool twice) {
  const bool negative = std::signbit(a);
  if (negative) {
    a = -a;
    b = -b;
    c = -c;
  }
  const RoundedWithRest r = round_to_64(a, b, c);
  const double result = rounded_to_double(r.rounded, twice ? 0 : r.rest_sign, scale);
  return negative ? -result : result;
}

}  // namespace

double rounded_to_double(const Rounded64& r, int rest_sign, int scale) {
  const std::uint64_t big = r.big;
  const int rest = rest_sign;
  const int e = r.e + scale;

  // Onto the double grid at e (unit 2^(e - 52)), or the subnormal grid
  // (unit 2^-1074) below 2^-1022.
  const int unit_exponent = e - 52 >= -1074 ? e - 52 : -1074;
  const int shift = unit_exponent - (e - 63);
  std::uint64_t kept;
  if (shift >= 65) {
    kept = 0;  // below half a unit
  } else if (shift == 64) {
    // From half a unit (big = 2^63) up to one: a tie only at exactly half.
    const std::uint64_t halfway = std::uint64_t{1} << 63;
    kept = (big > halfway || (big == halfway && rest > 0)) ? 1 : 0;
  } else {
    kept = big >> shift;
    const std::uint64_t dropped = big & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t halfway = std::uint64_t{1} << (shift - 1);
    const bool up =
        dropped > halfway || (dropped == halfway && (rest > 0 || (rest == 0 && (kept & 1) != 0)));
    if (up) ++kept;
  }
  // kept <= 2^53, so the product is exact (the overflow to infinity of a
  // result above the largest double cannot occur for these functions).
  const double result = exact_double(kept);
  if (unit_exponent > 969) return result * 0x1p969 * power_of_two(unit_exponent - 969);
  return result * power_of_two(unit_exponent);
}

void split_rounded(const Rounded64& r, bool negative, double& hi, double& lo) {
  // The upper 53 bits and the lower 11, each exact as a double.
  const double unit = power_of_two(r.e - 63);
  hi = exact_double(r.big & ~std::uint64_t{0x7ff}) * unit;
  lo = exact_double(r.big & 0x7ff) * unit;
  if (negative) {
    hi = -hi;
    lo = -lo;
  }
}

double round_twice_exact(double a, double b, double c, int scale) {
  return round_exact(a, b, c, scale, true);
}

double round_once_exact(double a, double b, double c, int scale) {
  return round_exact(a, b, c, scale, false);
}

bool round_to_64_bits_if_clear(double a, double b, double err, double& hi, double& lo) {
  const bool negative = std::signbit(a);
  const RoundedWithRest r = negative ? round_to_64(-a, -b, 0.0) : round_to_64(a, b, 0.0);
  if (!(r.margin > err)) return false;
  round_to_64_bits(a, b, 0.0, hi, lo);
  return true;
}

void round_to_64_bits(double a, double b, double c, double& hi, double& lo) {
  const bool negative = std::signbit(a);
  const RoundedWithRest r = negative ? round_to_64(-a, -b, -c) : round_to_64(a, b, c);
  split_rounded(r.rounded, negative, hi, lo);
}

}  // namespace cxfun::real
