// The batch JCL reader: reads the JCL file named on the command line card by
// card and fills the panel fields from the //SORTIN, //SORTOUT and //SORTWK
// DD statements and their "// " continuation cards; the file itself becomes
// the SORTCNTL data set, from which the control statements are read later.
#include <algorithm>
#include <string>

#include "pvltrix.h"

namespace sortutil {

namespace {

constexpr uint16_t kMostSortinNames = kSortinFields.size();

// LRECL is a number: its leading zeros take no room of the 5-character
// field, so that LRECL=000040 is 40 and not the 4 of its first five
// characters. A value of zeros only keeps one.
std::string without_leading_zeros(std::string value) {
  const std::size_t first = value.find_first_not_of('0');
  value.erase(0, first == std::string::npos ? (value.empty() ? 0 : value.size() - 1) : first);
  return value;
}

// A READ that neither succeeded nor met the end of the file ends the reading
// as the end of the file does, so that a failing file cannot keep the reader
// going; on the first READ the file then counts as holding no card.
bool read_gave_no_card(const rt::FileStatus& status) { return status.first() != '0'; }

using area::put_padded;

}  // namespace

void Pvltrix::read_jcl_step() {
  if (s_.opens_on_next_read()) {
    s_.set_first_read(false);
    put_padded(s_.open_file_name, std::string_view(s_.command_line.data(), s_.open_file_name.size()));
    std::span<char> dsn = s_.field(sortcntl_dsn);
    put_padded(dsn, std::string_view(s_.command_line.data(), dsn.size()));
    if (!(file_operation(rt::FILE_OPEN_INPUT) == "00")) missing_jcl_end("BATCH JCL DSN NOT FOUND - ");
    if (read_gave_no_card(file_operation(rt::FILE_READ_NEXT))) missing_jcl_end("BATCH JCL FILE EMPTY - ");
  }
  dispatch_jcl_card();
  if (read_gave_no_card(file_operation(rt::FILE_READ_NEXT))) {
    s_.set_read_done(true);
    return;
  }
  if (!std::string_view(s_.file_record.data(), 3).starts_with("// ")) s_.jcl_context = ' ';
}

void Pvltrix::missing_jcl_end(std::string_view text) {
  display("VELTRIX ABEND - EXECUTION TERMINATED");
  display(std::string(text) + std::string(s_.open_file_name.data(), s_.open_file_name.size()));
  if (waits_in_batch() && s_.batch()) hit_enter_to_continue();
  stop_with(12);
}

void Pvltrix::dispatch_jcl_card() {
  switch (s_.jcl_context) {
    case 'I':
      take_sortin_parameters();
      return;
    case 'O':
      take_sortout_dsn();
      return;
    case 'W':
      take_work_volume();
      return;
    default:
      break;
  }
  if (search_text(s_.file_record, "//SORTIN ")) {
    s_.jcl_context = 'I';
    take_sortin_parameters();
  }
  if (search_text(s_.file_record, "//SORTOUT ")) {
    s_.jcl_context = 'O';
    take_sortout_dsn();
  }
  if (search_text(s_.file_record, "//SORTWK")) {
    s_.jcl_context = 'W';
    take_work_volume();
  }
}

// The value starts right after the keyword and ends before the first blank,
// control character, ',' or ')', or with column 256.
std::string Pvltrix::jcl_value(uint16_t keyword_end) const {
  std::string value;
  for (std::size_t column = keyword_end + 1; column <= s_.file_record.size(); ++column) {
    const char c = s_.file_record[column - 1];
    if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == ')') break;
    value.push_back(c);
  }
  return value;
}

void Pvltrix::put_jcl_value(SortField f, std::string_view value) {
  put_padded(s_.field(f), value);
  s_.jcl_value_cut[f] = value.size() > s_.field(f).size();
}

void Pvltrix::take_sortin_parameters() {
  uint16_t at = 0;
  if (search_text(s_.file_record, "DSN=", &at)) {
    const std::string dsn = jcl_value(at + 3);
    // The count stops past the fifth name, so no later name lands anywhere.
    if (s_.sortin_dsn_count <= kMostSortinNames) ++s_.sortin_dsn_count;
    if (s_.sortin_dsn_count <= kMostSortinNames) put_jcl_value(kSortinFields[s_.sortin_dsn_count - 1], dsn);
  }
  if (search_text(s_.file_record, "LRECL=", &at)) put_jcl_value(lrecl, without_leading_zeros(jcl_value(at + 5)));
  if (search_text(s_.file_record, "RECFM=", &at)) {
    const std::size_t column = at + 6u;  // the column after "RECFM="
    s_.field(recfm)[0] = column <= s_.file_record.size() ? s_.file_record[column - 1] : ' ';
  }
}

void Pvltrix::take_sortout_dsn() {
  uint16_t at = 0;
  if (search_text(s_.file_record, "DSN=", &at)) put_jcl_value(sortout_dsn, jcl_value(at + 3));
}

void Pvltrix::take_work_volume() {
  uint16_t at = 0;
  if (search_text(s_.file_record, "VOL=SER=", &at)) {
    const std::size_t column = at + 8u;
    s_.field(work_drive)[0] = column <= s_.file_record.size() ? s_.file_record[column - 1] : ' ';
  }
}

}  // namespace sortutil
