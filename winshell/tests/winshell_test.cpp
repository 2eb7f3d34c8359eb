// The shell and the Windows build of the engine under Wine, linked in as the
// DLL links them: global memory, the library initialisation, the message
// pump, the system services over the _l* functions, and whole jobs through
// the Windows form of C_S_2MAINS (which the DLL builds but does not export).
//
// Without arguments it runs headless. "paus" runs the one test that needs a
// display (Xvfb): the PAUS message box is found among our own process's
// windows, read back and closed with OK, and the job goes on to write its
// output. The closing line tells the result.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "engine_peek.h"
#include "counted_entry.h"
#include "shell.h"
#include "test_window.h"
#include "whole_files.h"
#include "windows_services.h"

namespace {

using engine::FileHandle;
using engine::kBadHandle;
using engine::SeekOrigin;
using whole_files::read_file;
using whole_files::write_file;

void check_far_memory() {
  check::section("far_alloc and far_free");
  auto* p = static_cast<unsigned char*>(winshell::far_alloc(100));
  if (!CHECK(p != nullptr)) return;
  CHECK(std::all_of(p, p + 100, [](unsigned char c) { return c == 0; }));
  HGLOBAL handle = GlobalHandle(p);
  CHECK(handle != nullptr);
  CHECK_EQ(GlobalSize(handle), 100u);

  CHECK(winshell::far_free(nullptr) == nullptr);
  int on_the_stack = 7;
  CHECK(winshell::far_free(&on_the_stack) == nullptr);
  CHECK_EQ(on_the_stack, 7);
  // A pointer into the block has no handle of its own: the block stays.
  CHECK(winshell::far_free(p + 16) == nullptr);
  CHECK_EQ(GlobalSize(handle), 100u);
  std::memset(p, 'x', 100);
  CHECK(winshell::far_free(p) == nullptr);
}

void check_dll_init() {
  check::section("dll_init");
  CHECK_EQ(winshell::dll_init(GetModuleHandleA(nullptr), nullptr, 0, nullptr), 1);
  // With a local heap the data segment, locked by the start-up, is unlocked.
  HGLOBAL segment = GlobalAlloc(GMEM_MOVEABLE, 64);
  GlobalLock(segment);
  CHECK_EQ(GlobalFlags(segment) & GMEM_LOCKCOUNT, 1u);
  CHECK_EQ(winshell::dll_init(GetModuleHandleA(nullptr), segment, 4096, "ZEMBAK"), 1);
  CHECK_EQ(GlobalFlags(segment) & GMEM_LOCKCOUNT, 0u);
  GlobalFree(segment);
}

int pumped = 0;
constexpr UINT kPosted = WM_APP + 2;

LRESULT CALLBACK count_posted(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == kPosted) ++pumped;
  return DefWindowProcA(window, message, w, l);
}

void check_dispatch_waiting_messages() {
  check::section("dispatch_waiting_messages");
  HWND window = make_test_window("KoraxShellTest", count_posted, HWND_MESSAGE);
  if (!CHECK(window != nullptr)) return;
  for (int i = 0; i < 3; ++i) PostMessageA(window, kPosted, 0, 0);
  winshell::dispatch_waiting_messages();
  CHECK_EQ(pumped, 3);
  MSG message;
  CHECK(!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));

  // A quit of the caller's loop survives the pump.
  PostMessageA(window, kPosted, 0, 0);
  PostQuitMessage(7);
  winshell::dispatch_waiting_messages();
  CHECK_EQ(pumped, 4);
  CHECK(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  CHECK_EQ(message.message, static_cast<UINT>(WM_QUIT));
  CHECK_EQ(message.wParam, 7u);
  DestroyWindow(window);
}

