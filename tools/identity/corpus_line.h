/* The lines of the identity check's corpora, as the C line hosts and the
 * ending table read them: "FUNCTION A B [BASE]", the function one of the
 * ten short names and each number in the form the corpus generator writes:
 *   0x1.HHHp+E   a normal double (C99 hexadecimal float, as glibc prints it)
 *   0x0.HHHp-1022  a subnormal one, 0x0p+0 a zero
 *   inf          an infinity
 *   nan          the quiet NaN 0x7ff8000000000000
 *   nan(0xP)     the quiet NaN with the payload P (what glibc's strtod reads)
 *   snan(0xP)    the signalling NaN with the payload P (P > 0)
 * each with an optional leading '-'. The numbers are decoded into bit
 * patterns directly, so no run time's strtod is involved and a signalling
 * NaN never passes through a floating-point register.
 *
 * Answers are printed as bit patterns, 16 lower-case hexadecimal digits. */
#ifndef CXFUN_TOOLS_IDENTITY_CORPUS_LINE_H
#define CXFUN_TOOLS_IDENTITY_CORPUS_LINE_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* The order of the ten names is the line hosts' own; CORPUS_LOG and
 * CORPUS_CDLOG index the two with a base. */
static const char* const corpus_functions[] = {"sqrt", "ln",   "log",   "cdlog", "asin",
                                               "acos", "atan", "asinh", "acosh", "atanh"};
enum { CORPUS_FUNCTIONS = 10, CORPUS_LOG = 2, CORPUS_CDLOG = 3 };

/* One request: the function's index and its inputs' bits (a, b and, for
 * log, the base; for cdlog a is x and b the base). */
typedef struct {
  int function;
  int count;
  uint64_t arg[3];
} CorpusLine;

static inline int corpus_hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

/* The payload of "(0xP)" after a NaN's name, below 2^51; returns the text
 * after it, or NULL. */
static inline const char* corpus_payload(const char* text, uint64_t* payload) {
  *payload = 0;
  if (strncmp(text, "(0x", 3) != 0) return NULL;
  int digits = 0;
  for (text += 3; corpus_hex_digit(*text) >= 0; ++text, ++digits) {
    if (digits == 13) return NULL;
    *payload = *payload << 4 | (uint64_t)corpus_hex_digit(*text);
  }
  if (digits == 0 || *text != ')' || *payload >> 51 != 0) return NULL;
  return text + 1;
}

/* Decodes one number; returns 0 if the text is not in the corpus's form. */
static inline int corpus_decode(const char* text, uint64_t* result) {
  uint64_t bits = 0;
  if (*text == '-') {
    bits = UINT64_C(0x8000000000000000);
    ++text;
  }
  if (strcmp(text, "inf") == 0) {
    bits |= UINT64_C(0x7ff0000000000000);
  } else if (strcmp(text, "nan") == 0) {
    bits |= UINT64_C(0x7ff8000000000000);
  } else if (strncmp(text, "nan(", 4) == 0 || strncmp(text, "snan(", 5) == 0) {
    const int quiet = text[0] == 'n';
    uint64_t payload;
    const char* end = corpus_payload(text + (quiet ? 3 : 4), &payload);
    if (end == NULL || *end != '\0' || (!quiet && payload == 0)) return 0;
    bits |= (quiet ? UINT64_C(0x7ff8000000000000) : UINT64_C(0x7ff0000000000000)) | payload;
  } else {
    if (text[0] != '0' || text[1] != 'x' || (text[2] != '0' && text[2] != '1')) return 0;
    const int lead = text[2] - '0';
    text += 3;
    uint64_t fraction = 0;
    int digits = 0;
    if (*text == '.') {
      for (++text; corpus_hex_digit(*text) >= 0; ++text, ++digits) {
        if (digits == 13) return 0;
        fraction = fraction << 4 | (uint64_t)corpus_hex_digit(*text);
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
  *result = bits;
  return 1;
}

/* Reads one line; returns 0 if it is not a request of the corpus's form. */
static inline int corpus_parse(const char* text, CorpusLine* line) {
  char name[16], words[3][64], extra[2];
  const int count =
      sscanf(text, "%15s %63s %63s %63s %1s", name, words[0], words[1], words[2], extra);
  line->function = -1;
  line->arg[2] = 0;
  for (int i = 0; count >= 3 && i < CORPUS_FUNCTIONS; ++i) {
    if (strcmp(name, corpus_functions[i]) == 0) line->function = i;
  }
  if (line->function < 0) return 0;
  line->count = line->function == CORPUS_LOG ? 3 : 2;
  if (count != line->count + 1) return 0;
  for (int i = 0; i < line->count; ++i) {
    if (!corpus_decode(words[i], &line->arg[i])) return 0;
  }
  return 1;
}

/* The 16 hexadecimal digits of a bit pattern, in two halves so that a C
 * run time without "%llx" prints them too. */
static inline void corpus_print_bits(FILE* stream, uint64_t bits) {
  fprintf(stream, "%08lx%08lx", (unsigned long)(bits >> 32), (unsigned long)(bits & 0xffffffffu));
}

#endif
