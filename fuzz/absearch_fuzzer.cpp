// Fuzz target: a sequence of ABSEARCH calls on one SearchEditBlock, the
// module staying loaded between them as it does for its callers.
//
// Each call takes from the input: the function (a byte: one of the module's
// codes, or two bytes of the input), the search mode ("  ", "FN" or two
// bytes), the delimiter, the pad character and the multi-character wildcard,
// the match position and length, a resume position and, each closed by
// kPartSeparator, the pattern, the text and the replacement. The block lives
// in an allocation of exactly its 1004 bytes, so that the sanitizer sees any
// access outside it.
//
// Checked: RETURN-CODE 0 and a status among "OK", "NF", "DE", "FS"; RS leaves
// the reset fields as they are described and the function code, pad
// character and text length alone; every other function leaves its inputs
// (function, mode, delimiter, pad, wildcard, pattern, text, replacement) as
// they were, writes a text copy equal to the text, and a text length from 1 to
// 256 that ends at the last character other than the pad character.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "absearch.h"
#include "fuzz_input.h"
#include "program_table.h"
#include "sandbox.h"

namespace {

namespace se = panels::search_edit;
using fuzz::report_fault;
using panels::BlockField;
using panels::SearchEditBlock;

// Held alone in an allocation of its own size, so that the sanitizer sees
// any access past its end.
static_assert(sizeof(SearchEditBlock) == se::kBlockSize);
// One run of four input bytes fills both.
static_assert(se::match_length.offset == se::match_position.offset + 2);

constexpr const char* kFunctions[] = {"RS", "SS", "SA", "RA", "SR", "DS", "DA", "IA", "IB", "PS"};
constexpr std::size_t kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];

// The text is filled with the block's own pad character, as a caller fills it.
void set_text(SearchEditBlock& block, std::string_view value) {
  const auto pad = static_cast<uint8_t>(block.field(se::pad_character)[0]);
  block.set_field(se::text, value);
  const std::span<uint8_t> field = std::span(block.bytes()).subspan(se::text.offset, se::text.width);
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(std::min(value.size(), field.size())), field.end(), pad);
}

// Fills the block's input fields for one call.
void set_up_call(SearchEditBlock& block, fuzz::FuzzInput& in) {
  const uint8_t f = in.byte();
  if (f < 0xF0) {
    block.set_field(se::function_code, kFunctions[f % kFunctionCount]);
  } else {
    block.set_field(se::function_code, in.bytes(2));
  }
  const uint8_t mode = in.byte();
  block.set_field(se::search_mode, mode % 4 == 0 ? std::string_view("FN") : mode % 4 == 3 ? in.bytes(2) : "  ");
  const uint8_t controls = in.byte();
  // Mostly the utility's choices: delimiter '}', pad ' '; sometimes others.
  if ((controls & 1) != 0) block.set_field(se::delimiter, in.bytes(1));
  if ((controls & 2) != 0) block.set_field(se::pad_character, in.bytes(1));
  if ((controls & 4) != 0) block.set_field(se::multi_wildcard, in.bytes(1));
  if ((controls & 8) != 0) {
    // The match position and length that search mode "FN" starts from.
    const std::string_view numbers = in.bytes(4);
    std::memcpy(block.bytes().data() + se::match_position.offset, numbers.data(), numbers.size());
  }
  if ((controls & 16) != 0) block.set_number(se::resume_position, in.u16());
  if ((controls & 32) != 0) {
    block.set_field(se::pattern, in.part());
    set_text(block, in.part());
    block.set_field(se::replacement, in.part());
  }
}

void check_call(const SearchEditBlock& before, const SearchEditBlock& after) {
  const std::string function(before.field(se::function_code));
  const std::string status(after.field(se::status));
  if (status != "OK" && status != "NF" && status != "DE" && status != "FS")
    report_fault(function + ": status \"" + status + "\"");
  auto unchanged = [&](BlockField f, const char* name) {
    if (before.field(f) != after.field(f)) report_fault(function + " changed the " + name);
  };
  unchanged(se::function_code, "function code");
  unchanged(se::pad_character, "pad character");
  if (function == "RS") {
    if (status != "FS") report_fault("RS gave status " + status);
    if (after.field(se::delimiter) != "+" || after.field(se::multi_wildcard) != "*" ||
        after.field(se::single_wildcard) != "?" || after.field(se::search_mode) != "  ")
      report_fault("RS did not reset the delimiter, wildcards and search mode");
    for (BlockField f : {se::pattern, se::text, se::replacement, se::text_copy, se::result, se::matched_text})
      if (after.field(f) != std::string(f.width, ' ')) report_fault("RS left a text field that is not blank");
    for (panels::BlockNumber n : {se::match_count, se::match_position, se::match_length, se::resume_position})
      if (after.number(n) != 0) report_fault("RS left a number that is not 0");
    if (after.number(se::text_length) != before.number(se::text_length)) report_fault("RS changed the text length");
    return;
  }
  unchanged(se::search_mode, "search mode");
  unchanged(se::delimiter, "delimiter");
  unchanged(se::multi_wildcard, "multi-character wildcard");
  unchanged(se::pattern, "pattern");
  unchanged(se::text, "text");
  unchanged(se::replacement, "replacement");
  if (after.field(se::text_copy) != before.field(se::text)) report_fault(function + ": the text copy differs");
  const std::string_view text = before.field(se::text);
  const char pad = before.field(se::pad_character)[0];
  const std::size_t last = text.find_last_not_of(pad);
  const std::size_t length = last == std::string::npos ? se::kTextWidth : last + 1;
  const uint16_t text_length = after.number(se::text_length);
  if (text_length != length)
    report_fault(function + ": text length " + std::to_string(text_length) + ", not " + std::to_string(length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  rt::ProgramTable programs;
  programs.add("ABSEARCH", panels::make_absearch);
  const auto block = std::make_unique<SearchEditBlock>();
  block->set_field(se::delimiter, "}");
  block->set_field(se::pad_character, " ");
  block->set_field(se::multi_wildcard, "*");
  while (!in.empty()) {
    set_up_call(*block, in);
    const auto before = std::make_unique<SearchEditBlock>(*block);
    const rt::Item item = block->item();
    const int rc = programs.call("ABSEARCH", {item});
    if (rc != 0) report_fault("RETURN-CODE " + std::to_string(rc));
    check_call(*before, *block);
  }
  return 0;
}
