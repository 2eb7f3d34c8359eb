// ABSEARCH entered through the program table, as the sort utility calls it:
// blocks in, blocks out.
#include "absearch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace se = panels::search_edit;
using panels::SearchEditBlock;

std::string padded(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

class AbsearchTest : public ::testing::Test {
 protected:
  AbsearchTest() { programs.add("ABSEARCH", panels::make_absearch); }

  int call(std::string_view function) {
    block.set_field(se::function_code, function);
    return programs.call("ABSEARCH", {block.item()});
  }
  // What a caller does before an operation: RS, then its delimiter, pad
  // character, pattern, replacement and text.
  void prepare(std::string_view pattern, std::string_view text, std::string_view replacement = "}",
               char pad = ' ') {
    ASSERT_EQ(call("RS"), 0);
    block.set_field(se::delimiter, "}");
    block.set_field(se::pad_character, std::string_view(&pad, 1));
    block.set_field(se::pattern, pattern);
    block.set_field(se::replacement, replacement);
    block.set_field(se::text, text);
  }
  std::string field(panels::BlockField f) const { return std::string(block.field(f)); }
  uint16_t number(panels::BlockNumber n) const { return block.number(n); }

  rt::ProgramTable programs;
  SearchEditBlock block;
};

struct EditCase {
  const char* function;
  const char* pattern;
  const char* replacement;
  std::string text;
  const char* status;
  std::string result;  // the start of the result field; the rest is spaces
  uint16_t count;
  uint16_t position;
  uint16_t length;
};

TEST_F(AbsearchTest, SearchAndEditCases) {
  const EditCase cases[] = {
      // A keyword anywhere on a card; its trailing blank must lie within the text.
      {"SS", "//SORTIN }", "}", "//SORTIN DD DSN=A", "OK", "", 1, 1, 9},
      {"SS", "//SORTIN }", "}", "XX //SORTIN DD", "OK", "", 1, 4, 9},
      {"SS", "//SORTIN }", "}", "//SORTIN", "NF", "", 0, 0, 9},
      {"SS", "AB}", "}", "XABYAB", "OK", "", 2, 2, 2},
      // Positions inside a failed partial match are not tried again.
      {"SS", "AAB}", "}", "AAAB", "NF", "", 0, 0, 3},
      {"SS", "AAB}", "}", "AAAAB", "OK", "", 1, 3, 3},
      // "?" matches any character, also in the copying functions.
      {"SS", "A?C}", "}", "XABCAZC", "OK", "", 2, 2, 3},
      {"SA", "A?}", "#}", "ABXAC", "OK", "#X#", 2, 1, 2},
      // An empty pattern matches nothing; copying functions return the text.
      {"SS", "}", "}", "A}B", "NF", "", 0, 0, 0},
      {"SA", "}", "X}", "A}B", "NF", "A}B", 0, 0, 0},
      {"DA", "}", "}", "A}B", "NF", "A}B", 0, 0, 0},
      {"DA", " }", "}", "A B  C", "OK", "ABC", 3, 2, 1},
      {"SA", "ABC}", "X}", "XYAB", "NF", "XYAB", 0, 0, 3},
      {"SA", ",CH}", ",C}", "1,5,CH,A,7,2,CH,D", "OK", "1,5,C,A,7,2,C,D", 2, 4, 3},
      {"RA", ",PD}", ",P}", "1,4,PD,A", "OK", "1,4,P,A", 1, 4, 3},
      {"SA", "X}", "}", "AXBX", "OK", "AB", 2, 2, 1},
      // SR and DS stop after the first occurrence.
      {"SR", "X}", "YY}", "AXBXC", "OK", "AYYBXC", 1, 2, 1},
      {"SR", "X}", "}", "AXBXC", "OK", "ABXC", 1, 2, 1},
      {"DS", "X}", "}", "AXBXC", "OK", "ABXC", 1, 2, 1},
      {"DS", "X}", "}", "ABC", "NF", "ABC", 0, 0, 1},
      // Any other code searches like SS and copies nothing.
      {"ZZ", "B}", "}", "ABAB", "OK", "", 2, 2, 1},
      {"ss", "B}", "}", "ABAB", "OK", "", 2, 2, 1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " '" + c.pattern + "' on '" + c.text + "'");
    prepare(c.pattern, c.text, c.replacement);
    EXPECT_EQ(call(c.function), 0);
    EXPECT_EQ(field(se::status), c.status);
    EXPECT_EQ(field(se::result), padded(c.result, 256));
    EXPECT_EQ(number(se::match_count), c.count);
    EXPECT_EQ(number(se::match_position), c.position);
    EXPECT_EQ(number(se::match_length), c.length);
    EXPECT_EQ(number(se::text_length), c.text.size());
    EXPECT_EQ(field(se::text_copy), padded(c.text, 256));
  }
}

TEST_F(AbsearchTest, ResumePositionAfterFirstOnlyEdits) {
  prepare("X}", "AXBXC", "YY}");
  call("SR");
  EXPECT_EQ(number(se::resume_position), 4);  // just after "AYY"
  prepare("X}", "AXBXC");
  call("DS");
  EXPECT_EQ(number(se::resume_position), 2);
  prepare("X}", "ABC");
  call("DS");
  EXPECT_EQ(number(se::resume_position), 0);  // nothing deleted
  prepare("X}", "AXBXC", "YY}");
  call("SA");
  EXPECT_EQ(number(se::resume_position), 0);  // only SR and DS set it
}

// Successive DS calls with "FN" continue the result at the resume position,
// deleting one occurrence per call.
TEST_F(AbsearchTest, SuccessiveDeletesWithFnContinueTheResult) {
  prepare("X}", "AXBXCX");
  call("DS");
  EXPECT_EQ(field(se::result).substr(0, 5), "ABXCX");
  block.set_field(se::search_mode, "FN");
  call("DS");
  EXPECT_EQ(field(se::status), "OK");
  EXPECT_EQ(number(se::match_position), 4);
  EXPECT_EQ(number(se::resume_position), 3);
  EXPECT_EQ(field(se::result).substr(0, 4), "ABCX");
  call("DS");
  EXPECT_EQ(number(se::resume_position), 4);
  EXPECT_EQ(field(se::result).substr(0, 3), "ABC");
  call("DS");
  EXPECT_EQ(field(se::status), "NF");
}

TEST_F(AbsearchTest, ResumePositionBeyondTheAreaStoresNothing) {
  prepare("X}", "AXBXC", "YY}");
  call("SA");
  const std::string before = field(se::result);
  block.set_number(se::resume_position, 0xFFFF);
  call("SR");
  EXPECT_EQ(field(se::status), "OK");
  EXPECT_EQ(field(se::result), before);
}

TEST_F(AbsearchTest, ResultsAreCutAtTheAreaWidth) {
  prepare("A}", std::string(200, 'A'), "BB}");
  call("SA");
  EXPECT_EQ(field(se::status), "OK");
  EXPECT_EQ(number(se::match_count), 200);
  EXPECT_EQ(field(se::result), std::string(256, 'B'));
}

TEST_F(AbsearchTest, TextOfPadCharactersOnlyIsTheWholeWidth) {
  prepare(" }", "");
  call("SS");
  EXPECT_EQ(number(se::match_count), 256);
  EXPECT_EQ(number(se::text_length), 256);
  // The 16-bit fields in their byte orders: text length machine order,
  // match count most significant byte first.
  EXPECT_EQ(block.bytes()[8], 0x00);
  EXPECT_EQ(block.bytes()[9], 0x01);
  EXPECT_EQ(block.bytes()[922], 0x01);
  EXPECT_EQ(block.bytes()[923], 0x00);

  prepare("}", "", "/}");
  call("IA");  // the appended characters fall beyond position 256
  EXPECT_EQ(field(se::status), "OK");
  EXPECT_EQ(field(se::result), std::string(256, ' '));
}

TEST_F(AbsearchTest, PadCharacterMeasuresTheText) {
  prepare("}", std::string("AB C") + std::string(252, '.'), "/}", '.');
  call("IA");
  EXPECT_EQ(number(se::text_length), 4);
  EXPECT_EQ(field(se::result), padded("AB C/", 256));
}

TEST_F(AbsearchTest, AppendAndPrepend) {
  const std::string slash_nul("/\0}", 3);
  prepare("}", "A.DAT", slash_nul);
  call("IA");
  EXPECT_EQ(field(se::status), "OK");
  EXPECT_EQ(field(se::result), padded(std::string("A.DAT/\0", 7), 256));
  prepare("}", "A.DAT", slash_nul);
  call("IB");
  EXPECT_EQ(field(se::result), padded(std::string("/\0A.DAT", 7), 256));
  // A full-width name keeps its terminator when the text is 44 characters.
  const std::string name(44, 'N');
  prepare("}", name, slash_nul);
  call("IA");
  EXPECT_EQ(field(se::result).substr(0, 47), name + std::string("/\0 ", 3));
  // Without a delimiter the whole 64 positions are inserted.
  prepare("}", "AB", std::string(64, 'R'));
  call("IB");
  EXPECT_EQ(field(se::result), padded(std::string(64, 'R') + "AB", 256));
}

TEST_F(AbsearchTest, MissingDelimiter) {
  const std::string no_delimiter = "ABC";  // padded with spaces to 72, no "}"
  for (const char* function : {"SS", "SA", "SR", "RA", "PS", "QQ"}) {
    SCOPED_TRACE(function);
    prepare(no_delimiter, "XABCX", "Y}");
    block.set_field(se::result, "OLD");
    block.set_number(se::match_count, 7);
    call(function);
    EXPECT_EQ(field(se::status), "DE");
    EXPECT_EQ(number(se::text_length), 5);
    EXPECT_EQ(field(se::text_copy), padded("XABCX", 256));
    EXPECT_EQ(field(se::result), padded("OLD", 256));
    EXPECT_EQ(number(se::match_count), 7);
  }
  for (const char* function : {"SA", "SR", "RA", "QQ"}) {
    SCOPED_TRACE(std::string(function) + " without replacement delimiter");
    prepare("B}", "ABC", "Y");
    call(function);
    EXPECT_EQ(field(se::status), "DE");
  }
  for (const char* function : {"SS", "DS", "DA", "PS", "IA"}) {
    SCOPED_TRACE(std::string(function) + " needs no replacement delimiter");
    prepare("B}", "ABC", "Y");
    call(function);
    EXPECT_NE(field(se::status), "DE");
  }
}

// DS and DA take the whole 64 positions, trailing spaces included, as the
// pattern when it has no delimiter.
TEST_F(AbsearchTest, DeleteWithoutDelimiterUsesAllSixtyFourPositions) {
  const std::string pattern = padded("ABC", 64);
  prepare(pattern, pattern + "XYZ" + std::string(189, '.'), "}", '.');
  call("DA");
  EXPECT_EQ(field(se::status), "OK");
  EXPECT_EQ(number(se::match_length), 64);
  EXPECT_EQ(field(se::result), padded("XYZ", 256));
  prepare(pattern, "ABC" + std::string(10, ' ') + "X", "}");
  call("DS");
  EXPECT_EQ(field(se::status), "NF");
}

TEST_F(AbsearchTest, SearchModes) {
  prepare("B}", "AABCB");
  call("SS");
  EXPECT_EQ(number(se::match_position), 3);
  block.set_field(se::search_mode, "FN");  // starts at 3 + 1
  call("SS");
  EXPECT_EQ(number(se::match_count), 1);
  EXPECT_EQ(number(se::match_position), 5);
  call("SS");  // starts at 6, beyond the text
  EXPECT_EQ(field(se::status), "NF");
  call("SS");  // position 0 + length 1: from position 1 again
  EXPECT_EQ(number(se::match_position), 3);

  // "FN" straight after RS, and unknown modes, start at position 1.
  for (const char* mode : {"FN", "XY", "fn"}) {
    SCOPED_TRACE(mode);
    prepare("A}", "ABA");
    block.set_field(se::search_mode, mode);
    call("SS");
    EXPECT_EQ(number(se::match_count), 2);
    EXPECT_EQ(number(se::match_position), 1);
  }

  // An editing call from a later start builds the result from that start.
  prepare("X}", "AXBX", "Y}");
  call("SS");
  block.set_field(se::search_mode, "FN");
  call("SA");
  EXPECT_EQ(field(se::result), padded("BY", 256));
  EXPECT_EQ(number(se::match_position), 4);
}

TEST_F(AbsearchTest, MultiCharacterWildcard) {
  prepare("AB*CDEFGHIJ}", "XABQQ");
  block.set_field(se::result, "OLD");
  block.set_number(se::match_count, 7);
  call("SS");
  EXPECT_EQ(field(se::status), "OK");
  EXPECT_EQ(number(se::match_position), 2);
  EXPECT_EQ(number(se::match_length), 4);  // the characters matched
  EXPECT_EQ(field(se::matched_text), padded("ABQQ EFGHIJ}", 72));
  EXPECT_EQ(number(se::match_count), 7);
  EXPECT_EQ(field(se::result), padded("OLD", 256));

  // The wildcard stops before the next occurrence of the pattern's first
  // character; a "?" there stands for the character it matched.
  prepare("A*}", "XAQQAZZ");
  call("SA");
  EXPECT_EQ(number(se::match_position), 2);
  EXPECT_EQ(field(se::matched_text).substr(0, 5), "AQQ  ");
  prepare("?=*}", "K=12K=3");
  call("SS");
  EXPECT_EQ(field(se::matched_text).substr(0, 5), "K=12 ");

  // A DSN up to the next 'D': the prefix and what the wildcard took.
  prepare("DSN=*}", "// DD DSN=MY.FILE,DISP=SHR");
  call("SS");
  EXPECT_EQ(number(se::match_position), 7);
  EXPECT_EQ(field(se::matched_text), padded("DSN=MY.FILE,", 72));

  // In the first position the wildcard is an ordinary character.
  prepare("*B}", "A*B");
  call("SS");
  EXPECT_EQ(number(se::match_count), 1);
  EXPECT_EQ(number(se::match_position), 2);

  // A caller's own wildcard character.
  prepare("A%}", "XAYZ");
  block.set_field(se::multi_wildcard, "%");
  call("SS");
  EXPECT_EQ(number(se::match_length), 3);

  // A match wider than the matched-text field keeps its first 72 characters.
  prepare("A*}", "A" + std::string(200, 'B'));
  call("SS");
  EXPECT_EQ(number(se::match_length), 201);
  EXPECT_EQ(field(se::matched_text), "A" + std::string(71, 'B'));
}

TEST_F(AbsearchTest, CutPiece) {
  prepare(",}", "AB,CD,EF");
  block.set_field(se::result, "OLD");
  call("PS");
  EXPECT_EQ(field(se::status), "OK");
  EXPECT_EQ(number(se::match_position), 1);
  EXPECT_EQ(number(se::match_length), 3);
  EXPECT_EQ(field(se::result), padded("AB,", 256));
  EXPECT_EQ(field(se::matched_text), padded("AB,", 72));

  block.set_field(se::search_mode, "FN");
  call("PS");
  EXPECT_EQ(field(se::status), "OK");
  EXPECT_EQ(number(se::match_position), 4);
  EXPECT_EQ(field(se::result), padded("CD,", 256));

  // No end character: the pattern's first character closes the piece.
  call("PS");
  EXPECT_EQ(field(se::status), "NF");
  EXPECT_EQ(number(se::match_position), 7);
  EXPECT_EQ(number(se::match_length), 3);
  EXPECT_EQ(field(se::result), padded("EF,", 256));

  // The end character is compared literally.
  prepare("?}", "AB?C");
  call("PS");
  EXPECT_EQ(field(se::result), padded("AB?", 256));

  // An empty pattern has no end character: the piece is the rest of the text.
  prepare("}", "AB,C");
  call("PS");
  EXPECT_EQ(field(se::status), "NF");
  EXPECT_EQ(field(se::result), padded("AB,C", 256));
}

TEST_F(AbsearchTest, CutPieceFromTheLastPositionFindsNothing) {
  prepare(",}", "AB,C");
  call("PS");
  block.set_field(se::search_mode, "FN");  // starts at 4, the text length
  call("PS");
  EXPECT_EQ(field(se::status), "NF");
  EXPECT_EQ(field(se::result), padded("AB,", 256));
  EXPECT_EQ(number(se::match_position), 1);
  EXPECT_EQ(number(se::match_length), 3);
}

TEST_F(AbsearchTest, ResetSetsTheDefaultsAndKeepsCallerSettings) {
  block.bytes().fill('Z');
  block.set_field(se::pad_character, ".");
  block.set_number(se::text_length, 77);
  call("RS");
  EXPECT_EQ(field(se::function_code), "RS");
  EXPECT_EQ(field(se::search_mode), "  ");
  EXPECT_EQ(field(se::delimiter), "+");
  EXPECT_EQ(field(se::pad_character), ".");
  EXPECT_EQ(field(se::multi_wildcard), "*");
  EXPECT_EQ(field(se::single_wildcard), "?");
  EXPECT_EQ(number(se::text_length), 77);
  for (panels::BlockField f : {se::pattern, se::text, se::replacement, se::text_copy, se::result, se::matched_text})
    EXPECT_EQ(field(f), std::string(f.width, ' '));
  for (panels::BlockNumber n : {se::match_count, se::match_position, se::match_length, se::resume_position})
    EXPECT_EQ(number(n), 0);
  EXPECT_EQ(field(se::status), "FS");
  // The delimiter after RS is "+", not the "}" a caller used before.
  block.set_field(se::pattern, "B+");
  block.set_field(se::text, "ABC");
  block.set_field(se::pad_character, " ");
  call("SS");
  EXPECT_EQ(field(se::status), "OK");
}

// The result area is the module's data: it lasts from call to call, RS
// blanks it, and CANCEL starts the next call with a blank area.
TEST_F(AbsearchTest, ResultAreaLastsUntilCancel) {
  prepare("X}", "AXXXXXB", "Y}");
  call("SA");
  EXPECT_EQ(field(se::result), padded("AYYYYYB", 256));
  // A shorter edit leaves the positions behind it as they were.
  block.set_field(se::text, "XZ");
  call("SA");
  EXPECT_EQ(field(se::result), padded("YZYYYYB", 256));
  // A search shows the area as it is.
  block.set_field(se::result, "");
  call("SS");
  EXPECT_EQ(field(se::result), padded("YZYYYYB", 256));

  programs.cancel("ABSEARCH");
  block.set_field(se::result, "");
  call("SS");
  EXPECT_EQ(field(se::result), std::string(256, ' '));

  call("SA");
  call("RS");
  block.set_field(se::pattern, "X+");
  block.set_field(se::replacement, "+");
  call("SS");
  EXPECT_EQ(field(se::result), std::string(256, ' '));
}

TEST_F(AbsearchTest, BlockSmallerThanItsLayoutIsLeftAlone) {
  std::vector<uint8_t> small(se::kBlockSize - 1, 'Q');
  small[0] = 'S';
  small[1] = 'S';
  EXPECT_EQ(programs.call("ABSEARCH", {rt::Item(small)}), 0);
  EXPECT_EQ(small, [] {
    std::vector<uint8_t> v(se::kBlockSize - 1, 'Q');
    v[0] = 'S';
    v[1] = 'S';
    return v;
  }());
  EXPECT_EQ(programs.call("ABSEARCH", {}), 0);

  // A larger item: only its first 1004 bytes are the block.
  std::vector<uint8_t> large(se::kBlockSize + 8, 'Q');
  std::copy(block.bytes().begin(), block.bytes().end(), large.begin());
  large[0] = 'R';
  large[1] = 'S';
  programs.call("ABSEARCH", {rt::Item(large)});
  EXPECT_EQ(std::string(large.begin() + 1002, large.begin() + 1004), "FS");
  EXPECT_EQ(std::string(large.begin() + 1004, large.end()), std::string(8, 'Q'));
}

}  // namespace
