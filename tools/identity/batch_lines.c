/* batch_lines: the line host of the identity check for the batch library
 * (libcxfun_batch on Linux, cxfun_batch.dll on Windows).
 *
 *   batch_lines            answers like "cxfun --bits": one line "RE IM" per
 *                          request; every element must return without a
 *                          message (status CXFUN_BATCH_OK)
 *   batch_lines --ending   one line "CODE RE IM STDOUT STDERR" per request:
 *                          the element's status code, its result bits and
 *                          the texts of cxfun_batch_message for both streams,
 *                          hexadecimal bytes ("-" for an empty text)
 *   batch_lines --level    the level of vector lanes in effect
 *                          (cxfun_batch_simd_level), so that a run under
 *                          CXFUN_SIMD can be shown to be at its level
 *   batch_lines --modes LIST
 *                          answers like batch_lines, each call made in the
 *                          first mode of the list (fenv_modes.h) and then
 *                          again, with the same layout, in each other one:
 *                          the same bytes in the whole arena, the caller's
 *                          control back and the rule's checked flags of the
 *                          elements (and traps); the differences go to
 *                          standard error, with a summary line at the end
 *
 * Requests come from standard input in the corpus's form (corpus_line.h).
 * The requests of one function are answered in their order in batches of a
 * length from 0 to 67 drawn from a fixed generator, the same on every
 * platform; a batch gathers its function's next requests across the lines
 * of the other functions (in the corpora the ten functions alternate, so
 * runs of adjacent lines of one function would rarely give a long batch),
 * and the answers are printed in the order of the lines. Each
 * batch is laid out at random in an arena: positive and negative strides of
 * 1 to 3 elements' worth of bytes, a stride of 0 for an input that is the
 * same for every element (where a run of equal inputs allows it, or where
 * one request is repeated over the whole batch), the result in place of z
 * with z's stride, an output stride of 0 for a single element. The arena is
 * filled with a marker before each call; after it, the call's return value,
 * every element's status, and every byte of the arena outside the elements
 * the call may write are checked. A failed check names the line and the
 * layout on standard error and ends the host with status 1; a line that
 * cannot be read ends it with status 2.
 *
 * Standard output gets bare line feeds on every platform (binary mode on
 * Windows), so the answers compare byte for byte with Linux's. */
/* glibc's feenableexcept, sigaction and the registers of ucontext_t. */
#define _GNU_SOURCE
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#  include <fcntl.h>
#  include <io.h>
#endif

#include "corpus_line.h"
#include "cxfun_batch.h"
#include "fenv_modes.h"

enum {
  kMaxBatch = 67,
  kArenaBytes = 1 << 15,
  kMessageCapacity = 4096,
};

/* What the arena holds where no input is: a signalling NaN, which no batch
 * call writes (an element that ends gets a quiet NaN). */
static const uint64_t kMarker = UINT64_C(0x7ff5a5a5a5a5a5a5);

/* The fixed generator (splitmix64) of the layouts. */
static uint64_t g_random_state = UINT64_C(20261213);

static uint64_t next_random(void) {
  uint64_t z = (g_random_state += UINT64_C(0x9E3779B97F4A7C15));
  z = (z ^ (z >> 30)) * UINT64_C(0xBF58476D1CE4E5B9);
  z = (z ^ (z >> 27)) * UINT64_C(0x94D049BB133111EB);
  return z ^ (z >> 31);
}

/* A whole number in [0, n). */
static size_t below(size_t n) { return (size_t)(next_random() % n); }

static int one_in(size_t n) { return below(n) == 0; }

/* The arena and its copy from before a call; doubles for the alignment. */
static double g_arena_storage[kArenaBytes / sizeof(double)];
static unsigned char* const g_arena = (unsigned char*)g_arena_storage;
static unsigned char g_before[kArenaBytes];
/* Which bytes of the arena the current call may write. */
static unsigned char g_writable[kArenaBytes];

/* One array of a call: its first element's place and its stride, in bytes
 * from the arena's start. */
typedef struct {
  ptrdiff_t first;
  ptrdiff_t stride;
} Array;

/* One call: the requests it answers (their places in the ring of lines)
 * and how its arrays lie. */
typedef struct {
  int function;
  size_t n;               /* elements */
  size_t lines;           /* requests: n, or 1 when one request is repeated */
  size_t slot[kMaxBatch]; /* the requests' places in g_ring */
  Array input;            /* z, or x for cdlog */
  Array base;             /* log and cdlog */
  Array w;                /* the result */
  ptrdiff_t status;       /* n bytes; -1 for a NULL status */
  int in_place;
} Call;

