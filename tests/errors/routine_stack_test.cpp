// The routine-name stack and error recording: when each error type is
// printed and when it stops the process, propagation level by level, the
// variants of E1MES, the pending immediate types, the protocol errors, the
// redirected error unit and DMACH's bad index. Process-level cases run the
// host as a subprocess and compare exit status and output byte for byte.
#include "errors/routine_stack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "errors/error_state.h"
#include "host_cases.h"
#include "messages.h"

namespace cxfun {
namespace {

using testing::check_host_cases;
using testing::HostCase;
using testing::kStopped;
using testing::one_line_message;
using testing::traceback_heading;
using testing::traceback_line;

// The host of every process-level case here.
const std::string kHost = HOST_ERRORS;

// The message of type `type`, code 3, printed under the routine's name.
std::string report(int type, const std::string& routine) {
  // Every level-two and level-three case records code 3 with the text 'Message.', so only the type
  // and the routine name vary.
  return one_line_message(type, 3, routine, "Message.");
}

// A message recorded at level 3 and printed there, with its traceback.
std::string inner_report(int type) {
  // INNER is marked called internally because OUTER, not the user level, called it; OUTER and USER
  // show 0 0 because this report prints before INNER's pop passes anything up.
  return report(type, "INNER") + traceback_heading() + traceback_line("INNER", type, 3, true) +
         traceback_line("OUTER", 0, 0, false) + traceback_line("USER", 0, 0, false);
}

// Each type recorded by the routine the user called: when it prints and
// whether the pop returns ("returned") or stops the process.
TEST(RoutineStackTest, TypesAtLevelTwo) {
  // Records the type at level 2 and prints 'recorded' and 'returned' around the pop, so the output
  // shows whether the message printed at the mes step, at the pop or never, and whether the pop
  // returned so that 'state' could run.
  auto ops = [](const char* type) {
    return std::vector<std::string>{"push",     "ROUT  ",   "mes",      type,  "3",
                                    "Message.", "say",      "recorded", "pop", "ROUT  ",
                                    "say",      "returned", "state"};
  };
  // Every state line here shows no immediate type pending; message_length is 0 where the text was
  // printed and 11 where it is still waiting.
  const std::string tail = "pending=0,0 message_length=";
  // Each bracket in a state line gives one level's name, type and code, user level first; for
  // example, [USER 2 3] after an alert shows type 2 and code 3 copied up by the pop.
  const std::vector<HostCase> cases = {
      {ops("1"), "recorded\nreturned\ndepth=1 [USER 0 0] [ROUT 1 3] " + tail + "11 param_end=1\n",
       "note: never printed, not passed on"},
      {ops("2"), "recorded\nreturned\ndepth=1 [USER 2 3] [ROUT 2 3] " + tail + "11 param_end=1\n",
       "alert: never printed, passed on"},
      {ops("3"),
       "recorded\n" + report(3, "ROUT") + "returned\ndepth=1 [USER 3 3] [ROUT 3 3] " + tail +
           "0 param_end=1\n",
       "warning: printed by the pop, which returns"},
      {ops("4"), "recorded\n" + report(4, "ROUT"), "fatal: printed by the pop, stops", kStopped},
      {ops("5"), report(5, "ROUT") + "recorded\n", "terminal: printed at once, stops", kStopped},
      {ops("6"),
       report(6, "ROUT") + "recorded\nreturned\ndepth=1 [USER 6 3] [ROUT 6 3] " + tail +
           "0 param_end=1\n",
       "immediate warning: printed at once, returns, pending cleared"},
      {ops("7"), report(7, "ROUT") + "recorded\n",
       "immediate fatal: printed at once, stops at the pop", kStopped},
  };
  check_host_cases(kHost, cases);
}

// Each type recorded one level deeper: it travels up when INNER pops and is
// acted upon when OUTER, the routine the user called, pops.
TEST(RoutineStackTest, TypesAtLevelThree) {
  // Pushes OUTER and then INNER, records at INNER, and prints the state between the two pops, so
  // each case shows what INNER's pop copied into OUTER's level before OUTER's pop acts on it.
  auto ops = [](const char* type) {
    return std::vector<std::string>{"push", "OUTER ", "push",     "INNER ", "mes",
                                    type,   "3",      "Message.", "say",    "recorded",
                                    "pop",  "INNER ", "say",      "inner",  "state",
                                    "pop",  "OUTER ", "say",      "outer"};
  };
  // Builds the depth-2 state line: each argument is a level's 'type code' pair, and length is the
  // waiting message's length.
  auto state = [](const char* user, const char* outer, const char* inner, int length) {
    return std::string("depth=2 [USER ") + user + "] [OUTER " + outer + "] [INNER " + inner +
           "] pending=0,0 message_length=" + std::to_string(length) + " param_end=1\n";
  };
  // Warning and fatal print under OUTER's name with no traceback, while types 5 to 7 print under
  // INNER with a traceback at the mes step; pending=1,0 and 0,1 mark an immediate warning or fatal
  // still waiting after INNER's pop.
  const std::vector<HostCase> cases = {
      {ops("1"), "recorded\ninner\n" + state("0 0", "0 0", "1 3", 11) + "outer\n",
       "note stays at its level"},
      {ops("2"), "recorded\ninner\n" + state("0 0", "2 3", "2 3", 11) + "outer\n",
       "alert travels up, never printed"},
      {ops("3"),
       "recorded\ninner\n" + state("0 0", "3 3", "3 3", 11) + report(3, "OUTER") + "outer\n",
       "warning travels up, printed under OUTER's name without traceback"},
      {ops("4"), "recorded\ninner\n" + state("0 0", "4 3", "4 3", 11) + report(4, "OUTER"),
       "fatal travels up, printed and stopped when OUTER pops", kStopped},
      {ops("5"), inner_report(5) + "recorded\n",
       "terminal stops when INNER pops, not printed again", kStopped},
      {ops("6"),
       inner_report(6) + "recorded\ninner\n" +
           "depth=2 [USER 0 0] [OUTER 6 3] [INNER 6 3] pending=1,0 message_length=0 "
           "param_end=1\nouter\n",
       "immediate warning stays pending until OUTER returns"},
      {ops("7"),
       inner_report(7) + "recorded\ninner\n" +
           "depth=2 [USER 0 0] [OUTER 7 3] [INNER 7 3] pending=0,1 message_length=0 "
           "param_end=1\n",
       "immediate fatal stops when OUTER pops", kStopped},
  };
  check_host_cases(kHost, cases);
}

TEST(RoutineStackTest, RecordingVariants) {
  // E1MES with special arguments: -1, -1 keeps the recorded type and code, type 0 records nothing
  // and empties the waiting text, and a blank or empty text prints the waiting text again under
  // the new type and code; a level above the top appears as [ -1 -1].
  const std::vector<HostCase> cases = {
      {{"push", "A", "mes", "3", "2", "old", "mes", "-1", "-1", "new", "pop", "A"},
       one_line_message(3, 2, "A", "new"),
       "(-1, -1) keeps type and code, replaces text"},
      {{"push", "A", "mes", "3", "2", "old", "mes", "0", "7", "text", "state", "pop", "A", "state"},
       "depth=2 [USER 0 0] [A 0 7] [ -1 -1] pending=0,0 message_length=0 param_end=1\n"
       "depth=1 [USER 0 0] [A 0 7] pending=0,0 message_length=0 param_end=1\n",
       "(0, 7) records no error and clears the waiting message"},
      {{"push", "A", "mes", "3", "0", "text", "pop", "A", "state"},
       "depth=1 [USER 3 0] [A 3 0] pending=0,0 message_length=0 param_end=1\n",
       "(3, 0) prints nothing, but the type travels up"},
      {{"push", "A", "mes", "3", "4", "old text", "mes", "5", "9", " ", "say", "after", "pop", "A",
        "say", "not reached"},
       one_line_message(5, 9, "A", "old text") + "after\n",
       "a single blank reissues the waiting text",
       kStopped},
      {{"push", "A", "mes", "3", "4", "old text", "mes", "6", "8", ""},
       one_line_message(6, 8, "A", "old text"),
       "an empty text reissues too"},
      {{"push", "A", "mes", "5", "1", "t", "mes", "3", "2", "w", "pop", "A", "say", "back"},
       one_line_message(5, 1, "A", "t") + one_line_message(3, 2, "A", "w") + "back\n",
       "a warning after a terminal error at the same level replaces it"},
      {{"push", "A", "mes", "3", "2", "w", "erputi", "1", "5", "state", "erprnt", "state", "erputi",
        "1", "6", "erprnt", "state"},
       "depth=2 [USER 0 0] [A 3 2] [ -1 -1] pending=0,0 message_length=4 param_end=7\n" +
           one_line_message(3, 2, "A", "w") +
           "depth=2 [USER 0 0] [A 3 2] [ -1 -1] pending=0,0 message_length=0 param_end=1\n"
           "depth=2 [USER 0 0] [A 3 2] [ -1 -1] pending=0,0 message_length=0 param_end=7\n",
       "a print empties the store; with nothing to print it leaves the store alone"},
      {{"erputi", "1", "50", "mes", "3", "2", "early %(I1)", "state"},
       "depth=1 [USER 3 2] [ -1 -1] pending=0,0 message_length=11 param_end=1\n",
       "E1MES before any push sets up and records at the user level"},
      {{"mes", "5", "1", "early", "say", "back"},
       one_line_message(5, 1, "USER", "early") + "back\n",
       "E1MES never stops; no pop follows at the user level"},
      {{"push", "ZASIN ", "mes", "9", "1", "x", "say", "not reached"},
       "\n *** UNKNOWN  ERROR 0 from ZASIN.  Error from E1MES.  Illegal error type\n"
       " ***          specified.\n",
       "illegal type: printed under the type and code recorded, then stops",
       kStopped},
      {{"push", "ZASIN ", "mes", "3", "7", "w", "mes", "-2", "1", "x"},
       "\n *** WARNING  ERROR 7 from ZASIN.  Error from E1MES.  Illegal error type\n"
       " ***          specified.\n",
       "illegal type -2 shows the warning recorded before",
       kStopped},
      {{"push", "A", "push", "B", "mes", "3", "5", "w", "pop", "B", "state", "pop", "A", "state"},
       "depth=2 [USER 0 0] [A 3 5] [B 3 5] pending=0,0 message_length=4 param_end=1\n" +
           one_line_message(3, 5, "A", "w") +
           "depth=1 [USER 3 5] [A 3 5] pending=0,0 message_length=0 param_end=1\n",
       "propagation level by level; the popped level keeps its record"},
  };
  check_host_cases(kHost, cases);
}

TEST(RoutineStackTest, PendingImmediateTypes) {
  // Type 7 prints at B's mes step: a header under B and a traceback in which B is marked called
  // internally from A.
  const std::string f_report = one_line_message(7, 1, "B", "f") + traceback_heading() +
                               traceback_line("B", 7, 1, true) + traceback_line("A", 0, 0, false) +
                               traceback_line("USER", 0, 0, false);
  // In the third case, a type-7 record withdrawn by 'mes 0 0' stays pending, and the next return
  // to level 2 with a type-6 message stops the process.
  const std::vector<HostCase> cases = {
      {{"push", "A", "mes", "7", "1", "f", "mes", "6", "2", "w", "state", "erpend", "state",
        "erpend"},
       one_line_message(7, 1, "A", "f") + one_line_message(6, 2, "A", "w") +
           "depth=2 [USER 0 0] [A 6 2] [ -1 -1] pending=1,1 message_length=0 param_end=1\n"
           "erpend 1\n"
           "depth=2 [USER 0 0] [A 6 2] [ -1 -1] pending=0,0 message_length=0 param_end=1\n"
           "erpend 0\n",
       "with both pending the result is type 7's stop switch; both are cleared"},
      {{"push", "A", "push", "B", "mes", "7", "1", "f", "pop", "B", "mes", "6", "2", "w", "pop",
        "A", "say", "not reached"},
       f_report + one_line_message(6, 2, "A", "w"),
       "an immediate warning over a pending immediate fatal stops at level 2",
       kStopped},
      {{"push",       "A", "push", "B",   "mes", "7",   "1",   "f",   "mes",
        "0",          "0", "x",    "pop", "B",   "pop", "A",   "say", "first call returned",
        "push",       "C", "mes",  "6",   "2",   "w",   "pop", "C",   "say",
        "not reached"},
       f_report + "first call returned\n" + one_line_message(6, 2, "C", "w"),
       "a withdrawn immediate fatal stays pending until a level-2 return checks it",
       kStopped},
  };
  check_host_cases(kHost, cases);
}

// The name of the routine at a level of the overflow case: R2 ... R49.
std::string routine_at(int level) { return std::string("R").append(std::to_string(level)); }

TEST(RoutineStackTest, ProtocolErrors) {
  // Forty characters, eight more than the 32 that the stack keeps per name.
  const std::string name40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD";
  std::vector<std::string> overflow;
  // Fills levels 2 to 49 with R2 to R49 above the user level at 1, so LAST lands on level 50, the
  // limit, and the push of OVER is the one that overflows.
  for (int level = 2; level <= 49; ++level) {
    overflow.insert(overflow.end(), {"push", routine_at(level)});
  }
  overflow.insert(overflow.end(), {"push", "LAST", "state", "push", "OVER", "say", "not reached"});
  std::string overflow_out = "depth=50";
  overflow_out += " [USER 0 0]";
  for (int level = 2; level <= 49; ++level) overflow_out += " [" + routine_at(level) + " 0 0]";
  overflow_out += " [LAST 0 0] pending=0,0 message_length=0 param_end=1\n";
  // The error is reported under LAST, the top routine, as type 5 with code 1; OVER never reaches
  // the stack.
  overflow_out +=
      "\n *** TERMINAL ERROR 1 from LAST.  Error condition in E1PSH.  Push would cause\n"
      " ***          stack level to exceed 50. \n" +
      traceback_heading() + traceback_line("LAST", 5, 1, true);
  // The traceback has 50 lines: LAST, then R49 down to R3 marked called internally, then R2 and
  // USER unmarked, since only R2 was called from the user level.
  for (int level = 49; level >= 3; --level) {
    overflow_out += traceback_line(routine_at(level), 0, 0, true);
  }
  overflow_out += traceback_line("R2", 0, 0, false);
  overflow_out += traceback_line("USER", 0, 0, false);

  // The E1POP cases compare the popped name with the name on top, case sensitively; when only the
  // user level is left, the pop fails with code 1 under E1POP's own name.
  const std::vector<HostCase> cases = {
      {{"push", "ZASIN ", "pop", "ZACOS ", "say", "not reached"},
       "\n *** TERMINAL ERROR 2 from ZASIN.  Error condition in E1POP.  ZACOS does not\n"
       " ***          match the name ZASIN in the stack.\n",
       "pop of a name that is not on top",
       kStopped},
      {{"push", "ZASIN ", "pop", "zasin ", "say", "not reached"},
       "\n *** TERMINAL ERROR 2 from ZASIN.  Error condition in E1POP.  zasin does not\n"
       " ***          match the name ZASIN in the stack.\n",
       "the comparison is case sensitive",
       kStopped},
      {{"pop", "ZASIN ", "say", "not reached"},
       "\n *** TERMINAL ERROR 1 from E1POP.  Error condition in E1POP.  Cannot pop from\n"
       " ***          ZASIN because stack is empty.\n",
       "pop before any push",
       kStopped},
      {{"push", "ZASIN ", "pop", "ZASIN ", "pop", "ZASIN ", "say", "not reached"},
       "\n *** TERMINAL ERROR 1 from E1POP.  Error condition in E1POP.  Cannot pop from\n"
       " ***          ZASIN because stack is empty.\n",
       "pop with only the user level left",
       kStopped},
      {{"push", "ZASIN ", "pop", "ZASIN", "push", name40, "state", "pop", name40, "say", "back"},
       "depth=2 [USER 0 0] [" + name40.substr(0, 32) +
           " 0 0] [ -1 -1] pending=0,0 message_length=0 param_end=1\nback\n",
       "a trailing blank does not matter; a 40-character name is kept as 32 and pops"},
      {overflow, overflow_out, "push beyond level 50: 50 traceback lines, then stop", kStopped},
  };
  check_host_cases(kHost, cases);
}

TEST(RoutineStackTest, MessagesFollowTheErrorUnit) {
  char directory_template[] = "/tmp/cxfun_errors_XXXXXX";
  // mkdtemp replaces the X's, creates the directory and returns its path; the host runs there, so
  // fort.9 is created inside it.
  const std::string directory = mkdtemp(directory_template);
  // 'umach -3 9' runs before anything else, so the later terminal message goes to fort.9; both
  // standard output and standard error must stay empty.
  const testing::ProcessResult r =
      testing::run_process({HOST_ERRORS, "umach", "-3", "9", "push", "A", "mes", "5", "1", "x",
                            "pop", "A", "say", "not reached"},
                           "", directory);
  EXPECT_EQ(r.exit_status, kStopped);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(testing::read_file(directory + "/fort.9"), one_line_message(5, 1, "A", "x"));
  // Removes the directory along with the fort.9 written in it.
  std::system(("rm -rf " + directory).c_str());
}

TEST(RoutineStackTest, DmachBadIndex) {
  // The DMACH message states the accepted range and ends with the bad index; each case appends the
  // value it passed.
  const std::string message =
      "\n *** TERMINAL ERROR 5 from DMACH.  The argument must be between 1 and 8\n"
      " ***          inclusive. N = ";
  // In the first case the good query's output comes before the bad query stops the process; in the
  // third, with ZATAN pushed, DMACH reports from its own level and adds a traceback.
  const std::vector<HostCase> cases = {
      {{"dmach", "3", "dmach", "0", "say", "not reached"},
       "3CA0000000000000\n" + message + "0\n",
       "DMACH(0) after a good query",
       kStopped},
      {{"dmach", "9"}, message + "9\n", "DMACH(9)", kStopped},
      {{"push", "ZATAN ", "dmach", "-7"},
       "\n *** TERMINAL ERROR 5 from DMACH.  The argument must be between 1 and 8\n"
       " ***          inclusive. N = -7\n" +
           traceback_heading() + traceback_line("DMACH", 5, 5, true) +
           traceback_line("ZATAN", 0, 0, false) + traceback_line("USER", 0, 0, false),
       "called internally: traceback, then the pop of DMACH stops",
       kStopped},
  };
  check_host_cases(kHost, cases);
}

// The whole record, as bytes, for comparing what two ways of doing the same
// thing leave behind.
std::vector<unsigned char> record_bytes() {
  // Reads the whole record through its address; these cases write snapshots back through the same
  // reference with memcpy, so the byte view and the restore cover the same object.
  const auto* first = reinterpret_cast<const unsigned char*>(&ensure_error_state());
  return {first, first + sizeof(ErrorState)};
}

// Uses the leaf scope with a six-character name that includes its blanks; nothing runs between its
// push and its pop.
void leaf_routine() { LeafRoutineScope scope("LEAF  "); }

// Pairs RoutineScope for the caller with LeafRoutineScope for the leaf, the same names that
// pushed_leaf_caller pushes in full.
void scoped_leaf_caller() {
  RoutineScope scope("CALLER");
  leaf_routine();
}

void pushed_leaf_caller() {
  // Each call passes the name and 6, the number of characters given; the pops run in the reverse
  // order of the pushes.
  E1PSH("CALLER", 6);
  E1PSH("LEAF  ", 6);
  E1POP("LEAF  ", 6);
  E1POP("CALLER", 6);
}

// The scopes' short ways leave the record byte for byte as E1PSH and E1POP
// in full do, at the depths where they take them and at the edge of the
// stack, where they fall back to the full calls.
TEST(RoutineStackTest, ScopesLeaveTheRecordAsPushAndPopDo) {
  // Pushes OUTER first, so every trial starts one level above the user level, and base_depth is
  // the depth after that push.
  E1PSH("OUTER ", 6);
  const int base_depth = ensure_error_state().depth;
  // The last puts the leaf at the top level the stack holds.
  for (int extra : {0, 1, kDepthLimit - base_depth - 3, kDepthLimit - base_depth - 2}) {
    // Labels any failure with the number of fillers used in that trial.
    SCOPED_TRACE("levels pushed above OUTER: " + std::to_string(extra));
    // With extra = kDepthLimit - base_depth - 2, the depth reaches kDepthLimit - 2, CALLER sits at
    // kDepthLimit - 1 and LEAF at kDepthLimit; with the value one smaller, one level stays spare.
    for (int i = 0; i < extra; ++i) E1PSH("FILLER", 6);
    // Levels above the top hold leftovers that neither way must rely on.
    for (int level = ensure_error_state().depth + 1; level <= kDepthLimit; ++level) {
      // Gives each unused level an 'x' name, type kImmediateFatal and code 77, so a way that reads
      // a level before writing it leaves different bytes from the other way.
      std::memset(ensure_error_state().routine_name[level_index(level)], 'x', kRoutineNameLength);
      ensure_error_state().level_type[level_index(level)] = ErrorType::kImmediateFatal;
      ensure_error_state().level_code[level_index(level)] = 77;
    }
    // The snapshot is taken before the full calls and restored before the scoped calls, so both
    // ways start from the same bytes.
    const std::vector<unsigned char> start = record_bytes();
    pushed_leaf_caller();
    const std::vector<unsigned char> in_full = record_bytes();
    std::memcpy(&ensure_error_state(), start.data(), start.size());
    scoped_leaf_caller();
    // The comparison covers the whole record, including the levels above the top.
    EXPECT_TRUE(record_bytes() == in_full);
    // Pops this trial's fillers, so the next trial starts again at base_depth.
    for (int i = 0; i < extra; ++i) E1POP("FILLER", 6);
  }
  E1POP("OUTER ", 6);
}

// A routine that leaves early on one path and late on another.
int scoped_routine(bool early) {
  // The scope must pop SCOPED on both returns; the caller checks this through the depth after each
  // call.
  RoutineScope scope("SCOPED");
  // The depth is read while SCOPED is still pushed, so it is one more than the caller's.
  if (early) return ensure_error_state().depth;
  // A note stays at SCOPED's level, so after the pop OUTER's type is still kNone.
  E1MES(ErrorType::kNote, 1, "a note stays at its level");
  return ensure_error_state().depth;
}

TEST(RoutineStackTest, RoutineScopePopsOnEveryWayOut) {
  E1PSH("OUTER ", 6);
  const int depth = ensure_error_state().depth;
  EXPECT_EQ(scoped_routine(true), depth + 1);
  EXPECT_EQ(ensure_error_state().depth, depth);
  // After the pop, the level keeps its name padded with blanks to 32 characters; the pop lowers
  // the depth without clearing it.
  EXPECT_EQ(std::string(ensure_error_state().routine_name[level_index(depth + 1)], 32),
            "SCOPED" + std::string(26, ' '));
  EXPECT_EQ(scoped_routine(false), depth + 1);
  EXPECT_EQ(ensure_error_state().depth, depth);
  EXPECT_EQ(ensure_error_state().level_type[level_index(depth)], ErrorType::kNone)
      << "a note is not passed on";
  EXPECT_EQ(ensure_error_state().message_length, 28) << "the literal's length is taken whole";
  // Type none, which per the (0, 7) case in RecordingVariants empties the waiting message, so the
  // note's text does not stay in the record for later cases in this process.
  E1MES(ErrorType::kNone, 0, " ", 1);
  // Pops OUTER, which returns the depth to where this case began.
  E1POP("OUTER ", 6);
}

}  // namespace
}  // namespace cxfun
