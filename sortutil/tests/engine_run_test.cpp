// The engine run: the three texts the bridge hands to the engine (seen
// through a recording __SMFCB), the control text by position, the result
// messages, the batch console lines and exit codes.
#include <array>

#include "utility_fixture.h"

namespace sortutil::testing {
namespace {

// A state as validation leaves it before a run.
struct RunSetup {
  // '1' makes a batch run and '0' an online one; the tests switch it to see the console lines on
  // one side and the panel fields on the other.
  char batch = '1';
  std::vector<std::string> inputs = {"A.DAT", "B.DAT"};
  std::string sortout = "C.DAT";
  char recfm = 'F';
  std::string lrecl = "00080";
  // A blank means no work drive, which leaves the six work clause positions of the control text
  // blank.
  char work = ' ';
  // prepare takes the length of this text from its last closing parenthesis, so the default gives
  // 14.
  std::string sort_field_text = "00001,006,C,A)";
  std::string condition_text;  // with its trailing blank, as the translator leaves it
};

// Fixture that runs the engine step alone. prepare writes the program state directly, with no JCL,
// panel or validation before it, and the recorder put in by the constructor keeps what the engine
// would receive and answers with the status and count the test has set.
class EngineRun : public UtilityTest {
 protected:
  EngineRun() { record_engine_calls(); }

  void prepare(const RunSetup& r) {
    // The reference to the state is taken only after this cancel, so it belongs to the program
    // copy in use afterwards and not to the dropped one. Tests that prepare twice depend on this
    // order.
    programs.cancel("_PVLTRIX");
    ProgramState& s = state();
    std::fill(s.fields().begin(), s.fields().end(), ' ');
    utility().attach_file_areas();
    s.batch_mode = r.batch;
    s.operation_letter = 'S';
    std::fill(s.input_list.begin(), s.input_list.end(), ' ');
    s.input_slot_count = 0;
    for (const std::string& name : r.inputs) {
      // Input slots are 46 characters wide and lie back to back: the first name starts at offset
      // 0, the second at 46, the third at 92. A name longer than 46 would run into the next slot.
      std::copy(name.begin(), name.end(), s.input_list.begin() + 46 * s.input_slot_count);
      ++s.input_slot_count;
    }
    set_field(sortout_dsn, r.sortout);
    set_field(recfm, std::string(1, r.recfm));
    set_field(lrecl, r.lrecl);
    set_field(work_drive, std::string(1, r.work));
    std::fill(s.sort_field_text.begin(), s.sort_field_text.end(), ' ');
    std::copy(r.sort_field_text.begin(), r.sort_field_text.end(), s.sort_field_text.begin());
    // The length reaches through the last ')', so "00001,006,C,A) SUM(00020,005,P)" gives 31. Text
    // typed online has no ')': rfind then returns npos, and adding 1 wraps it to a length of 0.
    s.sort_field_text_length = static_cast<uint16_t>(r.sort_field_text.rfind(')') + 1);
    std::fill(s.condition_text.begin(), s.condition_text.end(), ' ');
    std::copy(r.condition_text.begin(), r.condition_text.end(), s.condition_text.begin());
    // The trailing blank counts: the NY condition used below is 24 characters and gets the length
    // 25.
    s.condition_text_length = static_cast<uint16_t>(r.condition_text.size());
    // This flag is a numeric 0 or 1, unlike batch_mode and the options, which hold the characters
    // '0' and '1'.
    s.conditions_present = r.condition_text.empty() ? 0 : 1;
    s.debug_option = '0';
    s.pause_option = '0';
  }

