// Powers of two, the exponent of a double, and scaling by a power of two:
// the one way the library moves a number into or out of the double range's
// exponent limits. Scaling is exact wherever the result is a normal double,
// and rounds once, as the exact value would be rounded, where it is not (the
// same double as ldexp gives).
#ifndef CXFUN_RUNTIME_POWER_OF_TWO_H
#define CXFUN_RUNTIME_POWER_OF_TWO_H

#include <cstdint>
#include <cstring>

namespace cxfun {

// A value that may lie beyond the double range: scaled * 2^exponent,
// scaled a double. The complex moduli that may overflow or fall among the
// subnormal numbers are carried this way, and the real logarithm takes them
// so (real_log_scaled).
struct WideValue {
  double scaled;
  int exponent;
};

// floor(log2 |v|) for finite nonzero v, subnormals included.
inline int exponent_of(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  bits &= 0x7fffffffffffffffULL;
  if (bits >= 0x0010000000000000ULL) return static_cast<int>(bits >> 52) - 1023;
  // A loop, not std::bit_width: the arctangent's kernel inlines this, and
  // with bsr its register allocation on x86-64 costs instructions on a path
  // some calls take.
  int width = 0;
  for (std::uint64_t b = bits; b != 0; b >>= 1) ++width;
  return -1075 + width;
}

// The bits of 2^k for -1074 <= k <= 1023: a normal double, or a subnormal
// one below 2^-1022.
inline std::uint64_t power_of_two_bits(int k) {
  return k >= -1022 ? static_cast<std::uint64_t>(k + 1023) << 52 : std::uint64_t{1} << (k + 1074);
}

// 2^k for -1074 <= k <= 1023.
inline double power_of_two(int k) {
  const std::uint64_t bits = power_of_two_bits(k);
  double power;
  std::memcpy(&power, &bits, sizeof power);
  return power;
}

// v * 2^k. Where 2^k is a normal double this is one multiplication, which
// rounds only where the result is not normal. Elsewhere steps of 2^1000 bring
// k into the exponents of the doubles, each exact (a step that overflows, or
// leaves the normal range downwards, does so only where the final result
// overflows or is zero too), and the last multiplication, by 2^k itself (a
// normal or subnormal double), is the only one that can round. With k known
// when compiled, this is one multiplication by a constant.
inline double times_power_of_two(double v, int k) {
  std::uint64_t bits;
  if (k >= -1022 && k <= 1023) [[likely]] {
    bits = power_of_two_bits(k);
  } else {
    while (k > 1023) {
      v *= 0x1p1000;
      k -= 1000;
    }
    while (k < -1074) {
      v *= 0x1p-1000;
      k += 1000;
    }
    bits = power_of_two_bits(k);
  }
  double power;
  std::memcpy(&power, &bits, sizeof power);
  return v * power;
}

}  // namespace cxfun

#endif
