// The decimal digits of a double, for the numbers that messages show.
//
// The digits are worked out from the double's exact value with integer
// arithmetic only, so they are the same whatever the rounding mode or the
// x87 control word, and on every platform: the C library's printf follows
// the rounding mode (glibc) or computes with the x87 unit (MinGW's), and
// either would make a message depend on the caller's settings.
#ifndef CXFUN_RUNTIME_DECIMAL_DIGITS_H
#define CXFUN_RUNTIME_DECIMAL_DIGITS_H

namespace cxfun {

// v = d.ddd...d 10^exponent with the 16 digits d, the first nonzero unless
// v is zero (all zeros, exponent 0).
struct DecimalDigits {
  char digits[16];  // '0' to '9'
  int exponent;
};

// |v| rounded to 16 significant digits, ties to even, as printf's "%.15e"
// gives it when rounding to nearest: the exact binary value is rounded, and
// a rounding that carries moves to the next exponent. For finite v.
DecimalDigits decimal_digits_16(double v);

}  // namespace cxfun

#endif
