// The tokenizer and the word-table matching rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine.h"
#include "fault_services.h"

namespace engine {
namespace {

class TokenizerTest : public ::testing::Test {
 protected:
  std::vector<std::string> tokens(const std::string& text, const char* delimiters = kStatementDelimiters) {
    // The engine keeps raw pointers into the text, so it is copied to a member that is still there
    // after the call returns.
    text_ = text;
    e.cursor = reinterpret_cast<const uint8_t*>(text_.data());
    e.end = e.cursor + text_.size();
    std::vector<std::string> out;
    while (e.next_token(delimiters)) out.emplace_back(reinterpret_cast<const char*>(e.token), e.token_length);
    return out;
  }

  // Declared before the engine, which is constructed with it and must be destroyed first.
  testing::FaultInjectingServices services;
  Engine e{services};
  std::string text_;
};

TEST_F(TokenizerTest, StatementsSplitAtDelimiters) {
  EXPECT_EQ(tokens("SORT(1,10,CHA,A)OUTR(1,10)"),
            (std::vector<std::string>{"SORT", "1", "10", "CHA", "A", "OUTR", "1", "10"}));
  EXPECT_EQ(tokens("  a\tb\r\nc+d"), (std::vector<std::string>{"a", "b", "c", "d"}));
  // The explicit length 3 carries the NUL into the text, where it separates tokens like a
  // delimiter and does not end the scan.
  EXPECT_EQ(tokens(std::string("A\0B", 3)), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(tokens("").empty());
  EXPECT_TRUE(tokens(" , ( ) ").empty());
}

TEST_F(TokenizerTest, BracketGroupsAreComments) {
  EXPECT_EQ(tokens("[any comment] SORT [x]A"), (std::vector<std::string>{"SORT", "A"}));
  // Without a "]" the skip runs to the end of the text and next_token fails, so A and B are lost
  // with the comment.
  EXPECT_EQ(tokens("SORT [unclosed A B"), (std::vector<std::string>{"SORT"}));
}

TEST_F(TokenizerTest, QuotedTokensKeepDelimiters) {
  e.quote_character = '\'';
  // Two quotes in a row succeed as a token of length 0, and X starts right behind the closing
  // quote with no delimiter between.
  EXPECT_EQ(tokens("INCL 'NEW YORK' ''X"), (std::vector<std::string>{"INCL", "NEW YORK", "", "X"}));
  EXPECT_EQ(tokens("A 'unclosed"), (std::vector<std::string>{"A"}));
  e.quote_character = '"';
  EXPECT_EQ(tokens("\"MY FILE.DAT\" B.DAT", kNameDelimiters), (std::vector<std::string>{"MY FILE.DAT", "B.DAT"}));
}

TEST_F(TokenizerTest, NameDelimitersKeepParentheses) {
  EXPECT_EQ(tokens("A.DAT,B.DAT +C.DAT [old] D(1).DAT", kNameDelimiters),
            (std::vector<std::string>{"A.DAT", "B.DAT", "C.DAT", "D(1).DAT"}));
}

TEST_F(TokenizerTest, NumbersReadLikeAtoi) {
  // The 16-bit value is the low half of the 32-bit one: 70000 - 65536 = 4464, and -1 wraps to all
  // ones in both widths.
  struct Case {
    const char* text;
    uint16_t n16;
    uint32_t n32;
  } cases[] = {{"80", 80, 80}, {"12AB", 12, 12}, {"ABC", 0, 0}, {"-1", 0xFFFF, 0xFFFFFFFFu},
               {"70000", 4464, 70000}, {"+7", 7, 7}};
  for (const Case& c : cases) {
    text_ = c.text;
    e.cursor = reinterpret_cast<const uint8_t*>(text_.data());
    e.end = e.cursor + text_.size();
    ASSERT_TRUE(e.next_token(kStatementDelimiters)) << c.text;
    EXPECT_EQ(e.token_number16(), c.n16) << c.text;
    EXPECT_EQ(e.token_number32(), c.n32) << c.text;
  }
}

TEST_F(TokenizerTest, ParenthesesAllowOnlyBlanksAndCommasBefore) {
  text_ = " ,(x";
  e.cursor = reinterpret_cast<const uint8_t*>(text_.data());
  e.end = e.cursor + text_.size();
  EXPECT_TRUE(e.expect_open_paren());
  EXPECT_EQ(*e.cursor, 'x');
  // A line break separates tokens for next_token, but here only blanks and commas are skipped, so
  // the call fails with the cursor still on it.
  text_ = "\n(x";
  e.cursor = reinterpret_cast<const uint8_t*>(text_.data());
  e.end = e.cursor + text_.size();
  EXPECT_FALSE(e.expect_open_paren());
  EXPECT_EQ(*e.cursor, '\n');
}

TEST_F(TokenizerTest, ReadsNothingBeyondTheEnd) {
  // The text ends in the middle of the buffer: the rest is never a token.
  std::string buffer = "SORT(1XXXX";
  e.cursor = reinterpret_cast<const uint8_t*>(buffer.data());
  // Six bytes take in "SORT(1", so the second token must stop at the end pointer although no
  // delimiter follows it.
  e.end = e.cursor + 6;
  std::vector<std::string> out;
  while (e.next_token(kStatementDelimiters)) out.emplace_back(reinterpret_cast<const char*>(e.token), e.token_length);
  EXPECT_EQ(out, (std::vector<std::string>{"SORT", "1"}));
}

}  // namespace
}  // namespace engine
