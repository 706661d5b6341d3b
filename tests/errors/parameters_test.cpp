#include "errors/parameters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "errors/error_state.h"
#include "errors/routine_stack.h"
#include "process_runner.h"

namespace cxfun {
namespace {

// Every test starts from a set-up state with an empty store and no message.
// The store is looked at from the outside: where its end has come to
// (param_end, which counts each entry as the characters "*" kind index "*",
// the text's length in decimal, "%" and the text) and what composition
// substitutes for a placeholder.
class ParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ERINIT();
    E1MES(ErrorType::kNone, 0, "", 0);  // empties the store and drops any waiting message
  }

  static int param_end() { return ensure_error_state().param_end; }

  static std::string message() {
    return std::string(ensure_error_state().message, ensure_error_state().message_length);
  }

  static void compose(const std::string& msg) {
    compose_message(msg.data(), static_cast<int>(msg.size()));
  }

  // The composition of msg, without the leading ".  ".
  static std::string substituted(const std::string& msg) {
    compose(msg);
    return message().substr(3);
  }
};

std::string letters(int n, char first = 'a') {
  std::string s;
  for (int k = 0; k < n; ++k) s += static_cast<char>(first + k % 26);
  return s;
}

// The worked example: four kinds of store, then a message that uses them,
// with a lower-case kind letter and a placeholder that has no value.
TEST_F(ParametersTest, StoreAndComposeExample) {
  ERPUTI(1, 50);
  ERPUTZ(1, Complex{1.5, -2});
  ERPUTL(2, "ABC   ", 6);
  ERPUTL(-3, "AB  ", 4);
  // *I1*2%50*Z1*46%(1.500000000000000D+00,-2.000000000000000D+00)*L2*3%ABC*L3*4%AB
  EXPECT_EQ(param_end(), 80);

  compose("Value %(I1) and z %(Z1) and L2=%(L2) L3=%(l3) %(R1) end");
  EXPECT_EQ(message(),
            ".  Value 50 and z (1.500000000000000D+00,-2.000000000000000D+00) and L2=ABC "
            "L3=AB   %(R1) end");
  EXPECT_EQ(ensure_error_state().message_length, 93);
}

