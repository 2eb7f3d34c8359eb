// End-to-end tests of the batch sort utility: the real programs veltrix and
// pveltrix run on JCL files in a temporary directory, with standard input
// scripted and the console compared byte for byte, then the output file and
// the exit code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

using common::testing::read_file;
using common::testing::TempDir;
using common::testing::write_file;

// What one run leaves behind. exit_code stays at -1 unless the child was started, waited for and
// ended by itself, so a program killed by a signal can never match an expected code, which lies
// between 0 and 255.
struct Outcome {
  int exit_code = -1;
  std::string console;
  std::string errors;
};

// Runs a program in a directory with its arguments, the typed input on its
// standard input, and KORAX_DRIVES set or not.
Outcome run_program(const std::string& program, const fs::path& dir, const std::vector<std::string>& args,
                    const std::string& typed, const std::string& drives) {
  // The child opens these paths, and starts the program, after its chdir, so dir and program have
  // to be absolute; a relative one would be looked up below the job directory.
  const fs::path in = dir / ".stdin", out = dir / ".stdout", err = dir / ".stderr";
  // Standard input is a file and not a terminal or a pipe, so a program that reads more than was
  // typed meets end of file instead of hanging the test.
  write_file(in, typed);
  pid_t pid = fork();
  if (pid == 0) {
    // The codes 120, 121 and 122 tell a failure of this setup from an exit code of the program.
    // _exit is used because the child holds a copy of the test runner's stdio buffers and exit
    // handlers, and a normal exit would flush and run them a second time.
    if (chdir(dir.c_str()) != 0) _exit(120);
    int fd_in = open(in.c_str(), O_RDONLY);
    int fd_out = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int fd_err = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd_in < 0 || fd_out < 0 || fd_err < 0) _exit(121);
    dup2(fd_in, 0);
    dup2(fd_out, 1);
    dup2(fd_err, 2);
    // The program starts with the three standard files only (whatever the
    // test runner left open), so that its files get the descriptors they
    // would have.
    close_range(3, ~0U, 0);
    // The child inherits the environment of whoever runs the tests, so the variable is removed and
    // not merely left alone when a job gives no drive table.
    if (drives.empty())
      unsetenv("KORAX_DRIVES");
    else
      setenv("KORAX_DRIVES", drives.c_str(), 1);
    // execv takes pointers to writable characters, hence the copies in name and words. The
    // pointers stay good because neither is changed once they have been taken.
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    std::vector<std::string> words = args;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // execv returns only when the program could not be started, so the line after it is reached in
    // that case alone.
    execv(program.c_str(), argv.data());
    _exit(122);
  }
  Outcome outcome;
  int status = 0;
  // A failed fork gives pid -1 and skips waitpid, which would otherwise wait for any child.
  // WEXITSTATUS means something only when WIFEXITED holds.
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.exit_code = WEXITSTATUS(status);
  outcome.console = read_file(out);
  outcome.errors = read_file(err);
  // The three capture files go before the caller looks at the directory, so that only the job's
  // own files remain there.
  fs::remove(in);
  fs::remove(out);
  fs::remove(err);
  return outcome;
}

