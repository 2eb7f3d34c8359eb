// ZEMBAK.DLL as a COBOL program's run time uses it: loaded with LoadLibrary,
// entered through its exports, ZEMBAK called with its four parameters by
// reference. Runs under Wine without a display; its closing line tells the
// result. The record-level jobs' transcripts are compared byte for byte with
// those of the Linux build (<job>.linux in the current directory, written by
// zembak_record_jobs before this program runs).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "record_jobs.h"
#include "test_window.h"
#include "whole_files.h"
#include "zembak_dll.h"

namespace {

using record_jobs::kClose;
using record_jobs::kOpen;
using record_jobs::kRelease;
using record_jobs::kReturn;

// Set once by main before the checks run. The helper call() and the record-level jobs go through
// it, and it dangles once main has freed the library.
ZembakEntry zembak = nullptr;

// An export as the function it is (GetProcAddress knows no types).
template <class Entry>
Entry entry(HMODULE dll, const char* name_or_ordinal) {
  // A missing export stays null through both casts, so callers test the result before calling it.
  return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(dll, name_or_ordinal)));
}

// One call of ZEMBAK; the status comes back, a returned record in *record.
uint16_t call(uint16_t operation, const std::string& text = "", std::string* record = nullptr) {
  // One byte more than the largest 16-bit length, so a record of up to 65535 bytes fits. Being
  // static, it keeps the bytes of earlier calls, so only the first length bytes count after a
  // return. A text must not exceed 65535 bytes, or its length wraps.
  static char area[0x10000];
  uint16_t op = operation;
  uint16_t length = static_cast<uint16_t>(text.size());
  // A filler that ZEMBAK has to overwrite: if it left the status alone, the comparison with rc
  // would show it.
  uint16_t status = 0x5555;
  text.copy(area, text.size());
  int rc = zembak(&op, area, &length, &status);
  CHECK_EQ(rc, status);
  // The length goes both ways: the text's size on entry, the returned record's size afterwards.
  if (record != nullptr) record->assign(area, length);
  return status;
}

void check_exports(HMODULE dll) {
  check::section("exports");
  const char* names[] = {"ZEMBAK", "WEP", "RT_CANCEL", "RT_END_RUN"};
  for (int ordinal = 1; ordinal <= 4; ++ordinal) {
    FARPROC by_ordinal = GetProcAddress(dll, MAKEINTRESOURCEA(ordinal));
    CHECK(by_ordinal != nullptr);
    CHECK_EQ(reinterpret_cast<void*>(by_ordinal), reinterpret_cast<void*>(GetProcAddress(dll, names[ordinal - 1])));
  }
  CHECK(GetProcAddress(dll, MAKEINTRESOURCEA(5)) == nullptr);
  for (const char* hidden : {"sort_files", "C_S_2MAINS", "S_1RAAT", "_S_1RAAT", "DllMain", "far_alloc"}) {
    if (!CHECK(GetProcAddress(dll, hidden) == nullptr)) std::printf("  exported: %s\n", hidden);
  }
  auto wep = entry<WepEntry>(dll, MAKEINTRESOURCEA(2));
  if (wep != nullptr) CHECK_EQ(wep(0), 1);
}

void check_a_sort_in_memory() {
  check::section("a sort in memory");
  CHECK_EQ(call(kOpen, "SORT(1,1,CHA,A)"), 0);
  for (const char* r : {"B", "A", "C"}) CHECK_EQ(call(kRelease, r), 0);
  for (const char* expected : {"A", "B", "C"}) {
    std::string record;
    CHECK_EQ(call(kReturn, "", &record), 0);
    CHECK_EQ(record, expected);
  }
  // The first return past the last record gives 1 and ends the sort by itself. The second gives
  // 261, the same status as a release with no sort open.
  CHECK_EQ(call(kReturn), 1);
  CHECK_EQ(call(kReturn), 261);
}

void check_failed_calls() {
  check::section("failed calls");
  // Relies on the sort before it having run to its end, so that no sort is open here.
  CHECK_EQ(call(kRelease, "x"), 261);
  CHECK_EQ(call(5), 260);
  CHECK_EQ(call(kOpen, "RECO(80)"), 10809);
  CHECK_EQ(call(kOpen, "CORE(40) SORT(1,1,CHA,A)"), 0);
  CHECK_EQ(call(kRelease, std::string(1100, 'L')), 245);  // longer than a 1024-byte block
  // Opens without a kClose after the failed release, so that failure must not leave the old sort
  // in the way.
  CHECK_EQ(call(kOpen, "SORT(1,1,CHA,A)"), 0);
  CHECK_EQ(call(kRelease, "a"), 0);
  CHECK_EQ(call(kReturn), 0);
  // Once a record has been returned, the sort takes no more.
  CHECK_EQ(call(kRelease, "b"), 262);
  CHECK_EQ(call(kOpen, "WORK(nosuchdir\\) SORT(1,1,CHA,A)"), 329);
}

