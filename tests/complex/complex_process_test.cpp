// What a host process sees when the numerical layer reports or ends it:
// printed lines on standard output, the fatal math message on standard error,
// and the exit status, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host_cases.h"
#include "messages.h"

namespace cxfun {
namespace {

using testing::HostCase;
using testing::kArctangentAtI;
using testing::kContinuation;
using testing::kStopped;
using testing::traceback_heading;
using testing::traceback_line;

// The singular-point report of the arctangent for z = (-0, -1): the longer
// text moves the line breaks.
const std::string kSingularAtMinusI =
    "\n *** TERMINAL ERROR 5 from ZATAN.  Z =\n" + kContinuation +
    "(-0.000000000000000D+00,-1.000000000000000D+00) is so close to \n" + kContinuation +
    "+i or -i that all precision is lost because DATAN is nearly \n" + kContinuation +
    "singular.\n";

// Builds the expected standard output for a modulus overflow. It starts with ZA1S's header with
// the codes 5 and 4 and the message around z as the library prints it, then a traceback of ZA1S,
// the caller and USER. z is passed as text because its printed form differs between a finite part
// and Infinity.
std::string overflow_report(const std::string& z, const std::string& caller) {
  return testing::header(5, 4, "ZA1S") + ".  The function overflows because Z =\n" + kContinuation +
         z + " is too large.\n" + traceback_heading() + traceback_line("ZA1S", 5, 4, true) +
         traceback_line(caller, 0, 0, false) + traceback_line("USER", 0, 0, false);
}

// The host's line for a result that returns.
std::string result_line(double re, double im) {
  // 64 bytes hold two %.17g values of at most 24 characters each, plus the space, the newline and
  // the terminator.
  char line[64];
  // 17 significant digits tell any two doubles apart, so a result that moves by one ulp no longer
  // matches its row.
  std::snprintf(line, sizeof line, "%.17g %.17g\n", re, im);
  return line;
}

// Builds the expected standard error for a fatal math error, with \r\n line ends. A true domain
// picks M6201 and DOMAIN; false picks M6202 and SING, as the row for the logarithm of R = 0 uses.
std::string math_error(const char* function, bool domain) {
  return std::string("\r\nrun-time error M") + (domain ? "6201" : "6202") + ": MATH\r\n- " +
         function + ": " + (domain ? "DOMAIN" : "SING") + " error\r\n";
}

// The exit status after a fatal math error.
constexpr int kMathError = 3;

// As the rows below are written, a row without an exit status is a call that returns and prints
// its result line. A kStopped row expects the report on standard output. A kMathError row expects
// empty standard output and the message on standard error.
TEST(ComplexProcessTest, Table) {
  // atan(0, -1) reports Z with a +0 real part, while atanh(-1, 0) reaches ZATAN with t = (-0, -1).
  // The longer text of kSingularAtMinusI moves its line breaks, so the two rows need separate
  // strings.
  const std::vector<HostCase> cases = {
      {{"atan", "0.3", "0.4"},
       result_line(0.3373704711117763, 0.3790868723420221),
       "an ordinary call prints nothing of its own"},
      {{"atan", "0", "1"},
       kArctangentAtI,
       "z = i: the terminal error replaces the warning, no traceback at level 2",
       kStopped},
      {{"atan", "0", "-1"},
       "\n *** TERMINAL ERROR 5 from ZATAN.  Z =\n" + kContinuation +
           "(0.000000000000000D+00,-1.000000000000000D+00) is so close to \n" + kContinuation +
           "+i or -i that all precision is lost because DATAN is nearly \n" + kContinuation +
           "singular.\n",
       "z = -i",
       kStopped},
      {{"atanh", "1", "0"},
       kArctangentAtI + traceback_heading() + traceback_line("ZATAN", 5, 5, true) +
           traceback_line("ZATANH", 0, 0, false) + traceback_line("USER", 0, 0, false),
       "atanh 1 reaches +i one level deeper",
       kStopped},
      {{"atanh", "-1", "0"},
       kSingularAtMinusI + traceback_heading() + traceback_line("ZATAN", 5, 5, true) +
           traceback_line("ZATANH", 0, 0, false) + traceback_line("USER", 0, 0, false),
       "atanh -1 reports t = (-0, -1)",
       kStopped},
      {{"asin", "1.5e308", "1.5e308"},
       overflow_report("(1.500000000000000+308,1.500000000000000+308)", "ZASIN"),
       "modulus overflow, reported by ZA1S under ZASIN",
       kStopped},
      {{"atan", "inf", "1"},
       overflow_report("(Infinity,1.000000000000000D+00)", "ZATAN"),
       "an infinite part overflows the modulus",
       kStopped},
      {{"asin", "nan", "0"}, "", "NaN real input", kMathError, math_error("sqrt", true)},
      {{"acos", "1", "inf"},
       "",
       "an infinite b makes Re z NaN",
       kMathError,
       math_error("sqrt", true)},
      {{"atan", "nan", "0"},
       "",
       "NaN input to the arctangent",
       kMathError,
       math_error("sqrt", true)},
      {{"asinh", "0.5", "nan"}, "", "NaN imaginary input", kMathError, math_error("sqrt", true)},
      {{"acosh", "nan", "1"}, "", "NaN input to acosh", kMathError, math_error("sqrt", true)},
      {{"atanh", "nan", "nan"}, "", "NaN input to atanh", kMathError, math_error("sqrt", true)},
      {{"ZA1S", "-inf", "inf"}, "", "two infinite parts", kMathError, math_error("sqrt", true)},
      {{"ZL1G", "0", "0"}, "", "logarithm of R = 0", kMathError, math_error("log", false)},
      {{"ZL1G", "nan", "0"}, "", "logarithm of a NaN R", kMathError, math_error("log", true)},
      {{"ZARG", "nan", "1"}, "", "arctangent of a NaN part", kMathError, math_error("atan2", true)},
      {{"ZASIN", "1e8", "-1e8"},
       result_line(0.7853981633974483, -19.460401514792284),
       "the small root no longer cancels to 0"},
  };
  testing::check_host_cases(HOST_COMPLEX, cases);
}

}  // namespace
}  // namespace cxfun
