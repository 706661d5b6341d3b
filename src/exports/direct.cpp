// The four entry points that compute their result directly: square root,
// natural logarithm, logarithm to a real base, and the logarithm of one real
// to the base of another (complex/direct.h). They report nothing; the only
// way they fail is a base without a real logarithm in cxfun_log, which ends
// the process with the platform's fatal math error. The only state they keep
// is cxfun_log's per-thread logarithm of the last base.
#include "complex/direct.h"

#include "cxfun.h"
#include "exports/frame.h"

extern "C" {

CXFUN_API void CXFUN_CALL cxfun_sqrt(const double* a, const double* b, double* re, double* im) {
  using namespace cxfun::frame;
  cxfun::fp_state::Caller caller;
  cxfun::fp_state::enter(caller);
  const double given[2] = {load(a), load(b)};
  const double x = given[0];
  const double y = given[1];
  const cxfun::Complex w = cxfun::direct::sqrt_result(compose(x, y), {x, y});
  write(w, re, im);
  leave<Rule::kPlain>(caller, given, w);
}

CXFUN_API void CXFUN_CALL cxfun_ln(const double* a, const double* b, double* re, double* im) {
  using namespace cxfun::frame;
  cxfun::fp_state::Caller caller;
  cxfun::fp_state::enter(caller);
  const double given[2] = {load(a), load(b)};
  const double x = given[0];
  const double y = given[1];
  const cxfun::Complex w = cxfun::direct::ln_result(compose(x, y), {x, y});
  write(w, re, im);
  leave<Rule::kLn>(caller, given, w);
}

CXFUN_API void CXFUN_CALL cxfun_log(const double* a, const double* b, const double* base,
                                    double* re, double* im) {
  using namespace cxfun::frame;
  cxfun::fp_state::Caller caller;
  cxfun::fp_state::enter(caller);
  const double given[3] = {load(a), load(b), load(base)};
  const double x = given[0];
  const double y = given[1];
  const cxfun::Complex w = cxfun::direct::log_result(compose(x, y), given[2], {x, y});
  write(w, re, im);
  leave<Rule::kLog>(caller, given, w);
}

CXFUN_API void CXFUN_CALL cxfun_cdlog(const double* x, const double* base, double* re, double* im) {
  using namespace cxfun::frame;
  cxfun::fp_state::Caller caller;
  cxfun::fp_state::enter(caller);
  const double given[2] = {load(x), load(base)};
  const double number = given[0];
  const double b = given[1];
  const cxfun::Complex w =
      cxfun::direct::cdlog_result(compose_real(number), compose_real(b), {number, b});
  write(w, re, im);
  leave<Rule::kCdlog>(caller, given, w);
}

}  // extern "C"
