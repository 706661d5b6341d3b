// Principal arcsine and arccosine.
//
// ZASIN chooses its method by A = |z|:
//   A < t          asin z = z, since z^3/6 is below the rounding unit of z;
//   t <= A <= 0.1  asin z = z * S(z^2), S the first N terms of
//                  asin(z)/z = sum (2n)!/(4^n (n!)^2 (2n+1)) z^(2n),
//                  summed from the highest term down;
//   A > 0.1        asin z = pi/2 - i ln G with G = z + sqrt(z-1) sqrt(z+1),
//                  folded into the strip |Re| <= pi/2.
// N and t follow from the machine precision (constants.h).
//
// The logarithmic method works on z' with Re z' >= 0 and Im z' >= 0 (asin is
// odd, and commutes with conjugation off its cuts), where G is the large root
// of G^2 - 2z'G + 1 = 0 and is formed without cancellation. An argument with
// a zero imaginary part of either sign is taken as it is, which puts the cuts
// x > 1 and x < -1 on the side given by their limits from below and above:
// asin(x +- 0i) = (pi/2, -arcosh x) for x > 1.
//
// ZACOS is pi/2 - asin z.
//
// Accuracy: against MPC, on the fixed sample of the accuracy test (ctest
// AccuracyTest.LargestErrorPerFunction, moduli 1e-10 to 1e10 and around +-1
// and +-i), a normwise relative error |w - e| / |e| of at most 3 ulp
// (2^-52) for ZASIN and 2 for ZACOS; where the result is a difference of
// terms of size pi/2 (ZASIN's logarithmic method for 0.1 < |z| <= 1, ZACOS
// for |z - 1| < 1/4) the error relative to pi/2 is at most 2 and 1.25 ulp.
#include <cmath>
#include <utility>

#include "complex/complex_routines.h"
#include "complex/constants.h"
#include "complex/series.h"
#include "errors/routine_stack.h"
#include "runtime/checked_math.h"

namespace cxfun {
namespace {

constexpr double kLn4 = 1.3862943611198906;
// G = V * U + z' with U = sqrt(z' + 1) (taken in the upper half plane) and
// V = sqrt(z' - 1); the argument is scaled by `scale` (1 or 1/4, exact).
[[gnu::always_inline]] inline Complex large_root(const Complex& zp, double scale) {
  Complex u;
  ZS1RT(u, Complex{(zp.re + 1.0) * scale, (zp.im + 0.0) * scale});
  if (u.im < 0.0) u = {-u.re, -u.im};
  Complex v;
  ZS1RT(v, Complex{(zp.re - 1.0) * scale, (zp.im - 0.0) * scale});
  return {(v.re * u.re - v.im * u.im) + zp.re * scale, (v.re * u.im + v.im * u.re) + zp.im * scale};
}

// L = ln G where G, about 2z', overflows (|z'| above about half the largest
// double). The same G from the argument scaled by 1/4 is exactly G/4, and
// ln |G| = ln |G/4| + ln 4.
[[gnu::noinline, gnu::cold]] Complex log_of_rescaled_root(const Complex& zp) {
  Complex l;
  ZL1G(l, large_root(zp, 0.25));
  l.re = l.re + kLn4;
  return l;
}

// The logarithmic method on z' = (x', y'), x' >= 0 or -0, y' > 0 or a zero.
Complex arcsine_log(const Complex& zp) {
  Complex l;
  const Complex g = large_root(zp, 1.0);
  if (std::isfinite(g.re) && std::isfinite(g.im)) [[likely]] {
    ZL1G(l, g);
  } else {
    l = log_of_rescaled_root(zp);
  }
  // R = pi/2 - i*L, with i*L the full complex product (0, 1) * L.
  const double il_re = 0.0 * l.re - 1.0 * l.im;
  const double il_im = 0.0 * l.im + 1.0 * l.re;
  const Complex r{constants::kHalfPi - il_re, -il_im};
  // R.re > pi/2 says that G lies above the real axis, and then R is folded
  // into the strip. An angle of G below half an ulp of pi/2 vanishes from
  // R.re, so an argument above the axis is folded whatever R.re says: just
  // off the cut it keeps the imaginary part of its own side. On the cut
  // itself (a zero imaginary part of either sign) R.re decides alone.
  if (r.re > constants::kHalfPi || zp.im > 0.0) return {constants::kPi - r.re, -r.im};
  if (r.re <= -constants::kHalfPi) return {-constants::kPi - r.re, -r.im};
  return r;
}

}  // namespace

void ZASIN(Complex& result, const Complex& z) {
  RoutineScope scope("ZASIN ");
  // The modulus only chooses the method. Where both parts are numbers no
  // larger than 2^1000 and one exceeds 0.1 in magnitude, ZA1S would return at
  // least the larger part (M, or M times a root that is at least 1), so the
  // logarithmic method is taken without it; and with parts that small ZA1S
  // records nothing and cannot end the process, while nothing is printed
  // with its name on the stack, so leaving the call out changes nothing a
  // caller can see. Every other argument (NaN or infinite parts, huge parts,
  // and the series and identity regions, where the modulus's value matters)
  // still goes through ZA1S.
  const double ax = std::fabs(z.re);
  const double ay = std::fabs(z.im);
  const bool plainly_above = (ax > 0.1 || ay > 0.1) && ax <= 0x1p1000 && ay <= 0x1p1000;
  // Where the call is left out, ax + ay stands in for the modulus: it is
  // compared with 0.1 only, and exceeds it as the modulus does.
  const double a = plainly_above ? ax + ay : ZA1S(z);
  Complex w;
  if (a > 0.1) {
    // asin(-z) = -asin(z): fold a negative real part (not -0) over.
    const bool fold = z.re < 0.0;
    Complex zp = fold ? Complex{-z.re, -z.im} : z;
    // asin(conj z) = conj asin(z): a strictly negative imaginary part is
    // mirrored, so that G is always the large root. A zero imaginary part of
    // either sign stays as it is: that decides the side of the cuts.
    const bool mirror = zp.im < 0.0;
    if (mirror) zp.im = -zp.im;
    w = arcsine_log(zp);
    if (mirror) w.im = -w.im;
    if (fold) w = {-w.re, -w.im};
  } else if (a < constants::kArcsineIdentity) {
    w = z;
  } else {
    w = series::arcsine(z);
  }
  result = w;
}

void ZACOS(Complex& result, const Complex& z) {
  RoutineScope scope("ZACOS ");
  Complex w;
  ZASIN(w, z);
  result = {constants::kHalfPi - w.re, -w.im};
}

}  // namespace cxfun
