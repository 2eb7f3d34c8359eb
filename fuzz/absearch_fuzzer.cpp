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
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "absearch.h"
#include "fuzz_input.h"
#include "parameter_bytes.h"
#include "program_table.h"
#include "sandbox.h"

namespace {

namespace se = panels::search_edit;
using fuzz::report_fault;
using panels::BlockField;

constexpr const char* kFunctions[] = {"RS", "SS", "SA", "RA", "SR", "DS", "DA", "IA", "IB", "PS"};
constexpr std::size_t kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];

struct Block {
  std::unique_ptr<uint8_t[]> bytes = std::make_unique<uint8_t[]>(se::kBlockSize);

  std::string field(BlockField f) const {
    return std::string(reinterpret_cast<char*>(bytes.get() + f.offset), f.width);
  }
  void set(BlockField f, std::string_view value, char pad = ' ') {
    std::memset(bytes.get() + f.offset, pad, f.width);
    std::memcpy(bytes.get() + f.offset, value.data(), std::min(value.size(), f.width));
  }
  uint16_t msb(std::size_t offset) const { return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]); }
  uint16_t text_length() const { return panels::load_u16_machine(bytes.get() + se::text_length.offset); }
  rt::Item item() { return rt::Item(bytes.get(), se::kBlockSize); }
};

// Fills the block's input fields for one call.
void set_up_call(Block& block, fuzz::FuzzInput& in) {
  const uint8_t f = in.byte();
  if (f < 0xF0) {
    block.set(se::function_code, kFunctions[f % kFunctionCount]);
  } else {
    block.set(se::function_code, in.bytes(2));
  }
  const uint8_t mode = in.byte();
  block.set(se::search_mode, mode % 4 == 0 ? std::string_view("FN") : mode % 4 == 3 ? in.bytes(2) : "  ");
  const uint8_t controls = in.byte();
  // Mostly the utility's choices: delimiter '}', pad ' '; sometimes others.
  if ((controls & 1) != 0) block.set(se::delimiter, in.bytes(1));
  if ((controls & 2) != 0) block.set(se::pad_character, in.bytes(1));
  if ((controls & 4) != 0) block.set(se::multi_wildcard, in.bytes(1));
  if ((controls & 8) != 0) {
    // The match position and length that search mode "FN" starts from.
    const std::string_view numbers = in.bytes(4);
    std::memcpy(block.bytes.get() + 924, numbers.data(), numbers.size());
  }
  if ((controls & 16) != 0) {
    const uint16_t resume = in.u16();
    block.bytes[928] = static_cast<uint8_t>(resume >> 8);
    block.bytes[929] = static_cast<uint8_t>(resume);
  }
  if ((controls & 32) != 0) {
    block.set(se::pattern, in.part());
    block.set(se::text, in.part(), block.field(se::pad_character)[0]);
    block.set(se::replacement, in.part());
  }
}

void check_call(const Block& before, const Block& after) {
  const std::string function = before.field(se::function_code);
  const std::string status = after.field(se::status);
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
    for (std::size_t offset : {922u, 924u, 926u, 928u})
      if (after.msb(offset) != 0) report_fault("RS left a number that is not 0");
    if (after.text_length() != before.text_length()) report_fault("RS changed the text length");
    return;
  }
  unchanged(se::search_mode, "search mode");
  unchanged(se::delimiter, "delimiter");
  unchanged(se::multi_wildcard, "multi-character wildcard");
  unchanged(se::pattern, "pattern");
  unchanged(se::text, "text");
  unchanged(se::replacement, "replacement");
  if (after.field(se::text_copy) != before.field(se::text)) report_fault(function + ": the text copy differs");
  const std::string text = before.field(se::text);
  const char pad = before.field(se::pad_character)[0];
  const std::size_t last = text.find_last_not_of(pad);
  const std::size_t length = last == std::string::npos ? se::kTextWidth : last + 1;
  if (after.text_length() != length)
    report_fault(function + ": text length " + std::to_string(after.text_length()) + ", not " + std::to_string(length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  rt::ProgramTable programs;
  programs.add("ABSEARCH", panels::make_absearch);
  Block block;
  block.set(se::delimiter, "}");
  block.set(se::pad_character, " ");
  block.set(se::multi_wildcard, "*");
  while (!in.empty()) {
    set_up_call(block, in);
    Block before;
    std::memcpy(before.bytes.get(), block.bytes.get(), se::kBlockSize);
    const rt::Item item = block.item();
    const int rc = programs.call("ABSEARCH", {item});
    if (rc != 0) report_fault("RETURN-CODE " + std::to_string(rc));
    check_call(before, block);
  }
  return 0;
}
