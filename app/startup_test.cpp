// Start-up: the files it creates and opens, the routing configuration and
// the current printer, the rebuild of damaged routing keys, and the stop on
// a routing file that cannot be opened.
#include "app/startup.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "data/sqlite_storage.h"
#include "tests/support/app_test_support.h"

namespace inv {
namespace {

using testkit::App;
using testkit::RowText;

// Runs INVOICE until the key script runs out. Returns the exit status of
// the ProgramExit that ended it, or nullopt when INVOICE returned (the
// operator confirmed the exit).
std::optional<int> RunInvoice(App& app, const MenuSetup& menu = {}) {
  try {
    INVOICE(app.st, menu);
    return std::nullopt;
  } catch (const ui::ProgramExit& e) {
    return e.status;
  }
}

// The title fills columns 32 to 50 exactly, 19 characters, so a menu drawn one column off does not
// count as shown.
bool ShowsMenu(const ui::Grid& g) { return RowText(g, 6, 32, 50) == "M A I N     M E N U"; }

TEST(StartupTest, FirstRunInEmptyDirectoryCreatesEveryFileAndShowsTheMenu) {
  App app;
  // The comparison with 0 also fails on nullopt, so it proves that the start-up reached a key wait
  // and did not simply return.
  EXPECT_EQ(RunInvoice(app), 0);  // the keys ran out while the menu waited

  // CreateMissingFiles closes each file after making it, so finding them open shows that the open
  // steps after it ran as well.
  for (FileBase* f : app.st.files()) {
    SCOPED_TRACE(f->def().table);
    EXPECT_TRUE(f->is_open());
    EXPECT_EQ(f->quick_check(), kOk);
  }
  // Record 1 is already made by CreateMissingFiles, so ReadConfiguration finds it. Its blank
  // LASTPNTR selects slot D, which is blank too, and that is where the blank printer and port
  // below come from.
  EXPECT_EQ(app.st.QV5CNFG.count(), 1);
  ASSERT_TRUE(app.st.QV5CNFG.get_number(1));
  EXPECT_EQ(app.st.CFG, CFGRecord{});
  EXPECT_TRUE(app.st.CurrentPrinter.blank());
  EXPECT_TRUE(app.st.CurrentPort.blank());
  EXPECT_EQ(app.st.ReportFileName.str(), "device.prn");
  EXPECT_EQ(app.st.db.timing(), 60);
  // Compared with the function rather than a fixed path, because the result depends on
  // INVOICE_HELP and on where the test program lies.
  EXPECT_EQ(app.console.help_file(), HelpFilePath());
  ASSERT_FALSE(app.backend.presented.empty());
  EXPECT_TRUE(ShowsMenu(app.backend.presented.back()));

  // The printer and port lists get their first contents.
  EXPECT_EQ(app.st.QV5PNTR.count(), 3);
  // The key value goes into the file's record buffer first; get() then looks it up by that key and
  // loads the rest of the record.
  app.st.PRN.ID = "EPSON FX SERIES";
  ASSERT_TRUE(app.st.QV5PNTR.get(PRN_PNTR_KEY));
  EXPECT_EQ(app.st.PRN.SETUPX().str(), "\x1B@");
  EXPECT_EQ(app.st.QV5PORT.count(), 4);

  // A second start finds everything in place and adds nothing.
  App again(app.dir);
  // Creation is skipped when no file is missing and record 1 exists, so the counts must stay at 1,
  // 3 and 4. The first App is still alive here, so the second start shares the directory with it.
  EXPECT_EQ(RunInvoice(again), 0);
  EXPECT_EQ(again.st.QV5CNFG.count(), 1);
  EXPECT_EQ(again.st.QV5PNTR.count(), 3);
  EXPECT_EQ(again.st.QV5PORT.count(), 4);
}

TEST(StartupTest, WaitWindowOnTheClearedScreen) {
  App app;
  // Stale text in a colour of its own, put outside the wait window, so that a start-up which
  // failed to blank the screen would be caught by the loop below.
  app.console.put(3, 3, "left over", 0x4E);
  RunInvoice(app);
  ASSERT_FALSE(app.backend.presented.empty());
  // INVOICE blanks the screen without a refresh of its own, so the first screen presented already
  // carries the finished wait window.
  const ui::Grid& g = app.backend.presented.front();
  EXPECT_EQ(RowText(g, 5, 22, 60), "┌─────────────────────────────────────┐");
  EXPECT_EQ(RowText(g, 6, 22, 60), "│     Wait... Checking Data Files     │");
  EXPECT_EQ(RowText(g, 7, 22, 60), "└─────────────────────────────────────┘");
  for (int r = 1; r <= ui::kRows; ++r) {
    for (int c = 1; c <= ui::kCols; ++c) {
      // The window has 3 rows and 39 columns from row 5, column 22, hence rows 5 to 7 and columns
      // 22 to 60.
      bool in_window = r >= 5 && r <= 7 && c >= 22 && c <= 60;
      bool in_bar = r == 6 && c >= 25 && c <= 58;  // columns 4 to 37 of the window
      // The bar lies inside the window, so it has to be tested first; otherwise its cells would be
      // expected in the window's colour.
      uint8_t want = in_bar ? 0x31 : in_window ? 0x1B : 0x07;
      ASSERT_EQ(g.at(r, c).attr, want) << "row " << r << " col " << c;
      if (!in_window) {
        ASSERT_EQ(g.at(r, c).ch, ' ') << "row " << r << " col " << c;
      }
    }
  }
}

TEST(StartupTest, CurrentPrinterComesFromTheSlotNamedByLastPrinter) {
  struct Case {
    const char* last;
    const char* printer;
    const char* port;
  };
  // Slot D is the fallback: an empty LASTPNTR and an unknown letter such as X both end there, just
  // as D does.
  const Case cases[] = {
      {"A", "Printer A", "LPT1"}, {"B", "Printer B", "LPT2"}, {"C", "Printer C", "COM1"},
      {"D", "Printer D", "LPT3"}, {"", "Printer D", "LPT3"},  {"X", "Printer D", "LPT3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("LASTPNTR \"") + c.last + "\"");
    // Declared outside the inner block so that the directory outlives the App that prepares it and
    // the start-up then reads the same database.
    testkit::TempDir dir;
    {
      App setup(dir.path());
      ASSERT_EQ(setup.st.open_all(), kOk);
      CFGRecord& cfg = setup.st.CFG;
      cfg.LASTPNTR = c.last;
      cfg.PNTRA = "Printer A";
      cfg.PORTA = "LPT1";
      cfg.PNTRB = "Printer B";
      cfg.PORTB = "LPT2";
      cfg.PNTRC = "Printer C";
      cfg.PORTC = "COM1";
      cfg.PNTRD = "Printer D";
      cfg.PORTD = "LPT3";
      ASSERT_TRUE(setup.st.QV5CNFG.add());
      // ReadConfiguration looks at record 1 only, so the case would test nothing if the prepared
      // record had another number.
      ASSERT_EQ(setup.st.QV5CNFG.record_number(), 1);
    }
    App app(dir.path());
    RunInvoice(app);
    EXPECT_EQ(app.st.CurrentPrinter.str(), c.printer);
    EXPECT_EQ(app.st.CurrentPort.str(), c.port);
    EXPECT_EQ(app.st.QV5CNFG.count(), 1);
  }
}

TEST(StartupTest, ConfigurationWithoutRecordOneGetsABlankRecordOne) {
  testkit::TempDir dir;
  {
    App setup(dir.path());
    ASSERT_EQ(setup.st.open_all(), kOk);
    setup.st.CFG.LASTPNTR = "A";
    setup.st.CFG.PNTRA = "Old";
    ASSERT_TRUE(setup.st.QV5CNFG.add());
    ASSERT_TRUE(setup.st.QV5CNFG.add());
    ASSERT_TRUE(setup.st.QV5CNFG.get_number(1));
    // With record 1 gone, record 2 remains and names slot A with the printer "Old". The start-up
    // must add a blank record under number 1 exactly, giving a count of 2, and must not take its
    // printer from record 2.
    ASSERT_TRUE(setup.st.QV5CNFG.remove());
  }
  App app(dir.path());
  EXPECT_EQ(RunInvoice(app), 0);
  EXPECT_TRUE(ShowsMenu(app.backend.presented.back()));
  EXPECT_EQ(app.st.QV5CNFG.count(), 2);
  ASSERT_TRUE(app.st.QV5CNFG.get_number(1));
  EXPECT_EQ(app.st.CFG, CFGRecord{});
  EXPECT_TRUE(app.st.CurrentPrinter.blank());
  EXPECT_TRUE(app.st.CurrentPort.blank());
  // The next start finds record 1 and adds nothing.
  App again(dir.path());
  EXPECT_EQ(RunInvoice(again), 0);
  EXPECT_EQ(again.st.QV5CNFG.count(), 2);
}

// Overwrites the last 64 bytes of the root page of an index in the
// database file, as a torn write would.
void DamageIndex(const std::filesystem::path& dir, const std::string& index) {
  std::filesystem::path file = dir / kDatabaseFileName;
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  // The damage is done in the raw file, so the index's root page number and the page size are
  // needed to work out the byte offset.
  std::string sql =
      "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
      "WHERE name = ?1";
  ASSERT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
  sqlite3_bind_text(s, 1, index.c_str(), -1, SQLITE_TRANSIENT);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  int64_t root = sqlite3_column_int64(s, 0);
  int64_t page_size = sqlite3_column_int64(s, 1);
  // The statement is finalized first because sqlite3_close refuses to close a connection that
  // still has one.
  sqlite3_finalize(s);
  sqlite3_close(raw);
  std::string zeros(64, '\0');
  int fd = ::open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // SQLite numbers pages from 1, so page n ends at byte n * page_size. With root 5 and 4096-byte
  // pages the write starts at 20480 - 64 = 20416. SQLite fills a page with entries from its end
  // backwards, so these bytes hold index entries.
  ASSERT_EQ(pwrite(fd, zeros.data(), zeros.size(), root * page_size - 64),
            static_cast<ssize_t>(zeros.size()));
  ::close(fd);
}

TEST(StartupTest, DamagedPortKeysAreRebuiltWithTheMessageOnTheBottomRow) {
  testkit::TempDir dir;
  {
    App setup(dir.path());
    ASSERT_EQ(setup.st.open_all(), kOk);
    for (int i = 0; i < 40; ++i) {
      setup.st.POR.NAME = fmt::format("P{}", i);
      ASSERT_TRUE(setup.st.QV5PORT.add());
    }
  }  // closed: the database file holds everything
  DamageIndex(dir.path(), "QV5PORT_PORT_KEY");

  App app(dir.path());
  EXPECT_EQ(RunInvoice(app), 0);

  // Centre pads the text to the full 80 columns, so it can be compared with the whole bottom row.
  const std::string message = ui::Centre("REBUILDING KEY FILES FOR QV5PORT", 80);
  const auto& shown = app.backend.presented;
  size_t at = 0;
  while (at < shown.size() && RowText(shown[at], 25) != message) ++at;
  ASSERT_LT(at, shown.size()) << "the rebuild message was never shown";
  for (int c = 1; c <= ui::kCols; ++c) EXPECT_EQ(shown[at].at(25, c).attr, 0x70) << "col " << c;
  EXPECT_EQ(RowText(shown[at], 6, 22, 60), "│     Wait... Checking Data Files     │");
  // WithMessage refreshes once with the message and once after blanking the row, so the very next
  // screen must show the row empty and in the plain colour.
  ASSERT_LT(at + 1, shown.size());
  EXPECT_EQ(RowText(shown[at + 1], 25), std::string(80, ' '));
  for (int c = 1; c <= ui::kCols; ++c) EXPECT_EQ(shown[at + 1].at(25, c).attr, 0x07);
  // Only the damaged file may be announced; the other two routing files pass their check and are
  // left alone.
  for (const ui::Grid& g : shown)
    for (const char* other : {"QV5CNFG", "QV5PNTR"})
      EXPECT_EQ(RowText(g, 25).find(other), std::string::npos);
  EXPECT_TRUE(ShowsMenu(shown.back()));

  EXPECT_EQ(app.st.QV5PORT.quick_check(), kOk);
  EXPECT_EQ(app.st.db.check_all(), "");
  // Still 40, not 44: the four standard ports are added only when the port file is newly created.
  EXPECT_EQ(app.st.QV5PORT.count(), 40);
  // The lower-case name finds P17, so the rebuilt key still ignores case.
  app.st.POR.NAME = "p17";
  EXPECT_TRUE(app.st.QV5PORT.get(POR_PORT_KEY));
}

TEST(StartupTest, RoutingFileThatCannotBeOpenedStopsForGood) {
  testkit::TempDir dir;
  {
    std::ofstream junk(dir.path() / kDatabaseFileName, std::ios::binary);
    // These bytes are no SQLite database, so every open fails. Application files leave that error
    // unreported, which makes QV5CNFG, the first routing file opened, the one named in the stop
    // window.
    junk << std::string(8192, 'x');
  }
  App app(dir.path());
  ASSERT_FALSE(app.st.db.ok());
  const std::string expected = "'QV5CNFG: " + ErrorText(app.st.db.open_error()) + "'";
  // Enter twice: the same stop window each time; Esc ends the program.
  app.backend.feed("{Enter}{Enter}{Esc}");
  EXPECT_EQ(RunInvoice(app), ui::kStopExitStatus);
  EXPECT_EQ(app.backend.keys_read, 3);

  int stops = 0;
  for (const ui::Grid& g : app.backend.presented) {
    EXPECT_FALSE(ShowsMenu(g));
    bool stop = false;
    for (int r = 1; r <= ui::kRows; ++r)
      stop = stop || RowText(g, r).find(expected) != std::string::npos;
    if (stop) ++stops;
  }
  // One stop window at first and one more after each of the two Enters; Esc then leaves from the
  // third.
  EXPECT_EQ(stops, 3);
}

TEST(StartupTest, RoutingFileThatCannotBeCreatedStopsWithTheReason) {
  testkit::TempDir dir;
  {
    App setup(dir.path());
    ASSERT_EQ(setup.st.open_all(), kOk);
  }
  {
    // Something else holds the port file's name, so it is missing and
    // cannot be made either.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / kDatabaseFileName).c_str(), &raw), SQLITE_OK);
    // The failed create makes CreateMissingFiles give up silently. OpenRoutingFile then tries
    // again and reports the error of its own create, not the "not found" of the open before it.
    ASSERT_EQ(sqlite3_exec(raw, "DROP TABLE QV5PORT; CREATE VIEW QV5PORT AS SELECT 1 AS X", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  App app(dir.path());
  app.backend.feed("{Esc}");
  EXPECT_EQ(RunInvoice(app), ui::kStopExitStatus);
  bool told = false;
  for (const ui::Grid& g : app.backend.presented) {
    for (int r = 1; r <= ui::kRows; ++r) {
      EXPECT_EQ(RowText(g, r).find("FILE NOT FOUND"), std::string::npos);
      told = told ||
             RowText(g, r).find("'QV5PORT: " + ErrorText(kOtherError) + "'") != std::string::npos;
    }
  }
  EXPECT_TRUE(told);
}

// Runs SQL on the database with a plain connection, as the sqlite3 tool.
void Sql(const std::filesystem::path& dir, const std::string& sql) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((dir / kDatabaseFileName).c_str(), &raw), SQLITE_OK);
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
  ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  sqlite3_close(raw);
}

// The index at which the bottom row first shows `message`, or the count of
// screens when it never does.
size_t FirstWith(const std::vector<ui::Grid>& shown, const std::string& message) {
  size_t at = 0;
  while (at < shown.size() && RowText(shown[at], 25) != ui::Centre(message, 80)) ++at;
  return at;
}

TEST(StartupTest, MissingKeyOfAnApplicationFileIsRebuiltWithTheMessage) {
  inv::testkit::TempDir dir;
  {
    App setup(dir.path());
    ASSERT_EQ(setup.st.open_all(), kOk);
    setup.st.CST.CD = "A1";
    ASSERT_TRUE(setup.st.CSTMST.add());
  }
  // A generator killed while building keys, or an index dropped by hand.
  Sql(dir.path(), "DROP INDEX CSTMST_KEY; DROP INDEX INVITM_INVNOKEY");

  App app(dir.path());
  EXPECT_EQ(RunInvoice(app), 0);
  const auto& shown = app.backend.presented;
  EXPECT_LT(FirstWith(shown, "REBUILDING KEY FILES FOR CSTMST"), shown.size());
  EXPECT_LT(FirstWith(shown, "REBUILDING KEY FILES FOR INVITM"), shown.size());
  // An index equal to the number of screens means the message never appeared: a file whose keys
  // are intact is not rebuilt.
  EXPECT_EQ(FirstWith(shown, "REBUILDING KEY FILES FOR ITMMST"), shown.size());
  EXPECT_TRUE(ShowsMenu(shown.back()));
  EXPECT_EQ(RowText(shown.back(), 25).find("REBUILDING"), std::string::npos);
  EXPECT_EQ(app.st.db.check_schema(), "");
  // "a1" collides with the stored "A1", which shows that the rebuilt index is there again, unique
  // and blind to case.
  app.st.CST.CD = "a1";
  EXPECT_FALSE(app.st.CSTMST.add());
  EXPECT_EQ(app.st.db.last_error(), kDuplicateKey);
}

TEST(StartupTest, SharedCodesFoundWhileRebuildingAreReportedAndKept) {
  inv::testkit::TempDir dir;
  {
    App setup(dir.path());
    ASSERT_EQ(setup.st.open_all(), kOk);
  }
  // Without the unique index the database accepts both A1 and a1, which the key treats as the same
  // code, so the rebuild has to fail.
  Sql(dir.path(), "DROP INDEX CSTMST_KEY; INSERT INTO CSTMST (CD) VALUES ('A1'), ('a1'), ('B2')");
  App app(dir.path());
  app.backend.feed("{Enter}");  // past the stop window
  EXPECT_EQ(RunInvoice(app), 0);
  const auto& shown = app.backend.presented;
  bool told = false;
  for (const ui::Grid& g : shown)
    for (int r = 1; r <= ui::kRows; ++r)
      told = told || RowText(g, r).find("'CSTMST: CREATES DUPLICATE KEY'") != std::string::npos;
  EXPECT_TRUE(told);
  // Unlike a routing file, an application file shows the stop window just once, so a single Enter
  // lets the start-up go on to the menu.
  EXPECT_TRUE(ShowsMenu(shown.back()));
  // All three rows survive: the failed rebuild removes neither of the two that share a code.
  EXPECT_EQ(app.st.CSTMST.count(), 3);
  // Not written while the key is missing: no further duplicates.
  app.st.CST.CD = "A1";
  EXPECT_FALSE(app.st.CSTMST.add());
  // The refusal names the missing key rather than a duplicate, although A1 is already in the file.
  EXPECT_EQ(app.st.db.last_error(), kKeyFileMustBeRebuilt);
}

}  // namespace
}  // namespace inv
