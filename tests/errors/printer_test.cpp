// The printed layout of recorded messages: header line, first-line split,
// continuation lines, "%/" marks, the traceback and its number fields, and
// the first-letter rule. Every case runs the host as a subprocess and
// compares its output byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_cases.h"
#include "messages.h"

namespace cxfun {
namespace {

using testing::check_host_cases;
using testing::HostCase;
using testing::kContinuation;
using testing::kStopped;
using testing::one_line_message;
using testing::traceback_heading;
using testing::traceback_line;

// The host of every process-level case here.
const std::string kHost = HOST_ERRORS;

// 200 letters, cycling through the alphabet, so a lost or repeated letter shows.
std::string long_word() {
  std::string word;
  for (int k = 0; k < 200; ++k) word += static_cast<char>('A' + k % 26);
  return word;
}

const std::string kWarningHeader = testing::header(6, 2, "ZATAN") + ".";  // R = 46

TEST(PrinterTest, HeaderAndContinuationLines) {
  // The word has no blank, so the printer has to cut it at fixed widths; the cases expect 64
  // letters per continuation line, and 200 = 64 + 64 + 64 + 8.
  const std::string word = long_word();
  // The 42 x's end the first line, so the blanks after them fall at the break; the 63 y's plus the
  // blank kept after them fill one continuation line of 64.
  const std::string x42(42, 'x');
  const std::string y63(63, 'y');
  // Each case gives the host's arguments, the exact bytes expected on output and a description,
  // plus kStopped where the host must stop; a name pushed with a trailing blank, such as 'ZATAN ',
  // prints without it.
  const std::vector<HostCase> cases = {
      {{"push", "ZATAN ", "mes", "6", "2", "Z is close to i.", "say", "back"},
       kWarningHeader + "  Z is close to i.\nback\n",
       "a message that fits is the header line alone, no traceback at depth 2"},
      {{"push",   "A",   "mes", "1", "1", "n",      "erprnt", "mes", "2", "1", "a",
        "erprnt", "mes", "4",   "1", "f", "erprnt", "mes",    "5",   "1", "t"},
       "\n *** NOTE     ERROR 1 from A.  n\n\n *** ALERT    ERROR 1 from A.  a\n"
       "\n *** FATAL    ERROR 1 from A.  f\n\n *** TERMINAL ERROR 1 from A.  t\n",
       "type names padded to eight characters"},
      {{"push", "ZATAN ", "mes", "3", "2", "close", "erputz", "1", "0", "1", "mes", "5", "5",
        "Z = %(Z1) is so close to +i or -i that all precision is lost because DATAN is "
        "nearly singular."},
       testing::kArctangentAtI,
       "the terminal error of ZATAN at i: lines broken after a blank keep it"},
      {{"push", "ZATAN ", "mes", "6", "2", "First part%/second part"},
       kWarningHeader + "  First part\n" + kContinuation + "second part\n",
       "a mark ends the first line"},
      {{"push", "ZATAN ", "mes", "6", "2", "a%/"},
       kWarningHeader + "  a\n *** \n",
       "a mark at the end gives a last line with no characters"},
      {{"push", "ZATAN ", "mes", "6", "2", "a%/%/b"},
       kWarningHeader + "  a\n *** \n" + kContinuation + "b\n",
       "two marks in a row give an empty line between"},
      {{"push", "ZATAN ", "mes", "6", "2", word},
       kWarningHeader + " \n" + kContinuation + word.substr(0, 64) + "\n" + kContinuation +
           word.substr(64, 64) + "\n" + kContinuation + word.substr(128, 64) + "\n" +
           kContinuation + word.substr(192) + "\n",
       "a 200-letter word: first line ends at the blank in position 3, then 64, 64, 64, 8"},
      {{"push", "ZATAN ", "mes", "6", "2", x42 + "  next last"},
       kWarningHeader + "  " + x42 + "\n" + kContinuation + "next last\n",
       "after a break at a blank one more blank is dropped"},
      {{"push", "ZATAN ", "mes", "6", "2", x42 + "  next%/last"},
       kWarningHeader + "  " + x42 + "\n" + kContinuation + " next\n" + kContinuation + "last\n",
       "a mark further on keeps the leading blank of the first continuation line"},
      {{"push", "ZATAN ", "mes", "6", "2", x42 + " " + y63 + "  zz%/w"},
       kWarningHeader + "  " + x42 + "\n" + kContinuation + y63 + " \n" + kContinuation + "zz\n" +
           kContinuation + "w\n",
       "a line broken at a blank keeps it; the next drops one blank and stops at the mark"},
      {{"push", "ZATAN ", "mes", "6", "2", x42 + "  " + std::string(70, 'z') + "%/e"},
       kWarningHeader + "  " + x42 + "\n" + kContinuation + " " + std::string(63, 'z') + "\n" +
           kContinuation + "zzzzzzz\n" + kContinuation + "e\n",
       "a kept leading blank is no place to break the line"},
      {{"push", "ZATAN ", "mes", "6", "2", "x", "erprnt", "say", "done"},
       kWarningHeader + "  x\ndone\n",
       "a second ERPRNT writes nothing"},
  };
  // Each case runs as its own host process, so a case that stops cannot leave state behind for the
  // next.
  check_host_cases(kHost, cases);
}

// Written out in full, the one report whose expected bytes no builder makes;
// the builders the other cases use must make the same bytes.
TEST(PrinterTest, OverflowReportOfZA1SThroughZASIN) {
  // A terminal error recorded by ZA1S when ZASIN calls it: %(Z1) is replaced by the pair that
  // erputz stored, and the traceback lists the levels from the top down to the user level.
  const std::string report =
      "\n"
      " *** TERMINAL ERROR 4 from ZA1S.  The function overflows because Z =\n"
      " ***          (1.500000000000000+308,1.500000000000000+308) is too large.\n"
      "     Here is a traceback of subprogram calls in reverse order:\n"
      "     Routine name                    Error type  Error code\n"
      "     ------------                    ----------  ----------\n"
      "     ZA1S                                 5           4    (Called internally)\n"
      "     ZASIN                                0           0\n"
      "     USER                                 0           0\n";
  // Pushes ZASIN and then ZA1S, stores the complex pair as parameter 1 and records type 5 with
  // code 4; the expected bytes end before 'not reached', so the process stops at the pop of ZA1S.
  check_host_cases(
      kHost, {{{"push", "ZASIN ", "push", "ZA1S  ", "erputz", "1", "1.5e308", "1.5e308", "mes", "5",
                "4", "The function overflows because Z = %(Z1) is too large.", "pop", "ZA1S  ",
                "say", "not reached"},
               report,
               "nine lines, then the pop of ZA1S stops",
               kStopped}});
  // Checks the builders against the literal; only the ZA1S line carries the 'Called internally'
  // mark, because ZASIN, not the user level, called it.
  EXPECT_EQ(testing::header(5, 4, "ZA1S") + ".  The function overflows because Z =\n" +
                kContinuation + testing::rendered(1.5e308, 1.5e308) + " is too large.\n" +
                traceback_heading() + traceback_line("ZA1S", 5, 4, true) +
                traceback_line("ZASIN", 0, 0, false) + traceback_line("USER", 0, 0, false),
            report);
  // A seven-digit code does not fit the traceback's code column, which then holds six asterisks,
  // while the header in TracebackNamesAndNumbers still prints all seven digits.
  EXPECT_EQ(traceback_line("B", 5, 1234567, true),
            "     B                                    5      ******    (Called internally)\n");
}

TEST(PrinterTest, TracebackNamesAndNumbers) {
  // These cases pin down how pushed names print: 'ab cd' is cut at its blank in the header but
  // appears whole in the traceback, and 'zASIN' appears as ZASIN in both.
  const std::vector<HostCase> cases = {
      {{"push", "zASIN ", "push", "ab cd", "mes", "5", "1", "x"},
       one_line_message(5, 1, "ab", "x") + traceback_heading() +
           traceback_line("ab cd", 5, 1, true) + traceback_line("ZASIN", 0, 0, false) +
           traceback_line("USER", 0, 0, false),
       "header name ends at its first blank; 'zASIN' prints raised"},
      {{"push", "ab cd", "push", "zASIN ", "mes", "5", "1", "x"},
       one_line_message(5, 1, "ZASIN", "x") + traceback_heading() +
           traceback_line("ZASIN", 5, 1, true) + traceback_line("ab cd", 0, 0, false) +
           traceback_line("USER", 0, 0, false),
       "first-letter rule in the header; 'ab cd' whole in the traceback"},
      {{"push", "A", "push", "B", "mes", "5", "1234567", "x"},
       one_line_message(5, 1234567, "B", "x") + traceback_heading() +
           traceback_line("B", 5, 1234567, true) + traceback_line("A", 0, 0, false) +
           traceback_line("USER", 0, 0, false),
       "a seven-digit code prints in the header, as asterisks in the traceback"},
      {{"push", "A", "push", "B", "mes", "5", "123456", "x"},
       one_line_message(5, 123456, "B", "x") + traceback_heading() +
           traceback_line("B", 5, 123456, true) + traceback_line("A", 0, 0, false) +
           traceback_line("USER", 0, 0, false),
       "a six-digit code fills its columns"},
  };
  check_host_cases(kHost, cases);
}

}  // namespace
}  // namespace cxfun
