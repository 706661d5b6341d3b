// The modulus ZA1S out of line (its common case is inline, in
// inline_routines.h): moduli near and beyond the largest double, where the
// overflow error is recorded.
#include <cmath>

#include "complex/complex_routines.h"
#include "errors/dmach.h"
#include "errors/parameters.h"
#include "errors/routine_stack.h"
#include "runtime/checked_math.h"

namespace cxfun {
namespace modulus_detail {
namespace {

constexpr char kOverflowMessage[] = "The function overflows because Z = %(Z1) is too large.";

}  // namespace

double modulus_with_scope(const Complex& z, double big, double small) {
  RoutineScope scope("ZA1S  ");
  // The large case: no shortcut for a negligible smaller part; r*r then
  // vanishes against 1 and s is 1.
  const double r = small / big;
  const double s = checked_sqrt(1.0 + r * r);
  if (DMACH(2) / s < big) {
    // No value: the quiet NaN is kept, and never delivered, since the
    // terminal error ends the process when this routine returns.
    const double nan = DMACH(6);
    ERPUTZ(1, z);
    E1MES(ErrorType::kTerminal, 4, kOverflowMessage);
    return nan;
  }
  return s * big;
}

}  // namespace modulus_detail
}  // namespace cxfun
