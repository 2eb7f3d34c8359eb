// Parameter validation of the QXSORT1 fields before every engine run: the
// operation marks, the SORTIN data sets (test-opened and packed into the input
// slots), LRECL and RECFM, SORTOUT, the work drive, and the field lines or the
// SORTCNTL data set, which is handed to the statement translator.
#include <algorithm>
#include <array>
#include <cstdint>

#include "pvltrix.h"

namespace sortutil {

namespace {

bool all_blank(std::span<const char> text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// IMSNUM2's error flag: '1' when the field holds no number it can normalise.
bool refused_as_no_number(char error_flag) { return error_flag == '1'; }

bool equals(std::span<const char> text, std::string_view value) {
  return std::string_view(text.data(), text.size()) == value;
}

// The engine takes a file name only up to the first '/' of its text and
// reads it as a token that "+", ",", "[" and "]" end (names holding them are
// no DOS names): a name holding one of them before its first blank would be
// read or written as another file.
bool reaches_engine_whole(std::span<const char> name) {
  for (char c : name) {
    if (c == ' ') break;
    if (c == '/' || c == '+' || c == ',' || c == '[' || c == ']') return false;
  }
  return true;
}

// A name that the JCL reader had to cut to its field, or that the engine
// would cut or split, would be read or written as another file.
bool names_another_file(ProgramState& s, SortField f) {
  return s.jcl_value_cut[f] || !reaches_engine_whole(s.field(f));
}

using area::above_blank;
using area::above_blanks;
using area::put_padded;

}  // namespace

void Pvltrix::test_dataset() {
  rt::FileStatus opened = file_operation(rt::FILE_OPEN_INPUT);
  if (!(opened == "00")) s_.set_dataset_missing(true);
  file_operation(rt::FILE_CLOSE);
}

// The checks in the order of the panel's fields: each one that fails flags its
// field, and the first one of a pass sets the message (flag_error).
void Pvltrix::validate_parameters() {
  check_operation_marks();
  take_sortin_datasets();
  check_lrecl_and_recfm();
  test_sortout_dataset();
  check_work_drive();
  if (above_blanks(s_.field(sortcntl_dsn)))
    translate_sortcntl_dataset();
  else
    take_field_lines();
}

// SORT or MERGE.
void Pvltrix::check_operation_marks() {
  const bool sort_given = above_blank(s_.field(sort_mark)[0]);
  const bool merge_given = above_blank(s_.field(merge_mark)[0]);
  if (!sort_given && !merge_given && !above_blanks(s_.field(sortcntl_dsn)))
    flag_error(sort_mark, "SPECIFY SORT OR MERGE");
  if (sort_given && merge_given) flag_error(sort_mark, "SPECIFY ONLY 1 ENTRY");
  s_.operation_letter = sort_given ? 'S' : 'M';
}

// SORTIN: every name takes a slot, from slot 1 without gaps, whether it
// opens or not.
void Pvltrix::take_sortin_datasets() {
  if (std::none_of(kSortinFields.begin(), kSortinFields.end(), [&](SortField f) { return above_blanks(s_.field(f)); }))
    flag_error(sortin_dsn_1, "SORTIN DSN REQUIRED");
  s_.input_slot_count = 0;
  for (SortField f : kSortinFields) {
    if (!above_blanks(s_.field(f))) continue;
    s_.set_dataset_missing(false);
    put_padded(s_.open_file_name, s_.field(f));
    test_dataset();
    if (s_.dataset_is_missing() || names_another_file(s_, f)) flag_error(f, "DATASET NOT FOUND");
    std::span<char> slot(s_.input_list.data() + kInputSlotWidth * s_.input_slot_count, kInputSlotWidth);
    put_padded(slot, s_.field(f));
    ++s_.input_slot_count;
  }
}

void Pvltrix::check_lrecl_and_recfm() {
  std::span<char> record_length = s_.field(lrecl);
  const char format = s_.field(recfm)[0];
  if (all_blank(record_length)) std::fill(record_length.begin(), record_length.end(), '0');
  if (format == 'F') {
    char error_flag = ' ';
    uint8_t length[2] = {5, 0};  // 16 bits, least significant byte first
    std::array<uint8_t, 2> unused{};
    rt_call("IMSNUM2", {rt::item(error_flag), rt::Item(reinterpret_cast<uint8_t*>(record_length.data()), 5),
                        rt::item(length), rt::item(unused), rt::item(unused), rt::item(unused)});
    // A JCL value too long for the field is no record length the field can hold.
    if (refused_as_no_number(error_flag) || s_.jcl_value_cut[lrecl]) flag_error(lrecl, "MUST BE NUMERIC");
  }
  if (!s_.has_error() && format == 'F' && equals(record_length, "00000")) flag_error(lrecl, "LRECL MUST BE > ZERO");
  // The next pass shows and returns a zero LRECL blank.
  if (equals(record_length, "00000")) std::fill(record_length.begin(), record_length.end(), '~');
  if (format != 'V' && format != 'F' && format != 'A') flag_error(recfm, "RECFM MUST BE \"F\" OR \"V\" ");
}

// SORTOUT: it may be missing ("35"); the test neither creates nor changes it.
void Pvltrix::test_sortout_dataset() {
  if (!above_blanks(s_.field(sortout_dsn))) {
    flag_error(sortout_dsn, "SORTOUT DSN REQUIRED");
    return;
  }
  put_padded(s_.open_file_name, s_.field(sortout_dsn));
  rt::FileStatus opened = file_operation(rt::FILE_OPEN_IO);
  if ((!(opened == "00") && !(opened == "35")) || names_another_file(s_, sortout_dsn))
    flag_error(sortout_dsn, "SORTOUT DSN INVALID");
  file_operation(rt::FILE_CLOSE);
}

// The work drive: blank (the current directory) or a letter A-Z.
void Pvltrix::check_work_drive() {
  const char drive = s_.field(work_drive)[0];
  if (above_blank(drive) && !(drive >= 'A' && drive <= 'Z')) flag_error(work_drive, "SORT WORK DRIVE INVALID  ");
}

// No SORTCNTL data set: the three field lines one after another are the
// SortFieldText.
void Pvltrix::take_field_lines() {
  std::fill(s_.sort_field_text.begin(), s_.sort_field_text.end(), ' ');
  auto at = s_.sort_field_text.begin();
  for (SortField f : {field_line_1, field_line_2, field_line_3})
    at = std::copy(s_.field(f).begin(), s_.field(f).end(), at);
  if (!above_blanks(s_.sort_field_text)) flag_error(field_line_1, "DSN/SORT-FIELDS REQUIRED ");
}

// The SORTCNTL data set through the statement translator. One that does not
// open ends the validation before it is read.
void Pvltrix::translate_sortcntl_dataset() {
  s_.set_dataset_missing(false);
  put_padded(s_.open_file_name, s_.field(sortcntl_dsn));
  test_dataset();
  if (s_.dataset_is_missing()) {
    flag_error(sortcntl_dsn, "SORTCNTL DSN INVALID");
    return;
  }
  s_.set_dataset_missing(false);
  s_.set_read_done(false);
  s_.set_first_read(true);
  s_.cntl.reemit_sort_fields = false;
  s_.cntl.reemit_conditions = false;
  while (!s_.reading_done()) read_sortcntl_step();
  if (s_.dataset_is_missing()) flag_error(sortcntl_dsn, "SORTCNTL DATASET EMPTY");
  file_operation(rt::FILE_CLOSE);
  reemit_after_read();
}

}  // namespace sortutil
