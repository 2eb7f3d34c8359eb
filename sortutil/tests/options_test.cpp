// The command line: batch or online mode, upper-casing, and the options
// ASCII, DEBUG/ and PAUSE in the two builds.
#include "utility_fixture.h"

namespace sortutil::testing {
namespace {

// Expected settings for one command line. pause_option applies to the VELTRIX build only, which is
// why check_options takes the expected pause separately.
struct OptionCase {
  std::string tail;
  char batch_mode;
  char character_set;
  char debug_option;
  char pause_option;
};

void check_options(Pvltrix& utility, const OptionCase& c, char expected_pause) {
  rt::set_command_line(c.tail);
  utility.read_command_line();
  const ProgramState& s = utility.state();
  EXPECT_EQ(s.batch_mode, c.batch_mode) << c.tail;
  EXPECT_EQ(s.character_set, c.character_set) << c.tail;
  EXPECT_EQ(s.debug_option, c.debug_option) << c.tail;
  EXPECT_EQ(s.pause_option, expected_pause) << c.tail;
}

// An option counts only after a blank, so neither the ",ASCII" row nor the PAUSE directly behind
// "DEBUG/" sets one, and a lone ASCII is taken as the file name. ASCII must also end there, while
// PAUSED still counts as PAUSE, and DEBUG needs its slash. Blanks and NULs alone mean online mode.
const OptionCase kOptionCases[] = {
    {"", '0', 'E', '0', '0'},
    {std::string("   \0\0  ", 7), '0', 'E', '0', '0'},
    {"SORT01.JCL", '1', 'E', '0', '0'},
    {"sort01.jcl ascii debug/ pause", '1', 'A', '1', '1'},
    {"SORT01.JCL  ASCII", '1', 'A', '0', '0'},
    {"SORT01.JCL ASC ASCII", '1', 'A', '0', '0'},
    {"SORT01.JCL ASCIIX", '1', 'E', '0', '0'},
    {"SORT01.JCL,ASCII", '1', 'E', '0', '0'},
    {"ASCII", '1', 'E', '0', '0'},
    {"SORT01.JCL PAUSED", '1', 'E', '0', '1'},
    {"SORT01.JCL DEBUG", '1', 'E', '0', '0'},
    {"SORT01.JCL DEBUG/PAUSE", '1', 'E', '1', '0'},
    {"SORT01.JCL PAUSE DEBUG/", '1', 'E', '1', '1'},
};

class VeltrixOptions : public UtilityTest {};

TEST_F(VeltrixOptions, CommandLineSetsModeAndOptions) {
  for (const OptionCase& c : kOptionCases) check_options(utility(), c, c.pause_option);
}

TEST_F(VeltrixOptions, BatchCommandLineIsUpperCasedAndNulsBecomeBlanks) {
  // The length of 16 is given because the literal would otherwise end at its NUL, after ten
  // characters.
  rt::set_command_line(std::string("sort01.jcl\0ascii", 16));
  utility().read_command_line();
  EXPECT_EQ(std::string(state().command_line.data(), 18), "SORT01.JCL ASCII  ");
  EXPECT_EQ(state().character_set, 'A');
}

TEST_F(VeltrixOptions, BannerNamesTheVersion) {
  EXPECT_EQ(kVeltrix.banner(), "- VELTRIX Ver 1.1.01 --- ");
  EXPECT_EQ(kPveltrix.banner(), "- VELTRIX Ver 1.1.00 --- ");
}

class PveltrixOptions : public UtilityTest {
 protected:
  PveltrixOptions() : UtilityTest(kPveltrix) {}
};

TEST_F(PveltrixOptions, HasNoPauseOption) {
  // The same command lines run again, but PAUSE must leave the option at '0' in this build.
  for (const OptionCase& c : kOptionCases) check_options(utility(), c, '0');
}

}  // namespace
}  // namespace sortutil::testing
