// ABSEARCH: searches a text for a pattern, or builds an edited copy of it in
// the module's result area, as the function code of the caller's
// SearchEditBlock asks. The result area is the module's only lasting data:
// it holds spaces when the module is loaded and keeps what the editing calls
// wrote until the module is cancelled.
#include "absearch.h"

#include <algorithm>
#include <optional>

namespace panels {
namespace {

namespace se = search_edit;

using TextArea = std::array<uint8_t, se::kTextWidth>;
using WorkPattern = std::array<uint8_t, se::kPatternUsed>;

enum class Function {
  reset,
  search,
  replace_all,  // "SA" and "RA"
  replace_first,
  delete_first,
  delete_all,
  append,
  prepend,
  piece,
  other,
};

Function function_of(std::string_view code) {
  if (code == "RS") return Function::reset;
  if (code == "SS") return Function::search;
  if (code == "SA" || code == "RA") return Function::replace_all;
  if (code == "SR") return Function::replace_first;
  if (code == "DS") return Function::delete_first;
  if (code == "DA") return Function::delete_all;
  if (code == "IA") return Function::append;
  if (code == "IB") return Function::prepend;
  if (code == "PS") return Function::piece;
  return Function::other;
}

bool needs_pattern_delimiter(Function f) {
  return f == Function::search || f == Function::replace_all || f == Function::replace_first ||
         f == Function::piece || f == Function::other;
}
bool needs_replacement_delimiter(Function f) {
  return f == Function::replace_all || f == Function::replace_first || f == Function::other;
}
bool copies_to_result(Function f) {
  return f == Function::replace_all || f == Function::replace_first ||
         f == Function::delete_first || f == Function::delete_all || f == Function::piece;
}

// Appends characters to the result area. Results longer than the area are
// counted but cut at its width.
class ResultWriter {
 public:
  ResultWriter(TextArea& area, bool copying, std::size_t start_length)
      : area_(area), copying_(copying), length_(start_length) {}

  void append(uint8_t c) {
    if (!copying_) return;
    ++length_;
    if (length_ <= area_.size()) area_[length_ - 1] = c;
  }
  void append(std::span<const uint8_t> chars) {
    for (uint8_t c : chars) append(c);
  }
  std::size_t length() const { return length_; }

