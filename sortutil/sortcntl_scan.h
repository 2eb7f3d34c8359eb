// The column scanner that the SORTCNTL lists share: a list is read column by
// column in columns 1-80 of the work copy of its record, part by part (see
// ListPart) into a token of eight characters, and it may go on in the
// following records, which the list parsers READ themselves.
//
// Every step of a list moves along the record, reads the next record or ends
// its list, so a list always ends, at the latest with the data set.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pvltrix.h"

namespace sortutil::sortcntl {

inline constexpr uint16_t kColumns = 80;  // the lists are parsed in columns 1-80

inline bool is_format_letter(char ch) {
  return ch == 'C' || ch == 'c' || ch == 'B' || ch == 'b' || ch == 'P' || ch == 'p';
}
inline bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }
inline bool is_quote(char ch) { return ch == '\'' || ch == '"'; }

// The character in a column of the work copy; past column 80 a blank.
char column(const SortcntlState& c, int col);

// work_copy := columns 1-80 of the record, with its FORMAT= option taken out.
void take_work_copy(Pvltrix& p);
// A list parser's READ of the next record. A failed READ ends the list as the
// end of the data set does (the reader's own next READ then ends the reading),
// so that a parser never waits for a record that cannot come. A record a list
// takes in is checked for statements the utility cannot carry out.
bool read_continuation(Pvltrix& p);

// Starts a part of a list entry with an empty token.
void next_part(SortcntlState& c, ListPart part);
// A list begins with its first part, on the work copy of its statement's
// record.
void begin_list(Pvltrix& p);
// Characters beyond a token's eight are not kept: numbers of more than eight
// digits and formats, operators or orders longer than that are malformed
// anyway, and only the first one or two characters of a word are used.
void collect(std::array<char, 8>& token, uint16_t& index, char ch);
std::string_view token_text(const std::array<char, 8>& token, std::size_t from, std::size_t count);
// A position from the normalised token (its last five characters) into the
// entry at offset. With RECFM V the record descriptor word the mainframe
// counts is not part of the record, so 4 comes off; a position that is no
// number, or one inside those four bytes, is left as typed for the engine to
// judge.
void store_position(Pvltrix& p, std::span<char> entry, std::size_t offset);

// What a part of a list step tells the step: read on along the record, or
// return (the entry is stored, the list has ended, or the next record is
// needed).
enum class Scan : uint8_t { go_on, step_done };

// The part goes on in the next record.
Scan wait_for_next_record(SortcntlState& c);

// A part reader: takes the character at the scan position into its part of
// the entry (a blank outside a quoted value never reaches it) and moves the
// scan position, the part or the list on.
using PartReader = Scan (*)(Pvltrix& p, char ch);

// What sets one list apart from another for read_list_step.
struct ListSyntax {
  // The part readers by ListPart, from position on; the last one also reads
  // any later part. A new part of a list is one reader more here.
  std::span<const PartReader> readers;
  // The flag that ends the list.
  bool SortcntlState::*done;
  // Whether a token broken by the end of a record goes on with the next
  // record's characters (conditions) or is collected again from its start
  // (field lists).
  bool token_goes_on_across_records;
};

// One step of a list: when the list goes on in the next record, that record
// is read (the end of the data set ends the list) and the scan starts at its
// first column above blank; then the readers take the record's characters
// until one ends the step. A blank outside a quoted value, or the end of
// column 80, leaves the part to the next record.
void read_list_step(Pvltrix& p, const ListSyntax& list);

}  // namespace sortutil::sortcntl
