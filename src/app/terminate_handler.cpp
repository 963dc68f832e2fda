// The program's terminate handler. The runtime's default one prints the
// demangled type of an uncaught exception, which links the whole C++
// demangler and formatted output (about 50 KB) into a GUI program that has
// no console to print to. Every exception is caught in WinMain and in the
// handler dispatcher, so terminate only comes from a broken invariant: end
// at once. Defining the runtime's handler here keeps its own out of the link.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
