// The end of the process that is the same on every platform: a stop, and
// the text of the fatal math error's message.
#include "runtime/termination.h"

#include <cstdlib>

#include "runtime/end_catch.h"
#include "runtime/units.h"

namespace cxfun {
namespace {

int append(char* buffer, int length, const char* text) {
  while (*text != '\0' && length < kMathMessageCapacity - 1) buffer[length++] = *text++;
  return length;
}

}  // namespace

void hand_over_end(const ProcessEnd& end) {
  if (EndCatch* caught = current_end_catch()) caught->take_end(end);
  call_process_end_hook(end);
}

void stop_process() {
  hand_over_end({kStopStatus, nullptr, false});
  hold_units_until_the_end();
  flush_units();
  std::exit(kStopStatus);
}

int math_error_message(char* buffer, const char* function, MathFault fault) {
  const bool domain = fault == MathFault::kDomain;
  int length = append(buffer, 0, "\r\nrun-time error M");
  length = append(buffer, length, domain ? "6201" : "6202");
  length = append(buffer, length, ": MATH\r\n- ");
  length = append(buffer, length, function);
  length = append(buffer, length, ": ");
  length = append(buffer, length, domain ? "DOMAIN" : "SING");
  length = append(buffer, length, " error\r\n");
  buffer[length] = '\0';
  return length;
}

}  // namespace cxfun
