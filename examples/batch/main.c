/* A C host of the batch library: the arctangent of four values in one call.
 * 0.3 + 0.4i and 2 return as usual; the single function would end the
 * process at i (a terminal error) and at a NaN (a fatal math error), and the
 * batch marks those two elements with their codes instead. For each of them
 * the host prints the text that the single function would have written, as
 * cxfun_batch_message gives it. */
#include <cxfun_batch.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

/* Prints x with the fewest significant digits (at most 17) that read back
 * to x exactly, and NaN as "nan". */
static void print_shortest(double x) {
  char text[32];
  if (isnan(x)) {
    fputs("nan", stdout);
    return;
  }
  for (int digits = 1; digits <= 17; ++digits) {
    snprintf(text, sizeof text, "%.*g", digits, x);
    if (strtod(text, NULL) == x) break;
  }
  fputs(text, stdout);
}

/* Prints the text the single call would write to one stream, each line
 * indented, or nothing when it writes nothing there. */
static void show_message(const double* args, int stream, const char* name) {
  char text[2048];
  size_t length = cxfun_batch_message("atan", args, stream, text, sizeof text);
  if (length == 0 || length == CXFUN_BATCH_INVALID) return;
  printf("  on %s (%zu bytes):\n", name, length);
  for (const char* line = text; *line != '\0';) {
    const char* end = line;
    while (*end != '\0' && *end != '\n') ++end;
    printf(end > line ? "  | %.*s\n" : "  |\n", (int)(end - line), line);
    line = *end == '\n' ? end + 1 : end;
  }
}

int main(void) {
  /* Four complex values, real part first, and room for their results. */
  double z[4][2] = {{0.3, 0.4}, {0.0, 1.0}, {2.0, 0.0}, {NAN, 0.0}};
  double w[4][2];
  unsigned char status[4];
  const ptrdiff_t stride = sizeof z[0]; /* bytes from one element to the next */

  size_t ended = cxfun_batch_atan(4, &z[0][0], stride, &w[0][0], stride, status);
  if (ended == CXFUN_BATCH_INVALID) {
    fputs("the arrays break the batch rules\n", stderr);
    return 1;
  }
  printf("cxfun_batch_atan: %zu of 4 elements not OK\n", ended);

  for (int k = 0; k < 4; ++k) {
    printf("atan(");
    print_shortest(z[k][0]);
    putchar(' ');
    print_shortest(z[k][1]);
    printf(") = ");
    print_shortest(w[k][0]);
    putchar(' ');
    print_shortest(w[k][1]);
    switch (status[k]) {
      case CXFUN_BATCH_OK:
        puts("");
        break;
      case CXFUN_BATCH_WARNING:
        puts("  (warning)");
        break;
      case CXFUN_BATCH_STOP:
        puts("  (stop: the single call ends with status 1)");
        break;
      case CXFUN_BATCH_MATH_ERROR:
        puts("  (math error: the single call ends with status 3)");
        break;
    }
    if (status[k] != CXFUN_BATCH_OK) {
      show_message(z[k], CXFUN_BATCH_STDOUT, "standard output");
      show_message(z[k], CXFUN_BATCH_STDERR, "standard error");
    }
  }
  return 0;
}