void check_jobs_against_the_linux_build() {
  for (const record_jobs::RecordJob& job : record_jobs::all_jobs()) {
    check::section("job " + job.name);
    std::vector<std::string> left;
    std::string transcript = record_jobs::run_job(
        job, [](void* op, void* area, void* length, void* status) { return zembak(op, area, length, status); },
        &left);
    // Written before the comparison, so a mismatch leaves both transcripts on disk to compare.
    whole_files::write_file(job.name + ".windows", transcript);
    std::string linux_build = whole_files::read_file(job.name + ".linux");
    CHECK(!linux_build.empty());
    CHECK_EQ(transcript.size(), linux_build.size());
    if (!CHECK(transcript == linux_build)) {
      // Stops at the shorter length too: if one transcript is the beginning of the other, the
      // offset printed is the shorter one's size.
      std::size_t at = 0;
      while (at < transcript.size() && at < linux_build.size() && transcript[at] == linux_build[at]) ++at;
      std::printf("  first difference at byte %zu\n", at);
    }
    CHECK_EQ(left.size(), 0u);
    for (const std::string& name : left) std::printf("  left: %s\n", name.c_str());
  }
}

// The message pump during a long sort: a message-only window of the caller,
// messages posted to it and a timer that has fired before the sort begins.
struct Pump {
  // Set around the whole sort, from before the open to after the last return, so the window
  // procedure can tell who dispatched a message: ZEMBAK or the loop after it.
  bool in_call = false;
  int posted_in_call = 0;
  int timers_in_call = 0;
  int posted_after = 0;
} pump;

constexpr UINT kPosted = WM_APP + 1;

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == kPosted) ++(pump.in_call ? pump.posted_in_call : pump.posted_after);
  if (message == WM_TIMER && pump.in_call) ++pump.timers_in_call;
  return DefWindowProcA(window, message, w, l);
}

void check_the_message_pump() {
  HWND window = make_test_window("KoraxPumpTest", window_procedure, HWND_MESSAGE);
  check::section("message pump");
  CHECK(window != nullptr);
  if (window == nullptr) return;

  for (bool noyi : {false, true}) {
    check::section(noyi ? "message pump with NOYI" : "message pump");
    pump = Pump{};
    // These wait in the queue, since nothing here dispatches them before the sort.
    for (int i = 0; i < 3; ++i) PostMessageA(window, kPosted, 0, 0);
    SetTimer(window, 1, 10, nullptr);
    Sleep(60);
    pump.in_call = true;
    CHECK_EQ(call(kOpen, std::string("CORE(40) SORT(1,8,CHA,A)") + (noyi ? " NOYI" : "")), 0);
    char record[31] = {};
    // 7919 shares no factor with 20000, so every key from 0 to 19999 comes once, out of order: 0,
    // 7919, 15838, 3757. The largest product, about 158 million, fits an int. Each record is 8 +
    // 22 = 30 characters, plus the terminator.
    for (int i = 0; i < 20000; ++i) {
      std::snprintf(record, sizeof record, "%08d%022d", (i * 7919) % 20000, i);
      if (call(kRelease, record) != 0) break;
    }
    int returned = 0;
    while (call(kReturn) == 0) ++returned;
    pump.in_call = false;
    KillTimer(window, 1);
    CHECK_EQ(returned, 20000);
    CHECK_EQ(pump.posted_in_call, noyi ? 0 : 3);
    if (noyi) {
      CHECK_EQ(pump.timers_in_call, 0);
    } else {
      // Windows makes WM_TIMER when the queue is read and merges overdue ticks, so no exact count
      // can be expected.
      CHECK(pump.timers_in_call >= 1);
    }
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    // With NOYI the three messages must still be queued after the sort, held back but not lost.
    CHECK_EQ(pump.posted_after, noyi ? 3 : 0);
  }
  DestroyWindow(window);
}

void check_the_run_time_entries(HMODULE dll) {
  check::section("run-time entries");
  auto cancel = entry<CancelEntry>(dll, MAKEINTRESOURCEA(3));
  auto end_run = entry<EndRunEntry>(dll, MAKEINTRESOURCEA(4));
  if (!CHECK(cancel != nullptr && end_run != nullptr)) return;
  for (const char* name : {"ZEMBAK", "ZEMBAK1W", "OTHER", ""}) {
    cancel(name);
    // The next call enters the program afresh.
    CHECK_EQ(call(kOpen, "SORT(1,1,CHA,A)"), 0);
    CHECK_EQ(call(kClose), 0);
  }
  cancel(nullptr);
  end_run();
  CHECK_EQ(call(kOpen, "SORT(1,1,CHA,A)"), 0);
  CHECK_EQ(call(kRelease, "z"), 0);
  std::string record;
  CHECK_EQ(call(kReturn, "", &record), 0);
  CHECK_EQ(record, "z");
  CHECK_EQ(call(kClose), 0);
}

}  // namespace

int main() {
  HMODULE dll = LoadLibraryA("ZEMBAK.DLL");
  check::section("load");
  if (!CHECK(dll != nullptr)) return check::finish();
  zembak = entry<ZembakEntry>(dll, "ZEMBAK");
  if (!CHECK(zembak != nullptr)) return check::finish();

  check_exports(dll);
  check_a_sort_in_memory();
  check_failed_calls();
  check_jobs_against_the_linux_build();
  check_the_message_pump();
  check_the_run_time_entries(dll);
  // Comes last, because the entry pointers are invalid from here on.
  FreeLibrary(dll);
  return check::finish();
}
