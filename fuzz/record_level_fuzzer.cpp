// Fuzz target: a sequence of record-level operations (S_1RAAT) on the later
// engine level, DOS or Windows build: OPEN with the control text of the
// input, RELEASE, RETURN and CLOSE in any order, OPEN again, bad operations.
//
// Input: three option bytes, the control text, kPartSeparator, then the
// operations, one byte each with its operands:
//   byte 0: build (bit 0: Windows), file-handle limit (bits 1-4: 3 to 18)
//   byte 1: CORE (as in the job target: small blocks spill runs early)
//   byte 2: one failing system call, or none
//   operations (byte % 9): 0-1 RELEASE n bytes (n: next byte); 2 RELEASE one
//   record many times; 3 RELEASE a long record of one repeated byte (n: u16);
//   4 RETURN; 5 RETURN until a status other than 0; 6 CLOSE; 7 OPEN again;
//   8 an operation code other than 1 to 4.
//
// Checked: each status is one its operation can give, and the lifecycle
// holds (RELEASE or RETURN without an open sort: 261; RELEASE after RETURN:
// 262; another code: 260; CLOSE without an open sort gives back the last
// status); a sort that ends well (RETURN's 1, CLOSE's 0) leaves no file of its
// work-file name, no handle and no memory; a sort without INCL, OMIT, OUTR,
// SUM or a DUP statement gives back exactly the records it was given, and in
// the order of an independent reference when its keys are simple (CHA at
// fixed places within every record); at the end nothing is left and nothing
// was written outside the scratch directory.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "engine_statuses.h"
#include "fuzz_input.h"
#include "guarded_services.h"
#include "job_parts.h"
#include "reference_sort.h"
#include "sandbox.h"

namespace {

using fuzz::EngineEntry;
using fuzz::report_fault;

constexpr uint32_t kMostReturnsInARow = 1u << 20;
constexpr std::size_t kMostReleasedBytes = 4u << 20;

// The caller's side of a record-level sort: the engine, what this caller
// expects of it, and the records given and taken back.
class Caller {
 public:
  Caller(engine::Engine& engine, fuzz::GuardedServices& services, std::string control)
      : engine_(engine), services_(services), control_(std::move(control)) {}

  void open() {
    if (state_ != State::closed) abandon_work_files();
    auto area = fuzz::exact_copy(control_);
    uint16_t length = static_cast<uint16_t>(control_.size());
    const uint16_t status = call(RECORD_OP_OPEN, area.get(), &length, EngineEntry::record_open);
    released_.clear();
    returned_.clear();
    state_ = status == 0 ? State::releasing : State::closed;
    // Only a sort that changes no record and drops none must give back what
    // it was given.
    keeps_records_ = status == 0 && !engine_.conflict[engine::FLAG_INCL] && !engine_.conflict[engine::FLAG_OMIT] &&
                     !engine_.conflict[engine::FLAG_OUTR] && !engine_.duplicate_filter_active &&
                     !engine_.given[engine::GIVEN_SUM];
    base_name_ = engine_.work_base_name;
    keys_ = engine_.keys;
  }

  void release(std::string_view record) {
    if (released_bytes_ + record.size() > kMostReleasedBytes) return;
    released_bytes_ += record.size();
    auto area = fuzz::exact_copy(record);
    uint16_t length = static_cast<uint16_t>(record.size());
    const uint16_t status = call(RECORD_OP_RELEASE, area.get(), &length, EngineEntry::record_release);
    switch (state_) {
      case State::closed:
        expect(status, STATUS_NOT_OPEN, "RELEASE without an open sort");
        break;
      case State::returning:
        expect(status, STATUS_RELEASE_AFTER_RETURN, "RELEASE after RETURN");
        state_ = State::closed;
        break;
      case State::releasing:
        if (status != 0) state_ = State::closed;
        released_.emplace_back(record);
        break;
      case State::unknown:
        // A sort whose RETURN failed is still open: any status but 0 (262,
        // or 261 when it had ended after all) leaves it closed.
        if (status != 0) state_ = State::closed;
        break;
    }
  }

  // RETURN once; false when it gave no record.
  bool take() {
    uint16_t length = 0xFFFF;
    const uint16_t status = call(RECORD_OP_RETURN, return_area_.get(), &length, EngineEntry::record_return);
    switch (state_) {
      case State::closed:
        expect(status, STATUS_NOT_OPEN, "RETURN without an open sort");
        return false;
      case State::releasing:
      case State::returning:
        state_ = State::returning;
        if (status == 0) {
          returned_.emplace_back(reinterpret_cast<const char*>(return_area_.get()), length);
          return true;
        }
        if (status == STATUS_END_OF_DATA) {
          check_records_kept();
          ended_well();
          return false;
        }
        // What comes after a failed RETURN is not settled; CLOSE still ends it.
        state_ = State::unknown;
        return false;
      case State::unknown:
        if (status == STATUS_NOT_OPEN || status == STATUS_END_OF_DATA) state_ = State::closed;
        return status == 0;
    }
    return false;
  }

  void take_all() {
    for (uint32_t i = 0; i < kMostReturnsInARow && take();) ++i;
  }

  void close() {
    const State before = state_;
    const uint16_t last = last_status_;
    const uint16_t status = call(RECORD_OP_CLOSE, nullptr, nullptr, EngineEntry::record_close);
    state_ = State::closed;
    if (before == State::closed)
      expect(status, last, "CLOSE without an open sort");
    else if (status == 0)
      ended_well();
  }

