// Principal arctangent.
//
// With R = |z|:
//   R < s          atan z = z (z^3/3 is below the rounding unit of z);
//   s <= R <= 0.1  atan z = z * sum (-z^2)^k / (2k + 1), k = 0 .. N-1,
//                  summed from the highest term down;
//   R > 2^53       atan z = +-pi/2, the sign of x (x = -0 counts as +);
//   otherwise      Re = atan2(2x, 1 - R^2) / 2,
//                  Im = ln(|z + i|^2 / |z - i|^2) / 4,
//                  with |z +- i|^2 = (R^2 +- 2y) + 1.
// Within 2^-26 of |z| = 1 the singular points +i and -i are checked: a warning
// when z^2 is within 2^-26 of -1, a terminal error when z practically is +i or
// -i. The thresholds and N follow from the machine precision (constants.h).
//
// Near +i and -i the three quantities 1 - R^2 and (R^2 +- 2y) + 1 cancel. Where
// one of them comes out below 1/2 in magnitude it is formed again from x and y
// as 1 - x^2 - y^2 or x^2 + (y +- 1)^2, which keep their digits there.
//
// Accuracy: against MPC, on the fixed sample of the accuracy test (ctest
// AccuracyTest.LargestErrorPerFunction, moduli 1e-10 to 1e10 and around +-1
// and +-i), a normwise relative error |w - e| / |e| of at most 2.5 ulp
// (2^-52).
#include <cmath>

#include "complex/complex_routines.h"
#include "complex/constants.h"
#include "complex/series.h"
#include "errors/dmach.h"
#include "errors/parameters.h"
#include "errors/routine_stack.h"
#include "runtime/checked_math.h"
#include "runtime/double_double.h"

namespace cxfun {
namespace {

using namespace constants;

constexpr char kWarningMessage[] =
    "The result is accurate to less than one half precision because Z**2 is too close to a -1.0 .";
constexpr char kSingularMessage[] =
    "Z = %(Z1) is so close to +i or -i that all precision is lost because DATAN is nearly "
    "singular.";

// 1 - x^2 - y^2 to within about an ulp: the squares split exactly into a
// double and its rounding error, and the sum is carried with its error.
// Here |x| and |y| are below 1.23 (R^2 < 1.5), inside the range of the
// exact square without the fused multiply-add (double_double.h). A part
// below about 2^-485, whose square's error falls under the subnormal grid,
// gives a pair that is no longer exact, but its error is then below 2^-1074
// against a sum of at least about 2^-26 in magnitude (outside the band
// around |z| = 1, or kept so inside it by the terminal error near +-i).
double one_minus_square_sum(double x, double y) {
  double xx, xx_err, yy, yy_err;
  real::two_square(x, xx, xx_err);
  real::two_square(y, yy, yy_err);
  double s1, e1, s2, e2;
  real::two_sum(1.0, -xx, s1, e1);
  real::two_sum(s1, -yy, s2, e2);
  return s2 + (((e1 + e2) - xx_err) - yy_err);
}

}  // namespace

void ZATAN(Complex& result, const Complex& z) {
  RoutineScope scope("ZATAN ");
  Complex w;
  const double x = z.re;
  const double y = z.im;
  const double r = ZA1S(z);

  if (!(r > 0.1)) {
    // The series radius; a NaN modulus would be copied through here.
    w = !(r >= kArctangentIdentity) ? z : series::arctangent(z);
    result = w;
    return;
  }
  if (r > kArctangentHuge) {
    w = {x >= 0.0 ? kHalfPi : -kHalfPi, 0.0};
    result = w;
    return;
  }

  const double r2 = r * r;
  const double two_y = y * 2.0;
  double plus = (r2 + two_y) + 1.0;   // |z + i|^2
  double minus = (r2 - two_y) + 1.0;  // |z - i|^2
  if (std::fabs(r2 - 1.0) <= kNearUnitBand) {
    const double q = ZA1S(Complex{x * x - y * y + 1.0, x * y + y * x + 0.0});
    if (!(q >= kNearUnitBand)) E1MES(ErrorType::kWarning, 2, kWarningMessage);
    if (!(plus >= kSingularMargin) || !(minus >= kSingularMargin)) {
      // No value: both parts are the quiet NaN, never delivered, since the
      // terminal error ends the process when this routine returns.
      const double nan = DMACH(6);
      ERPUTZ(1, z);
      E1MES(ErrorType::kTerminal, 5, kSingularMessage);
      result = {nan, nan};
      return;
    }
  }

  double one_minus = 1.0 - r2;
  if (std::fabs(one_minus) < 0.5) one_minus = one_minus_square_sum(x, y);
  if (plus < 0.5) plus = x * x + (y + 1.0) * (y + 1.0);
  if (minus < 0.5) minus = x * x + (y - 1.0) * (y - 1.0);

  w.re = 0.5 * checked_atan2(x * 2.0, one_minus);
  w.im = 0.25 * checked_log(plus / minus);
  result = w;
}

}  // namespace cxfun
