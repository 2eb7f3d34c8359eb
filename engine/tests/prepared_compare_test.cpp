// The prepared record comparison (plain keys and key prefixes) against
// compare_records: record by record, and as whole random jobs run once
// through the fast paths and once through compare_records alone.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "byte_order.h"
#include "flow_fixture.h"

namespace engine {
namespace {

// Checks that the fast ways to compare two records agree with compare_records, which serves as the
// reference throughout. Random keys and bytes come from seeded generators, so each run repeats the
// same cases. The first tests fill an engine's keys directly, call prepare_record_compare and then
// compare descriptors, through the full records and through key prefixes. The job tests turn the
// same kind of keys into control text and sort the same records twice, with the fast compare
// switched on and off, and expect equal results.
constexpr const char* kKeyTypeNames[19] = {"CHA", "ALP", "SU", "SLI", "NUM", "STI", "STS", "ZD", "T", "INT",
                                           "PD",  "BIN", "ALT", "E",  "W",   "SP",  "DP",  "FI", "FL"};

// Bytes from a few values only, so that keys are often equal over many
// bytes, and values that matter to some key type (signs, zones, case,
// delimiters, quotes, NUL, the top bit).
class ByteSource {
 public:
  ByteSource(std::mt19937& random, bool text) : random_(random) {
    static const uint8_t kPool[] = {'A', 'B', 'a', 'b', ',', '"', '0', '9', '-', ' ', '.', 'E',
                                    0x00, 0x7F, 0x80, 0xFF, 0x40, 0xF1, 0x0C, 0x0D, 0x1C, 0x5D, 0x71};
    // Draws 2 to 6 bytes from the pool. The same byte may be drawn more than once, so the alphabet
    // can have fewer different values, which only makes equal keys more frequent.
    size_t count = 2 + random() % 5;
    while (alphabet_.size() < count) {
      // Of the bytes that a text record may not hold, the pool contains only 0x0D; a draw of it is
      // repeated, so the alphabet still reaches its full count.
      uint8_t b = kPool[random() % sizeof kPool];
      // A text record may hold neither a line end nor Ctrl-Z.
      if (text && b == 0x0D) continue;
      alphabet_.push_back(b);
    }
  }
  uint8_t next() { return alphabet_[random_() % alphabet_.size()]; }

