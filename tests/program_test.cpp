// The invoice program run as the operator's scripts run it: key scripts
// with snapshots, the exit status, the command line, the database check
// and the hand-over to the backup program.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <sstream>

#include "data/record_manager.h"
#include "data/sqlite_storage.h"
#include "station/station.h"
#include "tests/support/invoice_runner.h"
#include "tests/support/tempdir.h"
#include "ui/headless.h"

namespace {

using inv::testkit::RunInvoice;
using inv::testkit::TempDir;
using inv::testkit::WriteFile;

// The snapshots of a run, each without the trailing blanks of its lines.
std::vector<std::string> Snapshots(const std::string& out) {
  // Each entry starts with its "--- " header line, and the screen rows below it are appended until
  // the next header. A run without any {dump} therefore gives an empty list, and the tests check
  // the size before they index into it.
  std::vector<std::string> shots;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 can match only at the start of the line, so this is a prefix test. The
    // header keeps its whole text, which makes the beep count part of what a test compares.
    if (line.rfind("--- ", 0) == 0) {
      shots.push_back(line + "\n");
      continue;
    }
    // Output ahead of the first header belongs to no snapshot and is dropped.
    if (shots.empty()) continue;
    size_t end = line.find_last_not_of(' ');
    // A row of blanks becomes a bare newline instead of vanishing, so the rows below keep their
    // place when compared with kMenuScreen.
    shots.back() += (end == std::string::npos ? "" : line.substr(0, end + 1)) + "\n";
  }
  return shots;
}

// Comparing with this also demands that the run never beeped up to the snapshot. It matches only
// runs started through Clocked, because the menu shows the date and the time.
const std::string kMenuSnapshot = std::string("--- beeps 0\n") + inv::testkit::kMenuScreen;

// Pins the clock to the values drawn in kMenuScreen: 12/22/26 appears as the date and 09:05 as
// 09:05AM. Without this a menu comparison would depend on when the test runs.
std::vector<std::string> Clocked(std::vector<std::string> args) {
  args.insert(args.end(), {"--today", "12/22/26", "--now", "09:05"});
  return args;
}

// Writes a key script and returns its path.
std::string Script(const TempDir& dir, const std::string& keys) {
  // The file name is fixed, so a second call with the same directory replaces the earlier script.
  // The loops below rely on that, as each run has ended before the next script is written.
  std::filesystem::path p = dir.path() / "run.keys";
  WriteFile(p, keys);
  return p.string();
}

