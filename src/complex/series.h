// The power series of the arcsine and the arctangent near 0, with their
// kSeriesTerms = 16 terms summed from the highest down. They are inline so
// that every K and 1/K is a constant worked out by the compiler; the
// benchmark times these same kernels as the floor of the series regions.
#ifndef CXFUN_COMPLEX_SERIES_H
#define CXFUN_COMPLEX_SERIES_H

#include <utility>

#include "complex/constants.h"
#include "runtime/complex_value.h"

namespace cxfun::series {

// One pass of S = W * K * S / (K + 1) + 1/K. The products are written in
// the order of that recurrence; they are not to be regrouped.
[[gnu::always_inline]] inline void arcsine_pass(const Complex& w, Complex& s, double k) {
  const double p = k * s.re;
  const double q = k * s.im;
  const double h_re = w.re * p - w.im * q;
  const double h_im = w.re * q + w.im * p;
  s = {h_re / (k + 1.0) + 1.0 / k, h_im / (k + 1.0)};
}

// The passes for K = 2N-1, 2N-3, ..., 1: a division by K + 1 where that is a
// power of two becomes the multiplication that gives the same double. The
// passes are a chain in which each waits for the one before, so these are
// the steps that set the series' time.
template <int... Pass>
Complex arcsine_sum(const Complex& w, std::integer_sequence<int, Pass...>) {
  constexpr int n = sizeof...(Pass);
  Complex s{0.0, 0.0};
  (arcsine_pass(w, s, static_cast<double>(2 * (n - Pass) - 1)), ...);
  return s;
}

// asin z = z * S(z^2).
inline Complex arcsine(const Complex& z) {
  const double x = z.re;
  const double y = z.im;
  const Complex w{x * x - y * y, x * y + y * x};
  const Complex s = arcsine_sum(w, std::make_integer_sequence<int, constants::kSeriesTerms>{});
  return {x * s.re - y * s.im, x * s.im + y * s.re};
}

// atan z = z * sum (-W)^k / (2k+1), as S = 1/d - W * S for
// d = 2N-1, 2N-3, ..., 1.
inline Complex arctangent(const Complex& z) {
  const double x = z.re;
  const double y = z.im;
  const double a = x * x - y * y;
  const double b = x * y + y * x;
  double s_re = 0.0;
  double s_im = 0.0;
  double d = static_cast<double>(2 * constants::kSeriesTerms - 1);
  for (int pass = 0; pass < constants::kSeriesTerms; ++pass) {
    const double re = 1.0 / d - (a * s_re - b * s_im);
    const double im = -(a * s_im + b * s_re);
    s_re = re;
    s_im = im;
    d = d - 2.0;
  }
  return {x * s_re - y * s_im, x * s_im + y * s_re};
}

}  // namespace cxfun::series

#endif
