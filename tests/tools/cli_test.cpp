// The command-line host cxfun as a subprocess: exit status, standard output
// and standard error byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "messages.h"
#include "process_runner.h"

namespace cxfun {
namespace {

using testing::ProcessResult;
using testing::run_process;
using testing::visible;

// One expected run of the program: the arguments after the program name, the bytes fed to standard
// input, and the exact exit status, standard output and standard error. The field why is streamed
// into every failed expectation, so a failing row can be found in its table.
struct Case {
  std::vector<std::string> args;  // after the program name
  std::string input;              // standard input
  // Compared with ProcessResult::exit_status. The tables here use 0 for success, 2 for usage
  // errors, 1 and 3 for a process ended inside the library, and 5 for input or output failures.
  int status;
  // out and err are compared whole with EXPECT_EQ, so each expected string includes every trailing
  // newline, and a correct prefix alone still fails.
  std::string out;
  std::string err;
  const char* why;
};

// Places the program at argv[0] followed by the case's arguments, runs it with the case's input,
// and checks the three results independently, so one case can report several mismatches. Output
// mismatches also print the actual bytes through visible().
void check(const char* program, const Case& c) {
  // The program comes first so the case's arguments keep their positions. In InputOutputErrors the
  // program is /bin/sh and the arguments are "-c" and a shell command line.
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const ProcessResult r = run_process(argv, c.input);
  EXPECT_EQ(r.exit_status, c.status) << c.why;
  EXPECT_EQ(r.out, c.out) << c.why << "\n" << visible(r.out);
  EXPECT_EQ(r.err, c.err) << c.why << "\n" << visible(r.err);
}

// The exact standard-error text for the fatal math error of log: true selects M6201 with DOMAIN,
// false selects M6202 with SING. The lines end in CR LF and an empty line comes first. Base 0 and
// -0 use false; a negative, -inf or NaN base uses true.
std::string fatal_log(bool domain) {
  return std::string("\r\nrun-time error M") + (domain ? "6201" : "6202") +
         ": MATH\r\n- log: " + (domain ? "DOMAIN" : "SING") + " error\r\n";
}

// What cxfun says when the library ends the process during a batch line.
std::string ended_at(int line) {
  // Lines are numbered from 1 in the order read, so a failure on the second request gives
  // ended_at(2).
  return "cxfun: line " + std::to_string(line) +
         ": the library ended the process; the lines after it were not answered\n";
}

// One call per command line: operand forms and the printed forms of results.
TEST(CliTest, OneCall) {
  // Results print as two parts separated by one space, keeping -0 and the sign of a NaN. With
  // --bits each part is 16 lowercase hexadecimal digits. An operand of exactly 16 hexadecimal
  // digits is read as a bit pattern. With 15 digits, a trailing point, or the 0x form, the operand
  // is read as a number: "400000000000000" is 4e14, whose root 2e7 prints as 417312d000000000.
  const Case cases[] = {
      {{"sqrt", "-4", "0"}, "", 0, "0 2\n", "", "square root on the cut"},
      {{"log", "8", "0", "2"}, "", 0, "2.9999999999999996 0\n", "", "log to a real base"},
      {{"cdlog", "8", "2"}, "", 0, "2.9999999999999996 0\n", "", "cdlog"},
      {{"ln", "-0", "-0"}, "", 0, "-inf 3.141592653589793\n", "", "-0 read as negative zero"},
      {{"log", "-1", "0", "0.5"}, "", 0, "-0 -4.532360141827193\n", "", "-0 printed as such"},
      {{"ln", "1", "inf"},
       "",
       0,
       "inf -nan\n",
       "",
       "inf read; the NaN made from numbers is negative"},
      {{"sqrt", "nan", "1"}, "", 0, "nan nan\n", "", "a positive NaN"},
      {{"sqrt", "-nan", "1"}, "", 0, "-nan -nan\n", "", "a negative NaN printed with its sign"},
      {{"ln", "-INFINITY", "0"}, "", 0, "inf 3.141592653589793\n", "", "strtod's spellings"},
      {{"sqrt", "0x1p2", "-0x0p0"}, "", 0, "2 0\n", "", "hexadecimal floats"},
      {{"sqrt", "1.7e308", "1.7e308"},
       "",
       0,
       "1.4325088230154573e+154 5.933645827121221e+153\n",
       "",
       "shortest form with exponent"},
      {{"sqrt", "1e999", "0"}, "", 0, "inf 0\n", "", "an out-of-range decimal rounds to inf"},
      {{"--", "sqrt", "-4", "0"}, "", 0, "0 2\n", "", "-- ends the options"},
      {{"--bits", "log", "1000", "0", "10"},
       "",
       0,
       "4008000000000000 0000000000000000\n",
       "",
       "bit patterns: exactly 3 and +0"},
      {{"--bits", "--", "log", "-1", "0", "0.5"},
       "",
       0,
       "8000000000000000 c0122123045b5deb\n",
       "",
       "bit patterns: -0 and a negative part"},
      {{"--bits", "sqrt", "4010000000000000", "0000000000000000"},
       "",
       0,
       "4000000000000000 0000000000000000\n",
       "",
       "with --bits, 16 hexadecimal digits are a bit pattern: sqrt(4)"},
      {{"--bits", "sqrt", "fff8000000000ABC", "1"},
       "",
       0,
       "fff8000000000abc fff8000000000abc\n",
       "",
       "a negative NaN's payload in and out, either case of digit"},
      {{"--bits", "sqrt", "7ff0000000000001", "0"},
       "",
       0,
       "0000000000000000 7ff8000000000001\n",
       "",
       "a signalling NaN's bits reach the library, which quiets it"},
      {{"--bits", "sqrt", "1234567890123456.", "0"},
       "",
       0,
       "4180c11d124e3c8d 0000000000000000\n",
       "",
       "a 16-digit decimal with its point"},
      {{"sqrt", "1234567890123456", "0"},
       "",
       0,
       "35136418.28820143 0\n",
       "",
       "without --bits 16 digits are a decimal"},
      {{"--bits", "sqrt", "0x1.000000000p+2", "0"},
       "",
       0,
       "4000000000000000 0000000000000000\n",
       "",
       "a hexadecimal float of 16 characters is still one with --bits"},
      {{"--bits", "sqrt", "400000000000000", "0"},
       "",
       0,
       "417312d000000000 0000000000000000\n",
       "",
       "15 digits are a decimal even with --bits: sqrt(4e14) = 2e7"},
  };
  // Each row starts a new process of CXFUN_CLI, a path supplied to the build as a macro.
  for (const Case& c : cases) check(CXFUN_CLI, c);
}

TEST(CliTest, UsageErrors) {
  // Every usage error exits with 2, writes nothing to standard output and one line to standard
  // error. Bytes such as ESC and 0x7f appear as \xNN and a backslash as \\. A 101-character token
  // is cut to its first 40 characters plus "...". An option after the function name is reported as
  // misplaced rather than counted as an operand.
  const Case cases[] = {
      {{"foo", "1", "2"},
       "",
       2,
       "",
       "cxfun: unknown function 'foo' (cxfun --help lists them)\n",
       "unknown function"},
      {{"sqrt", "1"}, "", 2, "", "cxfun: sqrt takes 2 operands (A B), not 1\n", "too few"},
      {{"log", "1", "2"},
       "",
       2,
       "",
       "cxfun: log takes 3 operands (A B BASE), not 2\n",
       "log needs a base"},
      {{"cdlog", "1", "2", "3"},
       "",
       2,
       "",
       "cxfun: cdlog takes 2 operands (X BASE), not 3\n",
       "too many"},
      {{"sqrt", "x1", "0"}, "", 2, "", "cxfun: malformed number 'x1'\n", "not a number"},
      {{"sqrt", "1", "2.5x"}, "", 2, "", "cxfun: malformed number '2.5x'\n", "trailing text"},
      {{"sqrt", "", "0"}, "", 2, "", "cxfun: malformed number ''\n", "empty operand"},
      {{"sqrt", " 1", "0"}, "", 2, "", "cxfun: malformed number ' 1'\n", "leading blank"},
      {{"sqrt", "1\x1b[2J\x7f\\", "0"},
       "",
       2,
       "",
       "cxfun: malformed number '1\\x1b[2J\\x7f\\\\'\n",
       "control bytes and the backslash escaped"},
      {{"sqrt", std::string(100, '7') + "x", "0"},
       "",
       2,
       "",
       "cxfun: malformed number '" + std::string(40, '7') + "...'\n",
       "a long token cut"},
      {{"--frobnicate", "sqrt", "1", "0"},
       "",
       2,
       "",
       "cxfun: unknown option '--frobnicate' (cxfun --help lists them)\n",
       "unknown option"},
      {{"-4", "sqrt", "1", "0"},
       "",
       2,
       "",
       "cxfun: unknown option '-4' (cxfun --help lists them)\n",
       "options come before the function"},
      {{"sqrt", "--bits", "4", "0"},
       "",
       2,
       "",
       "cxfun: misplaced option '--bits': options go on the command line, before the function\n",
       "an option after the function is named as such, not counted as an operand"},
      {{"log", "8", "0", "2", "-h"},
       "",
       2,
       "",
       "cxfun: misplaced option '-h': options go on the command line, before the function\n",
       "-h after the operands"},
      {{"--bits", "sqrt", "400000000000000g", "0"},
       "",
       2,
       "",
       "cxfun: malformed number '400000000000000g'\n",
       "16 characters that are not all hexadecimal digits"},
  };
  for (const Case& c : cases) check(CXFUN_CLI, c);
}

// Without operands cxfun answers standard input line by line, one line per
// request: a bad one is answered "rejected" and reported with its number on
// standard error, and the status says so at the end.
TEST(CliTest, Batch) {
  // \000 is a complete three-digit octal escape, so the '2' after it stays an ordinary character.
  // The length comes from sizeof minus the terminator, because building the string from the
  // pointer alone would stop at the NUL and lose the rest of the input.
  static constexpr char kControlBytes[] = "sqrt 1\0002 0\nbog\x01us 1 2\n";
  // A rejected line still gets "rejected" on standard output, so answers stay aligned one for one
  // with requests. Standard error gives the line's number, and the final status is 2 if any line
  // was rejected. '#' starts a comment, whether the whole line or at its end. In the --bits row,
  // the first answer is fed back as an operand of the second request.
  const Case cases[] = {
      {{},
       "sqrt -4 0\n\n  \t\nlog 8 0 2\r\ncdlog 8 2",
       0,
       "0 2\n2.9999999999999996 0\n2.9999999999999996 0\n",
       "",
       "blank lines skipped, CR LF and a last line without line end accepted"},
      {{},
       "sqrt 4 0\nbogus 1 2\nsqrt x1 2\nsqrt 1\nsqrt --bits 1 0\nsqrt 9 0\n",
       2,
       "2 0\nrejected\nrejected\nrejected\nrejected\n3 0\n",
       "cxfun: line 2: unknown function 'bogus' (cxfun --help lists them)\n"
       "cxfun: line 3: malformed number 'x1'\n"
       "cxfun: line 4: sqrt takes 2 operands (A B), not 1\n"
       "cxfun: line 5: misplaced option '--bits': options go on the command line, before the "
       "function\n",
       "bad lines answered 'rejected' and reported, the rest answered"},
      {{}, "", 0, "", "", "empty input"},
      {{},
       "# a header\n  # indented comment\nsqrt 4 0 # trailing comment\nsqrt 9 0#\n#sqrt 1 0\n",
       0,
       "2 0\n3 0\n",
       "",
       "comment lines skipped, trailing comments cut"},
      {{"--bits"}, "sqrt 4 0\n", 0, "4000000000000000 0000000000000000\n", "", "--bits in batch"},
      {{"--bits"},
       "log 4008000000000000 0000000000000000 4024000000000000\n"
       "sqrt 3fde8927964fd5fe 0000000000000000\n",
       0,
       "3fde8927964fd5fe 0000000000000000\n3fe61a8a06362ca5 0000000000000000\n",
       "",
       "an answer read back: log10(3) = 0.4771212547196625, then its root 0.6907396..."},
      {{},
       std::string(kControlBytes, sizeof kControlBytes - 1),
       2,
       "rejected\nrejected\n",
       "cxfun: line 1: malformed number '1\\x002'\n"
       "cxfun: line 2: unknown function 'bog\\x01us' (cxfun --help lists them)\n",
       "NUL and control bytes in a line are shown escaped, not cut"},
  };
  for (const Case& c : cases) check(CXFUN_CLI, c);
}

// A process end inside the library passes through: the math error of a bad
// base (status 3, message on standard error, earlier answers flushed) and a
// terminal error of the numerical layer (status 1, message on standard output).
TEST(CliTest, LibraryEndsTheProcess) {
  // On status 3, the library's message goes to standard error; in batch mode, the answers already
  // given appear and ended_at follows the message. On status 1, the library's message,
  // kArctangentAtI from messages.h, goes to standard output after the earlier answers, and only
  // ended_at goes to standard error.
  const Case cases[] = {
      {{"log", "2", "0", "0"}, "", 3, "", fatal_log(false), "base 0"},
      {{"log", "2", "0", "-0"}, "", 3, "", fatal_log(false), "base -0"},
      {{"log", "2", "0", "-2"}, "", 3, "", fatal_log(true), "negative base"},
      {{"log", "2", "0", "-inf"}, "", 3, "", fatal_log(true), "base -inf"},
      {{"log", "2", "0", "nan"}, "", 3, "", fatal_log(true), "NaN base"},
      {{},
       "sqrt 4 0\nlog 2 0 -2\nsqrt 9 0\n",
       3,
       "2 0\n",
       fatal_log(true) + ended_at(2),
       "batch: earlier answers flushed, nothing after"},
      {{},
       "sqrt 4 0\natan 0 1\nsqrt 9 0\n",
       1,
       "2 0\n" + testing::kArctangentAtI,
       ended_at(2),
       "the library's own message and stop"},
  };
  for (const Case& c : cases) check(CXFUN_CLI, c);
}

// The edges of the region where the arctangent and the inverse hyperbolic
// tangent end the process, as the README gives them: each row's argument ends
// it (status 1) or is the next double outward, which returns.
TEST(CliTest, ArctangentEndsWhereTheReadmeSays) {
  // Only the exit status is checked here; standard output is shown on failure because the message
  // of a status-1 end goes there.
  struct Row {
    std::vector<std::string> args;
    bool ends;
    const char* why;
  };
  // Each true row is an edge value, and the next row is the neighbouring double outward.
  // 0x1.0000002p+0 is 1 + 2^-27, and 0x1.0000002000001p+0 adds one unit in the last place, 2^-52.
  // 0x1.ffffffcp-1 is 2^-1 times (2 - 2^-26), which is 1 - 2^-27. The decimal pairs differ in the
  // last digit of their shortest forms.
  const Row rows[] = {
      {{"atan", "0", "0x1.0000002p+0"}, true, "axis: 1 + 2^-27, the band's edge"},
      {{"atan", "0", "0x1.0000002000001p+0"}, false, "axis: the next double above"},
      {{"atan", "0", "0x1.ffffffcp-1"}, true, "axis: 1 - 2^-27"},
      {{"atan", "0", "0x1.ffffffbffffffp-1"}, false, "axis: the next double below"},
      {{"atan", "-0", "-0x1.0000002p+0"}, true, "axis near -i"},
      {{"atan", "0", "-0x1.0000002000001p+0"}, false, "axis near -i, outside"},
      {{"atan", "4.59284633619262e-08", "1"}, true, "across at i: the margin's edge"},
      {{"atan", "4.5928463361926205e-08", "1"}, false, "across at i: the next double"},
      {{"atan", "-4.59284633619262e-08", "-1"}, true, "across at -i"},
      {{"atan", "-4.5928463361926205e-08", "-1"}, false, "across at -i, outside"},
      {{"atanh", "0x1.ffffffcp-1", "0"}, true, "atanh on the real axis: 1 - 2^-27"},
      {{"atanh", "0x1.0000002000001p+0", "0"}, false, "atanh: beyond 1 + 2^-27"},
      {{"atanh", "-1", "4.59284633619262e-08"}, true, "atanh across at -1"},
      {{"atanh", "-1", "4.5928463361926205e-08"}, false, "atanh across at -1, outside"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> argv = {CXFUN_CLI};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    // No standard input is passed here; only the operands on the command line matter.
    const ProcessResult r = run_process(argv);
    // ends maps to exit status 1, otherwise 0.
    EXPECT_EQ(r.exit_status, row.ends ? 1 : 0) << row.why << "\n" << visible(r.out);
  }
}

// A copy with no library beside it uses the loader's search path.
TEST(CliTest, LibraryFromTheSearchPath) {
  // The value is copied because a later setenv or unsetenv may overwrite the string that getenv
  // returned. The pointer itself is kept only to tell an unset variable from an empty one.
  const char* saved = std::getenv("LD_LIBRARY_PATH");
  const std::string saved_path = saved != nullptr ? saved : "";
  // The child inherits this environment, so CXFUN_CLI_ALONE must find libcxfun.so.1 through the
  // loader's default search alone. Here it fails with status 4 and a message whose tail comes from
  // the loader, so only the prefix is compared. rfind(prefix, 0) == 0 is a starts-with test.
  unsetenv("LD_LIBRARY_PATH");
  ProcessResult r = run_process({CXFUN_CLI_ALONE, "sqrt", "4", "0"});
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("cxfun: cannot load libcxfun.so.1: ", 0), 0u) << r.err;

  // With LIBRARY_DIR on the search path, the same program loads the library and answers sqrt(4) =
  // 2.
  ASSERT_EQ(setenv("LD_LIBRARY_PATH", LIBRARY_DIR, 1), 0);
  r = run_process({CXFUN_CLI_ALONE, "sqrt", "4", "0"});
  // The original environment is put back before the checks, so tests that run later in this
  // process see it unchanged.
  if (saved != nullptr) {
    setenv("LD_LIBRARY_PATH", saved_path.c_str(), 1);
  } else {
    unsetenv("LD_LIBRARY_PATH");
  }
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, "2 0\n");
}

// --help and --version need nothing but the program; --version also names
// the library it loads, with the version read from the library's file name.
TEST(CliTest, HelpAndVersion) {
  // The help text is checked by substrings: one function line, the --bits line, and the exit codes
  // 1, 3 and 5.
  const ProcessResult help = run_process({CXFUN_CLI, "--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.err, "");
  for (const char* line : {"  log    A B BASE  logarithm of A+iB to the real base BASE\n",
                           "  --bits     print each part as its IEEE bit pattern",
                           "  1  the library ended the process after a terminal error\n",
                           "  3  the library ended the process after a fatal math error\n",
                           "  5  reading standard input or writing standard output failed\n"}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
  }
  // The help text must not contain "not available" at all.
  EXPECT_EQ(help.out.find("not available"), std::string::npos) << help.out;

  const ProcessResult version = run_process({CXFUN_CLI, "--version"});
  EXPECT_EQ(version.exit_status, 0);
  // Adjacent string literals join with the CXFUN_VERSION macro at compile time. The output must
  // start with both version lines, and the library's path between the parentheses must end in
  // "/libcxfun.so." followed by the same version.
  const std::string expected = "cxfun " CXFUN_VERSION "\nlibrary " CXFUN_VERSION " (";
  EXPECT_EQ(version.out.rfind(expected, 0), 0u) << version.out;
  EXPECT_NE(version.out.find("/libcxfun.so." CXFUN_VERSION ")\n"), std::string::npos)
      << version.out;
}

// A failed write of the answers, or an unreadable standard input, is an
// error with a message of its own, never a success.
TEST(CliTest, InputOutputErrors) {
  // The shell applies the redirection before running the program: /dev/full makes writes fail with
  // "No space left on device", and a directory as standard input makes reads fail with "Is a
  // directory". The shell exits with the program's status, 5. In the batch case, the case's input
  // reaches the shell, and the program inherits it.
  const std::string cli = CXFUN_CLI;
  const Case cases[] = {
      {{"-c", cli + " sqrt 4 0 > /dev/full"},
       "",
       5,
       "",
       "cxfun: error writing standard output: No space left on device\n",
       "one call, full device"},
      {{"-c", cli + " > /dev/full"},
       "sqrt 4 0\nsqrt 9 0\n",
       5,
       "",
       "cxfun: error writing standard output: No space left on device\n",
       "batch, full device"},
      {{"-c", cli + " < /"},
       "",
       5,
       "",
       "cxfun: error reading standard input: Is a directory\n",
       "a directory as standard input"},
  };
  for (const Case& c : cases) check("/bin/sh", c);
}

}  // namespace
}  // namespace cxfun
