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

/* The requests read and not yet answered, and their answers. The modes are
 * taken one at a time over a chunk of requests, so that a mode is set once
 * per chunk rather than once per call. */
enum { kChunk = 4096 };
static CorpusLine g_requests[kChunk];
static uint64_t g_re[kChunk], g_im[kChunk];
static int g_modes[FENV_MAX_LIST];
static int g_mode_count;
static long g_calls;

/* Answers the first `count` requests of the chunk, the first of which is
 * line `first`, and prints the answers. */
static void answer_chunk(int count, long first) {
  if (g_mode_count == 0) {
    for (int k = 0; k < count; ++k) {
      g_re[k] = kMarker;
      g_im[k] = kMarker;
      fenv_begin_call();
      call(&g_requests[k], &g_re[k], &g_im[k]);
    }
  }
  for (int i = 0; i < g_mode_count; ++i) {
    const int mode = g_modes[i];
    fenv_set(mode);
    for (int k = 0; k < count; ++k) {
      fenv_begin_call();
      const uint64_t control = fenv_control();
      /* The first mode's call is watched for nothing; the others for the
       * first's answer. */
      uint64_t re = i == 0 ? kMarker : g_re[k];
      uint64_t im = i == 0 ? kMarker : g_im[k];
      call(&g_requests[k], &re, &im);
      fenv_end_call("single_lines", first + k, mode, control,
                    fenv_rule_flags(&g_requests[k], re, im));
      ++g_calls;
      if (i == 0) {
        g_re[k] = re;
        g_im[k] = im;
      } else if (re != g_re[k] || im != g_im[k]) {
        if (fenv_failures < 20) {
          fprintf(stderr, "single_lines: line %ld in mode %s: answer differs\n", first + k,
                  fenv_mode_names[mode]);
        }
        ++fenv_failures;
      }
    }
    fenv_set(FENV_NEAREST);
  }
  for (int k = 0; k < count; ++k) {
    corpus_print_bits(stdout, g_re[k]);
    putchar(' ');
    corpus_print_bits(stdout, g_im[k]);
    putchar('\n');
  }
}

int main(int argc, char** argv) {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (argc == 3 && strcmp(argv[1], "--modes") == 0) {
    g_mode_count = fenv_parse_modes("single_lines", argv[2], g_modes);
    if (g_mode_count == 0) return 2;
  } else if (argc != 1) {
    fprintf(stderr, "usage: single_lines [--modes LIST] < REQUESTS\n");
    return 2;
  }
  if (!load_entries()) return 1;
  if (g_mode_count > 0) fenv_install_trap_handler();

  char line[512];
  long number = 0;
  int count = 0;
  while (fgets(line, sizeof line, stdin) != NULL) {
    ++number;
    if (!corpus_parse(line, &g_requests[count])) {
      answer_chunk(count, number - count);
      fprintf(stderr, "single_lines: line %ld cannot be read\n", number);
      return 2;
    }
    if (++count == kChunk) {
      answer_chunk(count, number - count + 1);
      count = 0;
    }
  }
  answer_chunk(count, number - count + 1);
  if (g_mode_count > 0) fenv_summary("single_lines", g_modes, g_mode_count, g_calls);
  if (fflush(stdout) != 0) return 1;
  return fenv_failures == 0 ? 0 : 1;
}