/* The lines read and not yet printed, at their number modulo kRing, with
 * their answers once their call has run. No line waits for more than
 * kWindow later lines: then every function's call goes out as it is. */
enum { kRing = 8192, kWindow = 4096 };
typedef struct {
  long number;
  CorpusLine request;
  int answered;
  unsigned char code;
  uint64_t re, im;
} Line;
static Line g_ring[kRing];

static int g_ending;
/* The caller's floating-point states each call is made in (--modes), and
 * the arena after the call in the first of them. */
static int g_modes[FENV_MAX_LIST];
static int g_mode_count;
static long g_mode_calls;
static unsigned char g_first[kArenaBytes];
/* The arena's bytes that the current call's arrays reach, with a margin. */
static ptrdiff_t g_extent;

static const char* function_name(int function) { return corpus_functions[function]; }

static void describe(const Call* call) {
  fprintf(stderr,
          "  cxfun_batch_%s, n = %lu; z or x stride %ld, base stride %ld, w stride %ld%s, "
          "status %s\n",
          function_name(call->function), (unsigned long)call->n, (long)call->input.stride,
          (long)call->base.stride, (long)call->w.stride, call->in_place ? " (in place)" : "",
          call->status < 0 ? "NULL" : "given");
}

static void fail(const Call* call, size_t element, const char* what) {
  fprintf(stderr, "batch_lines: line %ld: %s\n",
          g_ring[call->slot[call->lines > 1 ? element : 0]].number, what);
  describe(call);
  exit(1);
}

static uint64_t load_bits(ptrdiff_t at) {
  uint64_t bits;
  memcpy(&bits, g_arena + at, sizeof bits);
  return bits;
}

static void store_bits(ptrdiff_t at, uint64_t bits) { memcpy(g_arena + at, &bits, sizeof bits); }

static int all_equal(const Call* call, int argument, int count) {
  for (size_t k = 1; k < call->lines; ++k) {
    for (int i = argument; i < argument + count; ++i) {
      if (g_ring[call->slot[k]].request.arg[i] != g_ring[call->slot[0]].request.arg[i]) return 0;
    }
  }
  return 1;
}

/* A stride for an array of `size`-byte elements: 0 where allowed and drawn,
 * else 1 to 3 elements' worth of bytes (in steps of 8) with a random sign. */
static ptrdiff_t draw_stride(ptrdiff_t size, int zero_allowed) {
  if (zero_allowed && one_in(2)) return 0;
  const ptrdiff_t stride = size + 8 * (ptrdiff_t)below((size_t)(2 * size / 8 + 1));
  return one_in(2) ? -stride : stride;
}

/* The bytes an array of n elements covers. */
static ptrdiff_t span(size_t n, ptrdiff_t size, ptrdiff_t stride) {
  const ptrdiff_t step = stride < 0 ? -stride : stride;
  return (ptrdiff_t)(n - 1) * step + size;
}

/* Places the arrays of a call in the arena in a random order with random
 * gaps; a negative stride starts at its region's end. */
static void place(Call* call, const int complex_input, const int has_base) {
  Array* arrays[4];
  ptrdiff_t sizes[4];
  int count = 0;
  arrays[count] = &call->input;
  sizes[count++] = complex_input ? 16 : 8;
  if (has_base) {
    arrays[count] = &call->base;
    sizes[count++] = 8;
  }
  if (!call->in_place) {
    arrays[count] = &call->w;
    sizes[count++] = 16;
  }
  const int with_status = call->status >= 0;
  const int regions = count + with_status;
  int order[4] = {0, 1, 2, 3};
  for (int i = regions - 1; i > 0; --i) {
    const int j = (int)below((size_t)i + 1);
    const int t = order[i];
    order[i] = order[j];
    order[j] = t;
  }
  ptrdiff_t cursor = 8 * (ptrdiff_t)below(16);
  for (int r = 0; r < regions; ++r) {
    const int i = order[r];
    if (i == count) {
      call->status = cursor;
      cursor += ((ptrdiff_t)call->n + 7) / 8 * 8;
    } else {
      const ptrdiff_t length = span(call->n, sizes[i], arrays[i]->stride);
      arrays[i]->first = arrays[i]->stride < 0 ? cursor + length - sizes[i] : cursor;
      cursor += length;
    }
    cursor += 8 * (ptrdiff_t)below(8);
  }
  if (call->in_place) call->w = call->input;
  g_extent = cursor + 64;
}

static ptrdiff_t element_at(const Array* array, size_t k) {
  return array->first + (ptrdiff_t)k * array->stride;
}

