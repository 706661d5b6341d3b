// Concurrent use, with no lock in the host: the direct exports and the
// inverse exports from several threads at once, the first calls of every
// cached routine from several threads, and the end of the process from one
// thread while others compute. Each case is a fresh process. In a
// ThreadSanitizer build a race makes the host print a report on standard
// error and exit with status 66, which every case rejects; nothing is
// suppressed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "exports.h"
#include "messages.h"
#include "process_runner.h"

namespace cxfun {
namespace {

using testing::ProcessResult;
using testing::run_process;
using testing::visible;

// The message of the arctangent at i, as one thread prints it.
const std::string& kAtI = testing::kArctangentAtI;

ProcessResult run_host(const std::vector<std::string>& args) {
  setenv("TSAN_OPTIONS", "halt_on_error=1 exitcode=66", 1);
  std::vector<std::string> argv = {HOST_THREADS};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv);
}

TEST(ConcurrencyTest, DirectExportsFromFourThreadsAtOnce) {
  const ProcessResult r = run_host({"direct"});
  EXPECT_EQ(r.exit_status, 0) << visible(r.err);
  EXPECT_EQ(r.out, "direct mismatches 0\n");
  EXPECT_EQ(r.err, "");
}

// Four threads make the first calls of each inverse export at once in a
// fresh process: the caches of ZA1S, ZASIN and ZATAN are filled while the
// other threads wait to use them, and each thread sets up its own error
// state. The results must be those of the same calls from one thread.
TEST(ConcurrencyTest, FirstCallsFromFourThreads) {
  for (const testing::Export& e : testing::inverse_exports()) {
    const char* name = e.name;
    const ProcessResult single = run_host({"single", name});
    ASSERT_EQ(single.exit_status, 0) << name << visible(single.err);
    ASSERT_EQ(single.err, "") << name;
    const ProcessResult first = run_host({"first", name});
    EXPECT_EQ(first.exit_status, 0) << name << "\n" << visible(first.err);
    EXPECT_EQ(first.out, single.out) << name;
    EXPECT_EQ(first.err, "") << name;
  }
}

TEST(ConcurrencyTest, FirstParameterStoresFromFourThreads) {
  const ProcessResult r = run_host({"first-errors"});
  EXPECT_EQ(r.exit_status, 0) << visible(r.err);
  EXPECT_EQ(r.out, "stored, 0 threads with a wrong state\n");
  EXPECT_EQ(r.err, "");
}

// The six inverse exports and the four direct ones in four threads at once,
// 200 rounds each: every result equals the one-thread result bit for bit.
TEST(ConcurrencyTest, AllExportsFromFourThreadsAtOnce) {
  const ProcessResult r = run_host({"all"});
  EXPECT_EQ(r.exit_status, 0) << visible(r.err);
  EXPECT_EQ(r.out, "all mismatches 0\n");
  EXPECT_EQ(r.err, "");
}

// Batch calls with ending elements among good ones in eight threads at once,
// mixed with single calls that return: every result and code equals the
// one-thread result, and nothing is printed.
TEST(ConcurrencyTest, BatchCallsWithEndingElementsFromEightThreads) {
  const ProcessResult r = run_host({"batch"});
  EXPECT_EQ(r.exit_status, 0) << visible(r.err);
  EXPECT_EQ(r.out, "batch mismatches 0\n");
  EXPECT_EQ(r.err, "");
}

// A terminal error in one thread while three others compute: its message
// comes out whole, nothing after it, and the process ends with status 1.
TEST(ConcurrencyTest, StopInOneThreadWhileOthersCompute) {
  const ProcessResult r = run_host({"stop-amid-work"});
  EXPECT_EQ(r.exit_status, 1) << visible(r.err);
  EXPECT_EQ(r.out, kAtI) << visible(r.out);
  EXPECT_EQ(r.err, "");
}

// Four threads reach the terminal error at once: one ends the process, and
// whatever the others print before that comes out whole, never a line of
// one message inside another.
TEST(ConcurrencyTest, StopsInFourThreadsAtOnce) {
  for (int run = 0; run < 20; ++run) {
    const ProcessResult r = run_host({"stops-at-once"});
    EXPECT_EQ(r.exit_status, 1) << visible(r.err);
    EXPECT_EQ(r.err, "");
    std::string whole_messages;
    while (whole_messages.size() < r.out.size()) whole_messages += kAtI;
    EXPECT_FALSE(r.out.empty());
    EXPECT_EQ(r.out, whole_messages) << "run " << run << "\n" << visible(r.out);
  }
}

}  // namespace
}  // namespace cxfun
