// Fuzz target: one whole engine job through sort_files or C_S_2MAINS, on any
// engine variant, with the control text and the input files from the input.
//
// Input: five option bytes, then the control text, then the data of each
// input file, separated by kPartSeparator (the last file takes the rest).
//   byte 0: variant (bits 0-1), entry (bit 2: sort_files), output (bits 3-5)
//   byte 1: file-handle limit (bits 0-3: 3 to 18), CORE (bits 4-7)
//   byte 2: input files (1 to 3), separator of the input list, a missing
//           input at the end of the list, an output file that exists
//   byte 3: repetitions of each file's data (so that runs spill to work files)
//   byte 4: one failing system call, or none
//
// Checked on every job: the status is one the entry can give and is also
// returned; the count is written; no handle and no memory is left; nothing
// is written outside the scratch directory. On success also: no work file is
// left, no input that is not the output has changed, and a text job that
// only sorts by simple keys (CHA at fixed places) or copies has written its
// records in the order of an independent reference.
//
// Compared with a second run: when the output is one of the inputs under
// another spelling (./in1, IN1, C:in1, a hard link), the same job with the
// output spelled as the input must end the same way, with the same files. A
// job of the later level must end the same way in the other build (DOS or
// Windows: other block and descriptor sizes, so other runs and merges) and
// through the other entry: the same status, and after a success the same
// count and files. Left out of both: jobs with a call made to fail (the
// system may then be unable to tell which file a name is, and the builds
// make different calls); of the second also failures that depend on the
// block size, and keys that do not order consistently (NUM, ZD, STI, E and
// FL: engine::orders_consistently), whose result may depend on where runs
// end.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine.h"
#include "engine_statuses.h"
#include "fuzz_input.h"
#include "guarded_services.h"
#include "job_parts.h"
#include "reference_sort.h"
#include "sandbox.h"
#include "temp_dir.h"

namespace {

using fuzz::Sandbox;

constexpr engine::EngineVariant kVariants[] = {engine::kLaterDos, engine::kLaterWindows, engine::kEarlierDos,
                                               engine::kEarlierOs2};
constexpr const char* kInputNames[] = {"in1", "in2", "in3"};
constexpr char kListSeparators[] = " +,\t\n[";

// The output name of each output option: a new file "out", the first input
// as written, or the first input under another spelling.
constexpr const char* kOutputNames[] = {"out", "out", "out", "in1", "./in1", "IN1", "C:in1", "link1"};
constexpr int kOutputSameSpelling = 3;

struct Job {
  engine::EngineVariant variant;
  bool counted = true;
  int output = 0;
  int handles = 0;
  std::string control;
  std::vector<std::string> data;  // per input file
  char separator = ' ';
  bool missing_input = false;
  bool output_exists = false;
  uint8_t failing_call = 0xFF;
};

struct Outcome {
  uint16_t status = 0;
  uint32_t count = 0;
  std::vector<std::pair<std::string, std::string>> files;
  bool consistent_order = true;  // every key compares as an order
};

// Whether every key compares as an order, whatever the records hold. Not
// even an E or FL key of 4 or 8 bytes is one: two records that end inside it
// compare as always first greater, so builds whose runs end elsewhere may
// order them apart.
bool orders_consistently(const engine::Engine& engine) {
  return std::all_of(engine.keys.entries.begin(), engine.keys.entries.begin() + engine.keys.count,
                     [](const engine::SortKey& key) { return engine::orders_consistently(key); });
}

std::string what(const Job& job, const std::string& text) {
  return text + " (variant " + std::to_string(static_cast<int>(job.variant.level)) + "/" +
         std::to_string(static_cast<int>(job.variant.build)) + (job.variant.os2 ? " OS/2" : "") + ", " +
         (job.counted ? "C_S_2MAINS" : "sort_files") + ", output " + kOutputNames[job.output] + ")";
}

Job read_job(const uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  const uint8_t b0 = in.byte(), b1 = in.byte(), b2 = in.byte(), b3 = in.byte(), b4 = in.byte();
  Job job;
  job.variant = kVariants[b0 & 3];
  job.counted = (b0 & 4) == 0;
  job.output = (b0 >> 3) & 7;
  job.handles = 3 + (b1 & 15);
  const int files = 1 + (b2 & 3) % 3;
  job.separator = kListSeparators[((b2 >> 2) & 7) % (sizeof kListSeparators - 1)];
  job.missing_input = (b2 & 0x20) != 0;
  job.output_exists = (b2 & 0x40) != 0;
  job.failing_call = b4;
  job.control = fuzz::core_statement(b1 >> 4, job.handles) + std::string(in.part());
  for (int i = 0; i < files; ++i) job.data.push_back(fuzz::repeated(i + 1 < files ? in.part() : in.rest(), b3));
  return job;
}

// The records of text data (each ended by CR LF), or false when the data
// hold an end-of-file byte or end inside a record.
bool text_records(std::string_view data, std::vector<std::string>* records) {
  if (data.find('\x1a') != std::string_view::npos) return false;
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t end = data.find("\r\n", at);
    if (end == std::string_view::npos) return false;
    records->emplace_back(data.substr(at, end + 2 - at));
    at = end + 2;
  }
  return true;
}

