// The handlers of the control statements.
//
// parse_control_statements runs one handler per keyword, with the cursor just
// after the keyword. A handler reads its arguments with the tokenizer and
// records what they ask for in the engine state; nothing is checked across
// statements here (that is validate_statements). A closing parenthesis that a
// handler leaves unread is a delimiter and is skipped by the next token.
#include <cstring>

#include "arguments.h"
#include "engine.h"

namespace engine {

using namespace args;

namespace {

constexpr uint16_t kAltseqFileSize = 265;
constexpr uint16_t kAltseqWeightsOffset = 9;
constexpr uint8_t kAltseqMarker = 0xAC;

constexpr uint16_t kMaxLiteralLength = 20;
constexpr uint16_t kEarlierMaxLiteralLength = 15;

constexpr uint16_t kDupBufferDefault = 1000;

// "(" followed by a token: the one-value argument of CORE, LIMI, RECO, ...
bool read_single_argument(Engine& e, uint16_t status) {
  if (!e.expect_open_paren() || !read_token(e)) return e.fail(status);
  return e.succeed();
}

// "(" n with n above 0, 32 bits: the record counts of LIMI and ORIG.
bool read_record_number(Engine& e, uint16_t status, uint32_t* value) {
  if (!read_single_argument(e, status)) return false;
  uint32_t n = e.token_number32();
  if (n == 0) return e.fail(status);
  *value = n;
  return e.succeed();
}

// ADDR and KEYO: an optional "(RRN"; nothing else is recorded.
bool read_rrn_option(Engine& e, uint16_t status) {
  if (!e.expect_open_paren()) return e.succeed();
  if (!read_token(e) || !e.lookup_in(e.variant().tables().rrn_option)) return e.fail(status);
  return e.succeed();
}

// One GP byte list "(b,b,...)" of at most `capacity` bytes.
bool read_byte_list(Engine& e, uint8_t* list, uint16_t capacity, uint16_t* count) {
  const uint16_t status = argument_status(19);
  *count = 0;
  if (!e.expect_open_paren()) return e.fail(status);
  while (!e.expect_close_paren()) {
    if (!read_token(e)) return e.fail(status);
    // A list longer than its buffer is refused rather than cut short: the
    // bytes would otherwise mean something else than was written.
    if (*count == capacity) return e.fail(status);
    list[(*count)++] = static_cast<uint8_t>(e.token_number16());
  }
  return e.succeed();
}

// An OUTR item named by a word of the item table (entry_index): CRLF, RECL,
// RRN and the others, DUPC with its optional "(n)".
bool take_outr_word_item(Engine& e, OutrecItem& item) {
  switch (e.entry_index) {
    case OUTR_XXXX: return e.fail(STATUS_BAD_OUTREC_ITEM);
    case OUTR_CRLF:
      item.kind = OUTREC_LITERAL;
      item.length = 2;
      item.literal[0] = '\r';
      item.literal[1] = '\n';
      break;
    case OUTR_RECL: item.kind = OUTREC_RECL; item.length = 2; break;
    case OUTR_RRN: item.kind = OUTREC_RRN; item.length = 4; break;
    case OUTR_RBA: item.kind = OUTREC_RBA; item.length = 4; break;
    case OUTR_BT_R: item.kind = OUTREC_BT_R; item.length = 5; break;
    case OUTR_HL_R: item.kind = OUTREC_HL_R; item.length = 2; break;
    case OUTR_ARRN: item.kind = OUTREC_ARRN; item.length = 7; break;
    case OUTR_DUPC:
      item.kind = OUTREC_DUPC;
      item.length = 7;
      e.group_minimum = 1;
      if (e.expect_open_paren()) {
        if (!read_token(e)) return e.fail(STATUS_BAD_OUTREC_ITEM);
        e.group_minimum = e.variant().earlier() ? e.token_number16() : e.token_number32();  // 0 accepted
        if (!e.expect_close_paren()) return e.fail(STATUS_BAD_OUTREC_ITEM);
      }
      break;
  }
  return true;
}

}  // namespace

bool Engine::run_keyword_handler(uint16_t keyword) {
  switch (keyword) {
    case KW_ADDR: return handle_addr();
    case KW_BYPA: return handle_bypa();
    case KW_CORE: return handle_core();
    case KW_DELI: return handle_deli();
    case KW_FILE: return handle_file();
    case KW_INCL: return handle_incl();
    case KW_KEYO: return handle_keyo();
    case KW_LIMI:
    case KW_LAST: return handle_limi();
    case KW_MERG:
    case KW_SORT: return handle_sort();
    case KW_OMIT: return handle_omit();
    case KW_OUTR: return handle_outr();
    case KW_PAUS: return handle_paus();
    case KW_RECO: return handle_reco();
    case KW_WORK: return handle_work();
    case KW_ALTS: return handle_alts();
    case KW_EQUA: return handle_equa();
    case KW_DUPO: return handle_dup(GIVEN_DUPO);
    case KW_DUPE: return handle_dup(GIVEN_DUPE);
    case KW_DUPI: return handle_dup(GIVEN_DUPI);
    case KW_ORIG: return handle_orig();
    case KW_APOS: return handle_apos();
    case KW_SUM: return handle_sum();
    case KW_APPE: return handle_appe();
    case KW_OVER: return handle_over();
    case KW_OPEN: return handle_open();
    case KW_NOYI: return handle_noyi();
    case KW_VERB: return handle_verb();
    default: return fail(STATUS_BAD_KEYWORD);
  }
}

bool Engine::handle_addr() {
  conflict[FLAG_ADDR] = 1;
  return read_rrn_option(*this, argument_status(1));
}

bool Engine::handle_keyo() {
  conflict[FLAG_KEYO] = 1;
  return read_rrn_option(*this, argument_status(4));
}

// BYPA, or BYPA(n,D) / BYPA(n,R): a header of n bytes skipped on every input,
// dropped (D) or kept and written first into the output (R).
bool Engine::handle_bypa() {
  const uint16_t status = argument_status(2);
  skip_count = 0;
  conflict[FLAG_BYPA] = 1;
  keep_skipped = 1;
  if (!expect_open_paren()) {
    plain_bypa = 1;  // validation makes the count the record length
    return succeed();
  }
  // A count given here replaces a plain BYPA given before it.
  plain_bypa = 0;
  if (!read_token(*this)) return fail(status);
  skip_count = variant_.earlier() ? token_number16() : token_number32();
  // The mode is always the next token, whatever it is.
  if (!read_token(*this) || !lookup_in(variant_.tables().bypa_mode)) return fail(status);
  keep_skipped = static_cast<uint8_t>(entry_index);
  return succeed();
}

bool Engine::handle_core() {
  given[GIVEN_CORE] = 1;
  if (!read_single_argument(*this, argument_status(51))) return false;
  core_kilobytes = token_number16();  // no range check: 0 selects the fixed block size
  return succeed();
}

bool Engine::handle_deli() {
  given[GIVEN_DELI] = 1;
  if (!expect_open_paren()) return succeed();  // DELI alone keeps the delimiter
  if (!read_token(*this)) return fail(argument_status(52));
  field_delimiter = static_cast<uint8_t>(token_number16());
  return succeed();
}

bool Engine::handle_file() {
  conflict[FLAG_TXT] = 0;
  if (!read_token(*this) || !lookup_in(variant_.tables().formats)) return fail(argument_status(33));
  format_index = entry_index;
  conflict[FLAG_FIX + entry_index] = 1;

  // The argument follows the first format flag that is set, also when an
  // earlier FILE statement set it.
  auto read_length = [this] {
    if (!read_token(*this)) return fail(argument_status(11));
    uint16_t n = token_number16();
    if (n == 0) return fail(argument_status(11));
    fixed_record_length = n;
    return succeed();
  };
  if (conflict[FLAG_FIX]) return read_length();
  if (conflict[FLAG_FE]) {
    if (expect_close_paren()) {
      end_byte = 0x1A;
      return succeed();
    }
    if (!read_token(*this)) return fail(argument_status(12));
    uint16_t n = token_number16();
    if (n == 0) return fail(argument_status(12));
    end_byte = static_cast<uint8_t>(n);
    return succeed();
  }
  if (conflict[FLAG_BT]) return fail(argument_status(15));
  if (conflict[FLAG_PRE]) return read_length();
  if (conflict[FLAG_GP]) {
    if (!read_byte_list(*this, record_end_bytes, sizeof record_end_bytes, &record_end_count)) return false;
    // Without a record-end byte no record would ever end.
    if (record_end_count == 0) return fail(argument_status(19));
    return read_byte_list(*this, file_end_bytes, sizeof file_end_bytes, &file_end_count);
  }
  return succeed();
}

bool Engine::handle_incl() {
  conflict[FLAG_INCL] = 1;
  return parse_conditions();
}

bool Engine::handle_omit() {
  conflict[FLAG_OMIT] = 1;
  return parse_conditions();
}

bool Engine::handle_limi() {
  conflict[FLAG_LIMI] = 1;
  return read_record_number(*this, argument_status(5), &limit_count);
}

bool Engine::handle_orig() {
  given[GIVEN_ORIG] = 1;
  return read_record_number(*this, argument_status(57), &origin_number);
}

bool Engine::handle_reco() {
  conflict[FLAG_RECO] = 1;
  conflict[FLAG_TXT] = 0;
  if (!read_single_argument(*this, argument_status(9))) return false;
  // 0 is taken here; validation refuses it unless a FILE(FIX,n) gives a length.
  fixed_record_length = token_number16();
  return succeed();
}

bool Engine::handle_open() {
  given[GIVEN_OPEN] = 1;
  if (!read_single_argument(*this, argument_status(58))) return false;
  share_mode = token_number16();
  return succeed();
}

// SORT and MERG: keys of position, length, type and order, or "#n", type and
// order. The "(" is only a delimiter here.
bool Engine::handle_sort() {
  conflict[FLAG_SORT] = 1;
  keys.clear();
  const WordTables& words = variant_.tables();
  for (;;) {
    if (!read_token(*this)) return fail(argument_status(10));
    SortKey& key = keys.entries[keys.count];
    bool delimited = false;
    if (!take_field_position(*this, &key.position, &delimited)) return false;
    if (delimited) {
      key.length = kLengthDelimited;
    } else {
      if (!read_token(*this)) return fail(STATUS_BAD_LENGTH);
      if (!variant_.earlier() && first_upper(*this) == 'Z') {
        key.length = kLengthToNul;
      } else {
        key.length = token_number16();
        if (key.length == 0) return fail(STATUS_BAD_LENGTH);
      }
    }
    if (!read_token(*this) || !lookup_in(words.key_types)) return fail(STATUS_BAD_TYPE);
    key.key_type = static_cast<uint8_t>(entry_index);
    if (key.key_type == KEY_ALT) alt_key_used = 1;
    if (!read_token(*this) || !lookup_in(words.sort_order)) return fail(STATUS_BAD_ORDER);
    key.order = static_cast<uint8_t>(entry_index);
    ++keys.count;
    if (expect_close_paren()) return succeed();
    if (keys.count == kMaxSortKeys) return fail(STATUS_TOO_MANY_ENTRIES);
  }
}

// OUTR: the items of the output record, at most 20.
bool Engine::handle_outr() {
  conflict[FLAG_OUTR] = 1;
  outrec.clear();
  if (!expect_open_paren()) return fail(argument_status(7));
  const bool earlier = variant_.earlier();
  for (;;) {
    if (!read_token(*this)) return fail(STATUS_TOO_MANY_ENTRIES);
    OutrecItem& item = outrec.entries[outrec.count];
    if (token_is_quoted()) {
      if (token_length > (earlier ? kEarlierMaxLiteralLength : kMaxLiteralLength)) {
        return fail(STATUS_BAD_CONSTANT);
      }
      item.kind = OUTREC_LITERAL;
      if (take_constant(*this, item.literal, &item.length) == ConstantForm::bad_hex) {
        return fail(STATUS_BAD_CONSTANT);
      }
    } else if (lookup_in(variant_.tables().outr_items)) {
      if (!take_outr_word_item(*this, item)) return false;
    } else {
      // Any other word is a field: its position (not checked), then a length
      // or E for "to the record end".
      item.position = token_number16();
      if (!read_token(*this)) return fail(STATUS_TOO_MANY_ENTRIES);
      if (first_upper(*this) == 'E') {
        item.kind = OUTREC_TO_END;
      } else {
        item.kind = OUTREC_FIELD;
        item.length = token_number16();
        if (item.length == 0) return fail(argument_status(7));
      }
    }
    ++outrec.count;
    if (expect_close_paren()) return succeed();
    if (outrec.count == kMaxOutrecItems) return fail(STATUS_TOO_MANY_ENTRIES);
  }
}

bool Engine::handle_work() {
  const uint16_t status = argument_status(54);
  given[GIVEN_WORK] = 1;
  if (!read_single_argument(*this, status)) return false;
  if (token_length > kWorkDirectorySize - 1) return fail(status);
  std::memcpy(work_directory, token, token_length);
  work_directory[token_length] = 0;
  // Work-file names are this directory followed by a base name, so it must
  // end with a separator.
  uint8_t last = token_length > 0 ? token[token_length - 1] : 0;
  if (last != ':' && last != '/' && last != '\\') return fail(status);
  return succeed();
}

// ALTS(file): the 256 weights of an alternate collating sequence.
bool Engine::handle_alts() {
  const uint16_t status = argument_status(55);
  given[GIVEN_ALTS] = 1;
  if (!read_single_argument(*this, status)) return false;
  char name[kFileNameSize];
  if (!copy_file_name(token, token_length, name)) return fail(status);

  // Shared with every other open ("deny none"), so that other programs may
  // read and write the file while the engine reads it.
  FileHandle h = services_.open_read(name, variant_.opens_with_share_modes() ? kShareDenyNone : kShareCompatibility);
  if (h <= 0) return fail(status);
  uint8_t image[kAltseqFileSize] = {};
  int64_t got = services_.read(h, image, kAltseqFileSize);
  // A close failure of a file only read changes nothing, so it is not an error.
  if (got < 0 || image[0] != kAltseqMarker) {
    services_.close(h);
    return fail(status);
  }
  services_.close(h);
  // A short file sets the weights it reaches; the others keep their value.
  for (int64_t at = kAltseqWeightsOffset; at < got; ++at) alt_weights[at - kAltseqWeightsOffset] = image[at];
  return succeed();
}

// DUPO, DUPE, DUPI: the fields that make two records duplicates, and the size
// of the held-record buffer.
bool Engine::handle_dup(uint8_t given_index) {
  given[given_index] = 1;
  duplicate_filter_active = 1;
  held_buffer_size = kDupBufferDefault;
  dup_fields.clear();
  dup_fields.entries[0] = DupField{1, kLengthToEnd};  // the whole record
  if (!expect_open_paren()) {
    dup_fields.count = 1;
    return succeed();
  }
  for (;;) {
    if (!read_token(*this)) return fail(argument_status(56));
    uint8_t first = first_upper(*this);
    if (first == 'B') {
      held_buffer_size = number_after_first(*this);
      // A final B item keeps every field given before it; with none the list
      // is the whole record.
      if (expect_close_paren()) {
        if (dup_fields.count == 0) dup_fields.count = 1;
        return succeed();
      }
      continue;
    }
    DupField& field = dup_fields.entries[dup_fields.count];
    bool delimited = false;
    if (!take_field_position(*this, &field.position, &delimited)) return false;
    if (delimited) {
      field.length = kLengthDelimited;
    } else {
      if (!read_token(*this)) return fail(STATUS_BAD_LENGTH);
      if (first_upper(*this) == 'E') {
        field.length = kLengthToEnd;
      } else {
        field.length = token_number16();
        if (field.length == 0) return fail(STATUS_BAD_LENGTH);
      }
    }
    ++dup_fields.count;
    if (expect_close_paren()) return succeed();
    if (dup_fields.count == kMaxDupFields) return fail(STATUS_TOO_MANY_ENTRIES);
  }
}

// SUM, SUM() or SUM(position,length,type,...).
bool Engine::handle_sum() {
  given[GIVEN_SUM] = 1;
  sum_fields.clear();
  if (!expect_open_paren()) return succeed();
  if (expect_close_paren()) return succeed();
  for (;;) {
    if (!read_token(*this)) return fail(argument_status(62));
    SumField& field = sum_fields.entries[sum_fields.count];
    if (first_upper(*this) == '#') return fail(STATUS_BAD_POSITION);  // delimited fields cannot be summed
    field.position = token_number16();
    if (field.position == 0) return fail(STATUS_BAD_POSITION);
    if (!read_token(*this)) return fail(STATUS_BAD_LENGTH);
    field.length = token_number16();
    if (field.length == 0) return fail(STATUS_BAD_LENGTH);
    if (!read_token(*this) || !lookup_in(variant_.tables().sum_types)) return fail(STATUS_BAD_TYPE);
    field.sum_type = static_cast<uint8_t>(entry_index);
    ++sum_fields.count;
    if (expect_close_paren()) return succeed();
    if (sum_fields.count == kMaxSumFields) return fail(STATUS_TOO_MANY_ENTRIES);
  }
}

bool Engine::handle_apos() {
  given[GIVEN_APOS] = 1;
  quote_character = '\'';
  return succeed();
}

// Keywords whose only trace is their given flag.
bool Engine::handle_paus() { given[GIVEN_PAUS] = 1; return succeed(); }
bool Engine::handle_equa() { given[GIVEN_EQUA] = 1; return succeed(); }
bool Engine::handle_appe() { given[GIVEN_APPE] = 1; return succeed(); }
bool Engine::handle_over() { given[GIVEN_OVER] = 1; return succeed(); }
bool Engine::handle_noyi() { given[GIVEN_NOYI] = 1; return succeed(); }
bool Engine::handle_verb() { given[GIVEN_VERB] = 1; return succeed(); }

}  // namespace engine
