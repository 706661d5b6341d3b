// The exact logarithm and arctangent to any precision, for the arguments
// whose rounding the triple-double paths cannot decide.
//
// Numbers. An unsigned fixed-point number has n fraction limbs of 32 bits
// and one integer limb: its unit is u = 2^(-32 n). Only integer operations
// are used (32-bit limbs in 64-bit products), so the bits are the same on
// every platform. Sums, differences and products by a small integer are
// exact; a quotient by a small integer, the product of two numbers (the
// full product, then its lower 32 n bits dropped, after an optional shift)
// and a shift downwards each truncate once, by less than u. A quotient N / D
// of integers below 2^60 is formed bit by bit with a 64-bit remainder and
// normalised, N / D = m 2^k with m in [1, 2) truncated to the unit (error
// below u), so that a tiny quotient keeps its relative precision.
//
// Strategy (Ziv). At n limbs the value is formed as V with a bound E on
// |V - exact|, counted in units below. If V - E and V + E round to the same
// result, so does the exact value, since the rounding (to 64 bits and then
// to double, or to 64 bits alone) is monotone. Otherwise n is doubled and
// everything is formed again, up to 128 limbs (4096 bits). E shrinks with u
// (it grows only linearly in the number of bits), and the exact value is
// never a point where the rounding changes: those points are rational; the
// values are ln r for a rational r != 1, atan t for a rational t != 0, and
// pi f -+ atan t for f = 1/4, 1/2, 1, and each is transcendental (were one an
// algebraic number a != 0, e^a or e^(2ia) would be algebraic too, which the
// Lindemann-Weierstrass theorem excludes). So a high enough precision
// decides every argument. At 4096 bits, where E is below 2^-4000 of the
// value, V itself is rounded: that would be wrong only for an argument
// whose value lies within 2^-4000 of a decision point, of which none is to
// be expected among the 2^117 arguments (the decision points are about
// 2^-65 of the value apart). The numbers stay on the stack: the library
// allocates no memory.
//
// Error bounds, in units u of the number they belong to.
//
// Series of a reciprocal, sum over k of (1/a)^(2k+1) / (2k+1), plain (atanh)
// or alternating (atan), a >= 3. The power starts as 1/a truncated (error d0
// below u) and each step divides it by a^2 and truncates: d_k <= d_(k-1) / 9
// + u, so every d_k < 9/8 u. A term is the power divided by 2k + 1 and
// truncated: error below d_k / 3 + u < 2u (the first term, the power itself,
// below u). The loop stops at the first power that truncates to 0; the true
// power there is below d_k < 9/8 u and the rest of the series below 9/8 of
// it: < 3u. So the error is below 2 K + 3 for K terms summed (the positive
// and negative terms are summed apart and subtracted once, exactly).
//
// Series of an argument, sum over k of (-+ q)^k / (2k+1), q = (m 2^e)^2 <=
// 1/4 with m in [1, 2) known to within u and e <= -1. q is m m 2^(2e)
// truncated once: |m~ m~ - m m| < 4u scaled by 2^(2e) <= 1/4, plus the
// truncation, so |q~ - q| < 2u and q~ < 1/2. The power starts at 1 (exact)
// and each step multiplies it by q~ and truncates: d_k <= d_(k-1) q~ +
// p_(k-1) |q~ - q| + u <= d_(k-1) / 2 + 3u, so every d_k < 6u. A term, the
// power over 2k + 1 >= 3 truncated, errs by less than 2u + u. The loop stops
// at the first power that truncates to 0 (each step at least halves it):
// the true power there is below 6u, and the rest of the series below 6u
// (4/3) / 3 < 3u. So the error is below 3 K + 3 for K terms summed.
//
// m S for the series' sum S (in [0.9, 1.02]) with error s: below m~ s + S u
// + u < 2 s + 3. ln 2 = 2 atanh(1/3) and pi / 4 = 4 atan(1/5) - atan(1/239)
// multiply their series' bounds by 2, and 4 and 1. A number of relative form
// m S 2^k brought to the unit by a shift (k <= -1) errs by its own bound
// times 2^k, plus u for the shift: below its bound + 1.
//
// Logarithm. x 2^extra = M 2^E exactly, M = sig / 2^52 in [1, 1.5) or
// sig / 2^53 in [0.75, 1) for x's 53-bit significand sig, and
// ln x = E ln 2 + 2 atanh s, s = (M - 1) / (M + 1) = N / D with N, D < 2^55,
// |s| <= 1/5 (so s^2 <= 1/25). Where E = 0 (x near 1) the result is
// 2 atanh s itself, in relative form m S 2^(k+1) with S = sum s^(2j) /
// (2j+1) in [1, 1.02]. Elsewhere |E ln 2| >= 0.69 and |2 atanh s| <= 0.41,
// so the result is at least 0.28 and the unit of an absolute fixed point is
// fine relative to it: E ln 2 (|E| < 2^13, error |E| times ln 2's) plus or
// minus 2 atanh |s| (the larger is E ln 2, which gives the sign).
//
// Arctangent. With a = min(|x|, |y|) = A 2^ea and b = max = B 2^eb (A, B
// 53-bit integers), t = a / b = (A / B) 2^(ea - eb). Where t <= 1/2 (eb - ea
// >= 2, or 1 with A <= B) atan t = t S, S = sum (-t^2)^j / (2j+1) in
// [0.91, 1]: relative form, so a tiny t (down to 2^-600) keeps its
// precision. Where t > 1/2, atan t = pi/4 - atan t', t' = (b - a) / (b + a)
// = (2^d B - A) / (2^d B + A) < 1/3 for d = eb - ea in {0, 1}. The angle is
// atan t, pi - atan t, pi/2 - atan t or pi/2 + atan t by the quadrant (the
// last three at least pi/4), with the sign of y.
#include "runtime/multiprecision.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "runtime/double_double.h"
#include "runtime/power_of_two.h"
#include "runtime/round_twice.h"

