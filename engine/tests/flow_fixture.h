// A fixture for tests of the job flow: an engine on fault-injecting services,
// a temporary directory for the job's files, and helpers to parse control
// statements, set up a job's memory and work-file names, write work files by
// hand and run whole jobs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "byte_order.h"
#include "engine.h"
#include "fault_services.h"
#include "temp_dir.h"

namespace engine {

using common::load_u16_le;
using common::load_u32_le;
using common::store_u16_le;
using common::store_u32_le;

using testing::Op;

// One record of a hand-made work file: its bytes and its sequence number.
struct WorkRecord {
  std::string bytes;
  uint32_t sequence;
};

// The bytes of a work file holding these records.
inline std::string work_file_bytes(const std::vector<WorkRecord>& records) {
  std::string out;
  for (const WorkRecord& r : records) {
    uint8_t header[6];
    store_u16_le(header, static_cast<uint16_t>(r.bytes.size()));
    store_u32_le(header + 2, r.sequence);
    out.append(reinterpret_cast<const char*>(header), 6);
    out += r.bytes;
  }
  return out;
}

// The records of a work file's bytes.
inline std::vector<WorkRecord> work_file_records(const std::string& bytes) {
  std::vector<WorkRecord> out;
  size_t at = 0;
  while (at + 6 <= bytes.size()) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    uint16_t length = load_u16_le(p);
    out.push_back({bytes.substr(at + 6, length), load_u32_le(p + 2)});
    at += 6 + length;
  }
  return out;
}

inline bool operator==(const WorkRecord& a, const WorkRecord& b) {
  return a.bytes == b.bytes && a.sequence == b.sequence;
}
inline std::ostream& operator<<(std::ostream& os, const WorkRecord& r) {
  return os << "{" << r.bytes << "," << r.sequence << "}";
}

class FlowTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kClock = 123;  // work files are sw000123.00?

  FlowTest() { services.set_clock({kClock}); }

  // A fresh engine of the given variant.
  Engine& make(EngineVariant variant = kLaterDos) {
    engine_ = std::make_unique<Engine>(services, variant);
    return *engine_;
  }
  Engine& e() { return *engine_; }

  // "WORK(<the test directory>/) ", to put in front of control texts.
  std::string work() const { return "WORK(" + dir.work_prefix() + ") "; }

  // A new engine, reset as a job resets it, with the control text parsed.
  // The output name (when given) is the job's output.
  Engine& parsed(const std::string& control, EngineVariant variant = kLaterDos, const std::string& output = "") {
    make(variant);
    control_ = control;
    output_ = output;
    e().control_text = reinterpret_cast<const uint8_t*>(control_.data());
    e().control_length = static_cast<uint32_t>(control_.size());
    e().output_text = reinterpret_cast<const uint8_t*>(output_.data());
    e().output_text_length = static_cast<uint32_t>(output_.size());
    e().reset_engine_state();
    EXPECT_TRUE(e().parse_control_statements()) << control << " status " << e().status;
    return e();
  }

  // parsed() with the test directory as WORK directory, then the probe (with
  // the fixture's clock) and the memory of a job with `handles` file handles.
  Engine& ready(const std::string& control, uint16_t handles = 30, EngineVariant variant = kLaterDos,
                const std::string& output = "") {
    parsed(work() + control, variant, output);
    // Work files an earlier part of the test left would make the probe wait
    // for the clock's next value, and name the job's files otherwise than
    // work_name does.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename().string().rfind("sw000123.00", 0) == 0) std::filesystem::remove(entry.path());
    }
    services.set_clock({kClock});
    EXPECT_TRUE(e().probe_handles());
    e().handle_count = handles;
    EXPECT_TRUE(e().allocate_sort_memory());
    return e();
  }

  // The full name of the job's work file with this suffix (sw000123.00s).
  std::string work_name(char suffix) const {
    std::string name = dir.file("sw000123.00");
    if (suffix != 0) name += suffix;
    return name;
  }

  // The input list as the engine sees it.
  void set_inputs(const std::string& inputs) {
    inputs_ = inputs;
    e().input_list = reinterpret_cast<const uint8_t*>(inputs_.data());
    e().input_list_length = static_cast<uint32_t>(inputs_.size());
  }

  // A whole job through the counted entry of a new engine.
  uint16_t job(const std::string& inputs, const std::string& output, const std::string& control,
               uint32_t* count = nullptr, EngineVariant variant = kLaterDos) {
    make(variant);
    inputs_ = inputs;
    output_ = output;
    control_ = control;
    uint32_t records = 0xFFFFFFFF;
    uint16_t status = 0xFFFF;
    uint16_t result = e().c_s_2mains(inputs_.data(), static_cast<uint16_t>(inputs_.size()), output_.data(),
                                     static_cast<uint16_t>(output_.size()), control_.data(),
                                     static_cast<uint16_t>(control_.size()), &records, &status);
    EXPECT_EQ(result, status);
    EXPECT_NE(records, 0xFFFFFFFFu) << "count not written";
    if (count != nullptr) *count = records;
    return result;
  }

  // A file of the test directory with these bytes; its full name.
  std::string in(const std::string& name, const std::string& bytes) {
    common::testing::write_file(dir.file(name), bytes);
    return dir.file(name);
  }
  // What the job's output "out" holds.
  std::string out() { return common::testing::read_file(dir.file("out")); }
  // A job into "out", its work files in the test directory.
  uint16_t run(const std::string& inputs, const std::string& control, uint32_t* count = nullptr,
               EngineVariant variant = kLaterDos) {
    return job(inputs, dir.file("out"), work() + control, count, variant);
  }
  // The work files (names beginning with "sw") in the test directory.
  std::vector<std::string> left_over() const {
    std::vector<std::string> names;
    for (const std::string& name : dir.entries()) {
      if (name.rfind("sw", 0) == 0) names.push_back(name);
    }
    return names;
  }

  // One failing system call and the status a job then reports.
  struct JobFault {
    const char* what;
    Op op;
    const char* name;  // a file of the test directory, or (from ".") a part of a work-file name
    int nth;           // 0: no failure is injected
    const char* control;
    uint16_t status;
  };
  // Runs the job once per fault: it reports the status and leaves no memory
  // or handle behind. The work files it leaves are removed before the next.
  void expect_faults(const std::string& inputs, const std::vector<JobFault>& faults) {
    for (const JobFault& f : faults) {
      if (f.nth > 0) services.fail(f.op, f.nth, f.name[0] == '.' ? std::string(f.name) : dir.file(f.name));
      EXPECT_EQ(run(inputs, f.control), f.status) << f.what;
      EXPECT_EQ(services.live_allocations(), 0) << f.what;
      EXPECT_EQ(services.open_handles(), 0) << f.what;
      for (const std::string& name : left_over()) std::filesystem::remove(dir.file(name));
    }
  }

  testing::FaultInjectingServices services;
  common::testing::TempDir dir;

 private:
  std::unique_ptr<Engine> engine_;
  std::string control_;
  std::string output_;
  std::string inputs_;
};

}  // namespace engine
