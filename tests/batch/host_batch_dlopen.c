/* Host for the batch tests, in C89: it loads the batch library with dlopen
 * after start-up, as a plug-in host or an interpreter does, and evaluates the
 * arcsine of a few values through it, one of which ends the single call.
 * Built with -std=c89 -pedantic -Werror, it is also the check that
 * cxfun_batch.h is a C89 header.
 *
 *   host_batch_dlopen LIBRARY
 *
 * Prints one line per element: the status code and the bytes of the real
 * and imaginary parts in memory order, in hexadecimal. Exit status 0 when the
 * library loads and the call returns the count of ending elements, 1 when
 * not (with the reason on standard error). */
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "cxfun_batch.h"

typedef size_t(CXFUN_BATCH_CALL *unary_batch)(size_t, const double *, ptrdiff_t, double *,
                                              ptrdiff_t, unsigned char *);

static void print_bytes(const double *value) {
  unsigned char bytes[sizeof(double)];
  size_t i;
  memcpy(bytes, value, sizeof bytes);
  for (i = 0; i < sizeof bytes; ++i) printf("%02x", bytes[i]);
}

int main(int argc, char **argv) {
  /* 0.5 + 0.25i, an infinite real part (a terminal error), -3 + 2i. */
  double z[6];
  double w[6];
  unsigned char status[3];
  void *library;
  void *symbol;
  unary_batch asin_batch;
  size_t ended;
  size_t k;

  if (argc != 2) {
    fprintf(stderr, "usage: host_batch_dlopen LIBRARY\n");
    return 1;
  }
  library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  symbol = dlsym(library, "cxfun_batch_asin");
  if (symbol == NULL) {
    fprintf(stderr, "dlsym: %s\n", dlerror());
    return 1;
  }
  /* ISO C has no conversion from an object pointer to a function pointer;
   * the bytes of the pointer are the function's address on POSIX systems. */
  memcpy(&asin_batch, &symbol, sizeof asin_batch);

  z[0] = 0.5;
  z[1] = 0.25;
  z[2] = HUGE_VAL;
  z[3] = 1.0;
  z[4] = -3.0;
  z[5] = 2.0;
  memset(w, 0, sizeof w);
  memset(status, 0xff, sizeof status);
  ended = asin_batch(3, z, 2 * sizeof(double), w, 2 * sizeof(double), status);
  for (k = 0; k < 3; ++k) {
    printf("%d ", status[k]);
    print_bytes(&w[2 * k]);
    printf(" ");
    print_bytes(&w[2 * k + 1]);
    printf("\n");
  }
  if (ended != 1) {
    fprintf(stderr, "cxfun_batch_asin returned %lu, not 1\n", (unsigned long)ended);
    return 1;
  }
  return dlclose(library) == 0 ? 0 : 1;
}