/* The request element k answers. */
static const CorpusLine* request_of(const Call* call, size_t k) {
  return &g_ring[call->slot[call->lines > 1 ? k : 0]].request;
}

/* Fills the arena: the marker everywhere, then the inputs. */
static void fill(const Call* call, int complex_input, int has_base) {
  for (ptrdiff_t at = 0; at < g_extent; at += 8) store_bits(at, kMarker);
  for (size_t k = 0; k < call->n; ++k) {
    const CorpusLine* request = request_of(call, k);
    store_bits(element_at(&call->input, k), request->arg[0]);
    if (complex_input) store_bits(element_at(&call->input, k) + 8, request->arg[1]);
    if (has_base) store_bits(element_at(&call->base, k), request->arg[complex_input ? 2 : 1]);
  }
  memcpy(g_before, g_arena, (size_t)g_extent);
  memset(g_writable, 0, (size_t)g_extent);
  for (size_t k = 0; k < call->n; ++k) memset(g_writable + element_at(&call->w, k), 1, 16);
  if (call->status >= 0) memset(g_writable + call->status, 1, call->n);
}

static size_t run(const Call* call, size_t n) {
  const double* input = (const double*)(g_arena + call->input.first);
  const double* base = (const double*)(g_arena + call->base.first);
  double* w = (double*)(g_arena + call->w.first);
  unsigned char* status = call->status < 0 ? NULL : g_arena + call->status;
  const ptrdiff_t zs = call->input.stride, bs = call->base.stride, ws = call->w.stride;
  switch (call->function) {
    case 0:
      return cxfun_batch_sqrt(n, input, zs, w, ws, status);
    case 1:
      return cxfun_batch_ln(n, input, zs, w, ws, status);
    case CORPUS_LOG:
      return cxfun_batch_log(n, input, zs, base, bs, w, ws, status);
    case CORPUS_CDLOG:
      return cxfun_batch_cdlog(n, input, zs, base, bs, w, ws, status);
    case 4:
      return cxfun_batch_asin(n, input, zs, w, ws, status);
    case 5:
      return cxfun_batch_acos(n, input, zs, w, ws, status);
    case 6:
      return cxfun_batch_atan(n, input, zs, w, ws, status);
    case 7:
      return cxfun_batch_asinh(n, input, zs, w, ws, status);
    case 8:
      return cxfun_batch_acosh(n, input, zs, w, ws, status);
    default:
      return cxfun_batch_atanh(n, input, zs, w, ws, status);
  }
}

/* A call with n = 0, through NULL pointers or the arena's: it must return 0
 * and write nothing. */
static void empty_call(int function, size_t slot) {
  Call call;
  memset(&call, 0, sizeof call);
  call.function = function;
  call.lines = 1;
  call.slot[0] = slot;
  call.status = 0;
  g_extent = 64;
  fill(&call, 1, 1);
  size_t result;
  if (one_in(2)) {
    result = run(&call, 0);
  } else {
    switch (function) {
      case CORPUS_LOG:
        result = cxfun_batch_log(0, NULL, 16, NULL, 8, NULL, 16, NULL);
        break;
      case CORPUS_CDLOG:
        result = cxfun_batch_cdlog(0, NULL, 8, NULL, 8, NULL, 16, NULL);
        break;
      default:
        result = cxfun_batch_sqrt(0, NULL, 16, NULL, 16, NULL);
        break;
    }
  }
  if (result != 0) fail(&call, 0, "a call with n = 0 did not return 0");
  if (memcmp(g_arena, g_before, (size_t)g_extent) != 0) {
    fail(&call, 0, "a call with n = 0 changed the arena");
  }
}

/* Prints a text as hexadecimal bytes, "-" when it is empty. */
static void print_hex(const char* text, size_t length) {
  putchar(' ');
  if (length == 0) putchar('-');
  for (size_t i = 0; i < length; ++i) printf("%02x", (unsigned)(unsigned char)text[i]);
}

/* The texts of cxfun_batch_message for element k's request, printed, with
 * a second call into a shorter buffer that must give the same count and a
 * NUL-terminated prefix, as snprintf does. */