 private:
  // The generator is the caller's own, held by reference: each byte advances the sequence that
  // also chooses keys and sizes. Adding or removing one draw anywhere changes all the cases that
  // follow, and the generator must outlive this object.
  std::mt19937& random_;
  std::vector<uint8_t> alphabet_;
};

// A random key: any type, either order, fixed lengths mostly, sometimes "#n"
// or Z, sometimes an E/FL length that makes a number.
SortKey random_key(std::mt19937& random, bool delimited_allowed, bool z_allowed) {
  // Positions run from 1 to 8 and ordinary lengths from 1 to 12, so a key can reach byte 19, while
  // the records made in these tests may be empty. Keys cut short or wholly missing thus come up
  // regularly.
  SortKey key;
  key.key_type = static_cast<uint8_t>(random() % 19);
  key.order = static_cast<uint8_t>(random() % 2);
  key.position = static_cast<uint16_t>(1 + random() % 8);
  uint32_t kind = random() % 10;
  // When a special form is not allowed, its draw falls through to the last branch and becomes an
  // ordinary length. For a delimited key the position is a field number, so it is drawn again from
  // 1 to 3.
  if (kind == 0 && delimited_allowed) {
    key.length = kLengthDelimited;
    key.position = static_cast<uint16_t>(1 + random() % 3);
  } else if (kind == 1 && z_allowed) {
    key.length = kLengthToNul;
  } else if (kind == 2) {
    key.length = random() % 2 ? 4 : 8;
  } else {
    key.length = static_cast<uint16_t>(1 + random() % 12);
  }
  return key;
}

// Writes the key as SORT takes it: "1,10,CHA,A" for a fixed length, "5,Z,CHA,D" for a field up to
// a NUL and "#2,CHA,A" for a delimited field, which has no length argument.
std::string key_text(const SortKey& key) {
  std::string position = (key.length == kLengthDelimited ? "#" : "") + std::to_string(key.position);
  std::string length = key.length == kLengthDelimited ? ""
                       : key.length == kLengthToNul   ? ",Z"
                                                      : "," + std::to_string(key.length);
  // The key type indexes the name array, so the names must stay in the order of the engine's key
  // type table. They are also spelled so that the earlier level, which takes neither longer words
  // nor "BI", accepts them.
  return position + length + "," + kKeyTypeNames[key.key_type] + "," + (key.order ? "D" : "A");
}

// ----- record by record -----

class PreparedCompareTest : public ::testing::Test {
 protected:
  testing::FaultInjectingServices services;
};

TEST_F(PreparedCompareTest, EveryCompareGivesTheAnswerOfCompareRecords) {
  // The output of mt19937 is fixed by the C++ standard, and reducing it with % avoids the standard
  // distributions, whose results may differ between libraries.
  std::mt19937 random(7);
  struct Layout {
    uint16_t format;
    uint16_t prefix;
  } layouts[] = {{FORMAT_TXT, 0}, {FORMAT_VS, 0}, {FORMAT_RV, 1}, {FORMAT_CVS, 4}};
  int decided_by_prefix = 0;
  int plain_compares = 0;
  for (int round = 0; round < 400; ++round) {
    // Every fourth round uses the earlier level. These are all odd rounds, so the plain-key
    // rounds, which are the even ones, run at the later level.
    const EngineVariant variant = round % 4 == 3 ? kEarlierDos : kLaterDos;
    Engine e(services, variant);
    const Layout layout = layouts[random() % 4];
    e.format_index = layout.format;
    e.record_prefix_size = layout.prefix;
    // Half the rounds use plain keys only, so that the byte compare runs.
    const bool plain_only = round % 2 == 0;
    e.keys.count = static_cast<uint16_t>(1 + random() % 3);
    for (uint16_t k = 0; k < e.keys.count; ++k) {
      // Z lengths are left out at the earlier level, where a parse refuses them with 203.
      SortKey key = random_key(random, true, !variant.earlier());
      if (plain_only) {
        static const uint8_t kPlain[] = {KEY_CHA, KEY_SU, KEY_BIN, KEY_SP, KEY_DP};
        key.key_type = kPlain[random() % 5];
        // The two special lengths are replaced by 3, since a delimited or NUL-ended field has no
        // fixed extent. A position drawn as a field number, 1 to 3, then simply counts bytes.
        if (key.length == kLengthDelimited || key.length == kLengthToNul) key.length = 3;
      }
      e.keys.entries[k] = key;
    }
    // Only four different weights for all byte values, so ALT keys often compare equal on
    // different bytes and the later keys get to decide.
    for (uint8_t& w : e.alt_weights) w = static_cast<uint8_t>(random() % 4);
    // The plan is derived from the keys, so this comes after they are filled in and must be
    // repeated whenever they change.
    e.prepare_record_compare();

    ByteSource bytes(random, false);
    std::vector<std::vector<uint8_t>> records(24);
    std::vector<RecordDescriptor> d(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      records[i].resize(random() % 28);
      for (uint8_t& b : records[i]) b = bytes.next();
      // A record without bytes still points somewhere readable.
      records[i].reserve(1);
      // The descriptor points into the vector's own storage, so it is made after resize and
      // reserve, either of which may move the bytes. The third value differs for each record.
      d[i] = {records[i].data(), static_cast<uint16_t>(records[i].size()), static_cast<uint32_t>(1 + i), 1};
    }
    std::vector<uint64_t> prefix(d.size());
    std::vector<uint32_t> flags(d.size());
    // Each prefix is computed once per record and then used in all its comparisons, without
    // knowledge of the other record.
    for (size_t i = 0; i < d.size(); ++i) prefix[i] = e.key_prefix(d[i], &flags[i]);

    for (size_t i = 0; i < d.size(); ++i) {
      // Both orders of each pair are compared, 24 * 23 = 552 comparisons per round, so an answer
      // that is right one way and wrong the other is caught.
      for (size_t j = 0; j < d.size(); ++j) {
        if (i == j) continue;
        const int expected = e.compare_records(d[i], d[j]);
        ASSERT_EQ(e.compare_prepared(d[i], d[j]), expected) << "round " << round << " " << i << "," << j;
        ASSERT_EQ(e.compare_with_prefixes(prefix[i], flags[i], d[i], prefix[j], flags[j], d[j]), expected)
            << "round " << round << " " << i << "," << j << " key " << key_text(e.keys.entries[0]);
        // Counts the pairs that unequal prefixes can settle: the usable bit must be set in both
        // flag words. Without these counts the test could pass while every pair took the general
        // path.
        if ((flags[i] & flags[j] & kPrefixUsable) && prefix[i] != prefix[j]) ++decided_by_prefix;
        if (e.compare_plan.plain && d[i].length >= e.compare_plan.whole_length &&
            d[j].length >= e.compare_plan.whole_length) {
          ++plain_compares;
        }
      }
    }
  }
  // The fast paths were taken, not only the general one.
  EXPECT_GT(decided_by_prefix, 10000);
  EXPECT_GT(plain_compares, 10000);
}

TEST_F(PreparedCompareTest, PrefixesFollowEachTypesOrder) {
  Engine e(services);
  // Each pair is given in sort order, so for the descending key AC comes first. The W pair shows
  // the byte order: FF 00 is 255 and 00 01 is 256 when the last byte counts most. Strings with a
  // NUL need their explicit length, and "\x80" is kept apart from "A", which would otherwise
  // extend the escape.
  struct Case {
    const char* what;
    uint8_t type;
    uint8_t order;
    std::string less;
    std::string greater;
  } cases[] = {
      {"CHA by bytes", KEY_CHA, 0, "AB", "AC"},
      {"CHA unsigned", KEY_CHA, 0, "\x7F\x7F", "\x80" "A"},
      {"CHA descending", KEY_CHA, 1, "AC", "AB"},
      {"ALP without case", KEY_ALP, 0, "ab", "AC"},
      {"FI negative first", KEY_FI, 0, std::string("\xFF\xFF", 2), std::string("\x00\x01", 2)},
      {"W last byte first", KEY_W, 0, std::string("\xFF\x00", 2), std::string("\x00\x01", 2)},
      {"INT negative first", KEY_INT, 0, std::string("\xFF\xFF", 2), std::string("\x01\x00", 2)},
      {"BIN beyond 8 bytes equal", KEY_BIN, 0, "AAAAAAAAA", "AAAAAAAAA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e.keys.count = 1;
    e.keys.entries[0] = {1, 2, c.type, c.order};
    // One byte more than the 8 that a 64-bit prefix can hold. The length has to be changed before
    // the plan is prepared.
    if (c.type == KEY_BIN) e.keys.entries[0].length = 9;
    e.prepare_record_compare();
    std::string a = c.less;
    std::string b = c.greater;
    RecordDescriptor da{reinterpret_cast<uint8_t*>(a.data()), static_cast<uint16_t>(a.size()), 1, 1};
    RecordDescriptor db{reinterpret_cast<uint8_t*>(b.data()), static_cast<uint16_t>(b.size()), 2, 1};
    uint32_t fa = 0;
    uint32_t fb = 0;
    uint64_t pa = e.key_prefix(da, &fa);
    uint64_t pb = e.key_prefix(db, &fb);
    EXPECT_TRUE(fa & fb & kPrefixUsable);
    if (a == b) {
      // Nine bytes do not fit a prefix: equal prefixes, the records decide.
      EXPECT_EQ(pa, pb);
      EXPECT_FALSE(fa & kPrefixExact);
    } else {
      EXPECT_LT(pa, pb);
      EXPECT_TRUE(fa & fb & kPrefixExact);  // one key of two bytes: the prefix is all of it
    }
  }
}

TEST_F(PreparedCompareTest, KeysCutShortOrOfOtherTypesTakeTheGeneralPath) {
  Engine e(services);
  e.keys.count = 1;
  e.keys.entries[0] = {3, 4, KEY_BIN, 0};
  e.prepare_record_compare();
  // The key covers bytes 3 to 6: "ABCD" in the whole record, but only "AB" in the cut one, two of
  // its four bytes.
  std::string whole = "xxABCD";
  std::string cut = "xxAB";
  RecordDescriptor dw{reinterpret_cast<uint8_t*>(whole.data()), 6, 1, 1};
  RecordDescriptor dc{reinterpret_cast<uint8_t*>(cut.data()), 4, 2, 1};
  uint32_t flags = 0;
  e.key_prefix(dw, &flags);
  // The four key bytes fit the prefix completely and there is no second key, so the prefix is
  // exact as well as usable.
  EXPECT_EQ(flags, kPrefixUsable | kPrefixExact);
  // A BIN key cut short is ordered by its length, which a prefix cannot say.
  e.key_prefix(dc, &flags);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(e.compare_prepared(dc, dw), -1);
  EXPECT_EQ(e.compare_prepared(dw, dc), 1);

  // CHA cut short still has a prefix: the shorter field is less.
  e.keys.entries[0].key_type = KEY_CHA;
  e.prepare_record_compare();
  e.key_prefix(dc, &flags);
  // Usable but no longer exact: a differing prefix may decide, but equal ones do not prove that
  // the fields are equal.
  EXPECT_EQ(flags, kPrefixUsable);

  // For these types neither shortcut may be planned, so every comparison has to go through the
  // general path.
  for (uint8_t type : {KEY_PD, KEY_ZD, KEY_NUM, KEY_ALT, KEY_E, KEY_T}) {
    e.keys.entries[0].key_type = type;
    e.prepare_record_compare();
    EXPECT_EQ(e.compare_plan.prefix_rule, PrefixRule::none) << int(type);
    EXPECT_EQ(e.compare_plan.plain, 0) << int(type);
  }
}

// ----- which keys order consistently -----

// orders_consistently against compare_records itself: over records of every
// length up to past the key's end, a key it calls consistent never finds two
// records each before the other, nor a before b before c but c before a;
// each other key is caught doing one of those, so that it is not called
// inconsistent without need.
TEST_F(PreparedCompareTest, OrdersConsistentlySaysWhatCompareRecordsDoes) {
  std::mt19937 random(5);
  Engine e(services);
  e.format_index = FORMAT_FIX;
  for (uint8_t& w : e.alt_weights) w = static_cast<uint8_t>(random() % 4);
  for (uint8_t type = 0; type < 19; ++type) {
    for (uint16_t length : {uint16_t{1}, uint16_t{3}, uint16_t{4}, uint16_t{8}, kLengthDelimited, kLengthToNul}) {
      const SortKey key{1, length, type, 0};
      e.keys.count = 1;
      e.keys.entries[0] = key;
      int violations = 0;
      for (int round = 0; round < 30 && (violations == 0 || orders_consistently(key)); ++round) {
        ByteSource bytes(random, false);
        std::vector<std::vector<uint8_t>> records(16);
        std::vector<RecordDescriptor> d(records.size());
        for (size_t i = 0; i < records.size(); ++i) {
          records[i].resize(random() % 11);
          for (uint8_t& b : records[i]) b = bytes.next();
          records[i].reserve(1);
          d[i] = {records[i].data(), static_cast<uint16_t>(records[i].size()), static_cast<uint32_t>(1 + i), 1};
        }
        auto before = [&](size_t i, size_t j) { return e.compare_records(d[i], d[j]) < 0; };
        for (size_t i = 0; i < d.size(); ++i) {
          for (size_t j = 0; j < d.size(); ++j) {
            if (i == j) continue;
            if (before(i, j) == before(j, i)) ++violations;
            for (size_t k = 0; k < d.size(); ++k) {
              if (k != i && k != j && before(i, j) && before(j, k) && !before(i, k)) ++violations;
            }
          }
        }
      }
      EXPECT_EQ(violations == 0, orders_consistently(key)) << key_text(key) << ": " << violations << " violations";
    }
  }
}

// ----- whole jobs -----

class DifferentialJobTest : public FlowTest {
 protected:
  struct Result {
    uint16_t status;
    uint32_t count;
    std::string output;
  };

  Result run_job(const std::string& control, bool fast, EngineVariant variant, uint16_t handles) {
    Engine& engine = make(variant);
    engine.set_fast_compare(fast);
    services.limit_open_handles(handles);
    // Each path writes its own file, so the second run cannot overwrite the first, and a run that
    // writes nothing is not credited with the other's output.
    const std::string output = dir.file(fast ? "fast.out" : "general.out");
    const std::string inputs = dir.file("in");
    uint32_t count = 0;
    uint16_t status = 0;
    engine.c_s_2mains(inputs.data(), static_cast<uint16_t>(inputs.size()), output.data(),
                      static_cast<uint16_t>(output.size()), control.data(), static_cast<uint16_t>(control.size()),
                      &count, &status);
    // The handle limit belongs to the shared services object, not to the engine, so it is lifted
    // here before the next job or file check.
    services.limit_open_handles(-1);
    // A missing output file is reported as "(none)", which keeps it distinct from an empty one.
    return {status, count, std::filesystem::exists(output) ? common::testing::read_file(output) : std::string("(none)")};
  }

  // A record-level sort of these records: what its RETURNs hand back, each
  // record followed by its status, and the status that ended them.
  std::vector<std::string> record_level(const std::string& control, const std::vector<std::string>& records,
                                        bool fast, uint16_t handles) {
    Engine& engine = make(kLaterDos);
    engine.set_fast_compare(fast);
    services.limit_open_handles(handles);
    // Lengths are 16-bit, so the area has room for the longest record that a length can express.
    std::vector<uint8_t> area(65536);
    uint16_t length = 0;
    uint16_t status = 0;
    // The same area and length carry data both ways: the call fills them before the operation, and
    // after a RETURN they hold the record handed back. The caller must copy that record before the
    // next call.
    auto call = [&](uint16_t op, const std::string& data) {
      std::copy(data.begin(), data.end(), area.begin());
      length = static_cast<uint16_t>(data.size());
      return engine.s_1raat(op, area.data(), &length, &status);
    };
    std::vector<std::string> out;
    out.push_back("open " + std::to_string(call(RECORD_OP_OPEN, control)));
    for (const std::string& r : records) {
      // A refused record is noted in the result and the sort goes on, so the two paths must also
      // agree on which records were refused.
      if (call(RECORD_OP_RELEASE, r) != 0) out.push_back("release " + std::to_string(status));
    }
    // Any nonzero status ends the loop, an error as well as the end of the data, and the status is
    // stored so that the caller can tell which it was.
    for (;;) {
      uint16_t s = call(RECORD_OP_RETURN, "");
      if (s != 0) {
        out.push_back("end " + std::to_string(s));
        break;
      }
      out.emplace_back(reinterpret_cast<const char*>(area.data()), length);
    }
    out.push_back("close " + std::to_string(call(RECORD_OP_CLOSE, "")));
    services.limit_open_handles(-1);
    return out;
  }
};

TEST_F(DifferentialJobTest, RandomJobsGiveTheSameOutputThroughEitherPath) {
  std::mt19937 random(11);
  int succeeded = 0;
  const int renames_before = services.calls(Op::rename);
  for (int round = 0; round < 48; ++round) {
    const EngineVariant variant = round % 3 == 2 ? kEarlierDos : kLaterDos;
    const uint16_t format = round % 4 == 1 ? FORMAT_VS : (round % 4 == 3 ? FORMAT_FIX : FORMAT_TXT);
    const bool text = format == FORMAT_TXT;
    const uint16_t fixed_length = static_cast<uint16_t>(4 + random() % 16);

    std::vector<SortKey> keys(1 + random() % 3);
    bool alt = false;
    for (SortKey& key : keys) {
      key = random_key(random, text, !variant.earlier());
      alt = alt || key.key_type == KEY_ALT;
    }

    // Records shorter and longer than the keys, many of them equal.
    ByteSource bytes(random, text);
    std::string input;
    const uint32_t records = 1000 + random() % 3000;
    for (uint32_t r = 0; r < records; ++r) {
      uint32_t n = format == FORMAT_FIX ? fixed_length : random() % 24;
      std::string body;
      for (uint32_t i = 0; i < n; ++i) body += static_cast<char>(bytes.next());
      if (format == FORMAT_VS) {
        uint8_t length[2];
        // A VS record starts with its length in two bytes, low byte first: 5 bytes of data are
        // preceded by 05 00. The length does not count itself.
        common::store_u16_le(length, static_cast<uint16_t>(n));
        input.append(reinterpret_cast<const char*>(length), 2);
      }
      input += body;
      if (text) input += "\r\n";
    }
    common::testing::write_file(dir.file("in"), input);

    // Small blocks and few handles: many runs and intermediate merges.
    const uint16_t handles = static_cast<uint16_t>(5 + random() % 5);
    // random() % 4 / 3 is 1 for one draw in four and 0 otherwise, so the size is usually the
    // minimum used here and sometimes twice that. Seven handles give 17 or 34 at the later level
    // and 7 or 14 at the earlier one.
    const uint16_t core = static_cast<uint16_t>((variant.earlier() ? handles : handles + 10) * (1 + random() % 4 / 3));
    std::string control = work() + "SORT(";
    for (size_t k = 0; k < keys.size(); ++k) control += (k ? "," : "") + key_text(keys[k]);
    control += ") CORE(" + std::to_string(core) + ")";
    if (format == FORMAT_VS) control += " FILE(VS)";
    if (format == FORMAT_FIX) control += " FILE(FIX," + std::to_string(fixed_length) + ")";
    if (alt) {
      std::string table(265, '\0');
      table[0] = static_cast<char>(0xAC);
      // The 265 bytes leave 256 values from index 9 on. They run only from 0 to 4, so many
      // different bytes compare equal under an ALT key.
      for (int i = 9; i < 265; ++i) table[i] = static_cast<char>(random() % 5);
      common::testing::write_file(dir.file("alt"), table);
      control += " ALTS(" + dir.file("alt") + ")";
    }

    SCOPED_TRACE(control);
    Result fast = run_job(control, true, variant, handles);
    Result general = run_job(control, false, variant, handles);
    EXPECT_EQ(fast.status, general.status);
    EXPECT_EQ(fast.count, general.count);
    // Compared inside EXPECT_TRUE so that a failure does not print two large binary outputs; the
    // trace already names the control text.
    EXPECT_TRUE(fast.output == general.output) << "outputs differ";
    if (fast.status == 0) ++succeeded;
    EXPECT_TRUE(left_over().empty());
  }
  // A job may fail as long as both paths fail alike, but at most four of the 48 may do so, or the
  // comparison of outputs would prove little.
  EXPECT_GE(succeeded, 44);
  // Intermediate merges ran (each renames its "X" file).
  EXPECT_GT(services.calls(Op::rename) - renames_before, 48);
}

// An E or FL key of 4 or 8 bytes that records end inside compares as always
// first greater, like keys of other lengths: behind a CHA key its records
// must go through the very compares of compare_records alone, not the radix
// sort of the prefixes.
TEST_F(DifferentialJobTest, FloatKeysCutByShortRecordsGiveTheSameOutputThroughEitherPath) {
  std::string input;
  for (int i = 0; i < 200; ++i) {
    input += static_cast<char>('a' + (i * 7) % 5);
    input += static_cast<char>('0' + i % 10);
    input += "\r\n";
  }
  common::testing::write_file(dir.file("in"), input);
  for (const char* keys : {"SORT(1,1,CHA,A,2,4,E,A)", "SORT(1,1,CHA,A,2,8,FL,A)"}) {
    const std::string control = work() + keys;
    Result fast = run_job(control, true, kLaterDos, 20);
    Result general = run_job(control, false, kLaterDos, 20);
    ASSERT_EQ(fast.status, 0) << keys;
    EXPECT_EQ(fast.count, 200u) << keys;
    EXPECT_TRUE(fast.output == general.output) << keys << ": outputs differ";
  }
}

TEST_F(DifferentialJobTest, RandomRecordLevelSortsGiveTheSameRecordsThroughEitherPath) {
  std::mt19937 random(23);
  for (int round = 0; round < 12; ++round) {
    std::vector<SortKey> keys(1 + random() % 3);
    std::string control = work() + "SORT(";
    for (size_t k = 0; k < keys.size(); ++k) {
      keys[k] = random_key(random, false, true);
      // An ALT key without an ALTS table is refused with 242, and the sort would not start.
      if (keys[k].key_type == KEY_ALT) keys[k].key_type = KEY_CHA;  // no ALTS file here
      control += (k ? "," : "") + key_text(keys[k]);
    }
    const uint16_t handles = static_cast<uint16_t>(5 + random() % 5);
    control += ") CORE(" + std::to_string(handles + 10) + ")";

    ByteSource bytes(random, false);
    std::vector<std::string> records(800 + random() % 2000);
    for (std::string& r : records) {
      r.resize(random() % 24);
      for (char& c : r) c = static_cast<char>(bytes.next());
    }
    SCOPED_TRACE(control);
    const std::vector<std::string> fast = record_level(control, records, true, handles);
    const std::vector<std::string> general = record_level(control, records, false, handles);
    EXPECT_EQ(fast.front(), "open 0");
    EXPECT_EQ(fast[fast.size() - 2], "end " + std::to_string(STATUS_END_OF_DATA));
    // Besides one line per record the result holds the open, end and close lines, hence the three
    // extra.
    EXPECT_EQ(fast.size(), records.size() + 3);
    EXPECT_TRUE(fast == general) << "records differ";
    EXPECT_TRUE(left_over().empty());
  }
}

}  // namespace
}  // namespace engine