void check_file_services() {
  check::section("file services");
  winshell::WindowsSystemServices s;
  s.remove("a.dat");
  s.remove("b.dat");
  s.remove("c.dat");
  FileHandle h = s.create("a.dat");
  if (!CHECK(h > 0)) return;
  CHECK_EQ(s.write(h, "hello world", 11), 11);
  // Writing nothing cuts nothing off (_lwrite of 0 bytes would).
  CHECK_EQ(s.seek(h, 3, SeekOrigin::start), 3);
  CHECK_EQ(s.write(h, "", 0), 0);
  CHECK_EQ(s.seek(h, 0, SeekOrigin::end), 11);
  CHECK_EQ(s.seek(h, 0, SeekOrigin::start), 0);
  char buffer[16] = {};
  CHECK_EQ(s.read(h, buffer, 5), 5);
  CHECK_EQ(std::string(buffer, 5), "hello");
  CHECK_EQ(s.seek(h, -5, SeekOrigin::end), 6);
  CHECK_EQ(s.read(h, buffer, 16), 5);
  CHECK_EQ(std::string(buffer, 5), "world");
  CHECK_EQ(s.read(h, buffer, 16), 0);
  CHECK_EQ(s.seek(h, int64_t{1} << 33, SeekOrigin::start), -1);
  CHECK_EQ(s.close(h), 0);

  // Read-only opens sharing the file with every other open; only the sharing
  // bits of the share mode count, so the file stays read-only.
  FileHandle r1 = s.open_read("a.dat", 0x40);
  FileHandle r2 = s.open_read("a.dat", 0x40 | OF_READWRITE);
  CHECK(r1 > 0 && r2 > 0);
  CHECK_EQ(s.write(r2, "x", 1), -1);
  CHECK_EQ(s.open_read("a.dat", 0x10), kBadHandle);  // exclusive while others are open
  FileHandle rw = s.open_read_write("a.dat");
  CHECK(rw > 0);
  CHECK_EQ(s.read(rw, buffer, 5), 5);
  for (FileHandle open : {r1, r2, rw}) CHECK_EQ(s.close(open), 0);

  CHECK_EQ(s.open_read("missing.dat", 0), kBadHandle);
  CHECK_EQ(s.open_read_write("missing.dat"), kBadHandle);
  CHECK_EQ(s.create_exclusive("a.dat"), kBadHandle);
  CHECK_EQ(read_file("a.dat"), "hello world");
  FileHandle b = s.create_exclusive("b.dat");
  CHECK(b > 0);
  // A handle the _l* calls take, and the file shared for reading as _lcreat shares it.
  CHECK_EQ(s.write(b, "new", 3), 3);
  FileHandle reader = s.open_read("b.dat", 0x40);
  CHECK(reader > 0);
  CHECK_EQ(s.read(reader, buffer, 16), 3);
  CHECK_EQ(std::string(buffer, 3), "new");
  CHECK_EQ(s.close(reader), 0);
  CHECK_EQ(s.create_exclusive("b.dat"), kBadHandle);
  CHECK_EQ(s.close(b), 0);
  CHECK_EQ(read_file("b.dat"), "new");
  CHECK_EQ(s.rename("b.dat", "c.dat"), 0);
  CHECK(!s.exists("b.dat"));
  CHECK_EQ(s.remove("c.dat"), 0);
  CHECK(!s.exists("c.dat"));
  CHECK_EQ(s.remove("c.dat"), -1);
  CHECK_EQ(s.remove("a.dat"), 0);

  check::section("the output's open, identity and truncation");
  // Opened with no byte changed, created when missing, told apart from other
  // files whatever its name's spelling, and only then emptied.
  s.remove("d.dat");
  s.remove("e.dat");
  write_file("d.dat", "keep");
  FileHandle kept = s.open_or_create("d.dat");
  FileHandle created = s.open_or_create("e.dat");
  if (!CHECK(kept > 0 && created > 0)) return;
  CHECK_EQ(s.read(kept, buffer, 16), 4);
  engine::FileIdentity of_kept, of_name, of_created;
  CHECK(s.identify_handle(kept, &of_kept));
  CHECK(s.identify_file(".\\D.DAT", &of_name) && of_name == of_kept);
  CHECK(s.identify_handle(created, &of_created) && !(of_created == of_kept));
  CHECK_EQ(s.truncate(kept), 0);
  CHECK_EQ(s.seek(kept, 0, SeekOrigin::end), 0);
  CHECK_EQ(s.write(kept, "new", 3), 3);  // from the start
  for (FileHandle open : {kept, created}) CHECK_EQ(s.close(open), 0);
  CHECK_EQ(read_file("d.dat"), "new");
  CHECK(s.exists("e.dat"));
  CHECK_EQ(read_file("e.dat"), "");
  CHECK_EQ(s.open_or_create("nosuchdir\\f.dat"), kBadHandle);
  FileHandle device = s.open_or_create("NUL");  // an output to a device has nothing to cut
  if (CHECK(device > 0)) {
    CHECK_EQ(s.truncate(device), 0);
    CHECK_EQ(s.write(device, "x", 1), 1);
    CHECK_EQ(s.close(device), 0);
  }
  s.remove("d.dat");
  s.remove("e.dat");

  check::section("other services");
  struct Digits {
    uint32_t value;
    uint8_t min_digits;
    const char* text;
  } digits[] = {{123, 6, "000123"}, {1234567, 6, "1234567"}, {42, 7, "0000042"}, {4294967295u, 7, "4294967295"}};
  for (const Digits& d : digits) {
    std::array<char, 12> out{};
    CHECK_EQ(s.format_decimal(d.value, d.min_digits, out), std::strlen(d.text));
    CHECK_EQ(std::string(out.data()), d.text);
  }
  auto* memory = static_cast<unsigned char*>(s.allocate(60000));
  CHECK(memory != nullptr && memory[0] == 0 && memory[59999] == 0);
  s.release(memory);
  s.raise_open_file_limit(40);
  CHECK_EQ(s.console_read_char(), -1);
}