static void print_messages(const Line* line) {
  const CorpusLine* request = &line->request;
  double args[3];
  memcpy(args, request->arg, sizeof args);
  for (int stream = CXFUN_BATCH_STDOUT; stream <= CXFUN_BATCH_STDERR; ++stream) {
    static char text[kMessageCapacity], shorter[kMessageCapacity];
    const size_t length =
        cxfun_batch_message(function_name(request->function), args, stream, text, sizeof text);
    if (length >= sizeof text) {
      fprintf(stderr, "batch_lines: line %ld: a message longer than %u bytes\n", line->number,
              (unsigned)sizeof text);
      exit(1);
    }
    const size_t size = below(length + 2);
    memset(shorter, 0x5a, sizeof shorter);
    const size_t again =
        cxfun_batch_message(function_name(request->function), args, stream, shorter, size);
    const size_t kept = size == 0 ? 0 : (size - 1 < length ? size - 1 : length);
    if (again != length || (size > 0 && (memcmp(shorter, text, kept) != 0 || shorter[kept] != 0)) ||
        (size == 0 && shorter[0] != 0x5a)) {
      fprintf(stderr,
              "batch_lines: line %ld: cxfun_batch_message into %lu bytes is not the prefix "
              "snprintf writes\n",
              line->number, (unsigned long)size);
      exit(1);
    }
    print_hex(text, length);
  }
}

/* The union of the rule's checked flags over the call's elements, from
 * their answers in the arena. */
static int rule_flags_of_call(const Call* call) {
  int flags = 0;
  for (size_t k = 0; k < call->n; ++k) {
    flags |= fenv_rule_flags(request_of(call, k), load_bits(element_at(&call->w, k)),
                             load_bits(element_at(&call->w, k) + 8));
  }
  return flags;
}

/* The call again in mode i of the list, laid out as before: the arena and
 * the return value must be the first mode's, and the state after it as
 * fenv_modes.h says. */
static void run_in_mode(const Call* call, int i, size_t first_result, int complex_input,
                        int has_base) {
  fill(call, complex_input, has_base);
  fenv_set(g_modes[i]);
  fenv_begin_call();
  const uint64_t control = fenv_control();
  for (size_t k = 0; k < call->n; ++k) {
    for (ptrdiff_t part = 0; part < 16; part += 8) {
      const ptrdiff_t at = element_at(&call->w, k) + part;
      uint64_t answer;
      memcpy(&answer, g_first + at, sizeof answer);
      fenv_watch(g_arena + at, answer);
    }
  }
  const size_t result = run(call, call->n);
  const long number = g_ring[call->slot[0]].number;
  fenv_end_call("batch_lines", number, g_modes[i], control, rule_flags_of_call(call));
  fenv_set(FENV_NEAREST);
  ++g_mode_calls;
  if (result != first_result || memcmp(g_arena, g_first, (size_t)g_extent) != 0) {
    if (fenv_failures < 20) {
      fprintf(stderr, "batch_lines: line %ld in mode %s: the arena differs\n", number,
              fenv_mode_names[g_modes[i]]);
      describe(call);
    }
    ++fenv_failures;
  }
}

/* Runs one call over the requests gathered and prints their answers. */
static void answer(Call* call) {
  const int complex_input = call->function != CORPUS_CDLOG;
  const int has_base = call->function == CORPUS_LOG || call->function == CORPUS_CDLOG;
  const size_t n = call->n;
  call->input.stride =
      draw_stride(complex_input ? 16 : 8, all_equal(call, 0, complex_input ? 2 : 1));
  call->base.stride = has_base ? draw_stride(8, all_equal(call, complex_input ? 2 : 1, 1)) : 0;
  call->in_place = complex_input && call->input.stride != 0 && one_in(4);
  call->w.stride = n == 1 && one_in(4) ? 0 : draw_stride(16, 0);
  call->status = !g_ending && one_in(8) ? -1 : 0;
  place(call, complex_input, has_base);
  fill(call, complex_input, has_base);

  uint64_t control = 0;
  if (g_mode_count > 0) {
    fenv_set(g_modes[0]);
    fenv_begin_call();
    control = fenv_control();
  }
  const size_t result = run(call, n);
  if (g_mode_count > 0) {
    fenv_end_call("batch_lines", g_ring[call->slot[0]].number, g_modes[0], control,
                  rule_flags_of_call(call));
    fenv_set(FENV_NEAREST);
    ++g_mode_calls;
  }

  for (ptrdiff_t at = 0; at < g_extent; ++at) {
    if (!g_writable[at] && g_arena[at] != g_before[at]) {
      char what[96];
      snprintf(what, sizeof what, "the call changed the byte at %ld, outside its elements",
               (long)at);
      fail(call, 0, what);
    }
  }
  size_t codes = 0;
  for (size_t k = 0; k < n && call->status >= 0; ++k) {
    const unsigned char code = g_arena[call->status + (ptrdiff_t)k];
    if (code > CXFUN_BATCH_MATH_ERROR) fail(call, k, "a status byte that is no status code");
    if (code != CXFUN_BATCH_OK && !g_ending) fail(call, k, "the element's status is not OK");
    if (code != CXFUN_BATCH_OK) ++codes;
  }
  if (result != codes) fail(call, 0, "the return value is not the count of codes other than OK");
  /* A repeated request must give every element the same answer. */
  for (size_t k = 1; k < n && call->lines == 1; ++k) {
    if (memcmp(g_arena + element_at(&call->w, k), g_arena + element_at(&call->w, 0), 16) != 0 ||
        (call->status >= 0 && g_arena[call->status + (ptrdiff_t)k] != g_arena[call->status])) {
      fail(call, k, "the elements of a repeated request differ");
    }
  }

  for (size_t k = 0; k < call->lines; ++k) {
    Line* line = &g_ring[call->slot[k]];
    line->answered = 1;
    line->code = call->status < 0 ? 0 : g_arena[call->status + (ptrdiff_t)k];
    line->re = load_bits(element_at(&call->w, k));
    line->im = load_bits(element_at(&call->w, k) + 8);
  }
  if (g_mode_count > 1) {
    memcpy(g_first, g_arena, (size_t)g_extent);
    for (int i = 1; i < g_mode_count; ++i) run_in_mode(call, i, result, complex_input, has_base);
  }
  call->lines = 0;
}

