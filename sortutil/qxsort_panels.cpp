// The sort utility's three panels, as they are built into the program's
// data: the parameter panel QXSORT1 (a JCL step to fill in) and the help pages
// QXSORT2 and QXSORT4. Each is a control block, a text definition and a field
// table in PNXSIO's layouts. The control blocks come with their field states
// and texts as zero bytes; the main program fills them before a panel is shown.
#include "qxsort_panels.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "panel_records.h"

namespace sortutil {
namespace {

using panels::FIELD_TYPE_INPUT;
using panels::FIELD_TYPE_OUTPUT;

// One text item: `text` as it stands, or (repeat > 0) its one character shown
// repeat times. Items are painted in this order, and an item that runs past
// column 80 goes on at column 1 of the next row.
struct TextItem {
  // Both positions count from 1 on rows of 80 columns. They give only where an item starts, so
  // changing the length of a text does not move the items after it: their rows and columns have to
  // be changed as well.
  uint8_t row;
  uint8_t column;
  // One attribute holds for the whole item, which is why a single sentence in the help pages is
  // often spread over several entries: a new entry is needed wherever the attribute changes.
  uint8_t attribute;
  // A view of a string literal, so the tables own no memory and the text stays valid for the whole
  // run. In a repeated item it must not be empty, because its first character is read.
  std::string_view text;
  // Zero, the default, shows the text once as written. With a count, only the first character is
  // used: "-" with 14 at column 2 gives dashes in columns 2 to 15, and the title follows at column
  // 16.
  int repeat = 0;
};

// These texts leave the gaps that the fields of make_qxsort1 fill, so the two must be changed
// together. Row 6 shows how closely they fit: "= )//" starts at column 78, which puts '=' at 78, a
// blank at 79 where the one-character recfm field lies, ')' at 80, and the two slashes at columns
// 1 and 2 of row 7. That is why the entries of row 7 begin at column 12 with no "//" of their own.
constexpr TextItem kQxsort1Texts[] = {
    {1, 1, 0x0F, "-"},
    {1, 2, 0x0F, "-", 14},
    {1, 16, 0x0F, "  SORT PARAMETER SPECIFICATION PANEL  --"},
    {2, 1, 0x0F, "COMMAND ===>"},
    {4, 2, 0x0F, "TYPE OPER"},
    {4, 11, 0x02, "=SORT   MERGE"},
    {6, 1, 0x02, "//"},
    {6, 3, 0x0F, "SORTIN"},
    {6, 12, 0x02, "DD"},
    {6, 14, 0x0E, "  DSN"},
    {6, 19, 0x02, "="},
    {6, 56, 0x0F, "DCB="},
    {6, 60, 0x02, "("},
    {6, 61, 0x0E, "LRECL"},
    {6, 66, 0x02, "="},
    {6, 72, 0x0F, ","},
    {6, 73, 0x0E, "RECFM"},
    {6, 78, 0x02, "= )//"},
    {7, 12, 0x02, "DD"},
    {7, 14, 0x0E, "  DSN"},
    {7, 19, 0x02, "="},
    {8, 1, 0x02, "//"},
    {8, 12, 0x02, "DD"},
    {8, 14, 0x0E, "  DSN"},
    {8, 19, 0x02, "="},
    {9, 1, 0x02, "//"},
    {9, 12, 0x02, "DD"},
    {9, 14, 0x0E, "  DSN"},
    {9, 19, 0x02, "="},
    {10, 1, 0x02, "//"},
    {10, 12, 0x02, "DD"},
    {10, 14, 0x0E, "  DSN"},
    {10, 19, 0x02, "="},
    {12, 1, 0x02, "//"},
    {12, 3, 0x0F, "SORTOUT"},
    {12, 12, 0x02, "DD"},
    {12, 14, 0x0E, "  DSN="},
    {12, 66, 0x0F, "DCB"},
    {12, 69, 0x02, "="},
    {12, 70, 0x0E, "*.SORTIN"},
    {14, 1, 0x02, "//"},
    {14, 3, 0x0F, "SORTWORK"},
    {14, 12, 0x02, "DD  "},
    {14, 16, 0x0E, "VOL"},
    {14, 19, 0x02, "="},
    {14, 20, 0x0E, "SER"},
    {14, 23, 0x02, "="},
    {16, 1, 0x02, "//"},
    {16, 3, 0x0F, "SORTCNTL"},
    {16, 12, 0x02, "DD  "},
    {16, 16, 0x0E, "DSN"},
    {16, 19, 0x02, "="},
    {17, 1, 0x02, "//"},
    {17, 3, 0x0F, "SORTCNTL"},
    {17, 12, 0x02, "DD "},
    {17, 15, 0x0E, " *"},
    {19, 1, 0x0F, "SORT FIELDS"},
    {19, 12, 0x02, "="},
    {19, 13, 0x0E, "("},
    {22, 12, 0x0E, " ) "},
    {23, 1, 0x0F, "/*"},
    {24, 1, 0x0F, "<"},
    {24, 2, 0x02, "F1"},
    {24, 4, 0x0F, ">"},
    {24, 5, 0x02, "=Help  "},
    {24, 12, 0x0F, "<"},
    {24, 13, 0x02, "F3"},
    {24, 15, 0x0F, ">"},
    {24, 16, 0x02, "=End"},
};

// Sentences run on over the wrap at column 80, so an entry has to start right where the one before
// it ends. The 47 characters at row 3, column 43 fill that row with 38 and put the other 9 on row
// 4, so the next entry starts there at column 10. A longer run is cut into pieces of 80
// characters, even inside a word: "directl" ends the piece from row 8, column 43, and "y to the
// screen." goes on at row 9, column 43.
constexpr TextItem kQxsort2Texts[] = {
    {1, 1, 0x07, "-"},
    {1, 2, 0x0F, "-", 29},
    {1, 31, 0x0F, " VELTRIX HELP SCREEN ONE "},
    {2, 1, 0x0F, "COMMAND ===>"},
    {3, 1, 0x0F, "VELTRIX"},
    {3, 8, 0x02, " is a PC based implementation of a"},
    {3, 42, 0x0E, " "},
    {3, 43, 0x02, "mainframe batch or external sort      utility. "},
    {4, 10, 0x0F, "VELTRIX"},
    {4, 17, 0x02, " can be invoked as an online utility by keying"},
    {4, 63, 0x0F, " VELTRIX"},
    {4, 71, 0x02, " from the command line. "},
    {5, 15, 0x0F, "VELTRIX"},
    {5, 22, 0x02, " can also be invoked as a"},
    {5, 47, 0x0E, " DOS batch"},
    {5, 57, 0x02, " application by         providing the DSN of a file that contains the "},
    {6, 47, 0x0E, "JCL"},
    {6, 50, 0x02, " necessary to implement        the sort on a mainframe -> "},
    {7, 28, 0x0E, "VELTRIX SORT01.JCL"},
    {7, 46, 0x02, ". The online implementation        provides for a "},
    {8, 16, 0x0E, "DSN"},
    {8, 19, 0x02, " to contain the "},
    {8, 35, 0x0E, "SORTCNTL"},
    {8, 43, 0x02, " input (SORT FIELDS=(1,6,CH,A) etc.)  or the SORTCNTL input can be keyed directl"},
    {9, 43, 0x02, "y to the screen."},
    {9, 59, 0x02, " ", 22},
    {10, 1, 0x0F, "VELTRIX"},
    {10, 8, 0x02, " also provides a mechanism by which the"},
    {10, 47, 0x0F, " "},
    {10, 48, 0x0E, "SORTWORK"},
    {10, 56, 0x02, " data sets can be placed upon a particular"},
    {11, 18, 0x0E, " DASD "},
    {11, 24, 0x02, "device. This mechanism is implemented by providing the   "},
    {12, 1, 0x0E, "DOS drive letter"},
    {12, 17, 0x02, " as a parameter to the "},
    {12, 40, 0x0E, "VOL=SER=L"},
    {12, 49, 0x02, "etter of a "},
    {12, 60, 0x0E, "//SORTWORK DD"},
    {12, 73, 0x02, " card.  SORTWK data sets of the form SWmmmmmm.nnn are created and placed in the "},
    {13, 73, 0x02, "current directory of the drive specified on the VOL=SER parameter. If no VOL=SER"},
    {14, 73, 0x02, "="},
    {14, 74, 0x02, " ", 7},
    {15, 1, 0x02, "parameter is detected, the "},
    {15, 28, 0x0E, "DOS"},
    {15, 31, 0x02, " "},
    {15, 32, 0x0E, "current drive"},
    {15, 45, 0x02, ", "},
    {15, 47, 0x0E, "current directory"},
    {15, 64, 0x02, " is utilized     for placement of the "},
    {16, 22, 0x0E, "SORTWORK"},
    {16, 30, 0x02, " data sets."},
    {16, 41, 0x02, " ", 40},
    {17, 1, 0x0F, "VELTRIX"},
    {17, 8, 0x02, " supports both"},
    {17, 22, 0x0E, " INCLUDE"},
    {17, 30, 0x02, " and"},
    {17, 34, 0x0E, " OMIT"},
    {17, 39, 0x02, " statements as"},
    {17, 53, 0x0E, " SORTCNTL"},
    {17, 62, 0x02, " parameters.       The format of either is \""},
    {18, 26, 0x0E, "INCLUDE= or OMIT=(starting position,length,format,     operator, (EQ,NE,GT,LT,) "},
    {19, 26, 0x0E, "and value to include or omit)\""},
    {19, 56, 0x02, ". It is also possible    to form "},
    {20, 9, 0x0E, "conjunctive INCLUDE and OMIT"},
    {20, 37, 0x02, " operands by enclosing "},
    {20, 60, 0x0E, "associated sets"},
    {20, 75, 0x02, "      within parenthesis and supplying the requisite delimiting commas."},
    {21, 66, 0x02, " ", 15},
    {22, 6, 0x02, " "},
    {23, 11, 0x0C, "NOTE:"},
    {23, 16, 0x02, " "},
    {23, 17, 0x0F, "As of Version 1.0.03 VELTRIX2"},
    {23, 46, 0x0D, " "},
    {23, 47, 0x0F, "is no longer distributed"},
    {23, 71, 0x02, " ", 10},
    {24, 1, 0x0F, "<"},
    {24, 2, 0x02, "F3"},
    {24, 4, 0x0F, ">"},
    {24, 5, 0x02, "=Exit"},
    {24, 12, 0x0F, "<"},
    {24, 13, 0x02, "F8"},
    {24, 15, 0x0F, ">"},
    {24, 16, 0x02, "=Page Forward"},
    {24, 29, 0x02, " ", 52},
};

// Rows 22 and 23 of this page are left blank.
constexpr TextItem kQxsort4Texts[] = {
    {1, 1, 0x0F, "-"},
    {1, 2, 0x0F, "-", 29},
    {1, 31, 0x0F, " VELTRIX HELP SCREEN TWO "},
    {2, 1, 0x0F, "COMMAND ===>"},
    {2, 13, 0x02, " "},
    {2, 22, 0x02, " ", 20},
    {3, 1, 0x02, "Examples of the batch JCL interface are included with the distribution diskette "},
    {4, 1, 0x02, "and can be found as files "},
    {4, 27, 0x0E, "SORT01.JCL"},
    {4, 37, 0x02, " and "},
    {4, 42, 0x0E, "SORT02.JCL"},
    {4, 52, 0x02, ". The batch file interface   sets the "},
    {5, 10, 0x0E, "DOS error level value to zero"},
    {5, 39, 0x02, " if the batch sort was successful - "},
    {5, 75, 0x0E, "if"},
    {5, 77, 0x02, "    "},
    {6, 1, 0x0E, "not, the DOS error level is set to a non-zero value and an error message is     "},
    {7, 1, 0x0E, "displayed upon the console."},
    {7, 28, 0x02, " Progress messages are displayed as the sort functionexecutes. It is possible to"},
    {8, 28, 0x02, " "},
    {8, 29, 0x0E, "redirect "},
    {8, 38, 0x02, "the console output to a "},
    {8, 62, 0x0E, "DASD data set"},
    {8, 75, 0x02, "      by using the "},
    {9, 14, 0x0E, "DOS redirection operator > VELTRIX SORT01.JCL"},
    {9, 59, 0x0F, " > "},
    {9, 62, 0x0E, "SORTOUT.TXT"},
    {9, 73, 0x02, "."},
    {9, 74, 0x02, " ", 7},
    {10, 1, 0x0F, "VELTRIX"},
    {10, 8, 0x02, " recognizes"},
    {10, 19, 0x0F, " 3 format types"},
    {10, 34, 0x02, " of data,"},
    {10, 43, 0x0F, " PD"},
    {10, 46, 0x02, " - packed decimal,"},
    {10, 64, 0x0F, " CH"},
    {10, 67, 0x02, " - character  "},
    {11, 1, 0x0F, "BI"},
    {11, 3, 0x02, " - binary. The "},
    {11, 18, 0x0F, "FORMAT= "},
    {11, 26, 0x02, "parameter can be used "},
    {11, 48, 0x0E, "if all data types"},
    {11, 65, 0x02, " to be sorted   "},
    {12, 1, 0x0E, "are the same"},
    {12, 13, 0x02, ". "},
    {12, 15, 0x0E, "The INCLUDE and OMIT parameters only recognize a format type of   CH"},
    {13, 3, 0x02, "."},
    {13, 4, 0x02, " ", 77},
    {14, 1, 0x02, "It is "},
    {14, 7, 0x0E, "permissible to overwrite SORTIN with SORTOUT"},
    {14, 51, 0x02, " - be advised that if "},
    {14, 73, 0x0F, "VELTRIX"},
    {14, 80, 0x02, " abends while in the merge step, the integrity of SORTIN is unpredictable.      "},
    {15, 80, 0x02, " Generally, "},
    {16, 12, 0x0F, "VELTRIX"},
    {16, 19, 0x02, " uses the executable member VELTRIX.EXE; included on the      distribution diske"},
    {17, 19, 0x02, "tte is "},
    {17, 26, 0x0E, "another executable VELTRIX2.EXE"},
    {17, 57, 0x02, " that"},
    {17, 62, 0x0E, " has twice"},
    {17, 72, 0x02, " the     "},
    {18, 1, 0x0E, "internal allocation "},
    {18, 21, 0x02, "of"},
    {18, 23, 0x0E, " "},
    {18, 24, 0x0F, "VELTRIX"},
    {18, 31, 0x02, " for string swapping."},
    {18, 52, 0x0E, " VELTRIX2"},
    {18, 61, 0x02, " is a more efficientmechanism for sorting "},
    {19, 23, 0x0E, "when memory availability is not a concern"},
    {19, 64, 0x02, ". The syntax for "},
    {20, 1, 0x0F, "VELTRIX2"},
    {20, 9, 0x02, " is identical to that of "},
    {20, 34, 0x0F, "VELTRIX"},
    {20, 41, 0x02, ". "},
    {20, 43, 0x0C, "OS/2"},
    {20, 47, 0x02, " users take note that "},
    {20, 69, 0x0F, "VELTRIX"},
    {20, 76, 0x00, " "},
    {20, 77, 0x02, "is  initiated with the command "},
    {21, 28, 0x0F, "PVELTRIX"},
    {21, 36, 0x02, " and there is no PVELTRIX2 executable.       "},
    {24, 1, 0x0F, "<"},
    {24, 2, 0x02, "F3"},
    {24, 4, 0x0F, ">"},
    {24, 5, 0x02, "=EXIT"},
    {24, 10, 0x0F, "  <"},
    {24, 13, 0x02, "F7"},
    {24, 15, 0x0F, ">"},
    {24, 16, 0x02, "=Page backward"},
    {24, 30, 0x02, " ", 51},
};

// Goes into the text definition of QXSORT1, while both help pages carry the other value. It
// reaches the text builder only; the control block is made without it.
constexpr uint8_t kParameterPanelVersion = 0x02;
constexpr uint8_t kHelpPanelVersion = 0x07;
// make_panel writes this into the control block of all three panels, so a change here alters the
// alarm value each of them starts with.
constexpr uint8_t kAlarmAsBuilt = 5;
constexpr uint8_t kNormalCall = 'Y';

// Feeds the items to the builder in table order, which is the painting order: where two items
// cover the same column, the later one remains on the screen. Reordering a table is therefore
// harmless only while its items do not overlap.
std::vector<uint8_t> text_definition(uint8_t version, std::span<const TextItem> items) {
  panels::PanelTextBuilder builder(version);
  for (const TextItem& t : items) {
    // The repeated branch hands over one byte and a count, so a filler needs no long literal: 52
    // blanks from column 29 end exactly at column 80. A count of zero or less takes the other
    // branch, which uses the whole text.
    if (t.repeat > 0)
      builder.repeated(t.row, t.column, t.attribute, static_cast<uint8_t>(t.text[0]), t.repeat);
    else
      builder.text(t.row, t.column, t.attribute, t.text);
  }
  return builder.finish();
}

// Builds all three parts of a panel. The same `fields` goes into the control block and into the
// field table, so both are derived from one list of fields; making them from different lists would
// let them disagree. The callers pass the name padded with a blank to 8 characters.
PanelSet make_panel(std::string_view name, uint8_t version, std::span<const TextItem> items,
                    const panels::PanelFieldTableBuilder& fields, std::size_t end_marker_bytes) {
  PanelSet set;
  set.control_block = panels::make_control_block(name, fields, '0');
  // A view of the bytes in set.control_block, not a copy, so the setters below change the vector
  // itself. The vector must not be resized while the view is in use, or the view would point to
  // released storage.
  panels::PanelControlBlock block{std::span<uint8_t>(set.control_block)};
  block.set_option(kNormalCall);
  // The fill that follows clears everything from the offset of the texts to the end of the block,
  // so only values lying before that offset survive it.
  block.set_alarm(kAlarmAsBuilt);
  // As built, the field texts are zero bytes like the field states.
  std::fill(set.control_block.begin() + static_cast<std::ptrdiff_t>(block.texts_offset()), set.control_block.end(),
            uint8_t{0});
  set.text_definition = text_definition(version, items);
  // The size of the end marker comes from the caller because it is not the same for all panels: 7
  // bytes for QXSORT1, 9 for the help pages.
  set.field_table = fields.finish(end_marker_bytes);
  return set;
}

// The two help pages share their fields: the message field (filled with '-'
// on F1) and the 8-character command field.
panels::PanelFieldTableBuilder help_fields() {
  // The message field covers columns 56 to 80, directly after a title that ends in column 55. The
  // command field covers columns 14 to 21, one column further right than on QXSORT1, so column 13
  // stays free after the prompt.
  panels::PanelFieldTableBuilder fields;
  fields.field(1, 56, 25, 0x0F, FIELD_TYPE_OUTPUT).field(2, 14, 8, 0x0A, FIELD_TYPE_INPUT);
  return fields;
}
constexpr std::size_t kHelpEndBytes = 9;

}  // namespace

// The order of the calls is the order of the fields in both the control block and the field table,
// so inserting or moving one shifts all that come after it. The trailing names say which panel
// field each call makes.
PanelSet make_qxsort1() {
  panels::PanelFieldTableBuilder fields;
  // The first three numbers are row, column and length, and each field must fit between the texts
  // of kQxsort1Texts. For example, lrecl takes columns 67 to 71, between the '=' at 66 and the ','
  // at 72. The first SORTIN name has 35 characters instead of 44 because it must end before "DCB="
  // at column 56. The three field lines run from column 14 to 80.
  fields.field(1, 56, 25, 0x0F, FIELD_TYPE_OUTPUT)  // message_line
      .field(2, 13, 44, 0x0A, FIELD_TYPE_INPUT)     // command_field
      .field(4, 17, 1, 0x0A, FIELD_TYPE_INPUT)      // sort_mark
      .field(4, 25, 1, 0x0A, FIELD_TYPE_INPUT)      // merge_mark
      .field(6, 20, 35, 0x0A, FIELD_TYPE_INPUT)     // sortin_dsn_1
      .field(6, 67, 5, 0x0A, FIELD_TYPE_INPUT)      // lrecl
      .field(6, 79, 1, 0x0A, FIELD_TYPE_INPUT)      // recfm
      .field(7, 20, 44, 0x0A, FIELD_TYPE_INPUT)     // sortin_dsn_2
      .field(8, 20, 44, 0x0A, FIELD_TYPE_INPUT)     // sortin_dsn_3
      .field(9, 20, 44, 0x0A, FIELD_TYPE_INPUT)     // sortin_dsn_4
      .field(10, 20, 44, 0x0A, FIELD_TYPE_INPUT)    // sortin_dsn_5
      .field(12, 20, 44, 0x0A, FIELD_TYPE_INPUT)    // sortout_dsn
      .field(14, 24, 1, 0x0A, FIELD_TYPE_INPUT)     // work_drive
      .field(16, 20, 44, 0x0A, FIELD_TYPE_INPUT)    // sortcntl_dsn
      .field(19, 14, 67, 0x0A, FIELD_TYPE_INPUT)    // field_line_1
      .field(20, 14, 67, 0x0A, FIELD_TYPE_INPUT)    // field_line_2
      .field(21, 14, 67, 0x0A, FIELD_TYPE_INPUT);   // field_line_3
  constexpr std::size_t kEndBytes = 7;
  return make_panel("QXSORT1 ", kParameterPanelVersion, kQxsort1Texts, fields, kEndBytes);
}

// Each call makes a new field builder and a new PanelSet, so the help pages share a layout but no
// bytes.
PanelSet make_qxsort2() { return make_panel("QXSORT2 ", kHelpPanelVersion, kQxsort2Texts, help_fields(), kHelpEndBytes); }

// Differs from QXSORT2 only in name and texts, so a field added in help_fields appears on both
// pages and needs a gap in both text tables.
PanelSet make_qxsort4() { return make_panel("QXSORT4 ", kHelpPanelVersion, kQxsort4Texts, help_fields(), kHelpEndBytes); }

}  // namespace sortutil
