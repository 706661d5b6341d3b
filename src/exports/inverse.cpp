// The six inverse-function entry points: each reads the host's two numbers,
// clears its outputs, composes z, calls one numerical routine and writes its
// result, real part first. Nothing numerical happens here.
#include "complex/complex_routines.h"
#include "cxfun.h"
#include "exports/frame.h"

namespace cxfun {
namespace {

using Routine = void (*)(Complex&, const Complex&);

// Reads both inputs, clears the outputs, calls the routine on the composed
// argument and writes its result.
template <Routine routine>
void call_routine(const double* a, const double* b, double* re, double* im) {
  using namespace frame;
  fp_state::Caller caller;
  fp_state::enter(caller);
  const double given[2] = {load(a), load(b)};
  // The outputs hold +0 while the routine runs (a process that ends inside
  // it leaves them so).
  write({0.0, 0.0}, re, im);
  Complex w;
  routine(w, compose(given[0], given[1]));
  write(w, re, im);
  leave<Rule::kPlain>(caller, given, w);
}

}  // namespace
}  // namespace cxfun

extern "C" {

CXFUN_API void CXFUN_CALL cxfun_acos(const double* a, const double* b, double* re, double* im) {
  cxfun::call_routine<cxfun::ZACOS>(a, b, re, im);
}

CXFUN_API void CXFUN_CALL cxfun_acosh(const double* a, const double* b, double* re, double* im) {
  cxfun::call_routine<cxfun::ZACOSH>(a, b, re, im);
}

CXFUN_API void CXFUN_CALL cxfun_asin(const double* a, const double* b, double* re, double* im) {
  cxfun::call_routine<cxfun::ZASIN>(a, b, re, im);
}

CXFUN_API void CXFUN_CALL cxfun_asinh(const double* a, const double* b, double* re, double* im) {
  cxfun::call_routine<cxfun::ZASINH>(a, b, re, im);
}

CXFUN_API void CXFUN_CALL cxfun_atan(const double* a, const double* b, double* re, double* im) {
  cxfun::call_routine<cxfun::ZATAN>(a, b, re, im);
}

CXFUN_API void CXFUN_CALL cxfun_atanh(const double* a, const double* b, double* re, double* im) {
  cxfun::call_routine<cxfun::ZATANH>(a, b, re, im);
}

}  // extern "C"