uint16_t counted_job(HWND owner, const std::string& inputs, const std::string& output, const std::string& control,
                     uint32_t* count) {
  uint16_t status = 0x5555;
  *count = 0x55555555;
  uint16_t result = C_S_2MAINS(owner, inputs.data(), static_cast<uint16_t>(inputs.size()), output.data(),
                               static_cast<uint16_t>(output.size()), control.data(),
                               static_cast<uint16_t>(control.size()), count, &status);
  CHECK_EQ(result, status);
  return status;
}

// Lines "%08d\r\n" in the order of i * 7919 mod n, and the same sorted.
std::string scrambled_lines(int n, bool sorted) {
  std::string out;
  char line[16];
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "%08d\r\n", sorted ? i : static_cast<int>((i * 7919LL) % n));
    out += line;
  }
  return out;
}

void check_jobs() {
  check::section("a job through C_S_2MAINS");
  CreateDirectoryA("job", nullptr);
  write_file("job\\in.dat", "b\r\na\r\nc\r\n");
  uint32_t count = 0;
  HWND owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
  CHECK_EQ(counted_job(owner, "job\\in.dat", "job\\out.dat", "WORK(job\\) SORT(1,1,CHA,A) CORE(0)", &count), 0);
  CHECK_EQ(count, 3u);
  CHECK_EQ(read_file("job\\out.dat"), "a\r\nb\r\nc\r\n");
  // 40 handles asked for, 30 probed; the Windows build's fixed block size.
  CHECK_EQ(engine_peek::handle_count(), 30);
  CHECK_EQ(engine_peek::block_size(), 60000u);
  CHECK_EQ(engine_peek::descriptor_capacity(), 5454u);
  CHECK_EQ(engine_peek::owner_window(), 0x1234u);
  CHECK(engine_peek::memory_released());

  check::section("a job that spills to work files and merges");
  write_file("job\\big.dat", scrambled_lines(20000, false));
  CHECK_EQ(counted_job(nullptr, "job\\big.dat", "job\\big.out", "WORK(job\\) SORT(1,8,CHA,A) CORE(40) NOYI", &count),
           0);
  CHECK_EQ(count, 20000u);
  CHECK(read_file("job\\big.out") == scrambled_lines(20000, true));
  CHECK_EQ(engine_peek::block_size(), 1024u);
  CHECK(engine_peek::memory_released());

  check::section("failed jobs");
  CHECK_EQ(counted_job(nullptr, "job\\missing.dat", "job\\out.dat", "WORK(job\\) SORT(1,1,CHA,A)", &count), 214);
  CHECK_EQ(count, 0u);
  CHECK_EQ(counted_job(nullptr, "job\\in.dat", "nosuchdir\\out.dat", "WORK(job\\) SORT(1,1,CHA,A)", &count), 210);
  CHECK_EQ(counted_job(nullptr, "job\\in.dat", "job\\out.dat", "WORK(nosuchdir\\)", &count), 329);
  CHECK(engine_peek::memory_released());

  check::section("a copy job whose output is its input under another spelling");
  // Windows names ignore case and "." steps: one file, so the job is refused
  // before anything is written, and the input stays whole.
  for (const char* output : {"JOB\\IN.DAT", "job\\.\\in.dat", ".\\job\\in.dat"}) {
    CHECK_EQ(counted_job(nullptr, "job\\in.dat", output, "WORK(job\\) INCL(1,1,CHA,NE,\"z\")", &count), 211);
    CHECK_EQ(read_file("job\\in.dat"), "b\r\na\r\nc\r\n");
  }
}

