// Fuzz target: the sort utility in batch, VELTRIX or PVELTRIX, on a JCL file
// from the input: the JCL reader, the SORTCNTL translator, the validation,
// the engine texts and the earlier engine level behind the bridge, run as
// the run time enters the program ("VELTRIX FUZZ.JCL").
//
// Input: four option bytes, the JCL, then the data of SORTIN1.DAT,
// SORTIN2.DAT and sortin3.dat, separated by kPartSeparator (the last takes
// the rest).
//   byte 0: build (bit 0: PVELTRIX), the options ASCII, PAUSE, DEBUG (bits 1-3)
//   byte 1: a file-handle limit for the engine (bit 4 set: 3 to 18)
//   byte 2: one failing system call of the engine, or none
//   byte 3: repetitions of each file's data
// The bridge __SMFCB is the real one but for the engine it calls: one on the
// fuzz target's services, so that its handles and memory are counted.
//
// Checked: the engine's status is one the earlier level can give, and the
// engine leaves no handle and no memory; the run ends with exit code 12 when
// it never reached the engine, with RETURN-CODE 0 after a successful job, and
// otherwise with the exit code of the engine's status; a successful job
// leaves no work file and changes no data file but its output; nothing is
// written outside the scratch directory. When SORTOUT is a SORTIN data set
// under another name (sortin1.dat for SORTIN1.DAT), the same JCL with
// SORTOUT named as the SORTIN must end the same way, with the same files
// (unless a call was made to fail, which may leave the two names apart).
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "drives.h"
#include "engine.h"
#include "engine_statuses.h"
#include "fuzz_input.h"
#include "guarded_services.h"
#include "job_parts.h"
#include "program_table.h"
#include "pvltrix.h"
#include "sandbox.h"
#include "smfcb.h"
#include "temp_dir.h"

namespace {

using fuzz::report_fault;
using fuzz::Sandbox;

constexpr const char* kDataNames[] = {"SORTIN1.DAT", "SORTIN2.DAT", "sortin3.dat"};

// What the bridge saw of the one engine job of a run.
struct EngineCall {
  bool called = false;
  uint16_t status = 0;
  std::string input_list;
  std::string output_name;
};

// The services and the record of the current input, for the bridge, which
// the program table makes by a plain factory function.
struct Current {
  fuzz::GuardedServices* services = nullptr;
  EngineCall call;
};
Current current;

std::string_view as_text(std::span<const uint8_t> text) {
  return std::string_view(reinterpret_cast<const char*>(text.data()), text.size());
}

class CheckingSmfcb : public sortutil::Smfcb {
 public:
  explicit CheckingSmfcb(engine::EarlierBuild build)
      : Smfcb(build), variant_(build == engine::EarlierBuild::os2 ? engine::kEarlierOs2 : engine::kEarlierDos) {}

 protected:
  uint16_t call_engine(const sortutil::EngineTexts& texts, uint32_t* count, uint16_t* status) override {
    if (current.call.called) report_fault("the utility ran a second engine job in one batch run");
    fuzz::GuardedServices& services = *current.services;
    uint16_t result;
    {
      engine::Engine engine(services, variant_);
      auto i = fuzz::exact_copy(as_text(texts.input_list)), o = fuzz::exact_copy(as_text(texts.output_name)),
           c = fuzz::exact_copy(as_text(texts.control_text));
      *count = 0xFFFFFFFF;
      result = engine.c_s_2mains(i.get(), static_cast<uint16_t>(texts.input_list.size()), o.get(),
                                 static_cast<uint16_t>(texts.output_name.size()), c.get(),
                                 static_cast<uint16_t>(texts.control_text.size()), count, status);
      if (*count == 0xFFFFFFFF) report_fault("the engine wrote no count");
      if (result != *status) report_fault("the engine returned another status than it stored");
      if (!fuzz::is_possible_status(*status, fuzz::EngineEntry::job, variant_))
        report_fault("the engine gave status " + std::to_string(*status) + ", which it cannot give");
      // The output name is the text's first word.
      std::string name(as_text(texts.output_name));
      current.call = {true, *status, std::string(as_text(texts.input_list)),
                      name.substr(0, name.find_first_of(" \t\r\n\0", 0, 5))};
    }
    if (services.open_handles() != 0) report_fault("the engine left file handles open");
    if (services.live_allocations() != 0) report_fault("the engine left memory allocated");
    return result;
  }

