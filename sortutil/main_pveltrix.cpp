// PVELTRIX, the OS/2 build of the sort utility (version 1.1.00: no PAUSE
// option, the batch waits always happen): its program table and the run.
#include "pvltrix.h"

int main(int argc, char** argv) { return sortutil::run_utility(sortutil::kPveltrix, argc, argv); }
