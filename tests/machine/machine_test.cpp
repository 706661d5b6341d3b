/*
 * Checks the machine-constant tables value by value, then how the HOST_MACHINE process reports a
 * bad index: a five-record message, exit status kStopped, and no output from later operations.
 * Each HostCase runs all its operations in one process, so a unit that UMACH changes governs later
 * queries and messages. Redirection is checked through fort.<n> files in a scratch directory
 * shared by successive processes.
 */
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "errors/dmach.h"
#include "host_cases.h"

namespace cxfun {
namespace {

using testing::HostCase;
using testing::kReturned;
using testing::kStopped;
using testing::read_file;
using testing::run_process;

TEST(MachineTest, IntegerTable) {
  const int expected[12] = {32, 4, 2, 31, 2147483647, 2, 24, -125, 128, 53, -1021, 1024};
  // expected is zero-based, so IMACH(n) for n from 1 to 12, the range the error message names, is
  // checked against expected[n - 1].
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(IMACH(n), expected[n - 1]) << "IMACH(" << n << ")";
}

TEST(MachineTest, DoubleTableBitPatterns) {
  const std::uint64_t expected[8] = {0x0010000000000000, 0x7FEFFFFFFFFFFFFF, 0x3CA0000000000000,
                                     0x3CB0000000000000, 0x3FD34413509F79FF, 0x7FF8000000000000,
                                     0x7FF0000000000000, 0xFFF0000000000000};
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(DMACH(n)), expected[n - 1]) << "DMACH(" << n << ")";
  }
  // The two spacings agree: DMACH(4) is exactly twice DMACH(3), and 1 + DMACH(4) is the next
  // double above 1.
  EXPECT_EQ(DMACH(3) * 2, DMACH(4));
  EXPECT_EQ(1 + DMACH(4), std::nextafter(1.0, 2.0));
}

// The caller passes the N field already six characters wide; a value too wide for it, such as
// -123456 with seven characters, shows ******.
std::string imach_message(const std::string& field) {
  return "\n *** TERMINAL ERROR 5 from IMACH.  The argument\n"
         " ***          must be between 1 and 12 inclusive.\n"
         " ***          N = " +
         field + ".\n\n";
}

// The field holds the magnitude of N, so -4 shows 4; -2147483648 has a magnitude that wraps
// negative and shows ******.
std::string umach_message(const std::string& field) {
  return "\n *** TERMINAL ERROR 5 from UMACH.  The absolute\n"
         " ***          value of the index variable must be\n"
         " ***          1, 2, or 3.  IABS(N) = " +
         field + ".\n\n";
}

// Queries answer on standard output; a bad index writes its five records to
// the unit in force and ends the process with status 1, nothing after it.
TEST(MachineTest, ProcessLevelTable) {
  // A negative index stores U as the unit and a positive one reads it back, so the last case
  // prints 9 twice.
  const std::vector<HostCase> cases = {
      {{"umach", "1", "0", "umach", "2", "0", "umach", "3", "0"},
       "5\n6\n6\n",
       "initial units",
       kReturned},
      {{"imach", "0", "imach", "1"}, imach_message("     0"), "IMACH(0) stops", kStopped},
      {{"imach", "13"}, imach_message("    13"), "IMACH(13) stops", kStopped},
      {{"imach", "-123456"}, imach_message("******"), "field overflow shows asterisks", kStopped},
      {{"imach", "-12345"}, imach_message("-12345"), "six characters with the sign fit", kStopped},
      {{"umach", "0", "7"}, umach_message("     0"), "UMACH(0) stops, u untouched", kStopped},
      {{"umach", "4", "7"}, umach_message("     4"), "UMACH(4)", kStopped},
      {{"umach", "-4", "7"}, umach_message("     4"), "UMACH(-4) shows the magnitude", kStopped},
      {{"umach", "-2147483648", "7"},
       umach_message("******"),
       "magnitude wraps negative",
       kStopped},
      {{"umach", "-3", "9", "umach", "3", "0"}, "9\n9\n", "change then query", kReturned},
  };
  testing::check_host_cases(HOST_MACHINE, cases);
}

// Redirected units: the messages follow the unit table, into fort.<n> files.
TEST(MachineTest, RedirectedUnitsWriteToFiles) {
  // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array.
  char directory_template[] = "/tmp/cxfun_units_XXXXXX";
  const std::string directory = mkdtemp(directory_template);

  testing::ProcessResult r =
      run_process({HOST_MACHINE, "umach", "-3", "9", "umach", "-4", "0"}, "", directory);
  EXPECT_EQ(r.exit_status, kStopped);
  // Only the answer before the stop reaches standard output; the message goes to fort.9.
  EXPECT_EQ(r.out, "9\n");
  EXPECT_EQ(read_file(directory + "/fort.9"), umach_message("     4"));

  r = run_process({HOST_MACHINE, "umach", "-2", "7", "imach", "99"}, "", directory);
  EXPECT_EQ(r.exit_status, kStopped);
  EXPECT_EQ(r.out, "7\n");
  EXPECT_EQ(read_file(directory + "/fort.7"), imach_message("    99"));

  // A second process appends to the same unit file.
  r = run_process({HOST_MACHINE, "umach", "-2", "7", "imach", "0"}, "", directory);
  // The unit file is not truncated when reopened, so the second message follows the first.
  EXPECT_EQ(read_file(directory + "/fort.7"), imach_message("    99") + imach_message("     0"));
  std::system(("rm -rf " + directory).c_str());
}

}  // namespace
}  // namespace cxfun
