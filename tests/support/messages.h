// Expected printed error messages, built as the error printer writes them:
// an empty line and the header " *** <type name> ERROR <code> from
// <routine>" with the start of the message; continuation lines " *** " and
// nine blanks; and, below level 2, the traceback: three heading lines, then
// one line a level from the top down. Every line ends with a line feed.
#ifndef CXFUN_TESTS_SUPPORT_MESSAGES_H
#define CXFUN_TESTS_SUPPORT_MESSAGES_H

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace cxfun::testing {

// What a continuation line starts with: " *** " and nine blanks.
inline const std::string kContinuation = " ***          ";

// A type's printed name, eight characters: 1 to 7 are NOTE, ALERT, WARNING,
// FATAL, TERMINAL, WARNING, FATAL, anything else UNKNOWN.
inline std::string type_name(int type) {
  static const char* const kNames[] = {"NOTE    ", "ALERT   ", "WARNING ", "FATAL   ",
                                       "TERMINAL", "WARNING ", "FATAL   "};
  return type >= 1 && type <= 7 ? kNames[type - 1] : "UNKNOWN ";
}

// A routine name as printed: a lower-case first letter before an upper-case
// second letter is raised ("zASIN" prints as "ZASIN").
inline std::string printed_name(std::string name) {
  if (name.size() > 1 && name[1] >= 'A' && name[1] <= 'Z' && name[0] >= 'a' && name[0] <= 'z') {
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  }
  return name;
}

// The stack's copy of a pushed name: its first 32 characters, blank-padded.
inline std::string stored_name(std::string_view name) {
  std::string stored(name.substr(0, 32));
  stored.resize(32, ' ');
  return stored;
}

// An integer right-justified in six columns, six asterisks when it needs more.
inline std::string field6(int value) {
  const std::string digits = std::to_string(value);
  return digits.size() > 6 ? "******" : std::string(6 - digits.size(), ' ') + digits;
}

// The empty line and the header line up to the routine's name as printed
// (up to its first blank, first letter raised where the rule says). The
// message's first line (".  text") and the line feed follow it.
inline std::string header(int type, int code, std::string_view routine) {
  return "\n *** " + type_name(type) + " ERROR " + std::to_string(code) + " from " +
         std::string(routine);
}

// A whole message that fits on its header line: header, ".  ", the text.
inline std::string one_line_message(int type, int code, std::string_view routine,
                                    std::string_view text) {
  return header(type, code, routine) + ".  " + std::string(text) + "\n";
}

// The three heading lines of a traceback.
inline std::string traceback_heading() {
  return "     Here is a traceback of subprogram calls in reverse order:\n"
         "     Routine name                    Error type  Error code\n"
         "     ------------                    ----------  ----------\n";
}

// One traceback line: five blanks, the name as printed in 32 columns, the
// type and the code in six columns each with six blanks between them, and
// "(Called internally)" after four blanks for a level from 3 up.
inline std::string traceback_line(std::string_view name, int type, int code, bool internal) {
  std::string line = "     " + stored_name(name) + field6(type) + "      " + field6(code);
  if (internal) line += "    (Called internally)";
  return line + "\n";
}

// The terminal error of the arctangent at z = i as printed when ZATAN runs
// at level 2 (no traceback): the header line and three continuation lines.
inline const std::string kArctangentAtI =
    "\n *** TERMINAL ERROR 5 from ZATAN.  Z =\n" + kContinuation +
    "(0.000000000000000D+00,1.000000000000000D+00) is so close to +i \n" + kContinuation +
    "or -i that all precision is lost because DATAN is nearly \n" + kContinuation + "singular.\n";

// A double as message parameters show it: 16 significant digits, the exponent
// after "D" with two digits, or with three digits and no letter beyond 99;
// zeros keep their sign; "Infinity", "-Infinity" and "NaN".
inline std::string rendered(double v) {
  if (std::isnan(v)) return "NaN";
  std::string text = std::signbit(v) ? "-" : "";
  if (std::isinf(v)) return text + "Infinity";
  char digits[40];
  std::snprintf(digits, sizeof digits, "%.15e", std::fabs(v));
  const std::string_view d(digits);
  const std::size_t e = d.find('e');
  const int exponent = std::stoi(std::string(d.substr(e + 1)));
  const int magnitude = exponent < 0 ? -exponent : exponent;
  char tail[8];
  std::snprintf(tail, sizeof tail, magnitude > 99 ? "%c%03d" : "D%c%02d", exponent < 0 ? '-' : '+',
                magnitude);
  return text + std::string(d.substr(0, e)) + tail;
}

// A complex parameter: "(re,im)".
inline std::string rendered(double re, double im) {
  // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) about
  // "(" + std::string when optimising.
  std::string text = "(";
  text += rendered(re);
  text += ',';
  text += rendered(im);
  text += ')';
  return text;
}

}  // namespace cxfun::testing

#endif
