// Host for the first-call behaviour of the parameter stores: runs one store
// operation in a fresh process and prints the state it leaves.
#include <cstdio>
#include <cstring>

#include "errors/error_state.h"
#include "errors/parameters.h"

int main(int argc, char** argv) {
  using namespace cxfun;
  if (argc != 2) return 2;
  if (std::strcmp(argv[1], "i") == 0) {
    ERPUTI(1, 5);
  } else if (std::strcmp(argv[1], "l") == 0) {
    ERPUTL(1, "ab", 2);
  } else if (std::strcmp(argv[1], "z") == 0) {
    ERPUTZ(1, Complex{1, 2});
  } else if (std::strcmp(argv[1], "refused") == 0) {
    ERPUTI(0, 5);
  }
  // Looked at only when set up: ensure_error_state() would set it up itself.
  if (!error_state_ready()) {
    std::printf("not set up\n");
    return 0;
  }
  const ErrorState& s = ensure_error_state();
  std::printf("initialised=%d depth=%d user=%.4s param_end=%d ", s.initialised ? 1 : 0, s.depth,
              s.routine_name[level_index(1)], s.param_end);
  // The values stored, as a message shows them.
  constexpr char kValues[] = "[%(I1)][%(L1)][%(Z1)]";
  compose_message(kValues, sizeof kValues - 1);
  std::printf("values=%.*s\n", s.message_length - 3, s.message + 3);
  return 0;
}
