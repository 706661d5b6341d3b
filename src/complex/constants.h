// The constants that choose the numerical routines' methods, fixed when the
// library is compiled. Each follows from the machine's double
// characteristics (DMACH: eps = DMACH(3) = 2^-53, the smallest relative
// spacing; DMACH(4) = 2^-52, the largest; DMACH(2), the largest double); the
// derivation is beside each, and tests/complex/constants_test.cpp works them
// out again from DMACH at run time and compares the bits.
#ifndef CXFUN_COMPLEX_CONSTANTS_H
#define CXFUN_COMPLEX_CONSTANTS_H

#include <cfloat>

#include "runtime/real_tables.h"

namespace cxfun::constants {

// pi and pi/2 rounded to double, 3.141592653589793 and 1.5707963267948966:
// the leading part of the real functions' triple-double pi, which is pi
// rounded to nearest; the halving is exact.
inline constexpr double kPi = real::kPi.h;
static_assert(kPi == 0x1.921fb54442d18p+1, "the leading part of pi is not pi rounded");
inline constexpr double kHalfPi = kPi / 2;

// Terms of the arcsine and arctangent series: int(1 - 0.4343 ln eps), the
// number of decimal digits of eps plus one (0.4343 ln v is about log10 v):
// int(1 + 15.95) = 16.
inline constexpr int kSeriesTerms = 16;

// Modulus (ZA1S). Below kNegligible * M the smaller part m changes nothing:
// m*m is below the rounding unit of M*M. sqrt(DMACH(4)) = 2^-26.
inline constexpr double kNegligible = 0x1p-26;
// Below kModulusBound = DMACH(2) / 1.415, M * sqrt(1 + r*r) with r <= 1 stays
// finite (sqrt 2 < 1.415); above it the overflow is checked.
inline constexpr double kModulusBound = DBL_MAX / 1.415;  // 0x1.69d663815b5d2p+1023

// Arcsine (ZASIN). Below sqrt(6 eps) = 2.58e-8 the series' second term,
// z^3 / 6, is less than eps times z: the argument is its own arcsine.
inline constexpr double kArcsineIdentity = 0x1.bb67ae8584caap-26;

// Arctangent (ZATAN).
// Below sqrt(3 eps) = 1.83e-8 the second term z^3 / 3 is less than eps times
// z: the argument is its own arctangent.
inline constexpr double kArctangentIdentity = 0x1.3988e1409212ep-26;
// The band |r^2 - 1| <= sqrt(DMACH(4)) = 2^-26 around |z| = 1 where z^2 may
// be close to -1, and the bound for |1 + z^2| below which half the precision
// is lost.
inline constexpr double kNearUnitBand = 0x1p-26;
// Above 1 / eps = 2^53 the result is +-pi/2 to the last bit.
inline constexpr double kArctangentHuge = 0x1p53;
// Within 10 DMACH(4) = 10 * 2^-52 of +i or -i (|z +- i|^2 below it) the
// arctangent is singular.
inline constexpr double kSingularMargin = 0x1.4p-49;

}  // namespace cxfun::constants

#endif
