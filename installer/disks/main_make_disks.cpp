// make_disks: writes the distribution disks (disk_builder.h).
#include "disk_builder.h"

int main(int argc, char** argv) { return disks::run_disk_builder(argc - 1, argv + 1); }
