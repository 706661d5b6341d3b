// A positive double is m 2^e with an integer m below 2^53 and e in
// [-1074, 971]. For e >= 0 it is the integer N = m 2^e; for e < 0 it is
// N 10^e with N = m 5^-e. N (at most 1024 bits, or 53 + 2494 for the
// smallest e) is formed exactly in 32-bit limbs, written out in decimal by
// division by 10^9, and its digits rounded to 16: every digit of the exact
// value is at hand, so the rounding, ties to even included, is exact.
#include "runtime/decimal_digits.h"

#include <cstdint>
#include <cstring>

#include "runtime/double_double.h"

namespace cxfun {
namespace {

// Enough limbs for m 5^1074 (2547 bits), and the 87 groups of nine digits
// that cover any number below 2^2560 (at most 771 digits).
constexpr int kMaxLimbs = 80;
constexpr int kMaxDigits = 9 * 87;

// A natural number in 32-bit limbs, the lowest first.
struct Natural {
  std::uint32_t limb[kMaxLimbs];
  int count;

  void times(std::uint32_t f) {
    std::uint64_t carry = 0;
    for (int i = 0; i < count; ++i) {
      const std::uint64_t p = std::uint64_t{limb[i]} * f + carry;
      limb[i] = static_cast<std::uint32_t>(p);
      carry = p >> 32;
    }
    if (carry != 0) limb[count++] = static_cast<std::uint32_t>(carry);
  }

  void times_power_of_two(int k) {
    const int words = k / 32;
    const int bits = k % 32;
    if (bits != 0) times(std::uint32_t{1} << bits);
    if (words == 0) return;
    std::memmove(limb + words, limb, sizeof limb[0] * static_cast<std::size_t>(count));
    std::memset(limb, 0, sizeof limb[0] * static_cast<std::size_t>(words));
    count += words;
  }

  // Divides by d and returns the remainder.
  std::uint32_t divide(std::uint32_t d) {
    std::uint64_t rest = 0;
    for (int i = count - 1; i >= 0; --i) {
      const std::uint64_t n = (rest << 32) | limb[i];
      limb[i] = static_cast<std::uint32_t>(n / d);
      rest = n % d;
    }
    while (count > 0 && limb[count - 1] == 0) --count;
    return static_cast<std::uint32_t>(rest);
  }
};

// The decimal digits of n, the first nonzero, into text; returns how many.
int write_decimal(Natural n, char* text) {
  // Groups of nine digits, the lowest first, then turned around.
  char reversed[kMaxDigits];
  int length = 0;
  while (n.count > 0) {
    std::uint32_t group = n.divide(1000000000);
    for (int i = 0; i < 9; ++i) {
      reversed[length++] = static_cast<char>('0' + group % 10);
      group /= 10;
    }
  }
  while (length > 1 && reversed[length - 1] == '0') --length;
  for (int i = 0; i < length; ++i) text[i] = reversed[length - 1 - i];
  return length;
}

}  // namespace

DecimalDigits decimal_digits_16(double v) {
  DecimalDigits result;
  const std::uint64_t bits = real::to_bits(v) & 0x7fffffffffffffffULL;
  if (bits == 0) {
    std::memset(result.digits, '0', sizeof result.digits);
    result.exponent = 0;
    return result;
  }
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t m =
      biased == 0 ? bits : (bits & 0x000fffffffffffffULL) | 0x0010000000000000ULL;
  const int e = biased == 0 ? -1074 : biased - 1075;

  Natural n;
  n.limb[0] = static_cast<std::uint32_t>(m);
  n.limb[1] = static_cast<std::uint32_t>(m >> 32);
  n.count = n.limb[1] != 0 ? 2 : 1;
  if (e >= 0) {
    n.times_power_of_two(e);
  } else {
    // 5^13 is the largest power of 5 below 2^32.
    int k = -e;
    for (; k >= 13; k -= 13) n.times(1220703125);
    std::uint32_t rest = 1;
    for (; k > 0; --k) rest *= 5;
    n.times(rest);
  }

  char text[kMaxDigits];
  const int length = write_decimal(n, text);
  result.exponent = length - 1 + (e < 0 ? e : 0);
  if (length <= 16) {
    std::memcpy(result.digits, text, static_cast<std::size_t>(length));
    std::memset(result.digits + length, '0', static_cast<std::size_t>(16 - length));
    return result;
  }
  std::memcpy(result.digits, text, sizeof result.digits);
  // Up where the dropped digits exceed half a unit of the last kept one,
  // or equal it and the last kept digit is odd.
  bool beyond_half = false;
  for (int i = 17; i < length && !beyond_half; ++i) beyond_half = text[i] != '0';
  const char first_dropped = text[16];
  const bool odd = ((result.digits[15] - '0') & 1) != 0;
  if (first_dropped > '5' || (first_dropped == '5' && (beyond_half || odd))) {
    int i = 15;
    for (; i >= 0 && result.digits[i] == '9'; --i) result.digits[i] = '0';
    if (i >= 0) {
      ++result.digits[i];
    } else {
      result.digits[0] = '1';  // 9.99...9 carried to 10.00...0
      ++result.exponent;
    }
  }
  return result;
}

}  // namespace cxfun
