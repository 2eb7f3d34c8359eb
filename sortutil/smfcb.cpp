// The engine bridge __SMFCB.
#include "smfcb.h"

#include <algorithm>

#include "byte_order.h"
#include "drives.h"

namespace sortutil {

// The length excludes the slash: "AB/CD" gives 2. Without a slash the result is the limit, and an
// empty span gives 0. Taking the smaller of size and maximum keeps the scan inside the caller's
// area.
uint16_t slash_terminated_length(std::span<const uint8_t> text) {
  const std::size_t limit = std::min<std::size_t>(text.size(), kMaxSlashTextLength);
  for (std::size_t i = 0; i < limit; ++i)
    if (text[i] == '/') return static_cast<uint16_t>(i);
  return static_cast<uint16_t>(limit);
}

// Each text goes to the engine as a pointer with its length, so no terminating byte is needed.
uint16_t Smfcb::call_engine(const EngineTexts& texts, uint32_t* count, uint16_t* status) {
  auto chars = [](std::span<const uint8_t> t) { return reinterpret_cast<const char*>(t.data()); };
  // File names go through the drive table and the DOS case rule.
  return engine::earlier_level_c_s_2mains(build_, &rt::resolve_name, chars(texts.input_list),
                                          static_cast<uint16_t>(texts.input_list.size()), chars(texts.output_name),
                                          static_cast<uint16_t>(texts.output_name.size()), chars(texts.control_text),
                                          static_cast<uint16_t>(texts.control_text.size()), count, status);
}

int Smfcb::entry(rt::Params params) {
  // A parameter that was not passed becomes an empty text instead of an access past the list.
  auto text = [&](std::size_t i) -> std::span<const uint8_t> {
    if (i >= params.size()) return {};
    return params[i].first(slash_terminated_length(params[i]));
  };
  EngineTexts texts{text(0), text(1), text(2)};
  uint32_t count = 0;
  uint16_t status = 0;
  const uint16_t result = call_engine(texts, &count, &status);
  // Count and status are stored low byte first, and only into areas large enough to hold them;
  // otherwise they are dropped and the engine's result is still returned.
  if (params.size() > 3 && params[3].size() >= 4) common::store_u32_le(params[3].data(), count);
  if (params.size() > 4 && params[4].size() >= 2) common::store_u16_le(params[4].data(), status);
  // The engine entry is bound statically: the CANCEL finds nothing loaded.
  rt_cancel("C_S_2MAINS");
  return result;
}

// The two factories differ only in the build value handed to the engine.
std::unique_ptr<rt::Module> make_smfcb() { return std::make_unique<Smfcb>(engine::EarlierBuild::dos); }
std::unique_ptr<rt::Module> make_smfcb_os2() { return std::make_unique<Smfcb>(engine::EarlierBuild::os2); }

}  // namespace sortutil
