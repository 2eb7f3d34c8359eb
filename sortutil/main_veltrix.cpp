// VELTRIX, the DOS build of the sort utility (version 1.1.01, with the PAUSE
// option): its program table and the run.
#include "pvltrix.h"

int main(int argc, char** argv) { return sortutil::run_utility(sortutil::kVeltrix, argc, argv); }
