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
  const double x = load(a);
  const double y = load(b);
  write(cxfun::direct::sqrt_result(compose(x, y), {x, y}), re, im);
}

CXFUN_API void CXFUN_CALL cxfun_ln(const double* a, const double* b, double* re, double* im) {
  using namespace cxfun::frame;
  const double x = load(a);
  const double y = load(b);
  write(cxfun::direct::ln_result(compose(x, y), {x, y}), re, im);
}

CXFUN_API void CXFUN_CALL cxfun_log(const double* a, const double* b, const double* base,
                                    double* re, double* im) {
  using namespace cxfun::frame;
  const double x = load(a);
  const double y = load(b);
  const double c = load(base);
  write(cxfun::direct::log_result(compose(x, y), c, {x, y}), re, im);
}

CXFUN_API void CXFUN_CALL cxfun_cdlog(const double* x, const double* base, double* re, double* im) {
  using namespace cxfun::frame;
  const double number = load(x);
  const double b = load(base);
  write(cxfun::direct::cdlog_result(compose_real(number), compose_real(b), {number, b}), re, im);
}

}  // extern "C"