// Starts on an empty data directory, then opens the same directory through the library to see what
// the program left there.
TEST(ProgramTest, FirstStartCreatesTheDataFilesAndShowsTheMenu) {
  TempDir data, work;
  inv::testkit::RunResult r =
      RunInvoice(Clocked({"--data", data.str(), "--keys", Script(work, "{dump}")}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> shots = Snapshots(r.out);
  ASSERT_EQ(shots.size(), 1u) << r.out;
  EXPECT_EQ(shots[0], kMenuSnapshot);

  // Every line of a snapshot is 80 characters wide.
  std::istringstream in(r.out);
  // Snapshots has trimmed the rows, so the width must be measured on the raw output. The first
  // getline skips the header line.
  std::string line;
  std::getline(in, line);
  for (int row = 1; row <= 25 && std::getline(in, line); ++row) {
    size_t glyphs = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so each character
    // counts once. The box corner ╔ is three bytes, E2 95 94, and only E2 adds to the sum.
    for (unsigned char c : line) glyphs += (c & 0xC0) != 0x80;
    EXPECT_EQ(glyphs, 80u) << "row " << row;
  }

  // A second station on the directory, used without the program. Every file must open, and the one
  // start must have left exactly one QV5CNFG record.
  inv::ui::HeadlessBackend backend;
  inv::ui::Console console(backend);
  inv::Station st(data.path(), console);
  for (inv::FileBase* f : st.files()) EXPECT_EQ(f->open(), inv::kOk) << f->def().table;
  EXPECT_EQ(st.QV5CNFG.count(), 1);
}

// With --attributes a snapshot is followed by one line of colour attributes for each screen row,
// two hexadecimal digits per cell.
TEST(ProgramTest, AttributesFollowEachSnapshot) {
  TempDir data, work;
  inv::testkit::RunResult r =
      RunInvoice(Clocked({"--data", data.str(), "--attributes", "--keys", Script(work, "{dump}")}));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // One header, 25 text rows and 25 attribute rows make 51 lines. The header is index 0 and the
  // text takes 1 to 25, so the attributes of row n are at 26 + (n - 1).
  ASSERT_EQ(lines.size(), 51u);
  // Expands run lengths into such a line. The counts of a row must add up to 80: 26 + 29 + 25 for
  // the title bar gives 160 digits. In the legend, 4 blanks come first, then the 2 cells of "F1",
  // then the 12 of " = Help.  ( " up to the first arrow.
  auto hex = [](std::initializer_list<std::pair<int, const char*>> runs) {
    std::string s;
    for (const auto& [count, attr] : runs)
      for (int i = 0; i < count; ++i) s += attr;
    return s;
  };
  // Row 2: the title bar in blue on light grey inside the blue screen.
  EXPECT_EQ(lines[26 + 1], hex({{26, "1F"}, {29, "71"}, {25, "1F"}}));
  // Row 24: the legend with its keys in light cyan.
  EXPECT_EQ(lines[26 + 23], hex({{4, "1F"},
                                 {2, "1B"},
                                 {12, "1F"},
                                 {1, "1B"},
                                 {1, "1F"},
                                 {1, "1B"},
                                 {1, "1F"},
                                 {1, "1B"},
                                 {1, "1F"},
                                 {1, "1B"},
                                 {18, "1F"},
                                 {5, "1B"},
                                 {17, "1F"},
                                 {3, "1B"},
                                 {12, "1F"}}));
  // Row 22: the shadows under the outer blocks.
  EXPECT_EQ(lines[26 + 21], hex({{5, "1F"}, {22, "0B"}, {28, "1F"}, {22, "0B"}, {3, "1F"}}));
}

// Answering n must bring back the untouched menu, which the full comparison proves, including that
// the question is gone from the screen. The second half asks again through Ctrl-Esc and answers y,
// after which the remaining keys have no effect.
TEST(ProgramTest, TheExitIsConfirmedWithYes) {
  TempDir data, work;
  inv::testkit::RunResult r =
      RunInvoice(Clocked({"--data", data.str(), "--keys",
                          Script(work, "{Esc}n{Enter}{dump}{Ctrl-Esc}y{Enter}{dump}{Enter}")}));
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> shots = Snapshots(r.out);
  ASSERT_EQ(shots.size(), 1u);  // nothing after the confirmed exit
  EXPECT_EQ(shots[0], kMenuSnapshot);
}

TEST(ProgramTest, BadCommandLinesExitWithStatusTwo) {
  TempDir data, work;
  // The script opens with a valid key, so the message has to pick out the unknown name behind it.
  std::string bad_script = (work.path() / "bad.keys").string();
  WriteFile(bad_script, "{Enter}{Nope}");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--bogus"}, "invoice: unknown option --bogus\n"},
      {{"--today", "1/32/26"}, "invoice: --today: \"1/32/26\" is not a date (mm/dd/yy)\n"},
      {{"--keys", (work.path() / "none.keys").string()},
       "invoice: cannot read the key script " + (work.path() / "none.keys").string() + "\n"},
      {{"--keys", bad_script}, "invoice: " + bad_script + ": key script: unknown key {Nope}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args{"--data", data.str()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    inv::testkit::RunResult r = RunInvoice(args);
    // Status 2 is for a command line or key script that cannot be used. Trouble with the data
    // directory gives 1, as the next test expects.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // Only the start of the error output is compared, so the program is free to print more after
    // the message.
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message);
  }
}

TEST(ProgramTest, DataDirectoryProblemsAreRefusedClearly) {
  TempDir data, work;
  // The script is valid and asks for a snapshot, so empty output shows that the program stopped
  // before it played any keys.
  std::string script = Script(work, "{dump}");
  std::string missing = (data.path() / "nowhere").string();
  inv::testkit::RunResult r = RunInvoice({"--data", missing, "--keys", script});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "invoice: the data directory " + missing + " does not exist\n");
  EXPECT_EQ(r.out, "");

  // A SQLite file starts with a fixed header string. A file full of x lacks it, so the open must
  // fail with kInvalidData and leave the file unaccepted.
  WriteFile(data.path() / inv::kDatabaseFileName, std::string(8192, 'x'));
  r = RunInvoice({"--data", data.str(), "--keys", script});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "invoice: cannot open the database in " + data.str() + ": " +
                       inv::ErrorText(inv::kInvalidData) + "\n");
}