namespace cxfun::real {
namespace {

using Limb = std::uint32_t;

// The largest working precision, 4096 bits. The numbers live on the stack
// (the library allocates no memory), a few kilobytes at this size.
constexpr int kMaxFractionLimbs = kMultiprecisionMaxBits / 32;

// Up to Capacity limbs in place, with the part of a std::vector's interface
// the arithmetic uses.
template <std::size_t Capacity>
class LimbBuffer {
 public:
  LimbBuffer() = default;
  LimbBuffer(std::size_t size, Limb fill) : size_(size) {
    std::fill(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(size), fill);
  }
  std::size_t size() const { return size_; }
  Limb& operator[](std::size_t i) { return data_[i]; }
  Limb operator[](std::size_t i) const { return data_[i]; }
  const Limb* begin() const { return data_.data(); }
  const Limb* end() const { return data_.data() + size_; }

 private:
  std::array<Limb, Capacity> data_;
  std::size_t size_ = 0;
};

// limbs[0..n-1] are the fraction, least significant first, and limbs[n] the
// integer part: the value is the sum of limbs[i] 2^(32 (i - n)).
struct Fixed {
  LimbBuffer<kMaxFractionLimbs + 1> limbs;
  int fraction_limbs() const { return static_cast<int>(limbs.size()) - 1; }
};

Fixed zero(int n) { return Fixed{{static_cast<std::size_t>(n) + 1, 0}}; }

Fixed integer(Limb k, int n) {
  Fixed f = zero(n);
  f.limbs[static_cast<std::size_t>(n)] = k;
  return f;
}

bool is_zero(const Fixed& a) {
  for (const Limb l : a.limbs) {
    if (l != 0) return false;
  }
  return true;
}

// The 32 bits of v from bit position `pos` up (bits beyond either end are 0).
template <class Buffer>
Limb limb_at(const Buffer& v, long pos) {
  const long size = static_cast<long>(v.size());
  const long index = pos >= 0 ? pos / 32 : -((31 - pos) / 32);
  const int offset = static_cast<int>(pos - 32 * index);
  auto at = [&](long i) -> std::uint64_t {
    return i >= 0 && i < size ? v[static_cast<std::size_t>(i)] : 0;
  };
  const std::uint64_t pair = at(index) | (at(index + 1) << 32);
  return static_cast<Limb>(pair >> offset);
}

// The n + 1 limbs of v from bit position `pos` up: v 2^-pos truncated.
template <class Buffer>
Fixed extract(const Buffer& v, long pos, int n) {
  Fixed r = zero(n);
  for (int i = 0; i <= n; ++i) r.limbs[static_cast<std::size_t>(i)] = limb_at(v, pos + 32L * i);
  return r;
}

// a + b, exact (no caller's sum reaches 2^32).
Fixed sum(const Fixed& a, const Fixed& b) {
  Fixed r = a;
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < r.limbs.size(); ++i) {
    carry += std::uint64_t{a.limbs[i]} + b.limbs[i];
    r.limbs[i] = static_cast<Limb>(carry);
    carry >>= 32;
  }
  return r;
}

// a - b for a >= b, exact.
Fixed difference(const Fixed& a, const Fixed& b) {
  Fixed r = a;
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < r.limbs.size(); ++i) {
    const std::uint64_t d = std::uint64_t{a.limbs[i]} - b.limbs[i] - borrow;
    r.limbs[i] = static_cast<Limb>(d);
    borrow = (d >> 32) != 0 ? 1 : 0;
  }
  return r;
}

