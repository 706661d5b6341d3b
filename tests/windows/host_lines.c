/* Line host for the cross-platform identity check: loads cxfun.dll from its
 * own directory and answers lines "FUNCTION A B [BASE]" from standard input
 * exactly as "cxfun --bits" does on Linux: one line "RE IM" per request, each
 * part as the 16 hexadecimal digits of its IEEE bit pattern, with a bare
 * line feed (standard output is switched to binary mode).
 *
 * The numbers are those the corpus generator writes: C99 hexadecimal floats
 * as glibc prints them (0x1.HHHp+E for normal numbers, 0x0.HHHp-1022 for
 * subnormal ones), inf, -inf, nan and -nan. They are decoded into bit
 * patterns directly, so no run time's strtod is involved.
 *
 * Exit status 0 when every line was answered, 2 for a line it cannot read,
 * 1 when the library cannot be loaded. */
#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

typedef void (*Function4)(const double*, const double*, double*, double*);
typedef void (*Function5)(const double*, const double*, const double*, double*, double*);

static const char* const kNames[] = {"sqrt", "ln",   "log",   "cdlog", "asin",
                                     "acos", "atan", "asinh", "acosh", "atanh"};
enum { kFunctions = sizeof kNames / sizeof kNames[0] };
static void (*g_entries[kFunctions])(void);

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/* Decodes one number; returns 0 if the text is not in the corpus's form. */
static int decode(const char* text, double* value) {
  uint64_t bits = 0;
  if (*text == '-') {
    bits = UINT64_C(0x8000000000000000);
    ++text;
  }
  if (strcmp(text, "inf") == 0) {
    bits |= UINT64_C(0x7ff0000000000000);
  } else if (strcmp(text, "nan") == 0) {
    bits |= UINT64_C(0x7ff8000000000000);
  } else {
    if (text[0] != '0' || text[1] != 'x' || (text[2] != '0' && text[2] != '1')) return 0;
    const int lead = text[2] - '0';
    text += 3;
    uint64_t fraction = 0;
    int digits = 0;
    if (*text == '.') {
      for (++text; hex_digit(*text) >= 0; ++text, ++digits) {
        if (digits == 13) return 0;
        fraction = fraction << 4 | (uint64_t)hex_digit(*text);
      }
    }
    if (*text++ != 'p') return 0;
    const int negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    int exponent = 0;
    for (; *text >= '0' && *text <= '9'; ++text) exponent = exponent * 10 + (*text - '0');
    if (*text != '\0' || exponent > 1100) return 0;
    if (negative) exponent = -exponent;
    fraction <<= 4 * (13 - digits);
    if (lead == 1) {
      if (exponent < -1022 || exponent > 1023) return 0;
      bits |= (uint64_t)(exponent + 1023) << 52 | fraction;
    } else {
      if (fraction != 0 && exponent != -1022) return 0;
      bits |= fraction;
    }
  }
  memcpy(value, &bits, sizeof *value);
  return 1;
}

static void print_bits(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  printf("%08lx%08lx", (unsigned long)(bits >> 32), (unsigned long)(bits & 0xffffffffu));
}

int main(void) {
  _setmode(_fileno(stdout), _O_BINARY);
  HMODULE library = LoadLibraryA("cxfun.dll");
  if (library == NULL) {
    fprintf(stderr, "host_lines: cannot load cxfun.dll\n");
    return 1;
  }
  for (int i = 0; i < kFunctions; ++i) {
    char symbol[32];
    snprintf(symbol, sizeof symbol, "cxfun_%s", kNames[i]);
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
    char name[16], a[64], b[64], c[64];
    const int words = sscanf(line, "%15s %63s %63s %63s", name, a, b, c);
    int function = -1;
    for (int i = 0; words >= 3 && i < kFunctions; ++i) {
      if (strcmp(name, kNames[i]) == 0) function = i;
    }
    double x, y, base = 0.0, re = 0.0, im = 0.0;
    const int is_log = function == 2;
    if (function < 0 || words != (is_log ? 4 : 3) || !decode(a, &x) || !decode(b, &y) ||
        (is_log && !decode(c, &base))) {
      fprintf(stderr, "host_lines: line %ld cannot be read\n", number);
      return 2;
    }
    if (is_log) {
      ((Function5)g_entries[function])(&x, &y, &base, &re, &im);
    } else {
      ((Function4)g_entries[function])(&x, &y, &re, &im);
    }
    print_bits(re);
    putchar(' ');
    print_bits(im);
    putchar('\n');
  }
  return fflush(stdout) == 0 ? 0 : 1;
}