int headless() {
  check_far_memory();
  check_dll_init();
  check_dispatch_waiting_messages();
  check_file_services();
  check_jobs();
  return check::finish();
}

// ----- the PAUS message box (under Xvfb) -----

struct BoxSearch {
  DWORD process = GetCurrentProcessId();
  HWND box = nullptr;
};

BOOL CALLBACK find_our_box(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<BoxSearch*>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char class_name[64] = {};
  GetClassNameA(window, class_name, sizeof class_name);
  if (process == search->process && std::strcmp(class_name, "#32770") == 0) {
    search->box = window;
    return FALSE;
  }
  return TRUE;
}

struct BoxSeen {
  HWND owner = nullptr;
  bool found = false;
  std::string caption;
  std::string text;
  HWND box_owner = nullptr;
  bool output_existed = true;
};

BoxSeen seen;

// Waits for the box (at most 30 seconds), reads it back and presses OK.
DWORD WINAPI close_the_box(void*) {
  for (int tries = 0; tries < 300; ++tries) {
    BoxSearch search;
    EnumWindows(find_our_box, reinterpret_cast<LPARAM>(&search));
    if (search.box != nullptr) {
      char text[256] = {};
      GetWindowTextA(search.box, text, sizeof text);
      seen.caption = text;
      // The message of a message box is its static control 0xFFFF.
      GetDlgItemTextA(search.box, 0xFFFF, text, sizeof text);
      seen.text = text;
      seen.box_owner = GetWindow(search.box, GW_OWNER);
      seen.output_existed = GetFileAttributesA("paus\\out.dat") != INVALID_FILE_ATTRIBUTES;
      seen.found = true;
      SendMessageA(GetDlgItem(search.box, IDOK), BM_CLICK, 0, 0);
      return 0;
    }
    Sleep(100);
  }
  std::printf("FAILED no message box of ours appeared\n");
  std::printf("%d passed, %d failed\n", check::passed, check::failed + 1);
  std::fflush(stdout);
  ExitProcess(1);
}

int paus() {
  check::section("PAUS message box");
  seen.owner = make_test_window("KoraxOwner", DefWindowProcA, nullptr, WS_OVERLAPPEDWINDOW);
  if (!CHECK(seen.owner != nullptr)) return check::finish();

  CreateDirectoryA("paus", nullptr);
  write_file("paus\\in.dat", "b\r\na\r\n");
  DeleteFileA("paus\\out.dat");
  HANDLE helper = CreateThread(nullptr, 0, close_the_box, nullptr, 0, nullptr);
  uint32_t count = 0;
  CHECK_EQ(counted_job(seen.owner, "paus\\in.dat", "paus\\out.dat", "WORK(paus\\) SORT(1,1,CHA,A) PAUS", &count), 0);
  WaitForSingleObject(helper, INFINITE);
  CloseHandle(helper);

  CHECK(seen.found);
  CHECK_EQ(seen.caption, "Nor-Vask Sort");
  CHECK_EQ(seen.text, "Ready to create output file.\n\rChange diskettes and press OK");
  CHECK(seen.box_owner == seen.owner);
  CHECK(!seen.output_existed);  // asked before the output is created
  CHECK_EQ(count, 2u);
  CHECK_EQ(read_file("paus\\out.dat"), "a\r\nb\r\n");
  DestroyWindow(seen.owner);
  return check::finish();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "paus") == 0) return paus();
  return headless();
}
