// What a printed error message must look like, checked from the outside:
// an empty line; the header " *** <type name> ERROR <code> from <routine>"
// followed by the start of the message; continuation lines " *** " plus nine
// blanks; no line longer than 78 characters; every character of the message
// printed in order, apart from the blanks and "%/" marks where a line is
// broken; and, below level 2, the traceback of the routine-name stack.
#ifndef CXFUN_FUZZ_PRINTED_MESSAGE_H
#define CXFUN_FUZZ_PRINTED_MESSAGE_H

#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "messages.h"

namespace cxfun::fuzz {

// One level of the routine-name stack as the traceback shows it.
struct Level {
  std::string name;  // the stored 32 characters
  int type;
  int code;
};

using testing::printed_name;
using testing::rendered;
using testing::stored_name;

// True when the printed pieces, in order, are the message with nothing taken
// away except, where one piece ends and the next begins, one "%/" mark or up
// to two blanks (the blank a line is broken at and one dropped blank).
inline bool pieces_cover_message(const std::vector<std::string>& pieces, std::string_view message) {
  std::vector<std::size_t> reachable = {0};
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    std::vector<std::size_t> next;
    for (const std::size_t at : reachable) {
      std::vector<std::size_t> starts = {at};
      if (k > 0) {
        if (message.substr(at, 2) == "%/") starts.push_back(at + 2);
        if (message.substr(at, 1) == " ") starts.push_back(at + 1);
        if (message.substr(at, 2) == "  ") starts.push_back(at + 2);
      }
      for (const std::size_t s : starts) {
        if (message.substr(s, pieces[k].size()) == pieces[k]) {
          const std::size_t end = s + pieces[k].size();
          bool seen = false;
          for (const std::size_t n : next) seen = seen || n == end;
          if (!seen) next.push_back(end);
        }
      }
    }
    reachable = next;
  }
  for (const std::size_t at : reachable) {
    if (at == message.size()) return true;
  }
  return false;
}

// Checks printed bytes against the message that should have been printed:
// header fields, line widths, the message's characters, and the traceback of
// `stack` (bottom level first) when it is deeper than 2.
inline void check_printed_message(const std::string& printed, int type, int code,
                                  std::string_view message, const std::vector<Level>& stack) {
  std::vector<std::string> lines;
  const std::string detail = "printed:\n" + printed + "\nmessage: " + std::string(message);
  check(split_lines(printed, lines), "printed text is not whole lines", detail);
  const int count = static_cast<int>(lines.size());
  check(count >= 2 && lines[0].empty(), "a message starts with an empty line", detail);
  for (int k = 0; k < count; ++k) {
    check(lines[k].size() <= 78, "a printed line is longer than 78 characters", detail);
  }

  std::string routine = printed_name(stack.back().name);
  routine = routine.substr(0, routine.find(' '));
  // The header line after the empty line.
  const std::string header = testing::header(type, code, routine).substr(1);
  check(lines[1].compare(0, header.size(), header) == 0, "header line", detail);

  std::vector<std::string> pieces = {lines[1].substr(header.size())};
  int k = 2;
  for (; k < count && lines[k].compare(0, 5, " *** ") == 0; ++k) {
    if (lines[k].size() == 5) {
      pieces.emplace_back();
    } else {
      check(lines[k].compare(5, 9, "         ") == 0, "continuation indent", detail);
      pieces.push_back(lines[k].substr(14));
    }
  }
  check(pieces_cover_message(pieces, message), "message characters lost or changed", detail);

  const int depth = static_cast<int>(stack.size());
  if (depth <= 2) {
    check(k == count, "no traceback at depth 2 or less", detail);
    return;
  }
  check(count - k == 3 + depth, "traceback length", detail);
  std::string traceback;
  for (int line = k; line < count; ++line) traceback += lines[line] + "\n";
  std::string expected = testing::traceback_heading();
  for (int p = depth; p >= 1; --p) {
    const Level& level = stack[p - 1];
    expected += testing::traceback_line(printed_name(level.name), level.type, level.code, p >= 3);
  }
  check(traceback == expected, "traceback heading and lines", detail);
}

}  // namespace cxfun::fuzz

#endif
