// Message parameters. A reporting routine stores the values its message needs
// under a kind letter and an index 1..9: an integer, a complex value or a
// text, each kept as what it is (error_state.h). Composing a message
// replaces each placeholder "%(" kind index ")" that has a stored value by
// that value's text, which for an integer or a complex value is written out
// only then, exactly as it would have been when stored. All working texts
// are fixed arrays; nothing is allocated.
#include "errors/parameters.h"

#include <cmath>
#include <cstring>

#include "errors/error_state.h"
#include "machine/machine.h"
#include "runtime/decimal_digits.h"
#include "text/text.h"

namespace cxfun {

namespace {

constexpr char kBlank[1] = {' '};
constexpr int kTextParamCapacity = 255;
constexpr int kIntegerField = 14;
constexpr int kDoubleField = 24;
constexpr int kComplexText = 1 + kDoubleField + 1 + kDoubleField + 1;

// Renders a double as the message texts show it: 16 significant digits with a
// two-digit exponent after "D" or, beyond 99, a three-digit exponent with no
// letter ('1.500000000000000D+00', '-1.000000000000000+300'); zeros keep their
// sign; 'Infinity', '-Infinity' and 'NaN' (of either sign). Returns the length.
int render_double(double v, char* out) {
  int n = 0;
  if (std::isnan(v)) {
    std::memcpy(out, "NaN", 3);
    return 3;
  }
  if (std::signbit(v)) out[n++] = '-';
  if (std::isinf(v)) {
    std::memcpy(out + n, "Infinity", 8);
    return n + 8;
  }
  // The exact binary value rounded to 16 digits, halfway cases to even; a
  // rounding that carries moves to the next exponent (the double nearest
  // 1e99 lies just below it and gives 1.000000000000000D+99).
  const DecimalDigits d = decimal_digits_16(v);
  const bool negative_exponent = d.exponent < 0;
  const int exponent = negative_exponent ? -d.exponent : d.exponent;

  out[n++] = d.digits[0];
  out[n++] = '.';
  for (int k = 1; k < 16; ++k) out[n++] = d.digits[k];
  if (exponent <= 99) out[n++] = 'D';
  out[n++] = negative_exponent ? '-' : '+';
  if (exponent > 99) out[n++] = static_cast<char>('0' + exponent / 100);
  out[n++] = static_cast<char>('0' + exponent / 10 % 10);
  out[n++] = static_cast<char>('0' + exponent % 10);
  return n;
}

// The decimal text of an integer, written right-justified into field; gives
// where it starts and its length, or false where it does not fit.
bool integer_text(int value, char (&field)[kIntegerField], int& first, int& length) {
  int status = 0;
  TXIFMT(value, field, kIntegerField, status);
  first = TXVRFY(field, kIntegerField, " ", 1);
  length = kIntegerField + 1 - first;
  return status == 0;
}

// "(" real part "," imaginary part ")"; returns the length.
int complex_text(const Complex& z, char (&text)[kComplexText]) {
  int n = 0;
  text[n++] = '(';
  n += render_double(z.re, text + n);
  text[n++] = ',';
  n += render_double(z.im, text + n);
  text[n++] = ')';
  return n;
}

// Whether the store takes an entry under index whose text is given with
// `given` characters (before any trailing blanks are dropped): not for an
// index of 0 or beyond 9 in magnitude, nor where the entry would pass the
// store's capacity, reckoned with the given length.
bool takes_entry(const ErrorState& s, int index, int given) {
  if (index == 0 || index < -9 || index > 9) return false;
  return static_cast<long long>(s.param_end) + given + 8 <= kParamCapacity;
}

// Appends a parameter whose text has text_length characters, given with
// `given`, and whose value is `size` bytes at `value`, where the store takes
// it.
void append_param(char kind, int index, int given, int text_length, ParamForm form,
                  const void* value, int size) {
  ErrorState& s = ensure_error_state();
  const int end = s.param_end;
  if (!takes_entry(s, index, given)) return;
  // Neither limit can be reached while the capacity is kept (error_state.h).
  const int used =
      s.param_count == 0 ? 0 : s.params[s.param_count - 1].first + s.params[s.param_count - 1].size;
  if (s.param_count == kParamLimit || used + size > kParamValueCapacity) return;

  MessageParam& e = s.params[s.param_count++];
  e.kind = kind;
  e.index = static_cast<std::uint8_t>(index < 0 ? -index : index);
  e.form = form;
  e.first = static_cast<std::uint16_t>(used);
  e.size = static_cast<std::uint16_t>(size);
  if (size > 0) std::memmove(s.param_values + used, value, static_cast<std::size_t>(size));

  // The entry counts "*" kind index "*", the length's digits, "%" and the
  // text, from the position after the last entry (1 in an empty store).
  const int p = end == 1 ? 1 : end + 1;
  const int digits = text_length < 10 ? 1 : text_length < 100 ? 2 : 3;
  s.param_end = p + 4 + digits + text_length;
}

// The first parameter stored under kind (compared without regard to case)
// and index digit, or null.
const MessageParam* find_param(const ErrorState& s, char kind, char digit) {
  for (int k = 0; k < s.param_count; ++k) {
    const MessageParam& e = s.params[k];
    if (e.index == digit - '0' && TXCMPI(&e.kind, 1, &kind, 1) == 0) return &e;
  }
  return nullptr;
}

// The text a stored value stands for in a message: the text itself, or the
// integer or complex value written out into work. Returns its length.
int param_text(const ErrorState& s, const MessageParam& e, char (&work)[kComplexText],
               const char*& text) {
  const char* value = s.param_values + e.first;
  switch (e.form) {
    case ParamForm::kInteger: {
      int v = 0;
      std::memcpy(&v, value, sizeof v);
      char field[kIntegerField];
      int first = 0;
      int length = 0;
      integer_text(v, field, first, length);
      std::memcpy(work, field + (first - 1), static_cast<std::size_t>(length));
      text = work;
      return length;
    }
    case ParamForm::kComplex: {
      Complex z;
      std::memcpy(&z.re, value, sizeof z.re);
      std::memcpy(&z.im, value + sizeof z.re, sizeof z.im);
      text = work;
      return complex_text(z, work);
    }
    case ParamForm::kText:
      break;
  }
  text = value;
  return e.size;
}

// msg(1:5) is "%(", a kind letter of the set ACDIKLRSZ in either case, a
// digit 1 to 9 and ")".
bool is_placeholder(const char* msg) {
  return msg[0] == '%' && msg[1] == '(' && msg[4] == ')' && msg[3] >= '1' && msg[3] <= '9' &&
         TXFNDI("ACDIKLRSZ", 9, msg + 2, 1) != 0;
}

}  // namespace

void ERPUT(const char* kind, int index, int length, const char* text) {
  // A negative length is an empty text.
  const int given = length > 0 ? length : 0;
  if (!takes_entry(ensure_error_state(), index, given)) return;
  // A positive index drops trailing blanks; a text of blanks only, or an
  // empty one, is then stored as one blank. A negative index keeps the text
  // as given.
  const char* stored = text;
  int stored_length = given;
  if (index > 0) {
    while (stored_length > 0 && text[stored_length - 1] == ' ') --stored_length;
    if (stored_length == 0) {
      stored = kBlank;
      stored_length = 1;
    }
  }
  append_param(kind[0], index, given, stored_length, ParamForm::kText, stored, stored_length);
}

void ERPUTI(int index, int value) {
  ensure_error_state();

  char field[kIntegerField];
  int first = 0;
  int length = 0;
  if (integer_text(value, field, first, length) && index >= 1 && index <= 9) {
    append_param('I', index, length, length, ParamForm::kInteger, &value, sizeof value);
  }
}

void ERPUTL(int index, const char* text, int length) {
  ensure_error_state();

  // The text is copied first, so that it may even lie in the store itself.
  const int n = length < kTextParamCapacity ? length : kTextParamCapacity;
  char work[kTextParamCapacity];
  if (n > 0) {
    int status = 0;
    TXMOVE(text, 1, n, n, work, 1, n, kTextParamCapacity, status);
  }
  if (index != 0 && index >= -9 && index <= 9) ERPUT("L", index, n, work);
}

void ERPUTZ(int index, const Complex& z) {
  ensure_error_state();

  // The text is written now only for its length, which the store counts.
  char text[kComplexText];
  const int n = complex_text(z, text);
  if (index >= 1 && index <= 9) {
    char value[2 * sizeof(double)];
    std::memcpy(value, &z.re, sizeof z.re);
    std::memcpy(value + sizeof z.re, &z.im, sizeof z.im);
    append_param('Z', index, n, n, ParamForm::kComplex, value, sizeof value);
  }
}

void compose_message(const char* msg, int length) {
  ErrorState& s = ensure_error_state();
  char* message = s.message;
  const int ml = length < kMessageCapacity ? length : kMessageCapacity;
  message[0] = '.';
  message[1] = ' ';
  message[2] = ' ';
  int out = 3;  // characters composed so far

  int i = 1;
  while (i <= ml - 4) {
    const MessageParam* e = nullptr;
    if (is_placeholder(msg + (i - 1))) e = find_param(s, msg[i + 1], msg[i + 2]);
    if (e != nullptr) {
      char work[kComplexText];
      const char* text = nullptr;
      const int stored = param_text(s, *e, work, text);
      const int n = stored < kMessageCapacity - out ? stored : kMessageCapacity - out;
      // An empty value leaves the placeholder as written.
      if (n > 0) {
        std::memcpy(message + out, text, static_cast<std::size_t>(n));
        out += n;
        i += 5;
        if (out == kMessageCapacity) {
          s.message_length = out;  // the rest of msg does not fit
          return;
        }
        continue;
      }
    }
    // No placeholder, no stored value, or an empty one: the character as written.
    if (out < kMessageCapacity) message[out++] = msg[i - 1];
    ++i;
  }
  // The last four characters cannot start a placeholder.
  for (; i <= ml && out < kMessageCapacity; ++i) message[out++] = msg[i - 1];
  s.message_length = out;
}

}  // namespace cxfun