  void bad_operation(uint16_t op) {
    if (op >= RECORD_OP_OPEN && op <= RECORD_OP_CLOSE) op = static_cast<uint16_t>(op + 4);
    uint16_t length = 0;
    uint8_t byte = 0;
    const uint16_t status = call(op, &byte, &length, EngineEntry::record_close);
    expect(status, STATUS_BAD_OPERATION, "operation " + std::to_string(op));
    state_ = State::closed;
  }

  bool open_sort() const { return state_ != State::closed; }

  // After the last operation: the sorts that OPEN abandoned left nothing
  // (unless a delete was made to fail: OPEN cannot report that).
  void check_abandoned(bool failing_call) {
    if (failing_call) return;
    for (const std::string& base : abandoned_)
      for (const std::string& name : fuzz::Sandbox::get().work_files())
        if (name.find(base) != std::string::npos) report_fault("an OPEN over an open sort left its work file " + name);
  }

 private:
  enum class State { closed, releasing, returning, unknown };

  uint16_t call(uint16_t op, void* area, uint16_t* length, EngineEntry entry) {
    uint16_t status = 0xFFFF;
    const uint16_t result = engine_.s_1raat(op, area, length, &status);
    if (fuzz::verbose()) std::fprintf(stderr, "operation %u: status %u\n", op, status);
    if (result != status) report_fault("operation " + std::to_string(op) + ": returned and stored statuses differ");
    if (!fuzz::is_possible_status(status, entry, engine_.variant()))
      report_fault("operation " + std::to_string(op) + " gave status " + std::to_string(status) +
                   ", which it cannot give");
    last_status_ = status;
    return status;
  }

  void expect(uint16_t status, uint16_t wanted, const std::string& what) {
    if (status != wanted) report_fault(what + ": status " + std::to_string(status) + ", not " + std::to_string(wanted));
  }

  void check_records_kept() {
    if (!keeps_records_) return;
    std::vector<std::string> in_order = released_;
    if (fuzz::sort_by_keys(keys_, &in_order)) {
      if (in_order != returned_)
        report_fault("the sort gave back " + std::to_string(returned_.size()) + " records, the reference " +
                     std::to_string(in_order.size()) +
                     (in_order.size() == returned_.size() ? ", in another order" : ""));
      return;
    }
    std::vector<std::string> given = released_, taken = returned_;
    std::sort(given.begin(), given.end());
    std::sort(taken.begin(), taken.end());
    if (given != taken)
      report_fault("the sort was given " + std::to_string(given.size()) + " records and gave back " +
                   std::to_string(taken.size()) + (given.size() == taken.size() ? ", not the same ones" : ""));
  }

  // A sort that ended well holds nothing and leaves no file of its name.
  void ended_well() {
    state_ = State::closed;
    if (services_.open_handles() != 0)
      report_fault(std::to_string(services_.open_handles()) + " handles open after the sort ended");
    if (services_.live_allocations() != 0)
      report_fault(std::to_string(services_.live_allocations()) + " memory blocks held after the sort ended");
    for (const std::string& name : fuzz::Sandbox::get().work_files())
      if (!base_name_.empty() && name.find(base_name_) != std::string::npos)
        report_fault("work file " + name + " left after the sort ended");
  }

  void abandon_work_files() {
    if (!base_name_.empty()) abandoned_.push_back(base_name_);
  }

  engine::Engine& engine_;
  fuzz::GuardedServices& services_;
  std::string control_;
  State state_ = State::closed;
  uint16_t last_status_ = 0;
  bool keeps_records_ = false;
  std::string base_name_;
  fuzz::SortKeys keys_;
  std::vector<std::string> abandoned_;
  std::vector<std::string> released_;
  std::vector<std::string> returned_;
  std::size_t released_bytes_ = 0;
  std::unique_ptr<uint8_t[]> return_area_ = std::make_unique<uint8_t[]>(0xFFFF);
};

void run_operations(Caller& caller, fuzz::FuzzInput& in) {
  caller.open();
  while (!in.empty()) {
    switch (in.byte() % 9) {
      case 0:
      case 1:
        caller.release(in.bytes(in.byte()));
        break;
      case 2: {
        const int times = 4 * (1 + in.byte());
        const std::string_view record = in.bytes(in.byte());
        for (int i = 0; i < times; ++i) caller.release(record);
        break;
      }
      case 3: {
        const uint16_t length = in.u16();
        caller.release(std::string(length, static_cast<char>(in.byte())));
        break;
      }
      case 4:
        caller.take();
        break;
      case 5:
        caller.take_all();
        break;
      case 6:
        caller.close();
        break;
      case 7:
        caller.open();
        break;
      case 8:
        caller.bad_operation(in.u16());
        break;
    }
  }
  if (caller.open_sort()) caller.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  const uint8_t b0 = in.byte(), b1 = in.byte(), b2 = in.byte();
  const engine::EngineVariant variant = (b0 & 1) != 0 ? engine::kLaterWindows : engine::kLaterDos;
  const int handles = 3 + ((b0 >> 1) & 15);
  std::string control = fuzz::core_statement(b1, handles) + std::string(in.part());

  fuzz::Sandbox& box = fuzz::Sandbox::get();
  box.begin_input();
  box.allow_outside(fuzz::names_outside(control));
  std::filesystem::create_directory(box.file("sub"));  // for WORK(sub/)
  {
    fuzz::GuardedServices services;
    services.limit_open_handles(handles);
    services.fail_from_option(b2);
    {
      engine::Engine engine(services, variant);
      Caller caller(engine, services, control);
      run_operations(caller, in);
      caller.check_abandoned(fuzz::GuardedServices::fails_a_call(b2));
    }
    if (services.open_handles() != 0) report_fault("handles left open at the end");
    if (services.live_allocations() != 0) report_fault("memory left at the end");
  }
  box.check_nothing_written_outside();
  box.end_input();
  return 0;
}
