/* single_lines: the line host of the identity check for the single exports.
 * It answers lines "FUNCTION A B [BASE]" from standard input exactly as
 * "cxfun --bits" does: one line "RE IM" per request, each part as the 16
 * hexadecimal digits of its IEEE bit pattern, with a bare line feed
 * (standard output is in binary mode on Windows). On Windows it loads
 * cxfun.dll from its own directory, as a Windows user's program does; on
 * Linux it is linked with libcxfun.
 *
 *   single_lines [--modes LIST] < REQUESTS
 *
 * With --modes (fenv_modes.h) every request is answered in the first mode
 * of the list and repeated in each other one: the same bits, the caller's
 * control back and the rule's checked flags (and traps) every time; the
 * differences go to standard error, with a summary line at the end.
 *
 * The lines are read by corpus_line.h, which decodes the numbers into bit
 * patterns directly, so no run time's strtod is involved.
 *
 * Exit status 0 when every line was answered alike in every mode, 1 when
 * one was not (or the library cannot be loaded), 2 for a line it cannot
 * read or a bad option. */
/* glibc's feenableexcept, sigaction and the registers of ucontext_t. */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#  include <windows.h>
#else
#  include "cxfun.h"
#endif

#include "corpus_line.h"
#include "fenv_modes.h"

typedef void (*Function4)(const double*, const double*, double*, double*);
typedef void (*Function5)(const double*, const double*, const double*, double*, double*);

static void (*g_entries[CORPUS_FUNCTIONS])(void);

/* What the outputs hold before a call: a signalling NaN, which no call
 * writes. */
static const uint64_t kMarker = UINT64_C(0x7ff5a5a5a5a5a5a5);

/* The bits of a double in memory; doubles are only copied here, never
 * loaded into a register, so that the inputs reach the library unchanged. */
static uint64_t bits_of(const double* value) {
  uint64_t bits;
  memcpy(&bits, value, sizeof bits);
  return bits;
}

static int load_entries(void) {
#if defined(_WIN32)
  HMODULE library = LoadLibraryA("cxfun.dll");
  if (library == NULL) {
    fprintf(stderr, "single_lines: cannot load cxfun.dll\n");
    return 0;
  }
  for (int i = 0; i < CORPUS_FUNCTIONS; ++i) {
    char symbol[32];
    snprintf(symbol, sizeof symbol, "cxfun_%s", corpus_functions[i]);
    g_entries[i] = (void (*)(void))GetProcAddress(library, symbol);
    if (g_entries[i] == NULL) {
      fprintf(stderr, "single_lines: cxfun.dll has no %s\n", symbol);
      return 0;
    }
  }
#else
  /* In the order of corpus_functions. */
  void (*const entries[CORPUS_FUNCTIONS])(void) = {
      (void (*)(void))cxfun_sqrt,  (void (*)(void))cxfun_ln,    (void (*)(void))cxfun_log,
      (void (*)(void))cxfun_cdlog, (void (*)(void))cxfun_asin,  (void (*)(void))cxfun_acos,
      (void (*)(void))cxfun_atan,  (void (*)(void))cxfun_asinh, (void (*)(void))cxfun_acosh,
      (void (*)(void))cxfun_atanh};
  memcpy(g_entries, entries, sizeof g_entries);
#endif
  return 1;
}

/* One call of the request's function; the answer's bits into re and im. */
static void call(const CorpusLine* request, uint64_t* re_bits, uint64_t* im_bits) {
  double x, y, base, re, im;
  memcpy(&x, &request->arg[0], sizeof x);
  memcpy(&y, &request->arg[1], sizeof y);
  memcpy(&base, &request->arg[2], sizeof base);
  memcpy(&re, &kMarker, sizeof re);
  memcpy(&im, &kMarker, sizeof im);
  fenv_watch(&re, *re_bits);
  fenv_watch(&im, *im_bits);
  if (request->function == CORPUS_LOG) {
    ((Function5)g_entries[request->function])(&x, &y, &base, &re, &im);
  } else {
    ((Function4)g_entries[request->function])(&x, &y, &re, &im);
  }
  *re_bits = bits_of(&re);
  *im_bits = bits_of(&im);
}

int main(int argc, char** argv) {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  int modes[FENV_MAX_LIST];
  int mode_count = 0;
  if (argc == 3 && strcmp(argv[1], "--modes") == 0) {
    mode_count = fenv_parse_modes(argv[2], modes);
    if (mode_count == 0) {
      fprintf(stderr,
              "single_lines: modes are nearest, upward, downward, towardzero, flush%s; "
              "traps not first\n",
              FENV_TRAPS ? ", traps" : "");
      return 2;
    }
  } else if (argc != 1) {
    fprintf(stderr, "usage: single_lines [--modes LIST] < REQUESTS\n");
    return 2;
  }
  if (!load_entries()) return 1;
  if (mode_count > 0) fenv_install_trap_handler();

  char line[512];
  long number = 0;
  long calls = 0;
  while (fgets(line, sizeof line, stdin) != NULL) {
    ++number;
    CorpusLine request;
    if (!corpus_parse(line, &request)) {
      fprintf(stderr, "single_lines: line %ld cannot be read\n", number);
      return 2;
    }
    uint64_t re = kMarker, im = kMarker;
    if (mode_count == 0) {
      fenv_begin_call();
      call(&request, &re, &im);
    }
    uint64_t answer_re = kMarker, answer_im = kMarker;
    for (int i = 0; i < mode_count; ++i) {
      fenv_set(modes[i]);
      fenv_begin_call();
      const uint64_t control = fenv_control();
      /* The first mode's call is watched for nothing; the others for the
       * first's answer. */
      re = answer_re;
      im = answer_im;
      call(&request, &re, &im);
      fenv_end_call("single_lines", number, modes[i], control, fenv_rule_flags(&request, re, im));
      ++calls;
      if (i == 0) {
        answer_re = re;
        answer_im = im;
      } else if (re != answer_re || im != answer_im) {
        if (fenv_failures < 20) {
          fprintf(stderr, "single_lines: line %ld in mode %s: answer differs\n", number,
                  fenv_mode_names[modes[i]]);
        }
        ++fenv_failures;
      }
    }
    if (mode_count > 0) {
      re = answer_re;
      im = answer_im;
    }
    corpus_print_bits(stdout, re);
    putchar(' ');
    corpus_print_bits(stdout, im);
    putchar('\n');
  }
  if (mode_count > 0) fenv_summary("single_lines", modes, mode_count, calls);
  if (fflush(stdout) != 0) return 1;
  return fenv_failures == 0 ? 0 : 1;
}
