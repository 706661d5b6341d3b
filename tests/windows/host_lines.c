/* Line host for the cross-platform identity check: loads cxfun.dll from its
 * own directory and answers lines "FUNCTION A B [BASE]" from standard input
 * exactly as "cxfun --bits" does on Linux: one line "RE IM" per request, each
 * part as the 16 hexadecimal digits of its IEEE bit pattern, with a bare
 * line feed (standard output is switched to binary mode).
 *
 * The lines are read by tools/identity/corpus_line.h, which decodes the
 * numbers into bit patterns directly, so no run time's strtod is involved.
 *
 * Exit status 0 when every line was answered, 2 for a line it cannot read,
 * 1 when the library cannot be loaded. */
#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "corpus_line.h"

typedef void (*Function4)(const double*, const double*, double*, double*);
typedef void (*Function5)(const double*, const double*, const double*, double*, double*);

static void (*g_entries[CORPUS_FUNCTIONS])(void);

/* The bits of a double in memory; doubles are only copied here, never
 * loaded into a register, so that the inputs reach the library unchanged. */
static uint64_t bits_of(const double* value) {
  uint64_t bits;
  memcpy(&bits, value, sizeof bits);
  return bits;
}

int main(void) {
  _setmode(_fileno(stdout), _O_BINARY);
  HMODULE library = LoadLibraryA("cxfun.dll");
  if (library == NULL) {
    fprintf(stderr, "host_lines: cannot load cxfun.dll\n");
    return 1;
  }
  for (int i = 0; i < CORPUS_FUNCTIONS; ++i) {
    char symbol[32];
    snprintf(symbol, sizeof symbol, "cxfun_%s", corpus_functions[i]);
    g_entries[i] = (void (*)(void))GetProcAddress(library, symbol);
    if (g_entries[i] == NULL) {
      fprintf(stderr, "host_lines: cxfun.dll has no %s\n", symbol);
      return 1;
    }
  }

  char line[512];
  long number = 0;
  while (fgets(line, sizeof line, stdin) != NULL) {
    ++number;
    CorpusLine request;
    if (!corpus_parse(line, &request)) {
      fprintf(stderr, "host_lines: line %ld cannot be read\n", number);
      return 2;
    }
    double x, y, base, re = 0.0, im = 0.0;
    memcpy(&x, &request.arg[0], sizeof x);
    memcpy(&y, &request.arg[1], sizeof y);
    memcpy(&base, &request.arg[2], sizeof base);
    if (request.function == CORPUS_LOG) {
      ((Function5)g_entries[request.function])(&x, &y, &base, &re, &im);
    } else {
      ((Function4)g_entries[request.function])(&x, &y, &re, &im);
    }
    corpus_print_bits(stdout, bits_of(&re));
    putchar(' ');
    corpus_print_bits(stdout, bits_of(&im));
    putchar('\n');
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
