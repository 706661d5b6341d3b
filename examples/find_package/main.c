/* A plain C host of cxfun: the square root of -4 on its branch cut, the
 * arctangent of 0.3 + 0.4i and the inverse hyperbolic cosine of 3, each part
 * printed in the shortest decimal form that reads back to the same double. */
#include <cxfun.h>
#include <stdio.h>
#include <stdlib.h>

/* Prints x with the fewest significant digits (at most 17) that read back
 * to x exactly. */
static void print_shortest(double x) {
  char text[32];
  for (int digits = 1; digits <= 17; ++digits) {
    snprintf(text, sizeof text, "%.*g", digits, x);
    if (strtod(text, NULL) == x) break;
  }
  fputs(text, stdout);
}

static void show(const char* name, double a, double b, double re, double im) {
  printf("%s(", name);
  print_shortest(a);
  putchar(' ');
  print_shortest(b);
  fputs(") = ", stdout);
  print_shortest(re);
  putchar(' ');
  print_shortest(im);
  putchar('\n');
}

int main(void) {
  /* Every argument is the address of a double; results come back the same way. */
  double a, b, re, im;

  printf("cxfun headers %s\n", CXFUN_VERSION_STRING);

  a = -4.0, b = 0.0;
  cxfun_sqrt(&a, &b, &re, &im); /* the upper side of the cut: 0 + 2i */
  show("sqrt", a, b, re, im);

  a = 0.3, b = 0.4;
  cxfun_atan(&a, &b, &re, &im);
  show("atan", a, b, re, im);

  a = 3.0, b = 0.0;
  cxfun_acosh(&a, &b, &re, &im);
  show("acosh", a, b, re, im);
  return 0;
}