static void print_answer(const Line* line) {
  if (g_ending) printf("%u ", (unsigned)line->code);
  corpus_print_bits(stdout, line->re);
  putchar(' ');
  corpus_print_bits(stdout, line->im);
  if (g_ending) print_messages(line);
  putchar('\n');
}

/* The calls being gathered, one per function, with the number of requests
 * each wants and, for a repeated request, its element count. */
static Call g_calls[CORPUS_FUNCTIONS];
static size_t g_wanted[CORPUS_FUNCTIONS];
static size_t g_repeat[CORPUS_FUNCTIONS];

static void send(int function) {
  Call* call = &g_calls[function];
  if (call->lines == 0) return;
  call->function = function;
  call->n = g_repeat[function] > 0 ? g_repeat[function] : call->lines;
  answer(call);
}

int main(int argc, char** argv) {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (argc == 2 && strcmp(argv[1], "--level") == 0) {
    printf("%s\n", cxfun_batch_simd_level());
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "--modes") == 0) {
    g_mode_count = fenv_parse_modes("batch_lines", argv[2], g_modes);
    if (g_mode_count == 0) return 2;
    fenv_install_trap_handler();
  } else if (argc > 2 || (argc == 2 && strcmp(argv[1], "--ending") != 0)) {
    fprintf(stderr, "usage: batch_lines [--ending | --level | --modes LIST] < REQUESTS\n");
    return 2;
  }
  g_ending = argc == 2;

  char text[512];
  long read = 0;    /* lines read */
  long printed = 0; /* lines printed */
  while (fgets(text, sizeof text, stdin) != NULL) {
    Line* line = &g_ring[read % kRing];
    const size_t slot = (size_t)(read % kRing);
    ++read;
    line->number = read;
    line->answered = 0;
    if (!corpus_parse(text, &line->request)) {
      fprintf(stderr, "batch_lines: line %ld cannot be read\n", read);
      return 2;
    }
    const int function = line->request.function;
    Call* call = &g_calls[function];
    while (call->lines == 0) {
      /* A new call of this function: its length, 0 giving an empty call
       * and a new draw, and whether it repeats one request. */
      g_wanted[function] = below(kMaxBatch + 1);
      g_repeat[function] = 0;
      if (g_wanted[function] == 0) {
        empty_call(function, slot);
        continue;
      }
      if (one_in(16)) {
        g_repeat[function] = g_wanted[function];
        g_wanted[function] = 1;
      }
      break;
    }
    call->slot[call->lines++] = slot;
    if (call->lines == g_wanted[function]) send(function);
    if (read - printed >= kWindow) {
      for (int f = 0; f < CORPUS_FUNCTIONS; ++f) send(f);
    }
    for (; printed < read && g_ring[printed % kRing].answered; ++printed) {
      print_answer(&g_ring[printed % kRing]);
    }
  }
  for (int f = 0; f < CORPUS_FUNCTIONS; ++f) send(f);
  for (; printed < read && g_ring[printed % kRing].answered; ++printed) {
    print_answer(&g_ring[printed % kRing]);
  }
  if (printed != read || ferror(stdin)) {
    fprintf(stderr, "batch_lines: %ld of %ld lines answered\n", printed, read);
    return 1;
  }
  if (g_mode_count > 0) fenv_summary("batch_lines", g_modes, g_mode_count, g_mode_calls);
  if (fflush(stdout) != 0) return 1;
  return fenv_failures == 0 ? 0 : 1;
}