// a + k u and a - k u (false where a < k u), exact.
Fixed plus_units(const Fixed& a, std::uint64_t k) {
  Fixed b = zero(a.fraction_limbs());
  b.limbs[0] = static_cast<Limb>(k);
  if (b.limbs.size() > 1) b.limbs[1] = static_cast<Limb>(k >> 32);
  return sum(a, b);
}

bool minus_units(const Fixed& a, std::uint64_t k, Fixed& out) {
  Fixed b = zero(a.fraction_limbs());
  b.limbs[0] = static_cast<Limb>(k);
  if (b.limbs.size() > 1) {
    b.limbs[1] = static_cast<Limb>(k >> 32);
  } else if ((k >> 32) != 0) {
    return false;
  }
  for (std::size_t i = a.limbs.size(); i-- > 0;) {
    if (a.limbs[i] != b.limbs[i]) {
      if (a.limbs[i] < b.limbs[i]) return false;
      break;
    }
  }
  out = difference(a, b);
  return true;
}

// a k, exact (no caller's product reaches 2^32).
Fixed times(const Fixed& a, Limb k) {
  Fixed r = a;
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < r.limbs.size(); ++i) {
    carry += std::uint64_t{a.limbs[i]} * k;
    r.limbs[i] = static_cast<Limb>(carry);
    carry >>= 32;
  }
  return r;
}

// a / k truncated to the unit.
Fixed divided(const Fixed& a, Limb k) {
  Fixed r = a;
  std::uint64_t rest = 0;
  for (std::size_t i = r.limbs.size(); i-- > 0;) {
    const std::uint64_t cur = (rest << 32) | a.limbs[i];
    r.limbs[i] = static_cast<Limb>(cur / k);
    rest = cur % k;
  }
  return r;
}

// a b 2^-shift truncated to the unit, shift >= 0. Each step of the schoolbook
// product fits: (2^32 - 1)^2 + 2 (2^32 - 1) = 2^64 - 1.
Fixed product(const Fixed& a, const Fixed& b, long shift = 0) {
  const std::size_t size = a.limbs.size();
  LimbBuffer<2 * (kMaxFractionLimbs + 1)> full(2 * size, 0);
  for (std::size_t i = 0; i < size; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < size; ++j) {
      carry += std::uint64_t{full[i + j]} + std::uint64_t{a.limbs[i]} * b.limbs[j];
      full[i + j] = static_cast<Limb>(carry);
      carry >>= 32;
    }
    full[i + size] = static_cast<Limb>(carry);
  }
  const int n = a.fraction_limbs();
  return extract(full, 32L * n + shift, n);
}

// a 2^-shift truncated to the unit, shift >= 0.
Fixed shifted_down(const Fixed& a, long shift) {
  return extract(a.limbs, shift, a.fraction_limbs());
}

// A value in relative form, m 2^exponent.
struct Normalized {
  Fixed m;
  int exponent;
};

