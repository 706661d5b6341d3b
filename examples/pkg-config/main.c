/* A plain C host of cxfun's logarithms: the principal natural logarithm of
 * -1, the decimal logarithm of 1000, and the logarithm of -8 to the base 2,
 * ln(-8) / ln(2) as complex logarithms. "%.17g" prints enough digits to
 * read back the same double. */
#include <cxfun.h>
#include <stdio.h>

int main(void) {
  double a = -1.0, b = 0.0, base, re, im;
  cxfun_ln(&a, &b, &re, &im); /* 0 + pi i, the upper side of the cut */
  printf("ln(-1) = %.17g %.17g\n", re, im);

  a = 1000.0, b = 0.0, base = 10.0;
  cxfun_log(&a, &b, &base, &re, &im); /* exactly 3 */
  printf("log10(1000) = %.17g %.17g\n", re, im);

  a = -8.0, base = 2.0;
  /* The real part is 2.9999999999999996, the quotient of the rounded ln 8 and ln 2. */
  cxfun_cdlog(&a, &base, &re, &im);
  printf("cdlog(-8, 2) = %.17g %.17g\n", re, im);
  return 0;
}
