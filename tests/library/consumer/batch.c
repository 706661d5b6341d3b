/* A host written in plain C against both libraries: the square root of -4
 * through the batch library, compared bit for bit with the single function,
 * and the arctangent at i, where the single function would stop. */
#include <cxfun.h>
#include <cxfun_batch.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  const double a = -4.0, b = 0.0;
  double z[2] = {-4.0, 0.0}, w[2] = {-1.0, -1.0}, re = -1.0, im = -1.0;
  unsigned char code = 9;
  size_t ended = cxfun_batch_sqrt(1, z, sizeof z, w, sizeof w, &code);
  cxfun_sqrt(&a, &b, &re, &im);
  printf("%g %g %d %zu %s\n", w[0], w[1], code, ended,
         memcmp(&w[0], &re, sizeof re) == 0 && memcmp(&w[1], &im, sizeof im) == 0 ? "same"
                                                                                  : "different");

  z[0] = 0.0, z[1] = 1.0, code = 9;
  ended = cxfun_batch_atan(1, z, sizeof z, w, sizeof w, &code);
  printf("atan(i): code %d, %zu ended\n", code, ended);
  return 0;
}
