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
// What every list step does first: reads the next record when the list goes
// on there and starts the scan at its first column above blank. False when
// the data set has ended.
bool continue_on_next_record(Pvltrix& p);

// Starts a part of a list entry with an empty token.
void next_part(SortcntlState& c, ListPart part);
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

}  // namespace sortutil::sortcntl
