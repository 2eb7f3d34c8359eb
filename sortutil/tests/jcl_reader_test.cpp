// The batch JCL reader: DD cards and their continuations into the panel
// fields, the value rule, and the ends for a missing or empty JCL file.
#include <array>
#include <filesystem>
#include <set>

#include "utility_fixture.h"

namespace sortutil::testing {
namespace {

using common::testing::write_file;

// Fixture that drives the reader without the rest of a batch run, so the panel fields can be
// looked at as the cards left them, before validation or the engine step.
class JclReader : public UtilityTest {
 protected:
  // Reads the JCL as the batch start does.
  void read(const std::string& jcl, const std::string& tail = "JOB.JCL") {
    // The file is written in lower case while the default command line says JOB.JCL, so every read
    // also depends on the lookup ignoring case.
    write_file("job.jcl", jcl);
    // The order matters: read_command_line takes its text from what is set here, and read_jcl_file
    // opens the file that this text names.
    rt::set_command_line(tail);
    std::fill(state().fields().begin(), state().fields().end(), ' ');  // as the start blanks them
    utility().attach_file_areas();
    utility().read_command_line();
    utility().read_jcl_file();
  }
};

struct JclCase {
  const char* what;
  std::string jcl;
  // Expected fields ("" and ' ': blank).
  std::array<std::string, 5> sortin;
  // This is the value as the field shows it, without leading zeros and cut to five characters; the
  // test adds the blanks.
  std::string lrecl;
  char recfm;
  std::string sortout;
  char work_drive;
};

// clang-format off
const JclCase kJclCases[] = {
    {"the example of a two-name SORTIN with its DCB on a continuation card",
     "//SORTIN  DD DSN=A.DAT,DISP=SHR\n"
     "//         DCB=(LRECL=80,RECFM=FB)\n"
     "//         DD DSN=B.DAT\n"
     "//SORTOUT DD DSN=C.DAT\n"
     "//SORTWK01 DD VOL=SER=D\n",
     {"A.DAT", "B.DAT"}, "80", 'F', "C.DAT", 'D'},
    {"six names: the sixth is ignored",
     "//SORTIN DD DSN=N1\n// DD DSN=N2\n// DD DSN=N3\n// DD DSN=N4\n// DD DSN=N5\n// DD DSN=N6\n",
     {"N1", "N2", "N3", "N4", "N5"}, "", ' ', "", ' '},
    {"a first name of 40 characters keeps 35",
     "//SORTIN DD DSN=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD\n",
     {"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678"}, "", ' ', "", ' '},
    {"a member name stops at the closing parenthesis; VB gives V",
     "//SORTIN DD DSN=A.B(MEMBER),DCB=(RECFM=VB,LRECL=2000)\n",
     {"A.B(MEMBER"}, "2000", 'V', "", ' '},
    {"a comment card ends the SORTIN context",
     "//SORTIN DD DSN=A.DAT\n//* DD DSN=B.DAT\n// DD DSN=C.DAT\n",
     {"A.DAT"}, "", ' ', "", ' '},
    {"//SORTOUT after SORTIN cards ends SORTIN; the last SORTOUT DSN wins",
     "//SORTIN DD DSN=A.DAT\n//SORTOUT DD DSN=X.DAT\n// DSN=Y.DAT\n",
     {"A.DAT"}, "", ' ', "Y.DAT", ' '},
    {"//SORTWORK is no work-volume card",
     "//SORTIN DD DSN=A.DAT\n//SORTWORK DD VOL=SER=D\n",
     {"A.DAT"}, "", ' ', "", ' '},
    {"lower-case values stay as written; CR LF line ends",
     "//SORTIN DD DSN=in.dat,DCB=(LRECL=12,RECFM=f)\r\n//SORTOUT DD DSN=out.dat\r\n//SORTWK DD VOL=SER=c\r\n",
     {"in.dat"}, "12", 'f', "out.dat", 'c'},
    {"a DSN longer than 44 keeps its first 44, an LRECL longer than 5 its first 5",
     "//SORTIN DD DSN=A\n// DD DSN=" + std::string(50, 'Q') + ",DCB=(LRECL=1234567)\n",
     {"A", std::string(44, 'Q')}, "12345", ' ', "", ' '},
    {"LRECL is read as a number: its leading zeros take no room",
     "//SORTIN DD DSN=A,DCB=(LRECL=000040,RECFM=F)\n",
     {"A"}, "40", 'F', "", ' '},
    {"an LRECL of zeros keeps one",
     "//SORTIN DD DSN=A,DCB=(LRECL=0000000,RECFM=F)\n",
     {"A"}, "0", 'F', "", ' '},
    {"an empty value gives a blank field; RECFM= in column 256 gives a blank",
     "//SORTOUT DD DSN=,DISP=SHR\n//SORTIN DD DSN=A" + std::string(233, ' ') + "RECFM=\n",
     {"A"}, "", ' ', "", ' '},
    {"the keywords are found anywhere on the card; control statements change nothing",
     "//STEP1 EXEC PGM=SORT\n  SORT FIELDS=(1,6,CH,A)\n//X //SORTIN DD DSN=Z.DAT\n/*\n",
     {"Z.DAT"}, "", ' ', "", ' '},
};
// clang-format on

TEST_F(JclReader, CardsFillThePanelFields) {
  const SortField sortin[5] = {sortin_dsn_1, sortin_dsn_2, sortin_dsn_3, sortin_dsn_4, sortin_dsn_5};
  for (const JclCase& c : kJclCases) {
    // read blanks only the panel fields. Other state, such as read_done and the notes on cut
    // values, would survive from the case before without a fresh program.
    programs.cancel("_PVLTRIX");
    read(c.jcl);
    for (int i = 0; i < 5; ++i) {
      // The first SORTIN field holds 35 characters and the other four 44, so a first name of 40
      // characters is cut where a second would fit.
      std::size_t width = i == 0 ? 35 : 44;
      EXPECT_EQ(field(sortin[i]), padded(c.sortin[i], width)) << c.what << ", name " << i + 1;
    }
    EXPECT_EQ(field(lrecl), padded(c.lrecl, 5)) << c.what;
    EXPECT_EQ(field(recfm), std::string(1, c.recfm)) << c.what;
    EXPECT_EQ(field(sortout_dsn), padded(c.sortout, 44)) << c.what;
    EXPECT_EQ(field(work_drive), std::string(1, c.work_drive)) << c.what;
    EXPECT_EQ(state().read_done, '1') << c.what;
    // The JCL file must be closed again once the last card has been read.
    EXPECT_FALSE(state().file.is_open()) << c.what;
  }
}

TEST_F(JclReader, ValuesLongerThanTheirFieldsAreNotedForTheValidation) {
  // The lengths lie on both sides of the limits: 40 is too long for the first field of 35, 44 just
  // fits the second, and 45 is one too many for the third and for SORTOUT.
  const std::string name40(40, 'A'), name44(44, 'B'), name45(45, 'C');
  read("//SORTIN DD DSN=" + name40 + "\n// DD DSN=" + name44 + "\n// DD DSN=" + name45 +
       ",DCB=(LRECL=0123456)\n//SORTOUT DD DSN=" + name45 + "\n");
  EXPECT_EQ(field(sortin_dsn_1), name40.substr(0, 35));
  EXPECT_EQ(field(sortout_dsn), name45.substr(0, 44));
  // The leading zero of 0123456 is dropped first. The remaining 123456 is still six digits, so
  // five are kept and the value is noted as cut.
  EXPECT_EQ(field(lrecl), "12345");
  std::set<SortField> cut;
  for (uint8_t f = 0; f < kSortFieldCount; ++f)
    if (state().jcl_value_cut[f]) cut.insert(static_cast<SortField>(f));
  // The second name is missing from this set on purpose: at exactly 44 characters nothing of it
  // was lost.
  EXPECT_EQ(cut, (std::set<SortField>{sortin_dsn_1, sortin_dsn_3, sortout_dsn, lrecl}));

  // The last value read for a field decides.
  programs.cancel("_PVLTRIX");
  // For both SORTOUT and LRECL a value that is too long comes first and a fitting one after it, so
  // the note made for the first has to be taken back. 00080 counts as the number 80 and fits.
  read("//SORTOUT DD DSN=" + name45 + "\n// DSN=OUT.DAT\n//SORTIN DD DCB=(LRECL=123456)\n// DCB=(LRECL=00080)\n");
  EXPECT_FALSE(state().jcl_value_cut[sortout_dsn]);
  EXPECT_FALSE(state().jcl_value_cut[lrecl]);
  EXPECT_EQ(field(lrecl), "80   ");
}

TEST_F(JclReader, TheCommandLineNamesTheSortcntlDataSetAndTheFileIsFoundWhateverItsCase) {
  read("//SORTIN DD DSN=A.DAT\n", "job.jcl pause");
  // The whole command line goes into the field, options included, and in upper case; the file that
  // is opened is still job.jcl.
  EXPECT_EQ(field(sortcntl_dsn), padded("JOB.JCL PAUSE", 44));
  EXPECT_EQ(field(sortin_dsn_1), padded("A.DAT", 35));
  EXPECT_EQ(std::string(state().open_file_name.begin(), state().open_file_name.end()), padded("JOB.JCL PAUSE", 79));
}

TEST_F(JclReader, AReadThatFailsCountsAsNoCard) {
  // /proc/self/mem opens, but reading it from its start fails: the reader
  // ends as for an empty file instead of reading on.
  if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no /proc/self/mem";
  rt::set_command_line("/proc/self/mem");
  utility().attach_file_areas();
  utility().read_command_line();
  // The reader ends the process, so the call runs in a child. Its console output goes to the
  // shared file and can be compared afterwards.
  EXPECT_EXIT(utility().read_jcl_file(), ::testing::ExitedWithCode(12), "");
  EXPECT_EQ(console(),
            "VELTRIX ABEND - EXECUTION TERMINATED\nBATCH JCL FILE EMPTY - " + padded("/PROC/SELF/MEM", 79) + "\n");
}

// tail is the command line as typed, while console shows it in upper case. pveltrix chooses the
// build, which decides whether the ending waits for Enter without being told to.
struct MissingCase {
  const char* what;
  bool pveltrix;
  bool file_exists;
  std::string tail;
  std::string console;
};

class MissingJcl : public UtilityTest {};

TEST_F(MissingJcl, EndsWithTheTwoLinesAndExitCode12) {
  // The messages print the name area at its full 79 characters, so the padding belongs to the
  // expected text. For the empty file the area also contains the word PAUSE.
  const std::string name79 = padded("NONE.JCL", 79);
  const std::string empty79 = padded("EMPTY.JCL PAUSE", 79);
  const MissingCase cases[] = {
      {"missing", false, false, "none.jcl",
       "VELTRIX ABEND - EXECUTION TERMINATED\nBATCH JCL DSN NOT FOUND - " + name79 + "\n"},
      {"empty, with PAUSE", false, true, "empty.jcl pause",
       "VELTRIX ABEND - EXECUTION TERMINATED\nBATCH JCL FILE EMPTY - " + empty79 + "\nHIT ENTER TO CONTINUE  \n\a"},
      {"missing, PVELTRIX always waits", true, false, "none.jcl",
       "VELTRIX ABEND - EXECUTION TERMINATED\nBATCH JCL DSN NOT FOUND - " + name79 + "\nHIT ENTER TO CONTINUE  \n\a"},
  };
  for (const MissingCase& c : cases) {
    rt::ProgramTable table;
    add_utility_modules(table, c.pveltrix ? kPveltrix : kVeltrix);
    // The empty file stays in place for the last case, which is not affected because it asks for
    // none.jcl.
    if (c.file_exists) write_file("empty.jcl", "");
    // The console file is flushed and emptied before each child starts, so that neither buffered
    // text nor an earlier case's lines appear in the comparison.
    std::fflush(out.get());
    ASSERT_EQ(ftruncate(fileno(out.get()), 0), 0);
    std::rewind(out.get());
    // Cases that end with HIT ENTER read this line; the others leave it unread.
    answer("\n");
    rt::set_command_line(c.tail);
    // The program is called from its very start here, so the choice of batch mode and the reading
    // of the options are covered along with the ending.
    EXPECT_EXIT(table.call("_PVLTRIX", {}), ::testing::ExitedWithCode(12), "") << c.what;
    EXPECT_EQ(console(), c.console) << c.what;
  }
}

}  // namespace
}  // namespace sortutil::testing
