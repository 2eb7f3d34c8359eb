// The sort utility's panels: the bytes of the control blocks, text
// definitions and field tables as built, and how PNXSIO paints them on the
// in-memory screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "panel_records.h"
#include "pnxkbd.h"
#include "pnxsio.h"
#include "program_table.h"
#include "qxcursor.h"
#include "qxsort_panels.h"
#include "screen_memory.h"

namespace sortutil {
namespace {

using panels::PanelControlBlock;
using panels::PanelFieldEntry;
using panels::PanelFieldTable;
using panels::PanelTextItem;
using panels::PanelTextReader;

// One field as the table should hold it. The offset is counted from the start of the field states,
// takes in the four state bytes of every field plus one, and needs two bytes because it goes
// beyond 255.
struct FieldRow {
  uint8_t row, column, length, attribute, type;
  uint16_t offset;
};

// The offsets follow from the lengths: 17 fields with four state bytes each, plus one, put the
// first text at 69, and its 25 characters put the second at 94. Changing a length moves all the
// offsets after it.
const FieldRow kQxsort1Fields[] = {
    {1, 56, 25, 0x0F, 'X', 69},   {2, 13, 44, 0x0A, ' ', 94},   {4, 17, 1, 0x0A, ' ', 138},
    {4, 25, 1, 0x0A, ' ', 139},   {6, 20, 35, 0x0A, ' ', 140},  {6, 67, 5, 0x0A, ' ', 175},
    {6, 79, 1, 0x0A, ' ', 180},   {7, 20, 44, 0x0A, ' ', 181},  {8, 20, 44, 0x0A, ' ', 225},
    {9, 20, 44, 0x0A, ' ', 269},  {10, 20, 44, 0x0A, ' ', 313}, {12, 20, 44, 0x0A, ' ', 357},
    {14, 24, 1, 0x0A, ' ', 401},  {16, 20, 44, 0x0A, ' ', 402}, {19, 14, 67, 0x0A, ' ', 446},
    {20, 14, 67, 0x0A, ' ', 513}, {21, 14, 67, 0x0A, ' ', 580},
};
// With two fields the texts start at 1 + 4 * 2 = 9, and the command field follows the 25 message
// characters at 34.
const FieldRow kHelpFields[] = {
    {1, 56, 25, 0x0F, 'X', 9},
    {2, 14, 8, 0x0A, ' ', 34},
};

// What one panel should be built like. make is a function and not a finished set, so each test
// builds a set of its own; field_length is the sum of the field lengths, and end_bytes counts the
// FF bytes that close the field table.
struct PanelExpectation {
  const char* name;
  PanelSet (*make)();
  std::string panel_name;
  uint8_t version;
  std::vector<FieldRow> fields;
  std::size_t field_length;
  std::size_t end_bytes;
  std::size_t text_items;
};

const PanelExpectation kPanels[] = {
    {"QXSORT1", make_qxsort1, "QXSORT1 ", 0x02, {std::begin(kQxsort1Fields), std::end(kQxsort1Fields)}, 578, 7, 69},
    {"QXSORT2", make_qxsort2, "QXSORT2 ", 0x07, {std::begin(kHelpFields), std::end(kHelpFields)}, 33, 9, 84},
    {"QXSORT4", make_qxsort4, "QXSORT4 ", 0x07, {std::begin(kHelpFields), std::end(kHelpFields)}, 33, 9, 90},
};

// GoogleTest finds this by the parameter's type and prints the panel name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const PanelExpectation& p, std::ostream* os) { *os << p.name; }

class PanelBytes : public ::testing::TestWithParam<PanelExpectation> {};

TEST_P(PanelBytes, ControlBlock) {
  const PanelExpectation& e = GetParam();
  PanelSet set = e.make();
  const std::size_t n = e.fields.size();
  // The block is a fixed head, four state bytes for each field and then the texts back to back.
  // For QXSORT1 that is 68 + 578 bytes after the head.
  ASSERT_EQ(set.control_block.size(), PanelControlBlock::kFieldStates + 4 * n + e.field_length);
  // The expected block starts as zeros and gets only the bytes that differ, so comparing the whole
  // block also catches a stray value in any other place.
  std::vector<uint8_t> expected(set.control_block.size(), 0);
  std::copy(e.panel_name.begin(), e.panel_name.end(), expected.begin());
  expected[PanelControlBlock::kFieldCount] = static_cast<uint8_t>(n);
  expected[PanelControlBlock::kScreenSize] = '0';
  expected[PanelControlBlock::kOption] = 'Y';
  expected[PanelControlBlock::kAlarm] = 5;
  // Everything else, the field states and texts too, zero bytes.
  EXPECT_EQ(set.control_block, expected);
}

TEST_P(PanelBytes, FieldTable) {
  const PanelExpectation& e = GetParam();
  PanelSet set = e.make();
  const std::vector<uint8_t>& t = set.field_table;
  const std::size_t n = e.fields.size();
  // A header of 16 bytes, 16 for each field and the closing bytes: 16 + 272 + 7 = 295 for QXSORT1
  // and 16 + 32 + 9 = 57 for a help page.
  ASSERT_EQ(t.size(), 16 + 16 * n + e.end_bytes);
  const std::vector<uint8_t> header = {static_cast<uint8_t>(n), 0, 0, 0, 0, 0, 'A', 0x01, 0x00,
                                       ' ', ' ', ' ', ' ', ' ', 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(t.begin(), t.begin() + 16), header);
  std::size_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const FieldRow& f = e.fields[i];
    // The entries form a ring, numbered from 1. Of 17 fields, the first names 17 as its previous
    // and 2 as its next, and the last names 16 and 1.
    const uint16_t previous = static_cast<uint16_t>(i == 0 ? n : i);
    const uint16_t next = static_cast<uint16_t>(i + 1 == n ? 1 : i + 2);
    // Offsets are stored low byte first, so 513 becomes 01 02.
    const std::vector<uint8_t> entry = {f.row, f.column, f.length, f.attribute, f.type,
                                        static_cast<uint8_t>(f.offset), static_cast<uint8_t>(f.offset >> 8),
                                        0, 0, 0, 0, 0,
                                        static_cast<uint8_t>(previous), 0, static_cast<uint8_t>(next), 0};
    auto at = t.begin() + static_cast<std::ptrdiff_t>(16 + 16 * i);
    EXPECT_EQ(std::vector<uint8_t>(at, at + 16), entry) << "field " << i + 1;
    // The offset is worked out again from the lengths so far, which ties the expected rows above
    // to each other as well as to the table.
    EXPECT_EQ(f.offset, 1 + 4 * n + total) << "field " << i + 1;
    total += f.length;
  }
  EXPECT_EQ(total, e.field_length);
  EXPECT_TRUE(std::all_of(t.end() - static_cast<std::ptrdiff_t>(e.end_bytes), t.end(),
                          [](uint8_t b) { return b == 0xFF; }));
  EXPECT_EQ(PanelFieldTable(std::span<uint8_t>(set.field_table)).entry_count(), n);
}

TEST_P(PanelBytes, TextDefinition) {
  const PanelExpectation& e = GetParam();
  PanelSet set = e.make();
  const std::vector<uint8_t>& d = set.text_definition;
  const std::vector<uint8_t> header = {0, 0, 0, 0, e.version, 'A', 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(d.begin(), d.begin() + 10), header);
  PanelTextReader reader(d);
  PanelTextItem item;
  // The count of bytes starts at 10 for the header just compared.
  std::size_t items = 0, bytes = 10;
  while (reader.next(item)) {
    ++items;
    // An item takes four bytes ahead of its stored text. A repeated character is stored once, so
    // such an item has five bytes however wide it is painted.
    bytes += 4 + item.text.size();
  }
  EXPECT_EQ(items, e.text_items);
  // The one byte left over is the end mark, so nothing may lie between the last item and it.
  ASSERT_EQ(d.size(), bytes + 1);
  EXPECT_EQ(d.back(), 0xFF);
}

// The panel name becomes part of the test name, so it may contain only letters, digits and
// underscores and must differ between panels.
INSTANTIATE_TEST_SUITE_P(Panels, PanelBytes, ::testing::ValuesIn(kPanels),
                         [](const ::testing::TestParamInfo<PanelExpectation>& info) { return info.param.name; });

// The items of a definition, in order (they point into the definition).
std::vector<PanelTextItem> items_of(const std::vector<uint8_t>& definition) {
  std::vector<PanelTextItem> items;
  PanelTextReader reader(definition);
  for (PanelTextItem item; reader.next(item);) items.push_back(item);
  return items;
}
std::string text_of(const PanelTextItem& item) { return std::string(item.text.begin(), item.text.end()); }

TEST(PanelTexts, SampleItemsInDefinitionOrder) {
  // The set is kept in a variable because the items point into its text definition; with a
  // temporary they would be left dangling.
  PanelSet q1 = make_qxsort1();
  std::vector<PanelTextItem> items = items_of(q1.text_definition);
  // This has to stop the test on failure, since fixed positions up to 68 are read below.
  ASSERT_EQ(items.size(), 69u);
  // The repeated '-' of the title: count 80 + 14, one character.
  EXPECT_EQ(items[1].count, 94);
  EXPECT_EQ(text_of(items[1]), "-");
  EXPECT_EQ((std::vector<int>{items[1].row, items[1].column, items[1].attribute}), (std::vector<int>{1, 2, 0x0F}));
  // This text runs over the end of a row: from column 78 of row 6 it puts '=' there, a blank under
  // the RECFM field in 79 and ')' in 80, and the two slashes begin row 7.
  EXPECT_EQ(text_of(items[17]), "= )//");
  EXPECT_EQ((std::vector<int>{items[17].count, items[17].row, items[17].column, items[17].attribute}),
            (std::vector<int>{5, 6, 78, 0x02}));
  EXPECT_EQ(text_of(items[68]), "=End");
  EXPECT_EQ((std::vector<int>{items[68].row, items[68].column, items[68].attribute}), (std::vector<int>{24, 16, 0x02}));

  PanelSet q2 = make_qxsort2();
  std::vector<PanelTextItem> help = items_of(q2.text_definition);
  EXPECT_EQ(help[0].attribute, 0x07);
  // A count above 80 means that one character is repeated count - 80 times, here 29.
  EXPECT_EQ(help[1].count, 80 + 29);
  EXPECT_EQ(text_of(help[2]), " VELTRIX HELP SCREEN ONE ");
  auto blanks = std::find_if(help.begin(), help.end(), [](const PanelTextItem& i) { return i.row == 9 && i.column == 59; });
  ASSERT_NE(blanks, help.end());
  // The 22 blanks fill row 9 from column 59 to column 80.
  EXPECT_EQ(blanks->count, 80 + 22);
  EXPECT_EQ(text_of(*blanks), " ");
  auto quote = std::find_if(help.begin(), help.end(), [](const PanelTextItem& i) { return i.row == 17 && i.column == 62; });
  ASSERT_NE(quote, help.end());
  EXPECT_EQ(text_of(*quote), " parameters.       The format of either is \"");
  // The first 28 columns of row 24 hold the key line, and 52 blanks fill it up to 80. Page two's
  // key line is one character longer, hence its 51.
  EXPECT_EQ(help.back().count, 80 + 52);

  PanelSet q4 = make_qxsort4();
  std::vector<PanelTextItem> page_two = items_of(q4.text_definition);
  EXPECT_TRUE(std::none_of(page_two.begin(), page_two.end(),
                           [](const PanelTextItem& i) { return i.row == 22 || i.row == 23; }));
  EXPECT_EQ(text_of(page_two[2]), " VELTRIX HELP SCREEN TWO ");
  EXPECT_EQ(page_two.back().count, 80 + 51);
}

// PNXSIO on the in-memory screen, with the panels as the main program fills
// them: every empty input field as '~' characters.
class PanelPainting : public ::testing::Test {
 protected:
  PanelPainting() {
    programs.add("PNXSIO", panels::make_pnxsio);
    programs.add("PNXKBD", panels::make_pnxkbd);
    programs.add("QXCURSOR", panels::make_qxcursor);
  }
  // Texts go to the fields in table order. A field past the end of the list gets tildes, but an
  // empty string in the list gives blanks, so {banner, ""} leaves the command field blank and
  // fills the rest with '~'.
  static void fill_fields(PanelSet& set, std::vector<std::string> texts) {
    PanelControlBlock block{std::span<uint8_t>(set.control_block)};
    PanelFieldTable table{std::span<uint8_t>(set.field_table)};
    std::size_t at = block.texts_offset();
    for (std::size_t i = 0; i < table.entry_count(); ++i) {
      const std::size_t length = table.entry(i).length();
      std::string text = i < texts.size() ? texts[i] : std::string(length, '~');
      // Brings the text to exactly the field's length, cut or filled with blanks, so that it
      // cannot reach into the next field.
      text.resize(length, ' ');
      std::copy(text.begin(), text.end(), set.control_block.begin() + static_cast<std::ptrdiff_t>(at));
      // The texts lie back to back with nothing between them, so the lengths alone lead from one
      // to the next.
      at += length;
    }
  }
  void show(PanelSet& set, std::string_view keys) {
    // The keys have to be waiting before the call, because PNXSIO reads them while it runs, and
    // the last one must be a key that ends the display.
    ASSERT_TRUE(screen.push_keys(keys));
    programs.call("PNXSIO", {rt::Item(set.control_block), rt::Item(set.text_definition), rt::Item(set.field_table)});
    // A key left over would mean that the panel ended earlier than the script expects.
    EXPECT_EQ(screen.keys_left(), 0u);
  }
  std::string row(int r) { return screen.image().row_text(r); }
  // The offset counts from the first field's text, so on a help page the command field is at 25,
  // after the message field.
  std::string field_text(PanelSet& set, std::size_t offset, std::size_t length) {
    PanelControlBlock block{std::span<uint8_t>(set.control_block)};
    auto at = set.control_block.begin() + static_cast<std::ptrdiff_t>(block.texts_offset() + offset);
    return std::string(at, at + static_cast<std::ptrdiff_t>(length));
  }

