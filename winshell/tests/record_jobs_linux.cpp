// The DLL test's record-level jobs through the Linux build of ZEMBAK (the
// program ZEMBAK1 over libsortengine): writes each job's transcript as
// <job>.linux into the current directory, for the DLL's test to compare with.
#include <array>
#include <cstdio>

#include "program_table.h"
#include "record_jobs.h"
#include "whole_files.h"
#include "zembak.h"

int main() {
  rt::ProgramTable programs;
  zembak::add_zembak(programs);
  auto zembak = [&programs](void* operation, void* area, void* length, void* status) {
    const std::array<rt::Item, 4> items = {rt::Item(static_cast<uint8_t*>(operation), 2),
                                           rt::Item(static_cast<uint8_t*>(area), 0x10000),
                                           rt::Item(static_cast<uint8_t*>(length), 2),
                                           rt::Item(static_cast<uint8_t*>(status), 2)};
    return programs.call(zembak::kCallName, rt::Params(items.data(), items.size()));
  };
  for (const record_jobs::RecordJob& job : record_jobs::all_jobs()) {
    if (!whole_files::write_file(job.name + ".linux", record_jobs::run_job(job, zembak))) {
      std::fprintf(stderr, "cannot write %s.linux\n", job.name.c_str());
      return 1;
    }
  }
  return 0;
}