 private:
  TextArea& area_;
  bool copying_;
  std::size_t length_;
};

// The occurrences a matching call has found: how many, and where the first
// begins (0 for none).
struct Occurrences {
  std::size_t count = 0;
  std::size_t first_position = 0;
  void add(std::size_t position) {
    if (count++ == 0) first_position = position;
  }
};

// The number of characters before the delimiter in the first 64 positions of
// a pattern or replacement field; nothing when the delimiter is not there.
std::optional<std::size_t> delimited_length(std::string_view field, char delimiter) {
  std::size_t at = field.substr(0, se::kPatternUsed).find(delimiter);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

uint16_t to_u16(std::size_t v) { return static_cast<uint16_t>(std::min<std::size_t>(v, 0xFFFF)); }

class Absearch : public rt::Module {
 public:
  Absearch() { result_area_.fill(' '); }

  int entry(rt::Params params) override {
    // A block shorter than its layout has no room for the status: it is left
    // as it is and nothing is done.
    if (params.empty() || params[0].size() < se::kBlockSize) return 0;
    std::copy_n(params[0].begin(), se::kBlockSize, block_.bytes().begin());
    perform();
    std::copy_n(block_.bytes().begin(), se::kBlockSize, params[0].begin());
    return 0;
  }

 private:
  void perform();
  void reset();
  void insert(Function f);
  std::size_t resumed_result_length(Function f) const;
  void match(Function f);
  void report_matches(const Occurrences& found);
  void end_with_wildcard(std::size_t i, std::size_t j, uint8_t first_pattern_char);
  void cut_piece();
  std::size_t search_start() const;
  void set_status(std::string_view s) { block_.set_field(se::status, s); }
  void store_result() { std::copy(result_area_.begin(), result_area_.end(), field_bytes(se::result)); }
  uint8_t* field_bytes(BlockField f) { return block_.bytes().data() + f.offset; }

  // The one lasting item.
  TextArea result_area_;

  // Set up afresh on every call.
  SearchEditBlock block_;
  TextArea text_{};
  std::size_t text_length_ = 0;
  WorkPattern pattern_{};
  std::size_t pattern_length_ = 0;
  WorkPattern replacement_{};
  std::size_t replacement_length_ = 0;
};

void Absearch::perform() {
  const Function f = function_of(block_.field(se::function_code));
  if (f == Function::reset) {
    reset();
    return;
  }

  std::copy_n(field_bytes(se::text), se::kTextWidth, text_.begin());
  std::copy(text_.begin(), text_.end(), field_bytes(se::text_copy));
  const uint8_t pad = block_.bytes()[se::pad_character.offset];
  auto last = std::find_if(text_.rbegin(), text_.rend(), [pad](uint8_t c) { return c != pad; });
  // A text of pad characters only counts as the whole width.
  text_length_ = last == text_.rend() ? se::kTextWidth : static_cast<std::size_t>(text_.rend() - last);
  block_.set_number(se::text_length, to_u16(text_length_));

  const char delimiter = block_.field(se::delimiter)[0];
  std::optional<std::size_t> pl = delimited_length(block_.field(se::pattern), delimiter);
  if (!pl && needs_pattern_delimiter(f)) {
    set_status("DE");
    return;
  }
  pattern_length_ = pl.value_or(se::kPatternUsed);
  std::optional<std::size_t> rl = delimited_length(block_.field(se::replacement), delimiter);
  if (!rl && needs_replacement_delimiter(f)) {
    set_status("DE");
    return;
  }
  replacement_length_ = rl.value_or(se::kPatternUsed);
  std::copy_n(field_bytes(se::pattern), se::kPatternUsed, pattern_.begin());
  std::copy_n(field_bytes(se::replacement), se::kPatternUsed, replacement_.begin());

  if (f == Function::append || f == Function::prepend) {
    insert(f);
  } else if (f == Function::piece) {
    cut_piece();
  } else {
    match(f);
  }
}

void Absearch::reset() {
  block_.set_field(se::delimiter, "+");
  block_.set_field(se::multi_wildcard, "*");
  block_.set_field(se::single_wildcard, "?");
  set_status("FS");
  block_.set_field(se::search_mode, "  ");
  for (BlockNumber n : {se::match_position, se::match_length, se::resume_position, se::match_count})
    block_.set_number(n, 0);
  for (BlockField f : {se::matched_text, se::result, se::text_copy, se::replacement, se::pattern, se::text})
    block_.set_field(f, "");
  result_area_.fill(' ');
}

// "FN" resumes after the previous match. "FN" with no previous match, and any
// mode other than "FN", start at position 1: a start before the text would
// have nothing to examine.
std::size_t Absearch::search_start() const {
  if (block_.field(se::search_mode) != "FN") return 1;
  std::size_t start = std::size_t{block_.number(se::match_position)} + block_.number(se::match_length);
  return start == 0 ? 1 : start;
}

void Absearch::insert(Function f) {
  ResultWriter out(result_area_, true, 0);
  std::span<const uint8_t> text(text_.data(), text_length_);
  std::span<const uint8_t> addition(replacement_.data(), replacement_length_);
  out.append(f == Function::append ? text : addition);
  out.append(f == Function::append ? addition : text);
  store_result();
  set_status("OK");
}

// SR and DS continue a result that an earlier SR or DS left in the area: a
// nonzero resume position is where the next result character goes. Every
// other function builds its result from position 1.
std::size_t Absearch::resumed_result_length(Function f) const {
  if (f != Function::replace_first && f != Function::delete_first) return 0;
  std::size_t resume = block_.number(se::resume_position);
  return resume > 0 ? std::min(resume, se::kTextWidth + 1) - 1 : 0;
}

void Absearch::match(Function f) {
  const bool first_only = f == Function::replace_first || f == Function::delete_first;
  const bool emits_replacement = f != Function::delete_first && f != Function::delete_all;
  const uint8_t multi_wildcard = block_.bytes()[se::multi_wildcard.offset];
  ResultWriter out(result_area_, copies_to_result(f), resumed_result_length(f));
  auto append_text = [&](std::size_t from, std::size_t count) {
    out.append(std::span<const uint8_t>(text_.data() + from - 1, count));
  };

  WorkPattern work = pattern_;
  std::size_t j = 1;  // the pattern position compared next
  Occurrences found;
  // An empty pattern matches nothing; SR and DS stop recognising after the
  // first occurrence.
  bool recognising = pattern_length_ > 0;
  std::size_t i = search_start();
  while (i <= text_length_) {
    const uint8_t c = text_[i - 1];
    if (!recognising) {
      out.append(c);
      ++i;
      continue;
    }
    if (work[j - 1] == '?') work[j - 1] = c;
    if (c != work[j - 1]) {  // no match here, or the match begun fails
      work = pattern_;
      if (j == 1) {
        out.append(c);
        ++i;
        continue;
      }
      // A partial match failed: its characters are plain text, and position
      // i is tried again as a start. Positions inside the failed match are not.
      append_text(i - (j - 1), j - 1);
      j = 1;
      continue;
    }
    if (j < pattern_length_) {  // the match goes on, unless a wildcard ends the call
      ++j;
      if (work[j - 1] == multi_wildcard) {
        end_with_wildcard(i, j, work[0]);
        return;
      }
      ++i;
      continue;
    }
    // The whole pattern has matched; occurrences never overlap.
    found.add(i - j + 1);
    if (emits_replacement) out.append(std::span<const uint8_t>(replacement_.data(), replacement_length_));
    work = pattern_;
    j = 1;
    if (first_only) {
      block_.set_number(se::resume_position, to_u16(out.length() + 1));
      recognising = false;
    }
    ++i;
  }
  if (j > 1) append_text(text_length_ - (j - 1) + 1, j - 1);
  report_matches(found);
}

// The end of a matching call that found no wildcard match.
void Absearch::report_matches(const Occurrences& found) {
  block_.set_number(se::match_count, to_u16(found.count));
  block_.set_number(se::match_position, to_u16(found.first_position));
  block_.set_number(se::match_length, to_u16(pattern_length_));
  store_result();
  set_status(found.count > 0 ? "OK" : "NF");
}

// The pattern's prefix (j - 1 characters) has matched up to text position i
// and the next pattern character is the multi-character wildcard: it takes in
// text characters up to the next one equal to the pattern's first character,
// and the call ends with that match. Pattern characters after the wildcard
// are not compared; the reported length is the characters actually matched.
void Absearch::end_with_wildcard(std::size_t i, std::size_t j, uint8_t first_pattern_char) {
  const std::size_t p = i - (j - 1) + 1;
  std::size_t k = i + 1;
  while (k <= text_length_ && text_[k - 1] != first_pattern_char) ++k;
  const std::size_t n = k - p;

  // The matched characters and a space, then the pattern field's characters
  // at the positions behind them (spaces beyond its first 64). A match wider
  // than the field keeps its first 72 characters.
  uint8_t* matched = field_bytes(se::matched_text);
  for (std::size_t pos = 1; pos <= se::matched_text.width; ++pos) {
    uint8_t c = ' ';
    if (pos <= n)
      c = text_[p + pos - 2];
    else if (pos > n + 1 && pos <= se::kPatternUsed)
      c = pattern_[pos - 1];
    matched[pos - 1] = c;
  }
  block_.set_number(se::match_position, to_u16(p));
  block_.set_number(se::match_length, to_u16(n));
  set_status("OK");
}

void Absearch::cut_piece() {
  const std::size_t start = search_start();
  if (start >= text_length_) {
    set_status("NF");
    return;
  }
  result_area_.fill(' ');
  ResultWriter out(result_area_, true, 0);
  // An empty pattern has no first character: nothing ends the piece, and
  // nothing is added to it.
  const bool has_end_char = pattern_length_ > 0;
  const uint8_t end_char = pattern_[0];
  bool found = false;
  for (std::size_t i = start; i <= text_length_ && !found; ++i) {
    out.append(text_[i - 1]);
    found = has_end_char && text_[i - 1] == end_char;
  }
  if (!found && has_end_char) out.append(end_char);

  block_.set_number(se::match_position, to_u16(start));
  block_.set_number(se::match_length, to_u16(out.length()));
  store_result();
  std::copy_n(result_area_.begin(), se::matched_text.width, field_bytes(se::matched_text));
  set_status(found ? "OK" : "NF");
}

}  // namespace

std::unique_ptr<rt::Module> make_absearch() { return std::make_unique<Absearch>(); }

}  // namespace panels
