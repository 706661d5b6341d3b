// The wide-range parts of the square root and the logarithm (inline_routines.h):
// moduli whose squares would overflow or underflow a double are formed with
// the parts scaled by a power of two, exactly, and every rounding then
// happens where it would in an unbounded exponent range.
#include <cfloat>
#include <cmath>

#include "complex/inline_routines.h"
#include "runtime/checked_math.h"
#include "runtime/power_of_two.h"

namespace cxfun {
namespace root_log_detail {

WideValue modulus_wide_scaled(double x, double y) {
  const double a = std::fabs(x);
  const double b = std::fabs(y);
  const double big = a > b ? a : b;
  if (std::isnan(a) || std::isnan(b)) return {std::nan(""), 0};
  if (big == 0.0 || std::isinf(big)) return {big, 0};
  // Scaling both parts by the same power of two is exact (a part that drops
  // into the subnormal range on the way is negligible against the other),
  // and every rounding then happens exactly where the wide one would.
  const int exponent = exponent_of(big) + 1;  // big = f 2^exponent, 1/2 <= f < 1
  const double xs = times_power_of_two(x, -exponent);
  const double ys = times_power_of_two(y, -exponent);
  return {std::sqrt(xs * xs + ys * ys), exponent};
}

// The platform root sees the value scaled by an even power of two, so its
// result is scaled back exactly.
double half_sum_root_scaled(double x, const WideValue& r) {
  const double half = (std::fabs(times_power_of_two(x, -r.exponent)) + r.scaled) * 0.5;
  const int odd = r.exponent & 1;
  return times_power_of_two(checked_sqrt(times_power_of_two(half, odd)), (r.exponent - odd) / 2);
}

// A normal R goes to the real logarithm as it is; an R below the normal
// range or above the largest double is taken at its exact wide value.
double log_wide_scaled(const WideValue& r) {
  const int binade = exponent_of(r.scaled) + r.exponent;
  if (binade >= -1022 && binade <= 1023) {
    return checked_log(times_power_of_two(r.scaled, r.exponent));
  }
  return checked_log_scaled(r.scaled, r.exponent);
}

}  // namespace root_log_detail
}  // namespace cxfun
