// The last resort of the library's real logarithm and two-argument
// arctangent: the exact value to as many bits as its rounding needs, in
// fixed-point numbers of 32-bit limbs. It decides every argument, however
// close its value lies to a point where the rounding changes, and is taken
// only where the triple-double path's error bound cannot decide.
#ifndef CXFUN_RUNTIME_MULTIPRECISION_H
#define CXFUN_RUNTIME_MULTIPRECISION_H

namespace cxfun::real {

// The first working precision, in bits (rounded up to a whole number of
// 32-bit limbs); each attempt that cannot decide doubles it. The tests pass
// a small one to run the doubling.
inline constexpr int kMultiprecisionStartBits = 256;

// The largest working precision, in bits: at it the value itself is rounded
// (its error is below 2^-4000 of it).
inline constexpr int kMultiprecisionMaxBits = 4096;

// ln(x 2^extra) rounded to a 64-bit significand and then to double (to
// nearest, ties to even, both times), for positive finite x (subnormals
// included) and |extra| < 2^12 with x 2^extra other than 1.
double log_multiprecision(double x, int extra, int start_bits = kMultiprecisionStartBits);

// ln x rounded once to a 64-bit significand, held exactly as hi + lo (hi its
// upper 53 bits, lo the lower 11, lo carrying hi's sign where it is zero),
// for positive finite x other than 1.
void log_64_multiprecision(double x, double& hi, double& lo,
                           int start_bits = kMultiprecisionStartBits);

// atan2(y, x) rounded to a 64-bit significand and then to double, for finite
// nonzero y and x whose smaller magnitude is at least 2^-600 of the larger.
double atan2_multiprecision(double y, double x, int start_bits = kMultiprecisionStartBits);

}  // namespace cxfun::real

#endif
