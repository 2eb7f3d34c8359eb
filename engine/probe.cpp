// The handle probe and the names of the work files.
//
// probe_handles finds out how many files the job may hold open (up to 30) by
// opening one scratch file again and again, and picks the job's work-file base
// name "swNNNNNN.00" from the clock. The probe file is kept, empty, until the
// job ends: while it exists no other job takes the same base name, so two jobs
// started in the same second in one WORK directory never share work files.
#include <array>
#include <cstdio>
#include <cstring>

#include "engine.h"

namespace engine {

namespace {

constexpr char kRunSuffixes[] = "123456789ABCDEFGHIJKLMNOPQRSTU";
constexpr char kOtherSuffixes[] = "zX";  // kept header, intermediate merge

// How long the probe waits before it reads the clock again while a name is
// taken, and how many clock values with taken names it tries before it gives
// up: a hundred seconds of the real clock, so only names that stay taken for
// good (not those of jobs started beside it) make it give up.
constexpr uint32_t kProbeWaitMilliseconds = 10;
constexpr uint32_t kProbeTakenClockValues = 100;

}  // namespace

void Engine::build_work_file_name(char suffix) {
  size_t n = strnlen(work_directory, kWorkDirectorySize - 1);
  std::memcpy(file_name, work_directory, n);
  size_t base = strnlen(work_base_name, sizeof work_base_name - 2);
  std::memcpy(file_name + n, work_base_name, base);
  n += base;
  if (suffix != 0) file_name[n++] = suffix;
  file_name[n] = 0;
}

namespace {

// Sets file_name to the probe name and then to each work-file name of the
// current base, until `test` answers true for one; false when none did.
template <class Test>
bool any_name_of_base(Engine& e, Test test) {
  e.build_work_file_name(0);
  if (test()) return true;
  for (const char* suffixes : {kRunSuffixes, kOtherSuffixes}) {
    for (const char* s = suffixes; *s != 0; ++s) {
      e.build_work_file_name(*s);
      if (test()) return true;
    }
  }
  return false;
}

}  // namespace

bool Engine::base_name_in_use() {
  // A failed job leaves its work files behind; a new job must not reuse
  // their names even when the probe file itself is gone. Nor may a base be
  // taken under whose names the output is written as given: the output
  // would go with the job's own files. Other spellings of those names are
  // found when the output is opened (check_opened_output).
  auto names_the_output = [this] {
    return output_name_length != 0 && std::strlen(file_name) == output_name_length &&
           std::memcmp(file_name, output_name, output_name_length) == 0;
  };
  return any_name_of_base(*this, [&] { return services_.exists(file_name) || names_the_output(); });
}

bool Engine::a_work_file_is(const FileIdentity& file) {
  return any_name_of_base(*this, [&] {
    FileIdentity own;
    return services_.identify_file(file_name, &own) && own == file;
  });
}

void Engine::set_work_base_name(uint32_t clock) {
  // The last six decimal digits of the clock, with leading zeros. The
  // Windows build has the system format them ("%.6lu" through wsprintf).
  std::array<char, 12> digits{};
  std::size_t length = variant_.windows()
                           ? services_.format_decimal(clock, 6, digits)
                           : static_cast<std::size_t>(std::snprintf(digits.data(), digits.size(), "%06u",
                                                                    static_cast<unsigned>(clock)));
  const char* last_six = digits.data() + (length > 6 ? length - 6 : 0);
  std::snprintf(work_base_name, sizeof work_base_name, "sw%s.00", last_six);
  std::memcpy(work_suffixes, kRunSuffixes, sizeof kRunSuffixes);
}

bool Engine::create_probe_file(FileHandle* created) {
  // A name in use makes the probe wait for the clock's next value, looking
  // again every kProbeWaitMilliseconds rather than spinning. Departure: it
  // waited without end where the names stay taken (each second's name left
  // by another job); after kProbeTakenClockValues taken clock values, about
  // as many seconds on a real clock, it fails as a probe file that cannot be
  // created (329). Only values count, not looks: a clock that never moves
  // on keeps it waiting.
  uint32_t taken_values = 0;
  uint32_t last_taken = 0;
  for (;;) {
    const uint32_t clock = services_.clock_seconds();
    set_work_base_name(clock);
    if (!base_name_in_use()) {
      build_work_file_name(0);
      *created = services_.create_exclusive(file_name);
      if (*created != kBadHandle) return succeed();
      // Else another job took it just now, or it cannot be created at all.
      if (!services_.exists(file_name)) return fail(STATUS_PROBE_CREATE_FAILED);
    }
    if (taken_values == 0 || clock != last_taken) {
      if (++taken_values == kProbeTakenClockValues) return fail(STATUS_PROBE_CREATE_FAILED);
      last_taken = clock;
    }
    services_.sleep_milliseconds(kProbeWaitMilliseconds);
  }
}

bool Engine::probe_handles() {
  std::array<FileHandle, kMaxHandles> handles{};
  FileHandle created = kBadHandle;
  if (!create_probe_file(&created)) return fail();

  // The DOS build counts the new file as the first handle. The Windows build
  // closes it at once and counts only the handles it opens again, which it
  // opens sharing the file with every other open.
  uint16_t held = 0;
  uint16_t share = 0;
  if (variant_.windows()) {
    share = kShareDenyNone;
    // Nothing holds the probe file after these failures; it is deleted so
    // that it does not keep its base name taken.
    if (services_.close(created) != 0) {
      services_.remove(file_name);
      return fail(STATUS_PROBE_FIRST_CLOSE_FAILED);
    }
  } else {
    handles[held++] = created;
  }
  while (held < kMaxHandles) {
    FileHandle h = services_.open_read(file_name, share);
    if (h == kBadHandle) break;
    handles[held++] = h;
  }
  if (held == 0) {
    services_.remove(file_name);
    return fail(STATUS_PROBE_REOPEN_FAILED);
  }
  handle_count = held;

  if (handle_count < 4) {
    for (uint16_t i = held; i > 0; --i) services_.close(handles[i - 1]);
    services_.remove(file_name);
    return fail(STATUS_TOO_FEW_HANDLES);
  }
  for (uint16_t i = held; i > 0; --i) {
    if (services_.close(handles[i - 1]) != 0) {
      // The probe file stays; the handles not yet closed are closed all the
      // same, so that a failed job does not leave the process short of files.
      for (uint16_t j = i - 1; j > 0; --j) services_.close(handles[j - 1]);
      return fail(STATUS_PROBE_CLOSE_FAILED);
    }
  }
  probe_file_held = 1;
  return succeed();
}

bool Engine::release_probe_file() {
  if (!probe_file_held) return true;
  probe_file_held = 0;
  build_work_file_name(0);
  return services_.remove(file_name) == 0;
}

}  // namespace engine
