// Several processes sorting through ZEMBAK.DLL at once, all with their work
// files in one WORK directory, as programs started side by side share one
// scratch directory. Every process runs its record-level sorts and checks that
// each one gives back exactly its own records in order and ends with status 1;
// at the end no file may be left in the directory. Runs under Wine without a
// display; its closing line tells the result.
//
// Without arguments it is the parent: it starts the processes, lets them go at
// one moment, waits for them and checks the directory. "worker N" is process N,
// which writes its checks into worker-N.txt for the parent to show.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "check.h"
#include "whole_files.h"
#include "zembak_dll.h"

namespace {

constexpr int kWorkers = 4;
constexpr int kSortsPerWorker = 20;
constexpr char kWorkDirectory[] = "cc";
// Small runs, so that every sort spills to work files and merges them.
constexpr char kControl[] = "WORK(cc\\) CORE(40) SORT(1,10,CHA,A)";
constexpr char kStartEvent[] = "KoraxSharedWorkStart";
constexpr DWORD kWaitMilliseconds = 120000;

constexpr uint16_t kOpen = 1;
constexpr uint16_t kRelease = 2;
constexpr uint16_t kReturn = 3;
constexpr uint16_t kEndOfData = 1;

ZembakEntry zembak = nullptr;

uint16_t call(uint16_t operation, std::string* record) {
  static char area[0x10000];
  uint16_t op = operation;
  uint16_t length = static_cast<uint16_t>(record->size());
  uint16_t status = 0x5555;
  record->copy(area, record->size());
  zembak(&op, area, &length, &status);
  if (operation == kReturn && status == 0) record->assign(area, length);
  return status;
}

// The records of one sort: a 10-letter key, then who released it and when,
// so that a record of another sort or process never passes for one of ours.
std::vector<std::string> records_of(int worker, int sort) {
  uint32_t state = static_cast<uint32_t>(worker * 1000 + sort + 1);
  const int count = 3000 + (worker * 257 + sort * 61) % 1000;
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    std::string key;
    for (int k = 0; k < 10; ++k) {
      state = state * 1103515245u + 12345u;
      key.push_back(static_cast<char>('A' + (state >> 16) % 26));
    }
    records.push_back(key + " worker " + std::to_string(worker) + " sort " + std::to_string(sort) + " record " +
                      std::to_string(i));
  }
  return records;
}

// One sort: every record back, in key order (equal keys in release order),
// and the end of the data after the last.
bool run_sort(int worker, int sort) {
  check::section("worker " + std::to_string(worker) + " sort " + std::to_string(sort));
  std::string control = kControl;
  if (!CHECK_EQ(call(kOpen, &control), 0)) return false;
  std::vector<std::string> released = records_of(worker, sort);
  for (std::string record : released) {
    uint16_t status = call(kRelease, &record);
    if (status != 0) return CHECK_EQ(status, 0);
  }
  std::stable_sort(released.begin(), released.end(),
                   [](const std::string& a, const std::string& b) { return a.compare(0, 10, b, 0, 10) < 0; });
  std::size_t wrong = 0;
  std::size_t returned = 0;
  std::string first_wrong;
  for (;;) {
    std::string record;
    uint16_t status = call(kReturn, &record);
    if (status != 0) {
      if (!CHECK_EQ(status, kEndOfData)) return false;
      break;
    }
    if (returned >= released.size() || record != released[returned]) {
      if (wrong++ == 0) first_wrong = record;
    }
    ++returned;
  }
  bool ok = CHECK_EQ(returned, released.size());
  if (!CHECK_EQ(wrong, 0u)) {
    std::printf("  first wrong record: %s\n", first_wrong.c_str());
    ok = false;
  }
  return ok;
}

int worker(int number) {
  std::string log = "worker-" + std::to_string(number) + ".txt";
  if (std::freopen(log.c_str(), "w", stdout) == nullptr) return 2;
  check::section("load");
  HMODULE dll = LoadLibraryA("ZEMBAK.DLL");
  if (!CHECK(dll != nullptr)) return check::finish();
  zembak = reinterpret_cast<ZembakEntry>(reinterpret_cast<void (*)()>(GetProcAddress(dll, "ZEMBAK")));
  if (!CHECK(zembak != nullptr)) return check::finish();
  HANDLE start = OpenEventA(SYNCHRONIZE, FALSE, kStartEvent);
  if (!CHECK(start != nullptr)) return check::finish();
  CHECK_EQ(WaitForSingleObject(start, kWaitMilliseconds), WAIT_OBJECT_0);
  CloseHandle(start);
  int right = 0;
  for (int sort = 0; sort < kSortsPerWorker; ++sort) right += run_sort(number, sort) ? 1 : 0;
  std::printf("worker %d: %d of %d sorts right\n", number, right, kSortsPerWorker);
  FreeLibrary(dll);
  return check::finish();
}

// The names in the WORK directory.
std::vector<std::string> files_left() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((std::string(kWorkDirectory) + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

int parent() {
  check::section("start");
  CHECK(CreateDirectoryA(kWorkDirectory, nullptr));
  HANDLE start = CreateEventA(nullptr, TRUE, FALSE, kStartEvent);
  if (!CHECK(start != nullptr)) return check::finish();
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);

  std::vector<HANDLE> workers;
  for (int n = 0; n < kWorkers; ++n) {
    std::string command = "\"" + std::string(program) + "\" worker " + std::to_string(n);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CHECK(CreateProcessA(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process))) {
      continue;
    }
    CloseHandle(process.hThread);
    workers.push_back(process.hProcess);
  }
  // All go at once, so that their sorts start in the same seconds.
  SetEvent(start);
  for (std::size_t n = 0; n < workers.size(); ++n) {
    check::section("worker " + std::to_string(n));
    CHECK_EQ(WaitForSingleObject(workers[n], kWaitMilliseconds), WAIT_OBJECT_0);
    DWORD exit_code = 259;
    GetExitCodeProcess(workers[n], &exit_code);
    CHECK_EQ(exit_code, 0u);
    CloseHandle(workers[n]);
    std::string log = whole_files::read_file("worker-" + std::to_string(n) + ".txt");
    std::printf("--- worker %zu\n%s", n, log.c_str());
  }
  CloseHandle(start);
  CHECK_EQ(workers.size(), static_cast<std::size_t>(kWorkers));

  check::section("the WORK directory afterwards");
  std::vector<std::string> left = files_left();
  CHECK_EQ(left.size(), 0u);
  for (const std::string& name : left) std::printf("  left: %s\n", name.c_str());
  return check::finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "worker") return worker(std::atoi(argv[2]));
  return parent();
}