  std::string control_text() { return std::string(state().control_text.begin(), state().control_text.end()); }
};

// The control text as its positions give it (1-based ranges).
std::string layout(char op, const std::string& fields, const std::string& format_clause, const std::string& work_clause,
                   const std::string& record_clause) {
  // The area has 1050 characters. The field text and the conditions share the 1024 from offset 2
  // to 1025, and the three clauses follow at fixed offsets, so a short field text leaves blanks
  // and does not move the clauses.
  std::string text(1050, ' ');
  text[0] = op;
  text[1] = '(';
  // As many characters are replaced as are put in, which keeps the total at 1050 and the offsets
  // below valid.
  text.replace(2, fields.size(), fields);
  // Padding makes each clause fill its slot exactly: "F(CVS) " already has the seven characters,
  // while an empty clause becomes seven blanks.
  text.replace(1026, 7, padded(format_clause, 7));
  text.replace(1033, 6, padded(work_clause, 6));
  text.replace(1039, 9, padded(record_clause, 9));
  // The slash at offset 1048 ends the part meant for the engine, so comparisons with the
  // recorder's text stop after 1048 characters.
  text[1048] = '/';
  return text;
}

TEST_F(EngineRun, TheExampleJobReachesTheEngineAsLaidOut) {
  prepare({});
  // The recorder hands this back as the engine's record count, and it comes out in the console
  // line right-aligned in seven positions.
  bridge_log().answer_count = 3;
  utility().run_engine();

  const BridgeLog& log = bridge_log();
  ASSERT_EQ(log.calls, 1);
  EXPECT_EQ(log.input_list, "A.DAT+B.DAT");
  EXPECT_EQ(log.output_name, "C.DAT");
  const std::string expected = layout('S', "00001,006,C,A)", "", "", "R(00080) ");
  EXPECT_EQ(control_text(), expected);
  EXPECT_EQ(log.control_text, expected.substr(0, 1048));
  EXPECT_TRUE(log.control_text.starts_with("S(00001,006,C,A) "));
  EXPECT_TRUE(log.control_text.ends_with(" R(00080) "));
  EXPECT_EQ(console(), "RECORDS SORTED=      3   \n");
  EXPECT_EQ(state().end_of_run, '1');
}

TEST_F(EngineRun, ABatchRunHandsTheEngineTheTextsOfItsJcl) {
  struct Case {
    const char* what;
    std::string statements;
    std::string tail;
    std::string work_card;
    // Conditions belong here too, since they follow the field text directly; layout adds the
    // leading "S(".
    std::string fields;  // the control text from position 3
    std::string work_clause;
  };
  // The last two rows differ only in the ASCII option: with it the literal stays NY, without it
  // the bytes are D5 and E8, which are N and Y in EBCDIC. In every row the JCL's 1,6,CH,A arrives
  // as 00001,006,C,A, with position and length filled up with zeros and the type cut to one
  // letter.
  const Case cases[] = {
      {"the example job", "  SORT FIELDS=(1,6,CH,A)\n", "JOB.JCL", "", "00001,006,C,A)", ""},
      {"a work volume", "  SORT FIELDS=(1,6,CH,A)\n", "JOB.JCL", "//SORTWK01 DD VOL=SER=D\n", "00001,006,C,A)",
       "W(D:) "},
      {"conditions with the ASCII option", "  INCLUDE COND=(20,2,CH,EQ,'NY')\n  SORT FIELDS=(1,6,CH,A)\n",
       "JOB.JCL ASCII", "", "00001,006,C,A) INC(00020,002,C,EQ,\"NY\") ", ""},
      {"conditions translated to EBCDIC", "  INCLUDE COND=(20,2,CH,EQ,'NY')\n  SORT FIELDS=(1,6,CH,A)\n", "JOB.JCL", "",
       "00001,006,C,A) INC(00020,002,C,EQ,\"\xD5\xE8\") ", ""},
  };
  common::testing::write_file("A.DAT", "");
  common::testing::write_file("B.DAT", "");
  for (const Case& c : cases) {
    // Each case needs a fresh program, or the state left by the run before it would carry over.
    programs.cancel("_PVLTRIX");
    common::testing::write_file("JOB.JCL",
                            "//SORTIN  DD DSN=A.DAT,DISP=SHR\n"
                            "//         DCB=(LRECL=80,RECFM=FB)\n"
                            "//         DD DSN=B.DAT\n"
                            "//SORTOUT DD DSN=C.DAT\n" +
                                c.work_card + c.statements);
    // A new log sets the call counter back, so the check for one call holds for each case on its
    // own.
    bridge_log() = BridgeLog{};
    EXPECT_EQ(run(c.tail), 0) << c.what;
    const BridgeLog& log = bridge_log();
    EXPECT_EQ(log.calls, 1) << c.what;
    EXPECT_EQ(log.input_list, "A.DAT+B.DAT") << c.what;
    EXPECT_EQ(log.output_name, "C.DAT") << c.what;
    EXPECT_EQ(log.control_text, layout('S', c.fields, "", c.work_clause, "R(00080) ").substr(0, 1048)) << c.what;
  }
  // The console is not emptied between the cases, so it holds one line for each of the four; a
  // further case needs a further line here. The count is blank because the recorder reports no
  // records.
  std::string four_runs;
  for (int i = 0; i < 4; ++i) four_runs += "RECORDS SORTED=          \n";
  EXPECT_EQ(console(), four_runs);
}

TEST_F(EngineRun, ClausesFollowRecfmAndTheWorkDrive) {
  struct Case {
    char recfm;
    char work;
    std::string format_clause, work_clause, record_clause;
  };
  // Only F carries the record length, in an R clause. V and A get a format clause in its place,
  // F(CVS) or F(TXT), and the work clause depends on the drive letter alone.
  const Case cases[] = {
      {'F', ' ', "", "", "R(00080) "},
      {'V', ' ', "F(CVS) ", "", ""},
      {'A', 'D', "F(TXT) ", "W(D:) ", ""},
      {'F', 'Q', "", "W(Q:) ", "R(00080) "},
  };
  for (const Case& c : cases) {
    RunSetup r;
    r.recfm = c.recfm;
    r.work = c.work;
    prepare(r);
    utility().run_engine();
    EXPECT_EQ(control_text(), layout('S', "00001,006,C,A)", c.format_clause, c.work_clause, c.record_clause))
        << c.recfm << c.work;
  }
}

TEST_F(EngineRun, BatchConditionsFollowTheFieldTextAfterOneBlank) {
  RunSetup r;
  r.sort_field_text = "00001,006,C,A) SUM(00020,005,P)";
  r.condition_text = "INC(00020,002,C,EQ,\"NY\") ";
  prepare(r);
  utility().run_engine();
  EXPECT_EQ(control_text(),
            layout('S', "00001,006,C,A) SUM(00020,005,P) INC(00020,002,C,EQ,\"NY\") ", "", "", "R(00080) "));

  // Online runs take them too. The field text's first blank became the
  // closing parenthesis that every online field text gets.
  r.batch = '0';
  prepare(r);
  utility().run_engine();
  // The parenthesis takes the place of the blank at position 15 of the field text and is not
  // inserted, so SUM and all that follows keep their positions.
  EXPECT_EQ(control_text(),
            layout('S', "00001,006,C,A))SUM(00020,005,P) INC(00020,002,C,EQ,\"NY\") ", "", "", "R(00080) "));
}

TEST_F(EngineRun, FiveInputsAndALongOutputName) {
  RunSetup r;
  // These are the full widths, 35 for the first name and 44 for the others. Joined by four plus
  // signs they make 215 characters, with the blanks that end each slot removed.
  r.inputs = {std::string(35, 'A'), std::string(44, 'B'), std::string(44, 'C'), std::string(44, 'D'),
              std::string(44, 'E')};
  r.sortout = std::string(44, 'Z');
  prepare(r);
  utility().run_engine();
  const BridgeLog& log = bridge_log();
  EXPECT_EQ(log.input_list, std::string(35, 'A') + "+" + std::string(44, 'B') + "+" + std::string(44, 'C') + "+" +
                                std::string(44, 'D') + "+" + std::string(44, 'E'));
  EXPECT_EQ(log.output_name, std::string(44, 'Z'));
}

TEST_F(EngineRun, TypedFieldLinesGetEngineTypesAndTheirParenthesis) {
  struct Case {
    std::string typed;  // the three field lines joined
    std::string fields;
  };
  // In the last row the first typed line is filled to 67 characters. Shortening CH to C moves the
  // rest one place left, and the first blank, after "A,", becomes the parenthesis; 57 blanks then
  // remain before the second line, which gets no parenthesis of its own.
  const Case cases[] = {
      {"1,6,CH,A", "1,6,C,A)"},
      {"1,2,BI,A,3,4,PD,D", "1,2,C,A,3,4,P,D)"},
      {padded("1,6,CH,A,", 67) + "10,4,PD,D", "1,6,C,A,)" + std::string(57, ' ') + "10,4,P,D"},
  };
  for (const Case& c : cases) {
    RunSetup r;
    r.batch = '0';
    r.sort_field_text = c.typed;
    prepare(r);
    // The rewrite has to come before the run, so that the engine types already stand in the field
    // text when the control text is built from it.
    utility().rewrite_field_types();
    utility().run_engine();
    EXPECT_EQ(control_text(), layout('S', c.fields, "", "", "R(00080) ")) << c.typed;
  }
}

TEST_F(EngineRun, RewriteKeepsOnlyTheFirst256Characters) {
  RunSetup r;
  r.batch = '0';
  // LOST starts at offset 300, beyond the 256 characters that are kept. The expected text is
  // padded to 501, the whole field area, so it also shows that nothing is left behind the kept
  // part.
  r.sort_field_text = padded("1,6,CH,A", 300) + "LOST";
  prepare(r);
  utility().rewrite_field_types();
  EXPECT_EQ(std::string(state().sort_field_text.begin(), state().sort_field_text.end()), padded("1,6,C,A", 501));
}

TEST(EngineResultMessage, CountsStatusesAndTableRows) {
  struct Case {
    uint16_t status;
    uint32_t count;
    std::string message;
  };
  // The count shows its last seven digits with leading zeros blanked: 12345678 gives 2345678,
  // while 10000000 leaves only zeros and so prints blanks, just as 0 does. A status without a text
  // of its own appears as a five-digit RC.
  const Case cases[] = {
      {0, 12345678, "RECORDS SORTED=2345678   "}, {0, 0, "RECORDS SORTED=          "},
      {0, 3, "RECORDS SORTED=      3   "},        {0, 10000000, "RECORDS SORTED=          "},
      {201, 0, "SYNTAX ERROR IN SORTCNTL "},      {207, 0, "SORT ENDED RC= 00207     "},
      {10306, 0, "INCLUDE & OMIT CONFLICT  "},    {246, 0, "EOF NOT FOUND SORTWORK   "},
      {329, 0, "SORT ENDED RC= 00329     "},      {65535, 0, "SORT ENDED RC= 65535     "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine_result_message(c.status, c.count), c.message) << c.status;
    // The message line on the panel is 25 characters wide, so every message has to fill exactly
    // that.
    EXPECT_EQ(engine_result_message(c.status, c.count).size(), 25u);
  }
}

TEST_F(EngineRun, OnlineResultsStayOnThePanel) {
  RunSetup r;
  r.batch = '0';
  prepare(r);
  set_field(command_field, "SOMETHING");
  bridge_log().answer_count = 42;
  utility().run_engine();
  EXPECT_EQ(field(message_line), "RECORDS SORTED=     42   ");
  EXPECT_EQ(field(command_field), padded("", 44));  // a successful run blanks every field
  EXPECT_EQ(field(sortout_dsn), padded("", 44));
  // error_found is '1' although the run succeeded, so it cannot be read as the sign of a failed
  // run.
  EXPECT_EQ(state().error_found, '1');
  // The flag sits on the SORT mark, which is also where the panel loop tests find the cursor after
  // a finished run.
  EXPECT_EQ(utility().field_state(sort_mark).flag(), 'C');
  EXPECT_EQ(console(), "");

  prepare(r);
  // The count of 42 is still set in the log, but a status other than zero decides the message.
  bridge_log().answer_status = 209;
  utility().run_engine();
  EXPECT_EQ(field(message_line), "INVALID ORDER MUST BE A/D");
  EXPECT_EQ(field(sortout_dsn), padded("C.DAT", 44));  // kept for correction
  EXPECT_EQ(state().engine_status, 209);
  // The panel loop must go on after a failed run, so that the kept fields can be corrected.
  EXPECT_NE(state().end_of_run, '1');
}

TEST_F(EngineRun, BatchSuccessCancelsTheModules) {
  prepare({});
  utility().run_engine();
  // After a successful batch run the called modules are unloaded, while the main program stays
  // loaded and its state can still be read.
  for (const char* name : {"__SMFCB", "ABSEARCH", "IMSNUM2", "IMSAAE", "PNXSIO"})
    EXPECT_FALSE(programs.loaded(name)) << name;
  EXPECT_TRUE(programs.loaded("_PVLTRIX"));
}

TEST_F(EngineRun, DebugShowsTheControlTextAndWaits) {
  RunSetup r;
  // The text is put together in pieces because a single literal with a NUL inside would end there
  // when made into a string.
  r.sort_field_text = std::string("00001,006,") + '\0' + ",A)";  // a FORMAT never given
  prepare(r);
  state().debug_option = '1';
  // Supplies the Enter that the debug display waits for.
  answer("\n");
  utility().run_engine();
  std::string shown = layout('S', r.sort_field_text, "", "", "R(00080) ");
  EXPECT_EQ(console(), shown + "\nRECORDS SORTED=          \n");
  // The engine sees the NUL as a blank.
  EXPECT_EQ(bridge_log().control_text.substr(0, 17), "S(00001,006, ,A) ");
}

// status is what the engine answers and exit_code what the process ends with; the two part above
// 255.
struct FailureCase {
  const char* what;
  const UtilityBuild* build;
  char pause;
  uint16_t status;
  int exit_code;
  std::string console;
};

TEST_F(EngineRun, BatchFailureEndsTheProcessWithTheStatus) {
  const std::string abend = "VELTRIX ABEND - EXECUTION TERMINATED\n";
  // A status above 255 ends as 255 and not as its low byte, which for 10306 would be 66. The
  // message still follows the full status.
  const FailureCase cases[] = {
      {"a status without a table row", &kVeltrix, '0', 207, 207, abend + "SORT ENDED RC= 00207     \n"},
      {"a status above 255", &kVeltrix, '0', 10306, 255, abend + "INCLUDE & OMIT CONFLICT  \n"},
      {"with PAUSE", &kVeltrix, '1', 201, 201, abend + "SYNTAX ERROR IN SORTCNTL \nHIT ENTER TO CONTINUE  \n\a"},
      {"PVELTRIX always waits", &kPveltrix, '0', 214, 214,
       abend + "OPEN ERROR - LOCKED      \nHIT ENTER TO CONTINUE  \n\a"},
  };
  for (const FailureCase& c : cases) {
    // Each case has its own program table because the build differs between them, while the
    // fixture's table is set up for one build.
    rt::ProgramTable table;
    add_utility_modules(table, *c.build);
    // Added after the utility's own modules, so that the name leads to the recorder and not to the
    // real bridge.
    table.add("__SMFCB", make_recording_smfcb);
    Pvltrix& utility = *static_cast<Pvltrix*>(table.load("_PVLTRIX"));
    ProgramState& s = utility.state();
    std::fill(s.fields().begin(), s.fields().end(), ' ');
    s.batch_mode = '1';
    s.operation_letter = 'S';
    s.pause_option = c.pause;
    s.input_slot_count = 1;
    std::fill(s.input_list.begin(), s.input_list.end(), ' ');
    s.input_list[0] = 'A';
    s.field(sortout_dsn)[0] = 'C';
    s.field(recfm)[0] = 'V';
    bridge_log().answer_status = c.status;
    // EXPECT_EXIT runs the call in a child process that shares this output file. It is flushed
    // first, so the child cannot write buffered text a second time, and then emptied and rewound,
    // so that only this case's lines are compared.
    std::fflush(out.get());
    ASSERT_EQ(ftruncate(fileno(out.get()), 0), 0);
    std::rewind(out.get());
    answer("\n");
    // What the child changes in memory is lost to the test; only the exit code and the console
    // file come back. The empty pattern accepts whatever goes to stderr.
    EXPECT_EXIT(utility.run_engine(), ::testing::ExitedWithCode(c.exit_code), "") << c.what;
    EXPECT_EQ(console(), c.console) << c.what;
  }
}

}  // namespace
}  // namespace sortutil::testing