  // Must be declared before the reference below, which is bound to this scope's device; members
  // are initialized in the order of their declaration.
  rt::MemoryScreenScope scope;
  rt::MemoryScreen& screen = scope.device();
  rt::ProgramTable programs;
};

TEST_F(PanelPainting, ParameterPanelReadsLikeAJclStep) {
  PanelSet set = make_qxsort1();
  fill_fields(set, {"- VELTRIX Ver 1.1.01 --- ", ""});
  show(set, "{F3}");
  // The fixed title covers columns 1 to 55, and the message field supplies the other 25 with the
  // banner.
  EXPECT_EQ(row(1), std::string(15, '-') + "  SORT PARAMETER SPECIFICATION PANEL  --" + "- VELTRIX Ver 1.1.01 --- ");
  EXPECT_EQ(row(2).substr(0, 13), "COMMAND ===> ");
  EXPECT_EQ(row(4).substr(0, 26), " TYPE OPER=SORT ~ MERGE ~ ");
  // One row put together from fixed texts and three fields: the name in columns 20 to 54, LRECL in
  // 67 to 71 and RECFM in 79, with the closing parenthesis in column 80.
  EXPECT_EQ(row(6), "//SORTIN   DD  DSN=" + std::string(35, '~') + " DCB=(LRECL=~~~~~,RECFM=~)");
  EXPECT_EQ(screen.image().attribute_at(6, 79), 0x0A);  // the RECFM field over the item's blank
  EXPECT_EQ(screen.image().attribute_at(6, 80), 0x02);
  EXPECT_EQ(row(7).substr(0, 19), "//         DD  DSN=");
  EXPECT_EQ(row(12), "//SORTOUT  DD  DSN=" + std::string(44, '~') + "  DCB=*.SORTIN   ");
  EXPECT_EQ(row(14).substr(0, 25), "//SORTWORK DD  VOL=SER=~ ");
  EXPECT_EQ(row(16).substr(0, 20), "//SORTCNTL DD  DSN=~");
  EXPECT_EQ(row(17).substr(0, 17), "//SORTCNTL DD  * ");
  EXPECT_EQ(row(19), "SORT FIELDS=(" + std::string(67, '~'));
  EXPECT_EQ(row(22).substr(0, 15), std::string(12, ' ') + ")  ");
  EXPECT_EQ(row(23).substr(0, 3), "/* ");
  EXPECT_EQ(row(24).substr(0, 21), "<F1>=Help  <F3>=End  ");
  EXPECT_EQ(screen.image().attribute_at(24, 2), 0x02);
  EXPECT_EQ(screen.image().attribute_at(24, 4), 0x0F);
}

TEST_F(PanelPainting, HelpPagesTakeInputOnlyInTheCommandField) {
  PanelSet page_one = make_qxsort2();
  fill_fields(page_one, {std::string(25, '-'), ""});
  // The display starts in the command field, where AB is typed. Tab returns to the start of that
  // same field, so C overwrites the A and leaves CB.
  show(page_one, "AB{Tab}C{Enter}");
  EXPECT_EQ(row(1).substr(0, 55), std::string(30, '-') + " VELTRIX HELP SCREEN ONE ");
  EXPECT_EQ(row(1).substr(55), std::string(25, '-'));
  EXPECT_EQ(row(24).substr(0, 28), "<F3>=Exit  <F8>=Page Forward");
  // Tab comes back to the command field: the message field cannot be reached.
  EXPECT_EQ(field_text(page_one, 0, 25), std::string(25, '-'));
  EXPECT_EQ(field_text(page_one, 25, 8).substr(0, 2), "CB");

  PanelSet page_two = make_qxsort4();
  fill_fields(page_two, {std::string(25, '-'), ""});
  show(page_two, "{F7}");
  EXPECT_EQ(row(1).substr(30, 25), " VELTRIX HELP SCREEN TWO ");
  // This page has no text items for rows 22 and 23, so nothing of page one's rows may remain
  // there.
  EXPECT_EQ(row(22), std::string(80, ' '));
  EXPECT_EQ(row(23), std::string(80, ' '));
  EXPECT_EQ(row(24).substr(0, 29), "<F3>=EXIT  <F7>=Page backward");
}

}  // namespace
}  // namespace sortutil
