// Small panels for the PNXSIO tests, and a fixture that runs PNXSIO, PNXKBD
// and QXCURSOR through a program table on the in-memory screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "panel_records.h"
#include "pnxkbd.h"
#include "pnxsio.h"
#include "program_table.h"
#include "qxcursor.h"
#include "screen_memory.h"

namespace panels::testing {

// One panel's three records, with the field texts and states at hand.
struct Panel {
  std::vector<uint8_t> control;
  std::vector<uint8_t> texts;
  std::vector<uint8_t> table;
  std::vector<int> lengths;

  Panel(std::string_view name, const PanelTextBuilder& text_items, const PanelFieldTableBuilder& fields,
        uint8_t screen_size_flag = '0')
      : control(make_control_block(name, fields, screen_size_flag)),
        texts(text_items.finish()),
        table(fields.finish()) {
    for (std::size_t i = 0; i < fields.count(); ++i) lengths.push_back(PanelFieldTable(table).entry(i).length());
  }

  PanelControlBlock block() { return PanelControlBlock(control); }
  FieldStateEntry state(int n) { return block().state(static_cast<std::size_t>(n - 1)); }
  PanelFieldEntry entry(int n) { return PanelFieldTable(table).entry(static_cast<std::size_t>(n - 1)); }

  std::size_t text_offset(int n) {
    std::size_t at = block().texts_offset();
    for (int i = 1; i < n; ++i) at += static_cast<std::size_t>(lengths[i - 1]);
    return at;
  }
  std::string field(int n) {
    std::size_t at = text_offset(n);
    return std::string(control.begin() + at, control.begin() + at + lengths[n - 1]);
  }
  void set_field(int n, std::string_view value) {
    std::size_t at = text_offset(n);
    for (int i = 0; i < lengths[n - 1]; ++i)
      control[at + i] = static_cast<uint8_t>(i < static_cast<int>(value.size()) ? value[i] : ' ');
  }
};

// The standard test panel "TESTPNL ": an output field in the title row and
// four input fields, two of them on one row, one with attribute 0.
//   1 message  row 1 col 71 len 10 output 0x0F
//   2 A        row 3 col 10 len 5  input  0x0A
//   3 B        row 3 col 20 len 3  input  0x0A
//   4 C        row 5 col 10 len 8  input  0x00 (shown 0x08)
//   5 D        row 7 col 5  len 4  input  0x0A
inline Panel standard_panel(std::string_view name = "TESTPNL ") {
  PanelTextBuilder text;
  text.text(1, 1, 0x0F, "TEST PANEL")
      .text(3, 1, 0x02, "NAME:")
      .repeated(5, 1, 0x0E, '-', 5)
      .text(24, 1, 0x0F, "<F3>=End");
  PanelFieldTableBuilder fields;
  fields.field(1, 71, 10, 0x0F, FIELD_TYPE_OUTPUT)
      .field(3, 10, 5, 0x0A, FIELD_TYPE_INPUT)
      .field(3, 20, 3, 0x0A, FIELD_TYPE_INPUT)
      .field(5, 10, 8, 0x00, FIELD_TYPE_INPUT)
      .field(7, 5, 4, 0x0A, FIELD_TYPE_INPUT);
  Panel p(name, text, fields);
  p.set_field(1, "MSG");
  return p;
}

class PnxsioTest : public ::testing::Test {
 protected:
  PnxsioTest() {
    programs.add("PNXSIO", make_pnxsio);
    programs.add("PNXKBD", make_pnxkbd);
    programs.add("QXCURSOR", make_qxcursor);
  }

  // Calls PNXSIO with the panel after queueing the keys; the script must be
  // used up exactly.
  int show(Panel& p, std::string_view keys = "") {
    EXPECT_TRUE(screen.push_keys(keys)) << keys;
    std::vector<rt::Item> params = {rt::Item(p.control), rt::Item(p.texts), rt::Item(p.table)};
    int rc = programs.call("PNXSIO", params);
    EXPECT_EQ(screen.keys_left(), 0u) << keys;
    EXPECT_FALSE(screen.script_overrun()) << keys;
    return rc;
  }

  const rt::ScreenState& image() { return screen.image(); }
  std::string row(int r) { return image().row_text(r); }

  rt::MemoryScreenScope scope;
  rt::MemoryScreen& screen = scope.device();
  rt::ProgramTable programs;
};

}  // namespace panels::testing