// What each store keeps: the text substituted for its placeholder, and the
// store's end, whose length digits count the text as kept (trailing blanks
// dropped or not).
TEST_F(ParametersTest, StoredValuesTable) {
  const std::string long_text = letters(300);
  const std::string ten = letters(10);
  // clang-format off
  const struct {
    std::function<void()> store;
    std::string msg;
    std::string expected;
    int end;
    const char* why;
  } cases[] = {
      {[] { ERPUTI(1, 0); }, "[%(I1)]", "[0]", 7, "integer zero"},
      {[] { ERPUTI(2, -1); }, "[%(I2)]", "[-1]", 8, "negative integer"},
      {[] { ERPUTI(9, INT_MAX); }, "[%(I9)]", "[2147483647]", 17, "largest integer, two length digits"},
      {[] { ERPUTI(1, INT_MIN); }, "[%(I1)]", "[-2147483648]", 18, "most negative integer"},
      {[] { ERPUTL(9, "    ", 4); }, "[%(L9)]", "[ ]", 7, "blanks only: one blank"},
      {[] { ERPUTL(1, "", 0); }, "[%(L1)]", "[ ]", 7, "empty text: one blank"},
      {[] { ERPUTL(-9, "ab  ", 4); }, "[%(L9)]", "[ab  ]", 10, "negative index keeps trailing blanks"},
      {[] { ERPUTL(-2, " ", 1); }, "[%(L2)]", "[ ]", 7, "negative index, one blank"},
      {[] { ERPUTL(-1, "", 0); }, "[%(L1)]", "[%(L1)]", 6, "an empty value leaves the placeholder"},
      {[] { ERPUTL(-1, "x", -5); }, "[%(L1)]", "[%(L1)]", 6, "negative length is an empty text"},
      {[] { ERPUTL(1, "x", -5); }, "[%(L1)]", "[ ]", 7, "negative length, positive index"},
      {[] { ERPUTL(3, " a b ", 5); }, "[%(L3)]", "[ a b]", 10, "inner and leading blanks stay"},
      {[&] { ERPUTL(1, (ten + "     ").data(), 15); }, "[%(L1)]", "[" + ten + "]", 17,
       "the digits count the text without its trailing blanks"},
      {[&] { ERPUTL(-1, (ten + "     ").data(), 15); }, "[%(L1)]", "[" + ten + "     ]", 22,
       "and with them where they are kept"},
      {[&] { ERPUTL(1, long_text.data(), 99); }, "%(L1)", long_text.substr(0, 99), 106,
       "99 characters, two length digits"},
      {[&] { ERPUTL(1, long_text.data(), 300); }, "%(L1)", long_text.substr(0, 255), 263,
       "text cut to 255 characters, three length digits"},
      {[] { ERPUT("k", 4, 2, "xy"); }, "[%(K4)]", "[xy]", 8, "any kind letter"},
      {[] { ERPUT("q", 4, 2, "xy"); }, "[%(Q4)]", "[%(Q4)]", 8, "stored, but no placeholder has it"},
      {[] { ERPUT("L", 1, 5, "ab  c"); }, "[%(L1)]", "[ab  c]", 11, "no trailing blanks to drop"},
      {[] { ERPUTI(1, 5); ERPUTL(-2, "", 0); ERPUTI(2, 6); }, "%(I1)%(L2)%(I2)", "5%(L2)6", 20,
       "entries follow one another"},
      {[] { ERPUTI(1, 1); ERPUTI(1, 2); ERPUTL(1, "a", 1); }, "%(I1)%(L1)", "1a", 21,
       "a repeated index is stored and the first entry wins"},
      {[] { ERPUTZ(1, Complex{1, 2}); ERPUTZ(1, Complex{3, 4}); }, "%(Z1)",
       "(1.000000000000000D+00,2.000000000000000D+00)", 104, "the same for complex values"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SetUp();
    c.store();
    EXPECT_EQ(param_end(), c.end) << c.why;
    EXPECT_EQ(substituted(c.msg), c.expected) << c.why;
  }
}

// A store that cannot be made leaves the store exactly as it was.
TEST_F(ParametersTest, RefusedStoresTable) {
  const std::string text291 = letters(291);
  // clang-format off
  const struct {
    std::function<void()> store;
    const char* why;
  } cases[] = {
      {[] { ERPUTI(0, 5); }, "integer index 0"},
      {[] { ERPUTI(10, 5); }, "integer index 10"},
      {[] { ERPUTI(-1, 5); }, "integer negative index"},
      {[] { ERPUTI(-2, 5); }, "integer negative index, unused"},
      {[] { ERPUTZ(-1, Complex{1, 2}); }, "complex negative index"},
      {[] { ERPUTZ(0, Complex{1, 2}); }, "complex index 0"},
      {[] { ERPUTZ(10, Complex{1, 2}); }, "complex index 10"},
      {[] { ERPUTL(0, "a", 1); }, "text index 0"},
      {[] { ERPUTL(10, "a", 1); }, "text index 10"},
      {[] { ERPUTL(-10, "a", 1); }, "text index -10"},
      {[] { ERPUTL(INT_MIN, "a", 1); }, "text index most negative"},
      {[] { ERPUT("I", INT_MIN, 1, "a"); }, "entry index most negative"},
      {[&] { ERPUT("L", 1, 292, text291.data()); }, "292 characters never fit"},
      {[] { ERPUT("L", 1, INT_MAX, "a"); }, "largest length"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SetUp();
    ERPUTI(1, 7);
    c.store();
    EXPECT_EQ(param_end(), 7) << c.why;
    EXPECT_EQ(substituted("%(I1) %(I2) %(Z1) %(L1)"), "7 %(I2) %(Z1) %(L1)") << c.why;
  }
}

// The first entry of an empty store holds up to 291 characters; a full store
// refuses an entry whose given length would pass position 300 and keeps what
// it has.
TEST_F(ParametersTest, StoreCapacity) {
  const std::string text = letters(291);
  ERPUT("L", 1, 291, text.data());
  EXPECT_EQ(param_end(), 299);
  EXPECT_EQ(substituted("%(L1)"), text);

  SetUp();
  ERPUTL(1, text.data(), 255);
  EXPECT_EQ(param_end(), 263);
  ERPUTL(2, text.data(), 30);  // 263 + 30 + 8 = 301
  EXPECT_EQ(param_end(), 263);
  // The given length counts, even where trailing blanks would be dropped.
  ERPUTL(2, (text.substr(0, 5) + std::string(25, ' ')).data(), 30);
  EXPECT_EQ(param_end(), 263);
  EXPECT_EQ(substituted("%(L2)"), "%(L2)");
  ERPUTL(2, text.data(), 29);  // 263 + 29 + 8 = 300
  EXPECT_EQ(param_end(), 299);
  EXPECT_EQ(substituted("%(L1)|%(L2)"), text.substr(0, 255) + "|" + text.substr(0, 29));

  // A store filled by short entries: each integer entry takes 7 characters,
  // and the last one fits only while its end stays within 300 (1 + 8 more).
  SetUp();
  for (int k = 0; k < 45; ++k) ERPUTI(1 + k % 9, k % 10);
  EXPECT_EQ(param_end(), 294);  // 42 entries; the 43rd would need 294 + 1 + 8 > 300
  ERPUTL(-9, "", 0);            // 294 + 0 + 8 = 302: refused as well
  EXPECT_EQ(param_end(), 294);
  SetUp();
  for (int k = 0; k < 41; ++k) ERPUTI(1 + k % 9, k % 10);
  EXPECT_EQ(param_end(), 287);
  ERPUTL(-9, "", 0);  // 287 + 0 + 8 = 295: an empty text still fits
  EXPECT_EQ(param_end(), 293);
  ERPUTI(9, 1);  // 293 + 1 + 8 = 302
  EXPECT_EQ(param_end(), 293);
}

TEST_F(ParametersTest, ComplexRenderingTable) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double re, im;
    const char* expected;
    const char* why;
  } cases[] = {
      {0.0, 0.0, "(0.000000000000000D+00,0.000000000000000D+00)", "zeros"},
      {-0.0, 0.0, "(-0.000000000000000D+00,0.000000000000000D+00)", "negative zero keeps its sign"},
      {inf, -inf, "(Infinity,-Infinity)", "infinities"},
      {1e300, nan, "(1.000000000000000+300,NaN)", "three-digit exponent, NaN"},
      {-nan, 1.0, "(NaN,1.000000000000000D+00)", "NaN with its sign bit set"},
      {nan, nan, "(NaN,NaN)", "the shortest text"},
      {4.9406564584124654e-324, 1e-100, "(4.940656458412465-324,1.000000000000000-100)",
       "smallest subnormal, exponent -100"},
      {-123.456, 0.1, "(-1.234560000000000D+02,1.000000000000000D-01)", "two-digit exponents"},
      {1.7976931348623157e308, -2.2250738585072014e-308,
       "(1.797693134862316+308,-2.225073858507201-308)", "largest and smallest normal"},
      {1e99, 1e-99, "(1.000000000000000D+99,1.000000000000000D-99)", "last two-digit exponents"},
      // Exactly halfway between two 16-digit decimals: to the even one.
      {1000000000000000.5, 1000000000000001.5, "(1.000000000000000D+15,1.000000000000002D+15)",
       "halfway cases go to even"},
      // 3.2956212316547955 is the shortest text of a double slightly below
      // 3.2956212316547955 itself, so it rounds down.
      {3.2956212316547955, -3.2956212316547955, "(3.295621231654795D+00,-3.295621231654795D+00)",
       "the exact binary value decides"},
      // Doubles just below a power of ten whose rounding carries into the next
      // exponent.
      {0x1.d42aea2879f2ep+328, 0x1.6dc186ef9f45cp+335,
       "(1.000000000000000D+99,1.000000000000000+101)", "rounding carries into the exponent"},
      {9.9999999999999995e99, 0x1.ad7f29abcaf48p-24,
       "(1.000000000000000+100,1.000000000000000D-07)", "carry to three digits; negative"},
  };
  for (const auto& c : cases) {
    SetUp();
    ERPUTZ(1, Complex{c.re, c.im});
    const std::string text = c.expected;
    EXPECT_EQ(substituted("%(Z1)"), text) << c.why;
    // "*Z1*", the length's digits, "%", the text.
    EXPECT_EQ(param_end(), 4 + (text.size() < 10 ? 1 : 2) + 1 + static_cast<int>(text.size()))
        << c.why;
  }

  // The shortest complex entries (15 characters) fill the store 19 at a time.
  SetUp();
  for (int k = 0; k < 25; ++k) ERPUTZ(1 + k % 9, Complex{nan, nan});
  EXPECT_EQ(param_end(), 285);
}