// A text job that only sorts (or copies) by simple keys writes its input's
// records in the reference order, and counts them.
void check_plain_text_sort(const Job& job, const engine::Engine& e, uint32_t count) {
  if (e.format_index != engine::FORMAT_TXT || e.duplicate_filter_active || e.given[engine::GIVEN_SUM] ||
      e.given[engine::GIVEN_APPE])
    return;
  for (int flag = 0; flag < engine::kConflictFlagCount; ++flag)
    if (e.conflict[flag] && flag != engine::FLAG_SORT && flag != engine::FLAG_TXT) return;
  std::vector<std::string> records;
  for (const std::string& data : job.data)
    if (!text_records(data, &records)) return;
  if (!fuzz::sort_by_keys(e.keys, &records)) return;
  std::string expected;
  for (const std::string& r : records) expected += r;
  // An output under another spelling of in1 is in1's file.
  const char* output_file = job.output >= kOutputSameSpelling ? "in1" : kOutputNames[job.output];
  const std::string written = common::testing::read_file(Sandbox::get().file(output_file));
  if (count != records.size() || written != expected)
    fuzz::report_fault(what(job, "the job wrote " + std::to_string(count) + " records, " +
                                     std::to_string(written.size()) + " bytes; the reference has " +
                                     std::to_string(records.size()) + " records, " + std::to_string(expected.size()) +
                                     " bytes" + (written.size() == expected.size() ? ", in another order" : "")));
  if (fuzz::verbose()) std::fprintf(stderr, "the output is the reference's, %zu records\n", records.size());
}

std::string input_list(const Job& job) {
  std::string list;
  for (std::size_t i = 0; i < job.data.size(); ++i) {
    // A bracket group between two names is skipped.
    if (i > 0) list += job.separator == '[' ? std::string("[in3 none]") : std::string(1, job.separator);
    list += kInputNames[i];
  }
  if (job.missing_input) list += " none";
  return list;
}

void write_inputs(const Job& job) {
  Sandbox& box = Sandbox::get();
  // A directory for WORK(sub/).
  std::filesystem::create_directory(box.file("sub"));
  for (std::size_t i = 0; i < job.data.size(); ++i) common::testing::write_file(box.file(kInputNames[i]), job.data[i]);
  if (job.output_exists && job.output < kOutputSameSpelling)
    common::testing::write_file(box.file("out"), "old output\r\n");
  if (std::string(kOutputNames[job.output]) == "link1") {
    if (link(box.file("in1").c_str(), box.file("link1").c_str()) != 0) fuzz::report_fault("cannot link in1");
  }
}

Outcome run_job(const Job& job) {
  Sandbox& box = Sandbox::get();
  box.begin_input();
  box.allow_outside(fuzz::names_outside(job.control));
  write_inputs(job);

  fuzz::GuardedServices services;
  services.limit_open_handles(job.handles);
  services.fail_from_option(job.failing_call);
  engine::Engine engine(services, job.variant);

  const std::string inputs = input_list(job);
  const std::string output = kOutputNames[job.output];
  uint32_t count = 0xFFFFFFFF;
  uint16_t status = 0xFFFF;
  uint16_t result;
  if (job.counted) {
    auto i = fuzz::exact_copy(inputs), o = fuzz::exact_copy(output), c = fuzz::exact_copy(job.control);
    result =
        engine.c_s_2mains(i.get(), static_cast<uint16_t>(inputs.size()), o.get(), static_cast<uint16_t>(output.size()),
                          c.get(), static_cast<uint16_t>(job.control.size()), &count, &status);
  } else {
    result = engine.sort_files(inputs.c_str(), output.c_str(), job.control.c_str(), &count, &status);
  }

  if (result != status) fuzz::report_fault(what(job, "the status returned differs from the status stored"));
  if (count == 0xFFFFFFFF) fuzz::report_fault(what(job, "the count was not written"));
  if (!fuzz::is_possible_status(status, fuzz::EngineEntry::job, job.variant))
    fuzz::report_fault(what(job, "status " + std::to_string(status) + " is none the entry can give"));
  if (services.open_handles() != 0)
    fuzz::report_fault(what(
        job, std::to_string(services.open_handles()) + " file handles left open, status " + std::to_string(status)));
  if (services.live_allocations() != 0)
    fuzz::report_fault(what(
        job, std::to_string(services.live_allocations()) + " memory blocks left, status " + std::to_string(status)));
  if (status == 0) {
    for (const std::string& name : box.work_files()) fuzz::report_fault(what(job, "work file left: " + name));
    for (std::size_t i = 0; i < job.data.size(); ++i) {
      if (i == 0 && job.output >= kOutputSameSpelling) continue;  // the output replaced it
      if (common::testing::read_file(box.file(kInputNames[i])) != job.data[i])
        fuzz::report_fault(what(job, std::string("input ") + kInputNames[i] + " changed by a successful job"));
    }
    check_plain_text_sort(job, engine, count);
  }
  box.check_nothing_written_outside();
  if (fuzz::verbose())
    std::fprintf(stderr, "%s\n",
                 what(job, "status " + std::to_string(status) + " count " + std::to_string(count)).c_str());

  Outcome outcome{status, count, box.snapshot(), orders_consistently(engine)};
  box.end_input();
  return outcome;
}

