// IMSNUM2 entered through the program table: flag, field and length in,
// flag and field out.
#include "imsnum2.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "parameter_bytes.h"

namespace {

class Imsnum2Test : public ::testing::Test {
 protected:
  Imsnum2Test() { programs.add("IMSNUM2", panels::make_imsnum2); }

  // As the sort utility calls it: the length in the first 16 bits of a
  // 32-bit item, and three work items the module ignores.
  int normalise(std::string& field, uint16_t length) {
    std::array<uint8_t, 4> length_item{0xEE, 0xEE, 0xEE, 0xEE};
    panels::store_u16_machine(length_item.data(), length);
    flag = 'x';
    rt::Item field_item(reinterpret_cast<uint8_t*>(field.data()), field.size());
    return programs.call("IMSNUM2", {rt::Item(&flag, 1), field_item, rt::Item(length_item),
                                     rt::Item(work), rt::Item(work), rt::Item(work)});
  }

  rt::ProgramTable programs;
  uint8_t flag = 0;
  std::array<uint8_t, 8> work{};
};

TEST_F(Imsnum2Test, NormalisesOrFlags) {
  struct {
    std::string field;
    uint16_t length;
    char flag;
    std::string after;  // the field on return
  } const cases[] = {
      {"     ", 5, ' ', "00000"},
      {"   ", 3, ' ', "000"},
      {"80   ", 5, ' ', "00080"},
      {" 12  ", 5, ' ', "00012"},
      {"00012", 5, ' ', "00012"},
      {"12345", 5, ' ', "12345"},
      {std::string("12\0", 3), 3, ' ', "012"},
      {std::string("\0 5", 3), 3, ' ', "005"},
      {"12      ", 8, ' ', "00000012"},
      {"123456789012345", 15, ' ', "123456789012345"},
      {"7" + std::string(14, ' '), 15, ' ', "000000000000007"},
      // Only the first length characters are the field.
      {"12 AB", 3, ' ', "012AB"},
      {"   AB", 3, ' ', "000AB"},
      // Not a number: flagged, the field as it was.
      {"1 2  ", 5, '1', "1 2  "},
      {"1A   ", 5, '1', "1A   "},
      {"-5   ", 5, '1', "-5   "},
      {"1.5  ", 5, '1', "1.5  "},
      {"1\t2", 3, '1', "1\t2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.field + "' length " + std::to_string(c.length));
    std::string field = c.field;
    EXPECT_EQ(normalise(field, c.length), 0);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(field, c.after);
  }
}

// Lengths outside 1..15, or past the caller's field, are flagged and the
// field is left as it was.
TEST_F(Imsnum2Test, LengthsItCannotNormalise) {
  for (uint16_t length : {0, 16, 300}) {
    SCOPED_TRACE(length);
    std::string field(20, ' ');
    normalise(field, length);
    EXPECT_EQ(flag, '1');
    EXPECT_EQ(field, std::string(20, ' '));
  }
  std::string short_field = "12";
  normalise(short_field, 5);
  EXPECT_EQ(flag, '1');
  EXPECT_EQ(short_field, "12");
}

TEST_F(Imsnum2Test, MissingParameters) {
  std::string field = "  ";
  flag = 'x';
  EXPECT_EQ(programs.call("IMSNUM2", {rt::Item(&flag, 1),
                                      rt::Item(reinterpret_cast<uint8_t*>(field.data()), 2)}),
            0);
  EXPECT_EQ(flag, '1');  // no length
  EXPECT_EQ(field, "  ");
  EXPECT_EQ(programs.call("IMSNUM2", {}), 0);
}

}  // namespace
