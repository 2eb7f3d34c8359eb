// SORTCNTL statement translation: reads the SORTCNTL data set (online the one
// named on the panel, in batch the JCL file itself) record by record, finds
// the mainframe SORT, MERGE, SUM, INCLUDE, OMIT and FORMAT= statements and
// hands each to its list parser (sortcntl_field_lists.cpp,
// sortcntl_conditions.cpp) and to the emission (sortcntl_emission.h), which
// writes them in the engine's control language. Statements are found with
// ABSEARCH searches.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "absearch.h"
#include "sortcntl_emission.h"
#include "sortcntl_scan.h"
#include "sortcntl_tables.h"

namespace sortutil {
namespace {

namespace se = panels::search_edit;

// Statements and OPTION options the utility cannot carry out: ignored, they
// would leave a job that ends with success but writes other records than it
// asks for.
constexpr std::string_view kUnsupportedStatements[] = {"INREC", "OUTREC", "OUTFIL", "JOINKEYS", "MODS"};
constexpr std::string_view kUnsupportedOptions[] = {"SKIPREC=", "STOPAFT="};

// The keyword of the first statement in the record that the utility cannot
// carry out; empty when there is none. Comments (a '*' in column 1, or a JCL
// comment card) hold no statement.
std::string_view unsupported_keyword(std::string_view record) {
  if (record.starts_with('*') || record.starts_with("//*")) return {};
  for (std::string_view keyword : kUnsupportedStatements)
    if (area::holds_word(record, keyword)) return keyword;
  // OPTION COPY copies the records unsorted.
  if (area::holds_word(record, "OPTION")) {
    if (area::holds_word(record, "COPY", " ,")) return "COPY";
    for (std::string_view option : kUnsupportedOptions)
      if (record.find(option) != std::string_view::npos) return option.substr(0, option.size() - 1);
  }
  return {};
}

}  // namespace

using namespace sortcntl;

void Pvltrix::read_sortcntl_step() {
  if (s_.opens_on_next_read()) {
    s_.set_first_read(false);
    s_.cntl.keys_text_length = s_.sort_field_text_length;
    s_.cntl.sum_in_data_set = false;
    s_.open_file_name.fill(' ');
    std::span<char> dsn = s_.field(sortcntl_dsn);
    std::copy(dsn.begin(), dsn.end(), s_.open_file_name.begin());
    file_operation(rt::FILE_OPEN_INPUT);  // the data set passed test_dataset just before
    if (file_operation(rt::FILE_READ_NEXT).first() == '1') {
      s_.set_read_done(true);
      s_.set_dataset_missing(true);
      return;
    }
  }
  translate_statement();
  rt::FileStatus status = file_operation(rt::FILE_READ_NEXT);
  if (!(status == "00")) {  // the end of the data set, or a failed READ
    s_.set_read_done(true);
    file_operation(rt::FILE_CLOSE);
  }
}

void Pvltrix::translate_statement() {
  if (s_.file_record[0] == '*') return;  // a comment
  if (refuse_unsupported_statement()) return;
  if (search_text(s_.file_record, " FIELDS=")) {
    const StatementKind kind = classify_statement();
    switch (kind) {
      case StatementKind::sort:
      case StatementKind::merge:
        translate_sort_or_merge(kind);
        return;
      case StatementKind::sum_fields:
        translate_sum_fields();
        return;
      case StatementKind::sum_none:
        s_.cntl.sum_part = SumPart::fields_none;
        s_.cntl.sum_in_data_set = true;
        emit_sum_part(*this);
        return;
      case StatementKind::none:
        break;
    }
  }
  const bool include = search_text(s_.file_record, " INCLUDE ");
  if (include || search_text(s_.file_record, "OMIT ")) translate_include_or_omit(include);
}

// Mended: these statements used to be ignored like any other that is not
// translated, so a job with OUTREC, say, ran and ended with success, its
// records written unreformatted. They now fail the check as "<keyword> NOT
// SUPPORTED", with the cursor on the SORTCNTL field.
bool Pvltrix::refuse_unsupported_statement() {
  const std::string_view keyword = unsupported_keyword(std::string_view(s_.file_record.data(), s_.file_record.size()));
  if (keyword.empty()) return false;
  flag_error(sortcntl_dsn, std::string(keyword) + " NOT SUPPORTED");
  return true;
}

// Mended: a SORT or MERGE statement used to rebuild the SortFieldText without
// a SUM part, so a SUM statement before it (or before a second SORT) was
// dropped and the job ran without summing, ending with success. The last SUM
// statement's part now follows the last keys, whichever came first.
void Pvltrix::translate_sort_or_merge(StatementKind kind) {
  SortcntlState& c = s_.cntl;
  s_.operation_letter = kind == StatementKind::sort ? 'S' : 'M';
  // The SUM fields stand after the keys in the table, which the new list
  // fills from its first entry: they are set aside and put after its keys.
  const bool keeps_sum_fields = c.sum_in_data_set && c.sum_part == SumPart::fields;
  std::array<char, kSortFieldEntries * kSortFieldEntrySize> saved{};
  std::size_t saved_size = 0;
  if (keeps_sum_fields) {
    std::span<const char> fields = sum_field_entries(c);
    saved_size = static_cast<std::size_t>(std::copy(fields.begin(), fields.end(), saved.begin()) - saved.begin());
  }

  c.list_done = false;
  start_field_list();
  c.sort_field_count = static_cast<uint16_t>(c.entry - 1);
  if (!c.sum_in_data_set) c.sum_part = SumPart::absent;  // the SUM part of an earlier data set is gone
  if (keeps_sum_fields) {
    const std::size_t room = (kSortFieldEntries - c.sort_field_count) * kSortFieldEntrySize;
    if (saved_size > room) fail_validation(*this, kTooManyFields);
    const std::size_t kept = std::min(saved_size, room);
    std::copy_n(saved.begin(), kept, c.sort_field_table.begin() + c.sort_field_count * kSortFieldEntrySize);
    c.sum_last_entry = static_cast<uint16_t>(c.sort_field_count + kept / kSortFieldEntrySize);
  }
  emit_sort_fields(*this);
  if (c.sum_part != SumPart::absent) emit_sum_part(*this);
}

void Pvltrix::translate_sum_fields() {
  SortcntlState& c = s_.cntl;
  c.list_done = false;
  start_sum_list();
  c.sum_part = SumPart::fields;
  c.sum_in_data_set = true;
  c.sum_last_entry = static_cast<uint16_t>(c.entry - 1);
  emit_sum_part(*this);
}

// A later INCLUDE or OMIT statement replaces the conditions of an earlier one.
void Pvltrix::translate_include_or_omit(bool include) {
  SortcntlState& c = s_.cntl;
  s_.conditions_present = 1;
  c.in_include_statement = include;
  start_condition_list();
  c.in_include_statement = false;
  emit_conditions(*this);
}

StatementKind Pvltrix::classify_statement() {
  if (search_text(s_.file_record, " SORT ")) return StatementKind::sort;
  if (search_text(s_.file_record, " MERGE ")) return StatementKind::merge;
  if (search_text(s_.file_record, " SUM "))
    return search_text(s_.file_record, " FIELDS=NONE") ? StatementKind::sum_none : StatementKind::sum_fields;
  return StatementKind::none;
}

void Pvltrix::take_format_option() {
  SortcntlState& c = s_.cntl;
  for (std::string_view pattern : {std::string_view(",FORMAT="), std::string_view(" FORMAT=")}) {
    uint16_t position = 0;  // 1-based
    if (!search_text(c.work_copy, pattern, &position)) continue;
    // The option's two letters follow the pattern; they are cut out with it.
    const std::size_t at = position + pattern.size();
    for (std::size_t k = 0; k < 2; ++k) {
      const std::size_t col = at + k;
      c.default_format[k] = col <= kColumns ? c.work_copy[col - 1] : ' ';
      if (col <= kColumns) c.work_copy[col - 1] = ' ';
    }
    const bool deleted = search_edit("DA", c.work_copy, pattern, {});
    if (deleted) {
      std::string_view result = search_result();
      std::copy_n(result.begin(), kColumns, c.work_copy.begin());
    }
    // A FORMAT= met in an INCLUDE statement comes after the keys were
    // emitted; one met anywhere else may come after the conditions were.
    if (c.in_include_statement)
      c.reemit_sort_fields = true;
    else
      c.reemit_conditions = true;
    s_.search.set_field(se::function_code, "RS");
    rt_call("ABSEARCH", {s_.search.item()});
    if (deleted) return;
  }
}

}  // namespace sortutil
