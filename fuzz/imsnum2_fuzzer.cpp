// Fuzz target: IMSNUM2 calls with any field, length and number of
// parameters, each parameter in an allocation of exactly its size.
//
// Each call takes from the input: the number of parameters (0 to 6), the
// size of the length item (1, 2 or 4 bytes) and its value (mostly 0 to 16,
// sometimes any 16-bit value), the size of the field (0 to 20) and its bytes.
//
// Checked: RETURN-CODE 0; the flag is " " or "1"; nothing but the flag and
// the first L characters of the field changes; a flagged field is left as it
// was. For a length of 1 to 15 that fits the field, the entry is valid exactly
// when, without its leading and trailing blanks (codes up to 0x20), it is all
// digits, and it then becomes those digits right-justified behind zeros.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "imsnum2.h"
#include "program_table.h"
#include "sandbox.h"

namespace {

using fuzz::report_fault;

struct Param {
  std::unique_ptr<uint8_t[]> bytes;
  std::size_t size = 0;
  std::string copy() const { return std::string(reinterpret_cast<const char*>(bytes.get()), size); }
};

Param make_param(std::string_view value, std::size_t size) {
  Param p{std::make_unique<uint8_t[]>(size), size};
  std::memset(p.bytes.get(), ' ', size);
  std::memcpy(p.bytes.get(), value.data(), std::min(size, value.size()));
  return p;
}

bool blank(char c) { return static_cast<uint8_t>(c) <= 0x20; }

// What a valid entry becomes, or nothing when it is not valid.
bool normalised(std::string_view entry, std::string* result) {
  std::size_t first = 0, last = entry.size();
  while (first < last && blank(entry[first])) ++first;
  while (last > first && blank(entry[last - 1])) --last;
  const std::string_view digits = entry.substr(first, last - first);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  *result = std::string(entry.size() - digits.size(), '0') + std::string(digits);
  return true;
}

void one_call(rt::ProgramTable& programs, fuzz::FuzzInput& in) {
  const uint8_t shape = in.byte();
  const std::size_t count = shape % 7;
  const std::size_t length_size = std::size_t{1} << ((shape / 7) % 3);
  const uint8_t l = in.byte();
  const uint16_t length = l < 0xF0 ? l % 17 : in.u16();
  const std::size_t field_size = in.byte() % 21;
  const std::string_view field_bytes = in.bytes(field_size);

  std::vector<Param> params;
  params.push_back(make_param("X", 1));
  params.push_back(make_param(field_bytes, field_size));
  uint8_t length_bytes[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), 0, 0};
  params.push_back(make_param(std::string_view(reinterpret_cast<char*>(length_bytes), 4), length_size));
  for (int i = 0; i < 3; ++i) params.push_back(make_param("WORK", 4));
  params.resize(count);

  std::vector<std::string> before;
  std::vector<rt::Item> items;
  for (const Param& p : params) {
    before.push_back(p.copy());
    items.emplace_back(p.bytes.get(), p.size);
  }
  const int rc = programs.call("IMSNUM2", rt::Params(items));
  if (rc != 0) report_fault("RETURN-CODE " + std::to_string(rc));
  if (count == 0) return;

  const char flag = static_cast<char>(params[0].bytes[0]);
  if (flag != ' ' && flag != '1') report_fault(std::string("flag '") + flag + "'");
  for (std::size_t i = 2; i < count; ++i)
    if (params[i].copy() != before[i]) report_fault("parameter " + std::to_string(i + 1) + " changed");
  if (count < 2) return;
  const std::string field = params[1].copy();
  const bool usable = count >= 3 && length_size >= 2 && length >= 1 && length <= 15 && length <= field_size;
  const std::size_t touched = usable ? length : 0;
  if (field.substr(touched) != before[1].substr(touched)) report_fault("the field changed beyond its length");
  if (flag == '1' && field != before[1]) report_fault("a flagged field changed");
  if (!usable) return;
  std::string wanted;
  const bool valid = normalised(std::string_view(before[1]).substr(0, length), &wanted);
  if (valid != (flag == ' '))
    report_fault("\"" + before[1].substr(0, length) + "\" flagged as " + (valid ? "invalid" : "valid"));
  if (valid && field.substr(0, length) != wanted)
    report_fault("\"" + before[1].substr(0, length) + "\" became \"" + field.substr(0, length) + "\", not \"" + wanted +
                 "\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::FuzzInput in(data, size);
  rt::ProgramTable programs;
  programs.add("IMSNUM2", panels::make_imsnum2);
  while (!in.empty()) one_call(programs, in);
  return 0;
}
