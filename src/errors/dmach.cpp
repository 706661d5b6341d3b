// DMACH: the machine layer's table of double characteristics, with a bad
// index reported through the error layer (push, parameter, terminal message,
// pop) like any other error a routine records.
#include "errors/dmach.h"

#include "errors/parameters.h"
#include "errors/routine_stack.h"
#include "machine/machine.h"

namespace cxfun {

double DMACH(int n) {
  if (n >= 1 && n <= 8) return machine_double(n);
  // A bad index: push, hold the quiet NaN, record the terminal error; the pop
  // on the way out ends the process, so the NaN is never delivered.
  RoutineScope scope("DMACH ");
  const double result = machine_double(6);
  ERPUTI(1, n);
  E1MES(ErrorType::kTerminal, 5, "The argument must be between 1 and 8 inclusive. N = %(I1)");
  return result;
}

}  // namespace cxfun