TEST(ProgramTest, HelpAndVersion) {
  // Neither run names a data directory or a key script: both options must answer by themselves.
  // Only the beginning of the text is fixed here.
  inv::testkit::RunResult r = RunInvoice({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Usage: invoice [OPTION]...\n", 0), 0u);
  r = RunInvoice({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("invoice ", 0), 0u);
}

TEST(ProgramTest, CheckReportsTheWholeDatabase) {
  TempDir data, work;
  inv::testkit::RunResult r = RunInvoice({"--data", data.str(), "--check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "invoice: there is no database (invoice.db) in " + data.str() + "\n");
  // A check only looks: it must not create the database it failed to find.
  EXPECT_FALSE(std::filesystem::exists(data.path() / inv::kDatabaseFileName));

  {
    // The station lives in an inner block so that it is destroyed before the program opens the
    // same file.
    inv::ui::HeadlessBackend backend;
    inv::ui::Console console(backend);
    inv::Station st(data.path(), console);
    ASSERT_EQ(st.open_all(), inv::kOk);
    for (int i = 0; i < 200; ++i) {
      // The codes differ, C0 to C199, so the customer indexes hold 200 separate entries for the
      // damage below to hit.
      st.CST.CD = fmt::format("C{}", i);
      ASSERT_TRUE(st.CSTMST.add());
    }
  }
  r = RunInvoice({"--data", data.str(), "--check"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "invoice.db: no damage found\n");

  // Zeros over the end of a customer index's root page.
  std::filesystem::path file = data.path() / inv::kDatabaseFileName;
  // Asks SQLite itself where an index of CSTMST has its root page, since neither the page number
  // nor the page size is fixed by this test.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(raw,
                               "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM "
                               "sqlite_master WHERE type = 'index' AND tbl_name = 'CSTMST' LIMIT 1",
                               -1, &s, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  int64_t root = sqlite3_column_int64(s, 0), page_size = sqlite3_column_int64(s, 1);
  // The statement goes first, because sqlite3_close refuses a connection that still has one. The
  // connection is closed before the file is changed behind SQLite's back.
  sqlite3_finalize(s);
  sqlite3_close(raw);
  int fd = ::open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  std::string zeros(64, '\0');
  // SQLite numbers pages from 1, so page r ends at byte r * page_size. With root 5 and pages of
  // 4096 the write starts at 20416 and fills the page's last 64 bytes. Cells are stored from the
  // end of a page downwards, so this overwrites index entries and leaves the page header alone.
  ASSERT_EQ(pwrite(fd, zeros.data(), zeros.size(), root * page_size - 64), 64);
  ::close(fd);

  r = RunInvoice({"--data", data.str(), "--check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("invoice.db is damaged:\n", 0), 0u) << r.out;
  // The heading alone is not enough; some detail of the damage must follow it.
  EXPECT_GT(r.out.size(), std::string("invoice.db is damaged:\n").size());
}

TEST(ProgramTest, EveryItemRunsItsProcedureOrSaysItIsNotAvailable) {
  struct Case {
    const char* item;
    const char* keys;  // from Invoice to the item
    bool available;
  };
  // The paths start on Invoice, where the menu opens. For Company Setup, three {Down} reach BackUp
  // Restore, {Right} crosses to Customers and three {Up} climb past Salespeople and Tax Rates.
  const Case cases[] = {
      {"Invoice", "", true},
      {"Price List", "{Right}", true},
      {"Sales Return", "{Down}", true},
      {"Mailing List", "{Right}{Down}", true},
      {"Amount Received", "{Down}{Down}", true},
      {"Invoice List", "{Right}{Down}{Down}", true},
      {"Company Setup", "{Down}{Down}{Down}{Right}{Up}{Up}{Up}", true},
      {"Tax Rates", "{Down}{Down}{Down}{Right}{Up}{Up}", true},
      {"Salespeople", "{Down}{Down}{Down}{Right}{Up}", true},
      {"Tax Report", "{Right}{Down}{Down}{Down}", true},
      {"Customers", "{Down}{Down}{Down}{Right}", true},
      {"Daily Report", "{Right}{Down}{Down}{Down}{Down}", true},
      {"Items", "{Down}{Down}{Down}{Right}{Down}", true},
      {"Customer Statement", "{Right}{Down}{Down}{Down}{Down}{Down}", true},
  };
  // All the runs share one data directory: the first creates the database and the later ones start
  // on it.
  TempDir data, work;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    inv::testkit::RunResult r = RunInvoice(Clocked(
        {"--data", data.str(), "--keys", Script(work, std::string(c.keys) + "{Enter}{dump}")}));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> shots = Snapshots(r.out);
    ASSERT_EQ(shots.size(), 1u) << r.out;
    std::string not_available = std::string(c.item) + " is not available yet";
    EXPECT_EQ(shots[0].find(not_available) != std::string::npos, !c.available) << shots[0];
    // Searching without the item's name also catches a message that names a different item.
    EXPECT_EQ(shots[0].find("is not available yet") != std::string::npos, !c.available);
    // The menu is closed while the item runs.
    EXPECT_EQ(shots[0].find("M A I N     M E N U"), std::string::npos) << shots[0];
  }
}

// A stand-in for the backup program: it says where it runs and with what.
const char kBackupScript[] =
    "#!/bin/sh\necho \"backup program in $(pwd) with $# argument(s): $1\"\nexit 7\n";

TEST(ProgramTest, BackUpRestoreHandsOverToTheBackupProgram) {
  TempDir data, work, bin;
  WriteFile(bin.path() / "revezaru", kBackupScript, true);
  // Three {Down} lead from Invoice to BackUp Restore.
  const std::string keys = "{Down}{Down}{Down}{Enter}{dump}";
  // The data directory appears twice because the backup program must both run in it and receive it
  // as its only argument.
  std::string expected =
      "backup program in " + data.str() + " with 1 argument(s): " + data.str() + "\n";
  struct Case {
    const char* how;
    std::vector<std::string> args;
    std::vector<std::string> env;
  };
  // Each case names the program in one way only, so each way is shown to work without the others.
  const Case cases[] = {
      {"--backup-program", {"--backup-program", (bin.path() / "revezaru").string()}, {}},
      {"INVOICE_BACKUP_PROGRAM",
       {},
       {"INVOICE_BACKUP_PROGRAM=" + (bin.path() / "revezaru").string()}},
      {"revezaru on the PATH", {}, {"PATH=" + bin.str() + ":/usr/bin:/bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::vector<std::string> args{"--data", data.str(), "--keys", Script(work, keys)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    inv::testkit::RunResult r = RunInvoice(args, c.env);
    // The backup program ran in the program's place: its output, its status,
    // and no snapshot after the hand-over.
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_EQ(r.out, expected);
  }
}

TEST(ProgramTest, BackupProgramThatCannotBeStartedLeavesTheOperatorOnTheMenu) {
  TempDir data, work, bin;
  // The file is executable but has neither a binary format nor a "#!" line, so it passes a look-up
  // and fails only when the system tries to run it.
  WriteFile(bin.path() / "garbage", "not a program\n", true);
  struct Case {
    const char* how;
    std::string program;
    std::string message;
  };
  const Case cases[] = {
      // Found missing before anything is closed.
      {"missing", "nothere", "\"nothere\" was not found on the PATH"},
      // Fails only at the start, after the session was closed: a new one
      // starts and says why.
      {"not a program", (bin.path() / "garbage").string(),
       "\"" + (bin.path() / "garbage").string() + "\" could not be started: Exec format error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The first {dump} catches the message and x dismisses it. The second shows the menu again,
    // and three {Up} undo the three {Down} before the last. Then {Esc}, y and {Enter} leave
    // normally.
    inv::testkit::RunResult r = RunInvoice(Clocked(
        {"--data", data.str(), "--backup-program", c.program, "--keys",
         Script(work, "{Down}{Down}{Down}{Enter}{dump}x{dump}{Up}{Up}{Up}{dump}{Esc}y{Enter}")}));
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> shots = Snapshots(r.out);
    // Three snapshots show that the rest of the script was still played, even where a new session
    // had to take over.
    ASSERT_EQ(shots.size(), 3u) << r.out;
    EXPECT_NE(shots[0].find(c.message), std::string::npos) << shots[0];
    EXPECT_EQ(shots[1].find(c.message), std::string::npos) << shots[1];
    EXPECT_NE(shots[1].find("M A I N     M E N U"), std::string::npos) << shots[1];
    EXPECT_EQ(shots[2], kMenuSnapshot);
  }
}

}  // namespace
