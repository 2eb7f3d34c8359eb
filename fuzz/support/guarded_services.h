// The engine's system services for fuzz targets: the fault-injecting test
// double (real files underneath, a limit on open handles, one failing call on
// demand, every handle and allocation tracked), with file names through the
// run time's drive table and case rule as the deliverables have them, a clock
// that moves on by one second per reading (so that work-file names are the
// same on every run, and a probe that finds its name taken gets another), and
// a cap on the bytes a job may write, so that a job that writes without end
// (appending to its own input) fails as on a full disk instead of filling it.
#pragma once

#include <cstdint>
#include <string>

#include "fault_services.h"

namespace fuzz {

class GuardedServices : public engine::testing::FaultInjectingServices {
 public:
  static constexpr int64_t kWriteCap = 8 << 20;

  GuardedServices();

  // The failing call of an option byte: an operation (option % 20, when it
  // is below kFailingOperations) and its count (1 + option / 20), or none.
  static constexpr unsigned kFailingOperations = 15;
  static constexpr unsigned kOptionsPerCount = 20;
  void fail_from_option(uint8_t option);
  static bool fails_a_call(uint8_t option) { return option % kOptionsPerCount < kFailingOperations; }

  int64_t write(engine::FileHandle h, const void* buffer, uint32_t count) override;
  uint32_t clock_seconds() override { return clock_++; }
  // The clock moves on as it is read: a probe waiting for it need not sleep.
  void sleep_milliseconds(uint32_t) override {}

 private:
  int64_t written_ = 0;
  uint32_t clock_ = 123;
};

}  // namespace fuzz
