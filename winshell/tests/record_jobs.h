// The record-level jobs that the DLL's test runs through ZEMBAK.DLL under Wine
// and, to compare byte for byte, through the Linux build of ZEMBAK: sorts that
// stay in memory and sorts that spill to work files and merge, duplicates,
// sums, OUTR items, a sort closed midway, failing calls and sorts that a
// failure ends after they spilled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace record_jobs {

// ZEMBAK's operations.
inline constexpr uint16_t kOpen = 1;
inline constexpr uint16_t kRelease = 2;
inline constexpr uint16_t kReturn = 3;
inline constexpr uint16_t kClose = 4;

// ZEMBAK with its four parameters by reference: operation, record area,
// length, status. The result is RETURN-CODE.
using ZembakCall = std::function<int(void* operation, void* record_area, void* length, void* status)>;

struct Step {
  uint16_t operation;
  std::string data;        // the control text or the record; nothing for RETURN and CLOSE
  bool until_end = false;  // RETURN again while the status is 0
};

struct RecordJob {
  std::string name;
  std::vector<Step> steps;
};

std::vector<RecordJob> all_jobs();

// Runs the steps through ZEMBAK and gives the transcript: for every call its
// RETURN-CODE, the status and the length after it (u16 little-endian each),
// and after a RETURN with status 0 the record it returned; at the end the
// number of work files (names beginning with "sw") that the job left in the
// current directory (u16), whose names go to *left.
std::string run_job(const RecordJob& job, const ZembakCall& zembak, std::vector<std::string>* left = nullptr);

}  // namespace record_jobs
