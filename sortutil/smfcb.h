// __SMFCB, the bridge between the sort utility and the engine: it measures
// the three texts it is given (each ends at its first '/') and calls the
// counted entry C_S_2MAINS of the earlier engine level, which VELTRIX and
// PVELTRIX carry, then hands back the record count and the status.
//
// Parameters by reference, in this order: the input list, the output name,
// the control text (each a SlashTerminatedText), the record count (32 bits,
// out) and the status (16 bits, out), both least significant byte first.
// RETURN-CODE is the engine's status.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "earlier_level.h"
#include "program_table.h"

namespace sortutil {

// The longest text the bridge measures.
inline constexpr uint16_t kMaxSlashTextLength = 4095;

// The characters before the first '/' among the first 4095 of the text. A
// text without a '/' there counts up to 4095 characters, and never beyond the
// caller's item, so that the engine reads nothing outside it.
uint16_t slash_terminated_length(std::span<const uint8_t> text);

// The three texts as the engine receives them.
struct EngineTexts {
  std::span<const uint8_t> input_list;
  std::span<const uint8_t> output_name;
  std::span<const uint8_t> control_text;
};

class Smfcb : public rt::Module {
 public:
  explicit Smfcb(engine::EarlierBuild build) : build_(build) {}
  int entry(rt::Params params) override;

 protected:
  // The engine's counted entry; the status is returned and also stored.
  virtual uint16_t call_engine(const EngineTexts& texts, uint32_t* count, uint16_t* status);

 private:
  engine::EarlierBuild build_;
};

std::unique_ptr<rt::Module> make_smfcb();      // VELTRIX: the DOS build
std::unique_ptr<rt::Module> make_smfcb_os2();  // PVELTRIX: the OS/2 build

}  // namespace sortutil
