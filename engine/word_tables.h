// The word lists of the control language. Every list has one layout, a
// constant byte sequence: the entry size E (2 to 5), then entries of E bytes
// (the minimum abbreviation, then the stored name, upper case and padded with
// blanks to E - 1 characters), ended by 0xFF where the next entry would start.
// lookup_keyword (tokenizer) applies the one matching rule to all of them.
#pragma once

#include <cstdint>

namespace engine {

struct WordTable {
  const uint8_t* bytes;  // entry size, entries, 0xFF
};

// Keyword indexes, in the stored order of the keyword table. The earlier
// engine level's table holds the first 24 of them (up to LAST).
enum Keyword : uint16_t {
  KW_ADDR, KW_BYPA, KW_CORE, KW_DELI, KW_FILE, KW_INCL, KW_KEYO, KW_LIMI,
  KW_MERG, KW_OMIT, KW_OUTR, KW_PAUS, KW_RECO, KW_SORT, KW_WORK, KW_ALTS,
  KW_EQUA, KW_DUPO, KW_DUPE, KW_DUPI, KW_ORIG, KW_APOS, KW_SUM, KW_LAST,
  KW_APPE, KW_OVER, KW_OPEN, KW_NOYI, KW_VERB,
};

// Record formats, in the order of the format table.
enum Format : uint16_t {
  FORMAT_FIX, FORMAT_FE, FORMAT_TXT, FORMAT_VS, FORMAT_BT,
  FORMAT_RV, FORMAT_CVS, FORMAT_PRE, FORMAT_GP, FORMAT_DB3,
};

// Key types, in the order of the key-type table.
enum KeyType : uint8_t {
  KEY_CHA, KEY_ALP, KEY_SU, KEY_SLI, KEY_NUM, KEY_STI, KEY_STS, KEY_ZD, KEY_T, KEY_INT,
  KEY_PD, KEY_BIN, KEY_ALT, KEY_E, KEY_W, KEY_SP, KEY_DP, KEY_FI, KEY_FL,
};

// SUM field types, in the order of the SUM-type table.
enum SumType : uint8_t {
  SUM_ZD, SUM_BIN, SUM_INT, SUM_PD, SUM_EEE, SUM_FL, SUM_WOR, SUM_FIX, SUM_NUM,
};

// OUTR item words, in the order of their table.
enum OutrWord : uint16_t {
  OUTR_XXXX, OUTR_RECL, OUTR_RRN, OUTR_RBA, OUTR_CRLF, OUTR_BT_R, OUTR_HL_R, OUTR_DUPC, OUTR_ARRN,
};

// Relational operators and connectors.
enum Operator : uint8_t { OP_CO, OP_EQ, OP_NE, OP_GT, OP_GE, OP_LT, OP_LE };
enum Connector : uint8_t { CONNECTOR_XXX, CONNECTOR_AND, CONNECTOR_OR };

// The tables of one engine level.
struct WordTables {
  WordTable keywords;
  WordTable formats;
  WordTable key_types;
  WordTable sum_types;
  WordTable outr_items;
  WordTable operators;
  WordTable connectors;
  WordTable sort_order;
  WordTable bypa_mode;
  WordTable rrn_option;
};

extern const WordTables kLaterWordTables;
extern const WordTables kEarlierWordTables;

}  // namespace engine