// Makes the text exactly width characters long: a short one gets blanks on the right, a longer one
// is cut. "A1" at width 8 becomes "A1" and six blanks.
std::string padded(std::string_view text, std::size_t width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

// The first console line when the JCL file cannot be used or the engine fails; the reason follows
// on the next line. A validation failure goes the other way round, with its message first and
// kValidationAbend after it.
const std::string kAbend = "VELTRIX ABEND - EXECUTION TERMINATED\n";
// The console is compared byte for byte, so the two blanks before the line end and the bell after
// it are part of what is expected.
const std::string kHitEnter = "HIT ENTER TO CONTINUE  \n\a";
const std::string kValidationAbend = "VELTRIX ABEND - EXECUTION TERMINATED HIT ENTER TO END VELTRIX\n";
std::string sorted(int count) {
  // The count stands right-aligned in seven places with three blanks after it, 25 characters in
  // all with the label: 5 gives six blanks, "5" and three blanks. Zero shows no digit, only ten
  // blanks. A count of more than seven digits must not be passed, since 7 - digits.size() is
  // unsigned and would wrap.
  std::string digits = count == 0 ? "" : std::to_string(count);
  return "RECORDS SORTED=" + padded(std::string(7 - digits.size(), ' ') + digits, 10) + "\n";
}

// Fixed 10-byte records: 8 characters and CR LF.
std::string records(std::initializer_list<const char*> keys) {
  // The length of 10 has to agree with the LRECL=10 of the jobs. A key of more than 8 characters
  // is cut by padded, so the records after it stay in step.
  std::string bytes;
  for (const char* k : keys) bytes += padded(k, 8) + "\r\n";
  return bytes;
}

// Fixed 10-byte records: 2 key characters, a 3-byte packed number, 3 blanks
// and CR LF.
std::string packed_records(std::initializer_list<std::pair<const char*, int>> rows) {
  // The key is added as it is, without padding, so it must have exactly two characters for the
  // record to come to 2 + 3 + 3 + 2 = 10 bytes. Values run from 0 to 99999; higher digits would be
  // dropped.
  std::string bytes;
  for (const auto& [key, value] : rows) {
    // Five decimal digits go two to a byte, and the last one shares its byte with the sign C for
    // plus. The value 14 has the digits 0, 0, 0, 1, 4 and becomes the bytes 00 01 4C.
    const int digits[5] = {value / 10000 % 10, value / 1000 % 10, value / 100 % 10, value / 10 % 10, value % 10};
    bytes += key;
    bytes += static_cast<char>(digits[0] << 4 | digits[1]);
    bytes += static_cast<char>(digits[2] << 4 | digits[3]);
    bytes += static_cast<char>(digits[4] << 4 | 0x0C);
    bytes += "   \r\n";
  }
  return bytes;
}

// Neither input is in order, and their keys interleave in kSorted, so a run that read only one of
// them or just appended the second could not give the expected output. The last digit of each key
// is its rank in ascending order.
const std::string kA = records({"CHARLIE3", "ALFA0001", "ECHO0005"});
const std::string kB = records({"DELTA004", "BRAVO002"});
const std::string kSorted = records({"ALFA0001", "BRAVO002", "CHARLIE3", "DELTA004", "ECHO0005"});

// The JCL of a fixed-record job: SORTIN names, SORTOUT, DCB, optional work
// volume card, then the control statements.
std::string jcl(const std::vector<std::string>& sortin, const std::string& statements,
                const std::string& work_card = "", const std::string& dcb = "DCB=(LRECL=10,RECFM=FB)") {
  std::string text = "//SORTJOB  JOB (ACCT),'TEST'\n//STEP1    EXEC PGM=SORT\n";
  // Only the first card carries the name SORTIN. The later ones leave the name blank, which in JCL
  // concatenates their data sets to the first.
  for (std::size_t i = 0; i < sortin.size(); ++i)
    text += (i == 0 ? "//SORTIN   DD DSN=" : "//         DD DSN=") + sortin[i] + ",DISP=SHR\n";
  // The DCB stands on a card of its own after the last input name, so the jobs built here also
  // exercise parameters that come from a continuation card.
  text += "//            " + dcb + "\n";
  text += "//SORTOUT  DD DSN=OUT.DAT,DISP=(NEW,CATLG)\n";
  text += work_card;
  text += "//SYSIN    DD *\n" + statements + "/*\n";
  return text;
}

using Files = std::vector<std::pair<std::string, std::string>>;  // name ("dir/" for a directory), contents

// One run of a program on a JCL file JOB.JCL, and what it must give.
struct Job {
  explicit Job(std::string what) : what(std::move(what)) {}
  std::string what;
  std::string jcl_name = "JOB.JCL";
  // Left empty it still produces a JOB.JCL of no bytes, which is how the jobs on an empty JCL file
  // are set up.
  std::string jcl_text;
  Files file_list;
  std::vector<std::string> arg_list = {"JOB.JCL"};
  int expected_exit = 0;
  std::string expected_console;
  std::string expected_output;  // of OUT.DAT; empty: not checked
  Files expected_files;         // files that must hold these bytes after the run
  std::string drive_table;      // KORAX_DRIVES; empty: not set
  std::string program_path = VELTRIX_BINARY;
  // Empty means that the program finds end of file at its first read. Jobs that expect a prompt
  // give it a line end.
  std::string typed_input;

  // The setters return the job itself so that calls can be chained, and a second call replaces the
  // first value. In the tests, .jcl(jcl(...)) passes the result of the free function jcl to this
  // member; inside the struct the plain name would mean the member.
  Job& jcl(std::string text) { return set(jcl_text, std::move(text)); }
  Job& jcl_file(std::string name) { return set(jcl_name, std::move(name)); }
  Job& files(Files f) {
    file_list = std::move(f);
    return *this;
  }
  // Replaces the whole list, the default JOB.JCL included, so a job that adds an option has to
  // name its JCL file again.
  Job& args(std::vector<std::string> a) {
    arg_list = std::move(a);
    return *this;
  }
  Job& exit_code(int code) {
    expected_exit = code;
    return *this;
  }
  Job& console(std::string text) { return set(expected_console, std::move(text)); }
  Job& output(std::string bytes) { return set(expected_output, std::move(bytes)); }
  // The way to check files other than OUT.DAT, and inputs that a refused job must not have
  // touched. Unlike output, it also compares when the expected bytes are empty.
  Job& leaves(Files f) {
    expected_files = std::move(f);
    return *this;
  }
  Job& drives(std::string table) { return set(drive_table, std::move(table)); }
  Job& program(std::string path) { return set(program_path, std::move(path)); }
  Job& typed(std::string text) { return set(typed_input, std::move(text)); }

 private:
  Job& set(std::string& field, std::string value) {
    field = std::move(value);
    return *this;
  }
};

// Each job gets a fresh directory, so no file of one can help or disturb another. The checks are
// EXPECT and not ASSERT: a failing job is reported by its description and the rest still run.
void run_jobs(const std::vector<Job>& jobs) {
  for (const Job& job : jobs) {
    TempDir dir;
    write_file(dir.path() / job.jcl_name, job.jcl_text);
    // The entries are made in the order given, so a directory has to come before the files inside
    // it. A link may come before its target, and a relative target counts from the directory the
    // link is in.
    for (const auto& [name, bytes] : job.file_list) {
      if (name.ends_with("/"))
        fs::create_directories(dir.path() / name);
      else if (name.ends_with("@"))  // "link@": a symbolic link to the file named by the contents
        fs::create_symlink(bytes, dir.path() / name.substr(0, name.size() - 1));
      else
        write_file(dir.path() / name, bytes);
    }
    Outcome o = run_program(job.program_path, dir.path(), job.arg_list, job.typed_input, job.drive_table);
    // What the program wrote to standard error is not compared, only shown when the exit code is
    // wrong.
    EXPECT_EQ(o.exit_code, job.expected_exit) << job.what << "\n" << o.errors;
    EXPECT_EQ(o.console, job.expected_console) << job.what;
    if (!job.expected_output.empty()) {
      EXPECT_EQ(read_file(dir.path() / "OUT.DAT"), job.expected_output) << job.what;
    }
    for (const auto& [name, bytes] : job.expected_files) EXPECT_EQ(read_file(dir.path() / name), bytes) << job.what;
  }
}

// Jobs that state no exit code must end with 0; the one on the missing work directory is the
// exception here. Its status 329 does not fit in an exit code and comes out as 255.
TEST(VeltrixBatch, SortJobs) {
  const Files ab = {{"A.DAT", kA}, {"B.DAT", kB}};
  const std::string sort_1_6 = "  SORT FIELDS=(1,6,CH,A)\n";
  // Some expected outputs can be worked out by hand. With FIELDS=(7,2,A) the keys are 01, 02, 04,
  // 05 and E3, so CHARLIE3 comes last. SUM on the packed field gives AA 2 + 14 = 16 and XX 1 + 3 =
  // 4. SUM FIELDS=NONE keeps the first record read of each key. With two SORT statements the later
  // one counts: under the first, on all 8 characters, no two keys would be equal and four records
  // would remain.
  run_jobs({
      Job("the JCL of the reader's example, with its work volume mapped to a directory")
          .jcl("//SORTIN  DD DSN=A.DAT,DISP=SHR\n"
               "//         DCB=(LRECL=10,RECFM=FB)\n"
               "//         DD DSN=B.DAT\n"
               "//SORTOUT DD DSN=OUT.DAT\n"
               "//SORTWK01 DD VOL=SER=D\n" +
               sort_1_6)
          .files({{"A.DAT", kA}, {"B.DAT", kB}, {"work/", ""}})
          .console(sorted(5))
          .output(kSorted)
          .drives("D=work"),
      Job("a work volume on a drive whose directory does not exist")
          .jcl(jcl({"A.DAT"}, sort_1_6, "//SORTWK01 DD VOL=SER=D\n"))
          .files({{"A.DAT", kA}})
          .exit_code(255)
          .console(kAbend + "SORT ENDED RC= 00329     \n")
          .drives("D=missing"),
      Job("continuation cards with three SORTIN names")
          .jcl(jcl({"B.DAT", "A.DAT", "C.DAT"}, sort_1_6))
          .files({{"A.DAT", kA}, {"B.DAT", kB}, {"C.DAT", records({"AAAAAAAA"})}})
          .console(sorted(6))
          .output(records({"AAAAAAAA"}) + kSorted),
      Job("the upper-cased command line and the DSN names find their files whatever their case")
          .jcl_file("job.jcl")
          .jcl(jcl({"a.dat", "B.dat"}, sort_1_6))
          .files({{"a.DAT", kA}, {"b.dat", kB}})
          .args({"job.jcl"})
          .console(sorted(5))
          .output(kSorted),
      Job("descending order")
          .jcl(jcl({"A.DAT", "B.DAT"}, "  SORT FIELDS=(1,6,CH,D)\n"))
          .files(ab)
          .console(sorted(5))
          .output(records({"ECHO0005", "DELTA004", "CHARLIE3", "BRAVO002", "ALFA0001"})),
      Job("FORMAT= gives the format of the fields")
          .jcl(jcl({"A.DAT", "B.DAT"}, "  SORT FIELDS=(7,2,A),FORMAT=CH\n"))
          .files(ab)
          .console(sorted(5))
          .output(records({"ALFA0001", "BRAVO002", "DELTA004", "ECHO0005", "CHARLIE3"})),
      Job("SUM FIELDS=NONE keeps one record per key")
          .jcl(jcl({"A.DAT"}, "  SORT FIELDS=(1,2,CH,A)\n  SUM FIELDS=NONE\n"))
          .files({{"A.DAT", records({"XX000001", "AA000002", "XX000003", "AA000004"})}})
          .console(sorted(2))
          .output(records({"AA000002", "XX000001"})),
      Job("SUM FIELDS=NONE before the SORT statement keeps one record per key")
          .jcl(jcl({"A.DAT"}, "  SUM FIELDS=NONE\n  SORT FIELDS=(1,2,CH,A)\n"))
          .files({{"A.DAT", records({"XX000001", "AA000002", "XX000003", "AA000004"})}})
          .console(sorted(2))
          .output(records({"AA000002", "XX000001"})),
      Job("a second SORT statement keeps the SUM between them")
          .jcl(jcl({"A.DAT"}, "  SORT FIELDS=(1,8,CH,A)\n  SUM FIELDS=NONE\n  SORT FIELDS=(1,2,CH,D)\n"))
          .files({{"A.DAT", records({"XX000001", "AA000002", "XX000003", "AA000004"})}})
          .console(sorted(2))
          .output(records({"XX000001", "AA000002"})),
      Job("SUM adds the packed fields of equal keys")
          .jcl(jcl({"A.DAT"}, "  SORT FIELDS=(1,2,CH,A)\n  SUM FIELDS=(3,3,PD)\n"))
          .files({{"A.DAT", packed_records({{"XX", 1}, {"AA", 2}, {"XX", 3}, {"AA", 14}})}})
          .console(sorted(2))
          .output(packed_records({{"AA", 16}, {"XX", 4}})),
      Job("INCLUDE with the ASCII option compares as typed")
          .jcl(jcl({"A.DAT", "B.DAT"}, "  INCLUDE COND=(1,4,CH,EQ,C'ALFA',OR,1,4,CH,EQ,C'ECHO')\n" + sort_1_6))
          .files(ab)
          .args({"JOB.JCL", "ASCII"})
          .console(sorted(2))
          .output(records({"ALFA0001", "ECHO0005"})),
      Job("INCLUDE without ASCII compares in EBCDIC, which ASCII data never match")
          .jcl(jcl({"A.DAT", "B.DAT"}, "  INCLUDE COND=(1,4,CH,EQ,C'ALFA')\n" + sort_1_6))
          .files(ab)
          .console(sorted(0)),
      Job("OMIT with the ASCII option")
          .jcl(jcl({"A.DAT", "B.DAT"}, "  OMIT COND=(8,1,CH,GT,'3')\n" + sort_1_6))
          .files(ab)
          .args({"JOB.JCL", "ascii"})
          .console(sorted(3))
          .output(records({"ALFA0001", "BRAVO002", "CHARLIE3"})),
      Job("MERGE of two ordered inputs")
          .jcl(jcl({"A.DAT", "B.DAT"}, "  MERGE FIELDS=(1,1,CH,A)\n"))
          .files({{"A.DAT", records({"A1", "C1", "E1"})}, {"B.DAT", records({"B2", "D2"})}})
          .console(sorted(5))
          .output(records({"A1", "B2", "C1", "D2", "E1"})),
      Job("RECFM A sorts text lines")
          .jcl(jcl({"A.TXT"}, "  SORT FIELDS=(1,3,CH,A)\n", "", "DCB=(RECFM=A)"))
          .files({{"A.TXT", "pear\r\napple\r\nfig\r\n"}})
          .console(sorted(3))
          .output("apple\r\nfig\r\npear\r\n"),
  });
}

// Exit code 12 stands for a JCL file that cannot be used or a job refused by validation, before
// the engine sorts. Engine failures give their own status, such as 209, or 255 when it is too
// large. The "keep me" contents of OUT.DAT show that a refused job has not opened its output for
// writing.
TEST(VeltrixBatch, FailingJobs) {
  const std::string sort_1_6 = "  SORT FIELDS=(1,6,CH,A)\n";
  // X is neither A nor D. The statement is run with and without PAUSE, and the two expected
  // consoles differ only in the prompt at the end.
  const std::string bad_order = "  SORT FIELDS=(1,6,CH,X)\n";
  run_jobs({
      Job("a JCL file that does not exist")
          .args({"NONE.JCL"})
          .exit_code(12)
          .console(kAbend + "BATCH JCL DSN NOT FOUND - " + padded("NONE.JCL", 79) + "\n"),
      Job("an empty JCL file").exit_code(12).console(kAbend + "BATCH JCL FILE EMPTY - " + padded("JOB.JCL", 79) + "\n"),
      Job("an empty JCL file with PAUSE waits")
          .args({"job.jcl", "pause"})
          .exit_code(12)
          .console(kAbend + "BATCH JCL FILE EMPTY - " + padded("JOB.JCL PAUSE", 79) + "\n" + kHitEnter)
          .typed("\n"),
      Job("a SORTIN data set that does not exist")
          .jcl(jcl({"A.DAT", "NONE.DAT"}, sort_1_6))
          .files({{"A.DAT", kA}})
          .exit_code(12)
          .console("DATASET NOT FOUND        \n" + kValidationAbend),
      Job("no SORTOUT card, with PAUSE")
          .jcl("//SORTIN DD DSN=A.DAT,DCB=(LRECL=10,RECFM=F)\n" + sort_1_6)
          .files({{"A.DAT", kA}})
          .args({"JOB.JCL", "PAUSE"})
          .exit_code(12)
          .console("SORTOUT DSN REQUIRED     \n" + kValidationAbend)
          .typed("\n"),
      Job("a SORTOUT name that the engine would take only up to its '/': OUT.DAT is left alone")
          .jcl("//SORTIN DD DSN=A.DAT,DCB=(LRECL=10,RECFM=F)\n//SORTOUT DD DSN=OUT.DAT/SORTED\n" + sort_1_6)
          .files({{"A.DAT", kA}, {"OUT.DAT", "keep me\r\n"}})
          .exit_code(12)
          .console("SORTOUT DSN INVALID      \n" + kValidationAbend)
          .output("keep me\r\n"),
      Job("RECFM F without LRECL")
          .jcl(jcl({"A.DAT"}, sort_1_6, "", "DCB=(RECFM=F)"))
          .files({{"A.DAT", kA}})
          .exit_code(12)
          .console("LRECL MUST BE > ZERO     \n" + kValidationAbend),
      Job("a work volume that is no letter")
          .jcl(jcl({"A.DAT"}, sort_1_6, "//SORTWK01 DD VOL=SER=1\n"))
          .files({{"A.DAT", kA}})
          .exit_code(12)
          .console("SORT WORK DRIVE INVALID  \n" + kValidationAbend),
      Job("an INCLUDE on a packed field")
          .jcl(jcl({"A.DAT"}, "  INCLUDE COND=(1,3,PD,EQ,'1')\n" + sort_1_6))
          .files({{"A.DAT", kA}})
          .exit_code(12)
          .console("VELTRIX ONLY SUPPORTS FIELD FORMAT \"CH\" IN IN INCLUDE or OMIT CONDITIONS\n"
                   "INCLUDE/OMIT SYNTAX ERROR\n" +
                   kValidationAbend),
      Job("OUTREC is refused and the output left alone")
          .jcl(jcl({"A.DAT"}, "  SORT FIELDS=(1,6,CH,D)\n  OUTREC FIELDS=(4,3)\n"))
          .files({{"A.DAT", kA}, {"OUT.DAT", "keep me\r\n"}})
          .exit_code(12)
          .console("OUTREC NOT SUPPORTED     \n" + kValidationAbend)
          .output("keep me\r\n"),
      Job("OPTION COPY is refused")
          .jcl(jcl({"A.DAT"}, "  OPTION COPY\n"))
          .files({{"A.DAT", kA}, {"OUT.DAT", "keep me\r\n"}})
          .exit_code(12)
          .console("COPY NOT SUPPORTED       \n" + kValidationAbend)
          .output("keep me\r\n"),
      Job("a work volume that is no drive: the engine cannot make its work files")
          .jcl(jcl({"A.DAT"}, sort_1_6, "//SORTWK01 DD VOL=SER=Q\n"))
          .files({{"A.DAT", kA}})
          .exit_code(255)
          .console(kAbend + "SORT ENDED RC= 00329     \n"),
      Job("a bad order letter: the table message and the status as exit code")
          .jcl(jcl({"A.DAT"}, bad_order))
          .files({{"A.DAT", kA}})
          .exit_code(209)
          .console(kAbend + "INVALID ORDER MUST BE A/D\n"),
      Job("an engine failure with PAUSE waits")
          .jcl(jcl({"A.DAT"}, bad_order))
          .files({{"A.DAT", kA}})
          .args({"JOB.JCL", "PAUSE"})
          .exit_code(209)
          .console(kAbend + "INVALID ORDER MUST BE A/D\n" + kHitEnter)
          .typed("\n"),
  });
}

// An output that is one of the inputs under another name: a job that must
// not overwrite its input is refused as when the names are written alike,
// and a plain sort still replaces its input.
TEST(VeltrixBatch, AnOutputThatIsAnInputUnderAnotherName) {
  const std::string include = "  INCLUDE COND=(1,4,CH,EQ,C'ALFA')\n  SORT FIELDS=(1,6,CH,A)\n";
  // Puts the DCB on the SORTIN card and names input and output freely. ASCII is given because the
  // conditions on C'ALFA' are meant to match ASCII records; without it INCLUDE would select
  // nothing.
  auto same_file_job = [](const std::string& what, const std::string& sortin, const std::string& sortout,
                          const std::string& statements) {
    // The chain yields a reference to a temporary Job, but the lambda's deduced return type is Job
    // by value, so a copy is made before the temporary goes. Declaring the return type as a
    // reference would leave it dangling.
    return Job(what)
        .jcl("//SORTIN DD DSN=" + sortin + ",DCB=(LRECL=10,RECFM=F)\n//SORTOUT DD DSN=" + sortout + "\n" + statements)
        .args({"JOB.JCL", "ASCII"});
  };
  // The same text is expected for SUM and OMIT, although it names only INCLUDE.
  const std::string refused = kAbend + "IN/OUT SAME DSN - INCLUDE\n";
  // The refused jobs check through leaves that the input still holds its bytes. With C=. the name
  // C:\SAME.DAT leads to same.dat in the job directory. The last job needs a file system that
  // tells case apart: SAME.DAT and same.dat both exist there, each name takes its exact match, and
  // so the output is no input and is replaced.
  run_jobs({
      same_file_job("the same name in another case, with INCLUDE", "SAME.DAT", "same.dat", include)
          .files({{"same.dat", kA}})
          .exit_code(211)
          .console(refused)
          .leaves({{"same.dat", kA}}),
      same_file_job("a name and the same name from the current directory, with SUM", "same.dat", ".\\SAME.DAT",
                    "  SORT FIELDS=(1,2,CH,A)\n  SUM FIELDS=NONE\n")
          .files({{"same.dat", kA}})
          .exit_code(211)
          .console(refused)
          .leaves({{"same.dat", kA}}),
      same_file_job("a symbolic link to the input, with OMIT", "same.dat", "link.dat",
                    "  OMIT COND=(1,4,CH,EQ,C'ALFA')\n  SORT FIELDS=(1,6,CH,A)\n")
          .files({{"same.dat", kA}, {"link.dat@", "same.dat"}})
          .exit_code(211)
          .console(refused)
          .leaves({{"same.dat", kA}}),
      Job("a drive path and the host path of the second of two inputs")
          .jcl("//SORTIN DD DSN=A.DAT,DCB=(LRECL=10,RECFM=F)\n// DD DSN=same.dat\n//SORTOUT DD DSN=C:\\SAME.DAT\n" +
               include)
          .args({"JOB.JCL", "ASCII"})
          .files({{"A.DAT", kB}, {"same.dat", kA}})
          .drives("C=.")
          .exit_code(211)
          .console(refused)
          .leaves({{"same.dat", kA}}),
      same_file_job("the names written alike, as before", "same.dat", "same.dat", include)
          .files({{"same.dat", kA}})
          .exit_code(211)
          .console(refused)
          .leaves({{"same.dat", kA}}),
      same_file_job("a plain sort may replace its input under another name", "SAME.DAT", "same.dat",
                    "  SORT FIELDS=(1,6,CH,A)\n")
          .files({{"same.dat", kA}})
          .console(sorted(3))
          .leaves({{"same.dat", records({"ALFA0001", "CHARLIE3", "ECHO0005"})}}),
      same_file_job("another file of a name that differs only in case is no input", "SAME.DAT", "same.dat", include)
          .files({{"SAME.DAT", kA}, {"same.dat", "old\r\n"}})
          .console(sorted(1))
          .leaves({{"SAME.DAT", kA}, {"same.dat", records({"ALFA0001"})}}),
  });
}

// A SORTOUT on a drive that maps to the process's own descriptors (a DSN
// holds no "/"): P:3 is the first file the job opens after the standard
// ones, which in the final merge is its first work file. The job is refused
// when it opens the output, before a byte of that work file is lost.
TEST(VeltrixBatch, AnOutputThatOpensOneOfTheJobsOwnFilesIsRefused) {
  std::string data;  // more records than one run holds: two work files and a merge
  // 7919 and 6000 have no common factor, so the keys run through 0 to 5999 once each in scattered
  // order: 0, 1919, 3838, 5757, 1676 and so on. Without duplicates or existing order, the 60000
  // bytes give the sort real work.
  for (int i = 0; i < 6000; ++i) data += padded(std::to_string((i * 7919) % 6000), 8) + "\r\n";
  const std::string refused = kAbend + "IN/OUT SAME DSN - INCLUDE\n";
  // P:3 becomes /proc/self/fd/3. The number can be relied on because run_program closes every
  // descriptor from 3 up before the program starts, and a new file takes the lowest free one.
  auto job_into_p3 = [&](const std::string& what, const std::string& statements) {
    return Job(what)
        .jcl("//SORTIN DD DSN=IN.DAT,DCB=(LRECL=10,RECFM=F)\n//SORTOUT DD DSN=P:3\n" + statements)
        .args({"JOB.JCL", "ASCII"})
        .files({{"IN.DAT", data}})
        .drives("P=/proc/self/fd")
        .exit_code(211)
        .console(refused)
        .leaves({{"IN.DAT", data}});
  };
  // The keys are digits, so the condition NE 'X' keeps all 6000 records and the second job needs
  // its merge just as the first does.
  run_jobs({
      job_into_p3("a plain sort", "  SORT FIELDS=(1,8,CH,A)\n"),
      job_into_p3("a sort with INCLUDE", "  INCLUDE COND=(1,1,CH,NE,C'X')\n  SORT FIELDS=(1,8,CH,A)\n"),
  });
}

// JCL values longer than their fields: the cut value would be another file
// or another record length, so the job is refused instead of running on it.
TEST(VeltrixBatch, ValuesLongerThanTheirFields) {
  const std::string sort_1_6 = "  SORT FIELDS=(1,6,CH,A)\n";
  // The first 44 characters are all L, so cut_name loses the whole extension and is a different
  // file from long_name.
  const std::string long_name = std::string(44, 'L') + ".DAT";  // 48 characters
  const std::string cut_name = long_name.substr(0, 44);
  // Short enough for the limit of 44 but past the limit of 35 that holds for the first SORTIN
  // name.
  const std::string first_name = std::string(35, 'F') + ".DAT";  // 39 characters
  // Fixed 40-byte records: 38 characters and CR LF.
  auto wide = [](std::initializer_list<const char*> keys) {
    // 38 characters and the line end make the 40 bytes that LRECL=000040 has to mean.
    std::string bytes;
    for (const char* k : keys) bytes += padded(k, 38) + "\r\n";
    return bytes;
  };
  // The files under the cut names are really created, so a program that cut the name would find
  // one and sort or overwrite it instead of failing by luck. Leading zeros do not count against
  // the length field: 000040 is accepted as 40, while 123456 is refused.
  run_jobs({
      Job("LRECL=000040 is a length of 40")
          .jcl(jcl({"A.DAT"}, sort_1_6, "", "DCB=(LRECL=000040,RECFM=FB)"))
          .files({{"A.DAT", wide({"CHARLIE 3", "ALFA 1", "BRAVO 2"})}})
          .console(sorted(3))
          .output(wide({"ALFA 1", "BRAVO 2", "CHARLIE 3"})),
      Job("an LRECL of six digits does not fit the field")
          .jcl(jcl({"A.DAT"}, sort_1_6, "", "DCB=(LRECL=123456,RECFM=FB)"))
          .files({{"A.DAT", kA}})
          .exit_code(12)
          .console("MUST BE NUMERIC          \n" + kValidationAbend),
      Job("a SORTOUT name of more than 44 characters: the file of its first 44 is left alone")
          .jcl("//SORTIN DD DSN=A.DAT,DCB=(LRECL=10,RECFM=F)\n//SORTOUT DD DSN=" + long_name + "\n" + sort_1_6)
          .files({{"A.DAT", kA}, {cut_name, "keep me\r\n"}})
          .exit_code(12)
          .console("SORTOUT DSN INVALID      \n" + kValidationAbend)
          .leaves({{cut_name, "keep me\r\n"}}),
      Job("a second SORTIN name of more than 44 characters is not read as the file of its first 44")
          .jcl(jcl({"A.DAT", long_name}, sort_1_6))
          .files({{"A.DAT", kA}, {cut_name, kB}})
          .exit_code(12)
          .console("DATASET NOT FOUND        \n" + kValidationAbend),
      Job("a first SORTIN name of more than 35 characters is not read as the file of its first 35")
          .jcl(jcl({first_name}, sort_1_6))
          .files({{first_name, kA}, {first_name.substr(0, 35), kB}})
          .exit_code(12)
          .console("DATASET NOT FOUND        \n" + kValidationAbend),
  });
}

// The expected console holds the engine's control text, 1050 characters with blanks between its
// parts, and then the usual count line.
TEST(VeltrixBatch, DebugShowsTheControlTextBeforeTheRun) {
  std::string control(1050, ' ');
  // FIELDS=(1,6,CH,A) in the engine's form: the position in five digits, the length in three and
  // CH shortened to C.
  const std::string fields = "S(00001,006,C,A)";
  control.replace(0, fields.size(), fields);
  // The replacement is as long as the nine characters it covers, 1039 to 1047, so the text keeps
  // its length and the '/' falls right behind it at 1048. 00010 is the record length from
  // LRECL=10.
  control.replace(1039, 9, "R(00010) ");
  control[1048] = '/';
  run_jobs({Job("DEBUG/")
                .jcl(jcl({"A.DAT", "B.DAT"}, "  SORT FIELDS=(1,6,CH,A)\n"))
                .files({{"A.DAT", kA}, {"B.DAT", kB}})
                .args({"JOB.JCL", "DEBUG/"})
                .console(control + "\n" + sorted(5))
                .output(kSorted)
                .typed("\n")});
}

// The same kinds of job as for veltrix, run on the other program. Failures show the prompt here
// although no PAUSE is given, and a successful sort shows none although it is.
TEST(PveltrixBatch, TheOs2BuildAlwaysWaitsAndHasNoPause) {
  run_jobs({
      Job("a successful sort, PAUSE ignored")
          .jcl(jcl({"A.DAT", "B.DAT"}, "  SORT FIELDS=(1,6,CH,A)\n"))
          .files({{"A.DAT", kA}, {"B.DAT", kB}})
          .args({"JOB.JCL", "PAUSE"})
          .console(sorted(5))
          .output(kSorted)
          .program(PVELTRIX_BINARY),
      Job("a missing JCL file")
          .args({"NONE.JCL"})
          .exit_code(12)
          .console(kAbend + "BATCH JCL DSN NOT FOUND - " + padded("NONE.JCL", 79) + "\n" + kHitEnter)
          .program(PVELTRIX_BINARY)
          .typed("\n"),
      Job("a validation failure")
          .jcl(jcl({"NONE.DAT"}, "  SORT FIELDS=(1,6,CH,A)\n"))
          .exit_code(12)
          .console("DATASET NOT FOUND        \n" + kValidationAbend)
          .program(PVELTRIX_BINARY)
          .typed("\n"),
      Job("an engine failure")
          .jcl(jcl({"A.DAT"}, "  SORT FIELDS=(1,6,CH,X)\n"))
          .files({{"A.DAT", kA}})
          .exit_code(209)
          .console(kAbend + "INVALID ORDER MUST BE A/D\n" + kHitEnter)
          .program(PVELTRIX_BINARY)
          .typed("\n"),
  });
}

// Calls run_program directly because the expected bytes come from files and not from literals in a
// Job.
TEST(VeltrixBatch, TheSampleJobsRun) {
  const fs::path examples = fs::path(EXAMPLES_DIR);
  for (const char* name : {"SORT01", "SORT02"}) {
    // The samples are copied so that the .OUT file each job writes lands in a temporary directory
    // and not among the examples.
    TempDir dir;
    for (const char* ext : {".JCL", ".DAT"})
      fs::copy_file(examples / (std::string(name) + ext), dir.path() / (std::string(name) + ext));
    std::vector<std::string> args = {std::string(name) + ".JCL"};
    // Only SORT02 is run with the ASCII option; its expected output belongs to that way of
    // comparing.
    if (std::string(name) == "SORT02") args.push_back("ASCII");
    Outcome o = run_program(VELTRIX_BINARY, dir.path(), args, "", "");
    EXPECT_EQ(o.exit_code, 0) << name << o.console << o.errors;
    // Only the start of the line is checked, without the count; a wrong number of records shows up
    // in the comparison of the output files below.
    EXPECT_TRUE(o.console.starts_with("RECORDS SORTED=")) << name << o.console;
    EXPECT_EQ(read_file(dir.path() / (std::string(name) + ".OUT")),
              read_file(fs::path(EXPECTED_DIR) / (std::string(name) + ".OUT")))
        << name;
  }
}

}  // namespace