// N / D = m 2^exponent, m in [1, 2) truncated to the unit, for 0 < N < 2D
// and D < 2^60 (so that twice the remainder fits).
Normalized quotient(std::uint64_t num, std::uint64_t den, int n) {
  std::uint64_t rest = num;
  int exponent = 0;
  while (rest < den) {
    rest <<= 1;
    --exponent;
  }
  Fixed m = integer(1, n);
  rest -= den;
  for (int i = 32 * n - 1; i >= 0; --i) {
    rest <<= 1;
    if (rest >= den) {
      rest -= den;
      m.limbs[static_cast<std::size_t>(i / 32)] |= Limb{1} << (i % 32);
    }
  }
  return {m, exponent};
}

// A number and its error bound in units.
struct Approx {
  Fixed v;
  std::uint64_t err;
};

// The sum over k >= 0 of (-+1)^k p_k / (2k + 1), the signs alternating
// when `alternating`: p_0 = first (taken as it is), and each further power
// p_k = next(p_(k-1)) until one truncates to 0. The positive and negative
// terms are summed apart and subtracted once, exactly. Writes the number of
// terms after the first to `later`.
template <class Next>
Fixed odd_series(const Fixed& first, bool alternating, Next next, std::uint64_t& later) {
  Fixed power = first;
  Fixed plus = first;
  Fixed minus = zero(first.fraction_limbs());
  later = 0;
  for (Limb k = 1;; ++k) {
    power = next(power);
    if (is_zero(power)) break;
    const Fixed term = divided(power, 2 * k + 1);
    if (alternating && k % 2 == 1) {
      minus = sum(minus, term);
    } else {
      plus = sum(plus, term);
    }
    ++later;
  }
  return difference(plus, minus);
}

// atanh(1/a), or atan(1/a) when `alternating`, for a in [3, 2^16).
Approx reciprocal_series(Limb a, bool alternating, int n) {
  std::uint64_t later;
  const Fixed v = odd_series(
      divided(integer(1, n), a), alternating, [a](const Fixed& p) { return divided(p, a * a); },
      later);
  return {v, 2 * (later + 1) + 3};
}

// The sum over k of q^k / (2k + 1), or of (-q)^k / (2k + 1) when
// `alternating`, for q = (m 2^exponent)^2 <= 1/4 with exponent <= -1.
Approx argument_series(const Fixed& m, int exponent, bool alternating, int n) {
  const Fixed q = product(m, m, -2L * exponent);
  std::uint64_t later;
  const Fixed v = odd_series(
      integer(1, n), alternating, [&q](const Fixed& p) { return product(p, q); }, later);
  return {v, 3 * later + 3};
}

// atanh s / s (plain) or atan s / s (alternating) times m, for s = m
// 2^exponent: the value of relative form m S.
Approx series_times_m(const Normalized& s, bool alternating, int n) {
  const Approx sum_s = argument_series(s.m, s.exponent, alternating, n);
  return {product(s.m, sum_s.v), 2 * sum_s.err + 3};
}

// pi / 4 = 4 atan(1/5) - atan(1/239).
Approx quarter_pi(int n) {
  const Approx a5 = reciprocal_series(5, true, n);
  const Approx a239 = reciprocal_series(239, true, n);
  return {difference(times(a5.v, 4), a239.v), 4 * a5.err + a239.err};
}

// |v| = significand 2^exponent, significand in [2^52, 2^53), for finite
// nonzero v (subnormals included).
void decompose(double v, std::uint64_t& significand, int& exponent) {
  const std::uint64_t bits = to_bits(v) & 0x7fffffffffffffffULL;
  exponent = exponent_of(v) - 52;
  // A subnormal's bits shifted up until the leading one is bit 52.
  significand = bits >= 0x0010000000000000ULL
                    ? (bits & 0x000fffffffffffffULL) | 0x0010000000000000ULL
                    : bits << (-1074 - exponent);
}

// The value v 2^scale, within err units (u 2^scale) of the exact value, and
// the exact value's sign.
struct Bounded {
  Fixed v;
  int scale;
  std::uint64_t err;
  bool negative;
};