// The store is emptied by every recording of a message and by every print of
// one, so a value stored for one message is never seen by the next.
TEST_F(ParametersTest, StoreEmptiedByRecording) {
  const struct {
    std::function<void()> record;
    const char* why;
  } cases[] = {
      {[] { E1MES(ErrorType::kNone, 0, "", 0); }, "no error"},
      {[] { E1MES(ErrorType::kNote, 3, "n %(I1)", 7); }, "a note, composed and not printed"},
      {[] { E1MES(ErrorType::kAlert, 0, "a %(I1)", 7); }, "code 0"},
      {[] { E1MES(ErrorType::kKeepRecorded, -1, " ", 1); }, "a message kept as it was"},
  };
  for (const auto& c : cases) {
    SetUp();
    ERPUTI(1, 5);
    c.record();
    EXPECT_EQ(param_end(), 1) << c.why;
    EXPECT_EQ(substituted("%(I1)"), "%(I1)") << c.why;
  }
}

TEST_F(ParametersTest, CompositionTable) {
  // clang-format off
  const struct {
    std::function<void()> store;
    std::string msg;
    std::string expected;  // after ".  "
    const char* why;
  } cases[] = {
      {[] { ERPUTI(1, 5); }, "a %(I0) %(I ) %(IX) %(Q1) %(I1)", "a %(I0) %(I ) %(IX) %(Q1) 5",
       "bad digits and kind letters stay as written"},
      {[] { ERPUTI(2, 5); }, "x %(I1) y", "x %(I1) y", "no value stored"},
      {[] { ERPUTI(1, 7); }, "N = %(I1)", "N = 7", "placeholder at the very end"},
      {[] { ERPUTI(1, 7); }, "%(I1", "%(I1", "too short to hold a placeholder"},
      {[] { ERPUTI(1, 7); }, "ab%(I1)", "ab7", "placeholder ends the text"},
      {[] { ERPUTI(1, 7); }, "ab%(I1", "ab%(I1", "'%' among the last four characters"},
      {[] { ERPUTI(1, 7); }, "%(I1)%(i1)", "77", "adjacent placeholders, either case"},
      {[] { ERPUTI(1, 1); ERPUTI(1, 2); }, "%(I1)", "1", "the first stored entry wins"},
      {[] { ERPUTL(1, "x*I1*9%abcdefghi", 16); ERPUTI(1, 5); }, "%(I1) %(L1)",
       "5 x*I1*9%abcdefghi", "a key inside a stored text is not an entry"},
      {[] { ERPUTL(-1, "", 0); }, "[%(L1)]", "[%(L1)]", "an empty value leaves the placeholder"},
      {[] { ERPUT("a", 1, 2, "xy"); }, "%(A1)", "xy", "other kinds of the set"},
      {[] { ERPUT("q", 1, 2, "xy"); }, "%(Q1)", "%(Q1)", "kind outside the set"},
      {[] { ERPUTZ(9, Complex{1, 0}); }, "%(z9)", "(1.000000000000000D+00,0.000000000000000D+00)",
       "complex, lower-case kind"},
      {[] {}, "", "", "empty message"},
      {[] {}, "%%(I1)%", "%%(I1)%", "percent signs without values"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SetUp();
    c.store();
    compose(c.msg);
    EXPECT_EQ(message(), ".  " + c.expected) << c.why;
  }

  // A negative length composes the prefix alone.
  SetUp();
  compose_message("abc", -2);
  EXPECT_EQ(message(), ".  ");
}

// The recorded message never passes 1024 characters: the text is cut first,
// and a value that reaches the end is cut there, dropping what follows.
TEST_F(ParametersTest, CompositionCutAt1024) {
  const std::string plain(1024, 'm');
  compose(plain);
  EXPECT_EQ(message(), ".  " + plain.substr(0, 1021));

  compose(std::string(2000, 'm'));
  EXPECT_EQ(message(), ".  " + plain.substr(0, 1021));

  // 1015 characters, then a 20-character value of which 6 fit.
  const std::string name = letters(20, 'A');
  ERPUTL(1, name.data(), 20);
  ERPUTI(1, 42);
  compose(std::string(1015, 'm') + "%(L1) and %(I1)");
  EXPECT_EQ(ensure_error_state().message_length, 1024);
  EXPECT_EQ(message(), ".  " + std::string(1015, 'm') + name.substr(0, 6));

  // Placeholders whose values cannot be copied stay as written, and are cut
  // like any other text.
  SetUp();
  ERPUTI(1, 42);
  compose(std::string(1016, 'm') + "%(I1)");
  EXPECT_EQ(message(), ".  " + std::string(1016, 'm') + "42");
  compose(std::string(1021, 'm') + "%(I1)");
  EXPECT_EQ(message(), ".  " + std::string(1021, 'm'));
}

// Each store operation sets the thread's error state up on its first call,
// whether or not it then stores anything.
TEST(ParametersProcessTest, FirstStoreSetsStateUp) {
  const struct {
    const char* operation;
    const char* out;
  } cases[] = {
      {"i", "initialised=1 depth=1 user=USER param_end=7 values=[5][%(L1)][%(Z1)]\n"},
      {"l", "initialised=1 depth=1 user=USER param_end=8 values=[%(I1)][ab][%(Z1)]\n"},
      {"z",
       "initialised=1 depth=1 user=USER param_end=52 "
       "values=[%(I1)][%(L1)][(1.000000000000000D+00,2.000000000000000D+00)]\n"},
      {"refused", "initialised=1 depth=1 user=USER param_end=1 values=[%(I1)][%(L1)][%(Z1)]\n"},
      {"none", "not set up\n"},
  };
  for (const auto& c : cases) {
    const testing::ProcessResult r = testing::run_process({HOST_PARAMETERS, c.operation});
    EXPECT_EQ(r.exit_status, 0) << c.operation;
    EXPECT_EQ(r.out, c.out) << c.operation << "\n" << testing::visible(r.out);
    EXPECT_EQ(r.err, "") << c.operation;
  }
}

}  // namespace
}  // namespace cxfun
