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
#include <string>
#include <string_view>

#include "earlier_level.h"
#include "program_table.h"

namespace sortutil {

// The longest text the bridge measures.
inline constexpr uint16_t kMaxSlashTextLength = 4095;

// The characters before the first '/' among the first 4095 of the text. A
// text without a '/' there counts up to 4095 characters, and never beyond the
// caller's item, so that the engine reads nothing outside it.
uint16_t slash_terminated_length(std::span<const uint8_t> text);

// The output text as the engine is to receive it. The engine refuses a job
// that must not overwrite its input when the output name is written as one
// of the input names; the same file under another name (another case, which
// the DOS case rule folds, a drive path and the host path, ".\", a link)
// would pass that rule and the job would destroy the input it reads. So when
// the output name (the text's first token) and an input name differ but
// name one existing file, the output name is replaced by that input's
// spelling and the engine's own rule decides, with its own status: a plain
// SORT or MERGE may still replace its input, a job with INCLUDE, OMIT or SUM
// is refused. Names are mapped as the engine maps them (drive table, case
// rule); any other text is returned as given.
std::string output_as_input_spelling(std::string_view input_list, std::string_view output_name);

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