// ln(x 2^extra) at n limbs.
Bounded log_bounded(double x, int extra, int n) {
  std::uint64_t sig;
  int exponent;
  decompose(x, sig, exponent);
  int e = exponent + 52 + extra;
  constexpr std::uint64_t kOne = std::uint64_t{1} << 52;
  // s = (M - 1) / (M + 1) = num / den, for M = sig / 2^52 in [1, 1.5) or
  // M = sig / 2^53 in [0.75, 1).
  std::uint64_t num, den;
  bool s_negative;
  if (sig < 3 * (kOne >> 1)) {
    num = sig - kOne;
    den = sig + kOne;
    s_negative = false;
  } else {
    num = 2 * kOne - sig;
    den = 2 * kOne + sig;
    s_negative = true;
    ++e;
  }
  if (e == 0) {
    // 2 atanh s in relative form; num != 0 since x 2^extra != 1.
    const Normalized s = quotient(num, den, n);
    const Approx a = series_times_m(s, false, n);
    return {a.v, s.exponent + 1, a.err, s_negative};
  }
  const Approx atanh_third = reciprocal_series(3, false, n);
  const Limb abs_e = static_cast<Limb>(e < 0 ? -e : e);
  Fixed whole = times(times(atanh_third.v, 2), abs_e);
  std::uint64_t err = 2 * atanh_third.err * abs_e;
  if (num != 0) {
    const Normalized s = quotient(num, den, n);
    const Approx a = series_times_m(s, false, n);
    const Fixed part = shifted_down(a.v, -(s.exponent + 1L));
    err += a.err + 1;
    whole = (e < 0) == s_negative ? sum(whole, part) : difference(whole, part);
  }
  return {whole, 0, err, e < 0};
}

// atan2(y, x) at n limbs.
Bounded atan2_bounded(double y, double x, int n) {
  std::uint64_t sig_y, sig_x;
  int exp_y, exp_x;
  decompose(y, sig_y, exp_y);
  decompose(x, sig_x, exp_x);
  const bool swapped = std::fabs(y) > std::fabs(x);
  const std::uint64_t big_a = swapped ? sig_x : sig_y;
  const std::uint64_t big_b = swapped ? sig_y : sig_x;
  const int d = swapped ? exp_y - exp_x : exp_x - exp_y;  // >= 0
  const bool x_negative = std::signbit(x);
  const bool first_octant = !swapped && !x_negative;
  Fixed angle;
  std::uint64_t err;
  Approx pi4{};
  bool have_pi4 = false;
  if (d >= 2 || (d == 1 && big_a <= big_b)) {
    // t <= 1/2: atan t = t S in relative form.
    Normalized t = quotient(big_a, big_b, n);
    t.exponent -= d;
    const Approx a = series_times_m(t, true, n);
    if (first_octant) return {a.v, t.exponent, a.err, std::signbit(y)};
    angle = shifted_down(a.v, -static_cast<long>(t.exponent));
    err = a.err + 1;
  } else {
    // t > 1/2: atan t = pi/4 - atan t', t' = (2^d B - A) / (2^d B + A).
    pi4 = quarter_pi(n);
    have_pi4 = true;
    angle = pi4.v;
    err = pi4.err;
    const std::uint64_t num = (big_b << d) - big_a;
    const std::uint64_t den = (big_b << d) + big_a;
    if (num != 0) {
      const Normalized t = quotient(num, den, n);
      const Approx a = series_times_m(t, true, n);
      angle = difference(angle, shifted_down(a.v, -static_cast<long>(t.exponent)));
      err += a.err + 1;
    }
  }
  if (!first_octant) {
    // pi - atan t, pi/2 - atan t or pi/2 + atan t.
    if (!have_pi4) pi4 = quarter_pi(n);
    const Limb quarters = swapped ? 2 : 4;
    const Fixed base = times(pi4.v, quarters);
    err += pi4.err * quarters;
    angle = swapped == x_negative ? sum(base, angle) : difference(base, angle);
  }
  return {angle, 0, err, std::signbit(y)};
}

// The position of v's highest set bit, -1 for zero.
long top_bit(const Fixed& v) {
  for (std::size_t i = v.limbs.size(); i-- > 0;) {
    const Limb l = v.limbs[i];
    if (l != 0) return 32L * static_cast<long>(i) + static_cast<long>(std::bit_width(l)) - 1;
  }
  return -1;
}

bool bit_at(const Fixed& v, long pos) { return pos >= 0 && (limb_at(v.limbs, pos) & 1) != 0; }

