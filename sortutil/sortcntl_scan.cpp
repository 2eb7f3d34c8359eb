// The column scanner of the SORTCNTL lists: the work copy, the records a list
// goes on in, and the token a part collects.
#include "sortcntl_scan.h"

#include <algorithm>

#include "byte_order.h"
#include "sortcntl_tables.h"

namespace sortutil {
namespace sortcntl {
namespace {

// The first column of the work copy above blank; `otherwise` when none is.
uint16_t first_nonblank(const SortcntlState& c, uint16_t otherwise) {
  for (uint16_t col = 1; col <= kColumns; ++col)
    if (area::above_blank(column(c, col))) return col;
  return otherwise;
}

// What every list step does first: reads the next record when the list goes
// on there. False when the data set has ended.
bool continue_on_next_record(Pvltrix& p) {
  SortcntlState& c = p.state().cntl;
  if (!c.need_next_record) return true;
  if (!read_continuation(p)) return false;
  c.need_next_record = false;
  take_work_copy(p);
  c.scan_position = first_nonblank(c, c.scan_position);
  return true;
}

// A quoted condition value holds blanks as any other character.
bool in_quoted_value(const SortcntlState& c) { return c.part == ListPart::value && c.value_open; }

}  // namespace

char column(const SortcntlState& c, int col) {
  return col >= 1 && col <= kColumns ? c.work_copy[static_cast<std::size_t>(col - 1)] : ' ';
}

void take_work_copy(Pvltrix& p) {
  ProgramState& s = p.state();
  std::copy_n(s.file_record.begin(), kColumns, s.cntl.work_copy.begin());
  p.take_format_option();
}

bool read_continuation(Pvltrix& p) {
  if (!(p.file_operation(rt::FILE_READ_NEXT) == "00")) return false;
  p.refuse_unsupported_statement();  // a record a list takes in may hold one too
  return true;
}

void next_part(SortcntlState& c, ListPart part) {
  c.part = part;
  c.token.fill(' ');
  c.format_token.fill(' ');
  c.token_index = 1;
}

void begin_list(Pvltrix& p) {
  next_part(p.state().cntl, ListPart::position);
  take_work_copy(p);
}

void collect(std::array<char, 8>& token, uint16_t& index, char ch) {
  if (index >= 1 && index <= token.size()) token[index - 1] = ch;
  if (index <= token.size()) ++index;
}

std::string_view token_text(const std::array<char, 8>& token, std::size_t from, std::size_t count) {
  return std::string_view(token.data() + from, count);
}

void store_position(Pvltrix& p, std::span<char> entry, std::size_t offset) {
  ProgramState& s = p.state();
  std::array<char, 5> position;
  std::copy_n(s.cntl.token.begin() + 3, 5, position.begin());
  if (s.field(recfm)[0] == 'V' && std::all_of(position.begin(), position.end(), is_digit)) {
    int value = 0;
    for (char ch : position) value = value * 10 + (ch - '0');
    if (value > 4) {
      value -= 4;
      for (int k = 4; k >= 0; --k, value /= 10) position[static_cast<std::size_t>(k)] = static_cast<char>('0' + value % 10);
    }
  }
  store(entry, offset, std::string_view(position.data(), position.size()));
}

Scan wait_for_next_record(SortcntlState& c) {
  c.need_next_record = true;
  return Scan::step_done;
}

void read_list_step(Pvltrix& p, const ListSyntax& list) {
  SortcntlState& c = p.state().cntl;
  if (!continue_on_next_record(p)) {
    c.*list.done = true;
    return;
  }
  if (!list.token_goes_on_across_records) c.token_index = 1;
  for (;;) {
    const char ch = column(c, c.scan_position);
    if (ch == ' ' && !in_quoted_value(c)) {
      wait_for_next_record(c);
      return;
    }
    const std::size_t part = std::min<std::size_t>(static_cast<std::size_t>(c.part), list.readers.size() - 1);
    if (list.readers[part](p, ch) == Scan::step_done) return;
  }
}

}  // namespace sortcntl

// IMSNUM2 right-justifies a number in the token and fills it with zeros.
void Pvltrix::normalise_number() {
  char error_flag = ' ';
  std::array<uint8_t, 4> length{};  // a 32-bit item whose first 16 bits hold the length
  common::store_u16_le(length.data(), 8);
  std::array<uint8_t, 8> work_1{}, work_2{}, work_3{};  // not referenced by IMSNUM2
  // A token IMSNUM2 refuses is left as it is; the error flag is not looked at.
  rt_call("IMSNUM2", {rt::item(error_flag), rt::item(s_.cntl.token), rt::item(length), rt::item(work_1),
                      rt::item(work_2), rt::item(work_3)});
}

}  // namespace sortutil