// The output under another spelling of the first input must make no
// difference to the output spelled as the input.
void check_same_file_spellings(const Job& job, const Outcome& first) {
  Job same = job;
  same.output = kOutputSameSpelling;
  Outcome second = run_job(same);
  // The hard link is a file of its own name in the first job's directory.
  auto without_link = [](std::vector<std::pair<std::string, std::string>> files) {
    std::erase_if(files, [](const auto& f) { return f.first == "link1"; });
    return files;
  };
  const bool same_files = without_link(first.files) == without_link(second.files);
  if (first.status != second.status || first.count != second.count || !same_files)
    fuzz::report_fault(what(job, "status " + std::to_string(first.status) + " count " + std::to_string(first.count) +
                                     ", but with the output named in1: status " + std::to_string(second.status) +
                                     " count " + std::to_string(second.count) +
                                     (same_files ? "" : ", and the files differ")));
}

// Where two runs' files part: the first file that differs and the bytes
// around the first place it differs (told with KORAX_FUZZ_VERBOSE).
std::string first_difference(const Outcome& a, const Outcome& b) {
  auto printable = [](std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
      const auto u = static_cast<unsigned char>(c);
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      out += u >= 0x20 && u < 0x7f ? std::string(1, c) : std::string(hex);
    }
    return out;
  };
  for (std::size_t i = 0; i < std::max(a.files.size(), b.files.size()); ++i) {
    if (i >= a.files.size() || i >= b.files.size() || a.files[i].first != b.files[i].first)
      return "the runs leave other files";
    const std::string &x = a.files[i].second, &y = b.files[i].second;
    if (x == y) continue;
    std::size_t at = 0;
    while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
    const std::size_t from = at < 16 ? 0 : at - 16;
    return a.files[i].first + " (" + std::to_string(x.size()) + " and " + std::to_string(y.size()) +
           " bytes) differs at byte " + std::to_string(at) + ":\n  " + printable(std::string_view(x).substr(from, 64)) +
           "\n  " + printable(std::string_view(y).substr(from, 64));
  }
  return "the files are the same";
}

// The other build of the later level, through the other entry when the texts
// allow it, must end the same way.
void check_other_build(const Job& job, const Outcome& first) {
  Job other = job;
  other.variant = job.variant.windows() ? engine::kLaterDos : engine::kLaterWindows;
  if (job.control.find('\0') == std::string::npos) other.counted = !job.counted;
  const Outcome second = run_job(other);
  auto depends_on_block_size = [](uint16_t s) {
    return s == STATUS_RECORD_EXCEEDS_BLOCK || s == STATUS_WORK_RECORD_EXCEEDS_BUFFER ||
           s == STATUS_RECORD_EXCEEDS_OUTPUT_BUFFER;
  };
  if (depends_on_block_size(first.status) || depends_on_block_size(second.status)) return;
  if (first.status == second.status &&
      (first.status != 0 || (first.count == second.count && first.files == second.files)))
    return;
  if (fuzz::verbose()) std::fprintf(stderr, "%s\n", first_difference(first, second).c_str());
  fuzz::report_fault(what(job, "status " + std::to_string(first.status) + " count " + std::to_string(first.count)) +
                     ", but " +
                     what(other, "status " + std::to_string(second.status) + " count " + std::to_string(second.count) +
                                     (first.files != second.files ? " and other files" : "")));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Job job = read_job(data, size);
  const Outcome first = run_job(job);
  // A call made to fail may be the one that tells which file a name is, and
  // the builds make different calls.
  const bool failing_call = fuzz::GuardedServices::fails_a_call(job.failing_call);
  if (job.output > kOutputSameSpelling && !failing_call) check_same_file_spellings(job, first);
  if (job.variant.level == engine::EngineLevel::later && !failing_call && first.consistent_order)
    check_other_build(job, first);
  return 0;
}
