// The fatal math error on POSIX systems: the run-time error message on
// standard error, then exit() with status 3, so the host's exit handlers run.
#include <cstdio>
#include <cstdlib>

#include "runtime/termination.h"
#include "runtime/units.h"

namespace cxfun {

void fatal_math_error(const char* function, MathFault fault) {
  hand_over_end({3, function, fault == MathFault::kDomain});
  hold_units_until_the_end();
  char message[kMathMessageCapacity];
  const int length = math_error_message(message, function, fault);
  std::fwrite(message, 1, static_cast<std::size_t>(length), stderr);
  std::fflush(stderr);
  std::exit(3);
}

}  // namespace cxfun
