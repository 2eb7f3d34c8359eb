// The engine bridge __SMFCB.
#include "smfcb.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "byte_order.h"
#include "drives.h"

namespace sortutil {

namespace {

// What the engine takes as the end of a file name in its input list and its
// output text.
constexpr std::string_view kNameDelimiters = "[], +\t\r\n";

std::vector<std::string_view> names_of(std::string_view text) {
  std::vector<std::string_view> names;
  for (std::size_t at = text.find_first_not_of(kNameDelimiters); at != std::string_view::npos;) {
    const std::size_t end = std::min(text.find_first_of(kNameDelimiters, at), text.size());
    names.push_back(text.substr(at, end - at));
    at = text.find_first_not_of(kNameDelimiters, end);
  }
  return names;
}

struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

// The file a name stands for, links followed; none when no such file exists.
std::optional<FileIdentity> identity_of(std::string_view name, bool creating) {
  struct stat st;
  if (::stat(rt::resolve_name(name, creating).c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

}  // namespace

std::string output_as_input_spelling(std::string_view input_list, std::string_view output_name) {
  const std::vector<std::string_view> output = names_of(output_name);
  if (output.empty()) return std::string(output_name);
  const std::string_view name = output.front();
  const std::vector<std::string_view> inputs = names_of(input_list);
  // Written alike, the engine sees it already.
  if (std::find(inputs.begin(), inputs.end(), name) != inputs.end()) return std::string(output_name);
  const std::optional<FileIdentity> written = identity_of(name, true);
  if (!written) return std::string(output_name);  // a new file is no input
  for (std::string_view input : inputs) {
    if (identity_of(input, false) != written) continue;
    const std::size_t at = static_cast<std::size_t>(name.data() - output_name.data());
    std::string respelled(output_name);
    respelled.replace(at, name.size(), input);
    return respelled;
  }
  return std::string(output_name);
}

uint16_t slash_terminated_length(std::span<const uint8_t> text) {
  const std::size_t limit = std::min<std::size_t>(text.size(), kMaxSlashTextLength);
  for (std::size_t i = 0; i < limit; ++i)
    if (text[i] == '/') return static_cast<uint16_t>(i);
  return static_cast<uint16_t>(limit);
}

uint16_t Smfcb::call_engine(const EngineTexts& texts, uint32_t* count, uint16_t* status) {
  auto chars = [](std::span<const uint8_t> t) { return reinterpret_cast<const char*>(t.data()); };
  // File names go through the drive table and the DOS case rule.
  return engine::earlier_level_c_s_2mains(build_, &rt::resolve_name, chars(texts.input_list),
                                          static_cast<uint16_t>(texts.input_list.size()), chars(texts.output_name),
                                          static_cast<uint16_t>(texts.output_name.size()), chars(texts.control_text),
                                          static_cast<uint16_t>(texts.control_text.size()), count, status);
}

int Smfcb::entry(rt::Params params) {
  auto text = [&](std::size_t i) -> std::span<const uint8_t> {
    if (i >= params.size()) return {};
    return params[i].first(slash_terminated_length(params[i]));
  };
  auto chars = [](std::span<const uint8_t> t) {
    return std::string_view(reinterpret_cast<const char*>(t.data()), t.size());
  };
  const std::string output = output_as_input_spelling(chars(text(0)), chars(text(1)));
  EngineTexts texts{text(0), std::span(reinterpret_cast<const uint8_t*>(output.data()), output.size()), text(2)};
  uint32_t count = 0;
  uint16_t status = 0;
  const uint16_t result = call_engine(texts, &count, &status);
  if (params.size() > 3 && params[3].size() >= 4) common::store_u32_le(params[3].data(), count);
  if (params.size() > 4 && params[4].size() >= 2) common::store_u16_le(params[4].data(), status);
  // The engine entry is bound statically: the CANCEL finds nothing loaded.
  rt_cancel("C_S_2MAINS");
  return result;
}

std::unique_ptr<rt::Module> make_smfcb() { return std::make_unique<Smfcb>(engine::EarlierBuild::dos); }
std::unique_ptr<rt::Module> make_smfcb_os2() { return std::make_unique<Smfcb>(engine::EarlierBuild::os2); }

}  // namespace sortutil
