// Tables of process-level cases: a host program run as a subprocess with a
// list of arguments, its exit status and its standard output and standard
// error compared byte for byte. For GoogleTest programs only.
#ifndef CXFUN_TESTS_SUPPORT_HOST_CASES_H
#define CXFUN_TESTS_SUPPORT_HOST_CASES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_runner.h"

namespace cxfun::testing {

// The exit status of a host whose calls all return, and of one that the
// library stopped.
constexpr int kReturned = 0;
constexpr int kStopped = 1;

// One case: the host's arguments, the standard output they must produce,
// what the case shows, how the process ends and its standard error.
struct HostCase {
  std::vector<std::string> arguments;
  std::string out;
  const char* why;
  int status = kReturned;
  std::string err = "";
};

// Runs `host` with every case's arguments; each case must end with its
// status and print exactly its standard output and standard error.
inline void check_host_cases(const std::string& host, const std::vector<HostCase>& cases) {
  for (const HostCase& c : cases) {
    std::vector<std::string> argv = {host};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult r = run_process(argv);
    EXPECT_EQ(r.exit_status, c.status) << c.why;
    EXPECT_EQ(r.out, c.out) << c.why << "\n" << visible(r.out);
    EXPECT_EQ(r.err, c.err) << c.why << "\n" << visible(r.err);
  }
}

}  // namespace cxfun::testing

#endif