 private:
  engine::EngineVariant variant_;
};

std::unique_ptr<rt::Module> make_checking_smfcb() { return std::make_unique<CheckingSmfcb>(engine::EarlierBuild::dos); }
std::unique_ptr<rt::Module> make_checking_smfcb_os2() {
  return std::make_unique<CheckingSmfcb>(engine::EarlierBuild::os2);
}

// The device and inode of a file, when it exists.
std::optional<std::pair<dev_t, ino_t>> file_id(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::make_pair(st.st_dev, st.st_ino);
}

struct Run {
  bool stopped = false;  // STOP RUN
  int code = 0;          // its exit code, or the RETURN-CODE of a normal end
};

Run run_utility(const sortutil::UtilityBuild& build, const std::string& command_tail) {
  // The console: a few empty lines typed ahead for the waits, output kept.
  char typed[] = "\n\n\n\n\n\n\n\n";
  std::FILE* in = fmemopen(typed, sizeof typed - 1, "r");
  char* shown = nullptr;
  std::size_t shown_size = 0;
  std::FILE* out = open_memstream(&shown, &shown_size);
  rt::set_console_streams(in, out);
  rt::set_command_line(command_tail);

  Run run;
  {
    rt::ProgramTable programs;
    sortutil::add_utility_modules(programs, build);
    programs.add("__SMFCB", build.os2 ? make_checking_smfcb_os2 : make_checking_smfcb);
    fuzz::StopRunCatcher catcher;
    try {
      run.code = programs.call("_PVLTRIX", {});
    } catch (const fuzz::StopRun& stop) {
      run = {true, stop.exit_code};
    }
  }
  rt::set_console_streams(nullptr, nullptr);
  std::fclose(in);
  std::fclose(out);
  std::free(shown);
  return run;
}

struct Input {
  const sortutil::UtilityBuild* build = &sortutil::kVeltrix;
  std::string tail = "FUZZ.JCL";
  uint8_t handle_option = 0;
  uint8_t failing_call = 0xFF;
  std::string jcl;
  std::vector<std::string> files;
};

Input read_input(const uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  const uint8_t b0 = in.byte(), b1 = in.byte(), b2 = in.byte(), b3 = in.byte();
  Input input;
  input.build = (b0 & 1) != 0 ? &sortutil::kPveltrix : &sortutil::kVeltrix;
  if ((b0 & 2) != 0) input.tail += " ASCII";
  if ((b0 & 4) != 0) input.tail += " PAUSE";
  if ((b0 & 8) != 0) input.tail += " DEBUG/";
  input.handle_option = b1;
  input.failing_call = b2;
  input.jcl = std::string(in.part());
  for (int i = 0; i < 3; ++i) input.files.push_back(fuzz::repeated(i < 2 ? in.part() : in.rest(), b3));
  return input;
}

struct Outcome {
  Run run;
  EngineCall call;
  // The files the run leaves (the data files and the output).
  std::vector<std::pair<std::string, std::string>> files;
  // An input that is the output's file under another name, if any.
  std::string same_file_input;
};

// The names of the input list ("A.DAT+B.DAT").
std::vector<std::string> input_names(const std::string& list) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t plus = std::min(list.find('+', at), list.size());
    if (plus > at) names.push_back(list.substr(at, plus - at));
    at = plus + 1;
  }
  return names;
}

Outcome run_input(const Input& input) {
  Sandbox& box = Sandbox::get();
  box.begin_input();
  // Only a data set name can lead outside ("DSN=/..", "DSN=../..").
  box.allow_outside(input.jcl.find("=/") != std::string::npos || input.jcl.find("..") != std::string::npos);
  common::testing::write_file(box.file("FUZZ.JCL"), input.jcl);
  for (int i = 0; i < 3; ++i) common::testing::write_file(box.file(kDataNames[i]), input.files[i]);

  fuzz::GuardedServices services;
  if ((input.handle_option & 16) != 0) services.limit_open_handles(3 + (input.handle_option & 15));
  services.fail_from_option(input.failing_call);
  current = {&services, {}};
  Outcome outcome;
  outcome.run = run_utility(*input.build, input.tail);
  outcome.call = current.call;
  current = {};
  const Run& run = outcome.run;
  const EngineCall& call = outcome.call;

  if (fuzz::verbose())
    std::fprintf(stderr, "%s: engine %s, run ended with %d%s\n", input.build->os2 ? "PVELTRIX" : "VELTRIX",
                 call.called ? ("status " + std::to_string(call.status)).c_str() : "not called", run.code,
                 run.stopped ? " (STOP RUN)" : "");
  if (!call.called) {
    if (!run.stopped || run.code != 12)
      report_fault("the run ended with " + std::to_string(run.code) + (run.stopped ? " (STOP RUN)" : "") +
                   " without running the engine");
  } else if (call.status == 0) {
    if (run.stopped || run.code != 0)
      report_fault("the job succeeded, but the run ended with " + std::to_string(run.code));
  } else if (!run.stopped || run.code != rt::exit_code_for(call.status)) {
    report_fault("the engine's status " + std::to_string(call.status) + " ended the run with " +
                 std::to_string(run.code));
  }
  if (call.called) {
    const auto output = file_id(rt::resolve_name(call.output_name, false));
    for (const std::string& name : input_names(call.input_list))
      if (output && name != call.output_name && file_id(rt::resolve_name(name, false)) == output)
        outcome.same_file_input = name;
    if (call.status == 0) {
      for (const std::string& name : box.work_files()) report_fault("work file left: " + name);
      for (int i = 0; i < 3; ++i) {
        if (file_id(box.file(kDataNames[i])) == output) continue;
        if (common::testing::read_file(box.file(kDataNames[i])) != input.files[i])
          report_fault(std::string(kDataNames[i]) + " changed, though the output is " + call.output_name);
      }
    }
  }
  box.check_nothing_written_outside();
  outcome.files = box.snapshot();
  std::erase_if(outcome.files, [](const auto& f) { return f.first == "FUZZ.JCL"; });
  box.end_input();
  return outcome;
}

// The output named in the JCL as the input it is the same file as must make
// no difference.
void check_same_file_spellings(const Input& input, const Outcome& first) {
  Input same = input;
  const std::string from = "DSN=" + first.call.output_name, to = "DSN=" + first.same_file_input;
  for (std::size_t at = same.jcl.find(from); at != std::string::npos; at = same.jcl.find(from, at + to.size()))
    same.jcl.replace(at, from.size(), to);
  const Outcome second = run_input(same);
  if (first.run.code != second.run.code || first.files != second.files)
    report_fault("SORTOUT " + first.call.output_name + " ended the run with " + std::to_string(first.run.code) +
                 ", SORTOUT " + first.same_file_input + " (the same file) with " + std::to_string(second.run.code) +
                 (first.files != second.files ? ", and the files differ" : ""));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Input input = read_input(data, size);
  const Outcome first = run_input(input);
  if (!first.same_file_input.empty() && !fuzz::GuardedServices::fails_a_call(input.failing_call))
    check_same_file_spellings(input, first);
  return 0;
}