// Whether any bit below position pos is set.
bool any_below(const Fixed& v, long pos) {
  for (long i = 0; 32 * i < pos && i < static_cast<long>(v.limbs.size()); ++i) {
    Limb l = v.limbs[static_cast<std::size_t>(i)];
    if (pos - 32 * i < 32) l &= (Limb{1} << (pos - 32 * i)) - 1;
    if (l != 0) return true;
  }
  return false;
}

// A nonzero value v 2^scale rounded to a 64-bit significand, to nearest with
// ties to even.
Rounded64 round_to_64(const Fixed& v, int scale) {
  const long top = top_bit(v);
  const int unit = scale - 32 * v.fraction_limbs();  // v's bits are worth 2^(unit + position)
  // The 64 bits from `low` up, the rounding bit below them and the rest.
  const long low = top - 63;
  std::uint64_t big =
      (std::uint64_t{limb_at(v.limbs, low + 32)} << 32) | std::uint64_t{limb_at(v.limbs, low)};
  int e = unit + static_cast<int>(low) + 63;
  if (bit_at(v, low - 1) && ((big & 1) != 0 || any_below(v, low - 1))) {
    ++big;
    if (big == 0) {  // up to the next power of two
      big = std::uint64_t{1} << 63;
      ++e;
    }
  }
  return {big, e};
}

// The 64-bit value rounded to double, to nearest with ties to even (every
// result of these functions is a normal double).
double to_double(const Rounded64& r, bool negative) {
  const double d = rounded_to_double(r, 0, 0);
  return negative ? -d : d;
}

// The ends V - E and V + E of the value's interval; false where V <= E.
bool interval(const Bounded& b, Fixed& low, Fixed& high) {
  if (!minus_units(b.v, b.err, low) || is_zero(low)) return false;
  high = plus_units(b.v, b.err);
  return true;
}

int first_limbs(int start_bits) {
  return std::min(start_bits <= 32 ? 1 : (start_bits + 31) / 32, kMaxFractionLimbs);
}

int next_limbs(int n) { return std::min(2 * n, kMaxFractionLimbs); }

// The ends of the value's interval at the working precision n, or at the
// largest precision the value itself at both ends.
bool ends(const Bounded& b, int n, Fixed& low, Fixed& high) {
  if (n == kMaxFractionLimbs) {
    low = b.v;
    high = b.v;
    return true;
  }
  return interval(b, low, high);
}

// The value rounded twice, from `evaluate` at n limbs for n = the first,
// twice that, and so on, until the rounding of the interval is decided.
template <typename Evaluate>
double round_twice_decided(int start_bits, Evaluate evaluate) {
  for (int n = first_limbs(start_bits);; n = next_limbs(n)) {
    const Bounded b = evaluate(n);
    Fixed low = b.v;
    Fixed high = b.v;
    if (!ends(b, n, low, high)) continue;
    const double below = to_double(round_to_64(low, b.scale), b.negative);
    const double above = to_double(round_to_64(high, b.scale), b.negative);
    if (below == above) return below;
  }
}

}  // namespace

double log_multiprecision(double x, int extra, int start_bits) {
  return round_twice_decided(start_bits, [&](int n) { return log_bounded(x, extra, n); });
}

double atan2_multiprecision(double y, double x, int start_bits) {
  return round_twice_decided(start_bits, [&](int n) { return atan2_bounded(y, x, n); });
}

void log_64_multiprecision(double x, double& hi, double& lo, int start_bits) {
  for (int n = first_limbs(start_bits);; n = next_limbs(n)) {
    const Bounded b = log_bounded(x, 0, n);
    Fixed low = b.v;
    Fixed high = b.v;
    if (!ends(b, n, low, high)) continue;
    const Rounded64 below = round_to_64(low, b.scale);
    const Rounded64 above = round_to_64(high, b.scale);
    if (below.big != above.big || below.e != above.e) continue;
    // The upper 53 bits and the lower 11, each exact as a double (the
    // logarithm of a normal double other than 1 is above 2^-54 in
    // magnitude, so both are normal).
    split_rounded(below, b.negative, hi, lo);
    return;
  }
}

}  // namespace cxfun::real
