// The library-routine lookup of a run time that has no library routines: the
// Windows DLL's program table holds its programs only, and every other name
// is a program that cannot be found.
#include "library_routines.h"

namespace rt {

LibraryRoutine find_library_routine(std::string_view) { return nullptr; }

}  // namespace rt
