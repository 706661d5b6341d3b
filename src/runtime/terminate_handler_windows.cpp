// The terminate handler of the Windows libraries. The per-thread error
// record is given back at the thread's end through the C++ run time's
// thread-exit registration, which links in the run time's default terminate
// handler; that handler demangles the name of an exception's type, and the
// demangler brings MinGW's printf, whose floating-point conversions compute
// with the x87 unit. The library throws nothing and never terminates, so a
// handler that only aborts takes the default's place, and the DLLs hold no
// x87 arithmetic (scripts/test_windows.sh checks that they hold none).
#include <cstdlib>

namespace __gnu_cxx {

[[noreturn]] void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
