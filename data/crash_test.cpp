// A station killed in the middle of a multi-record save leaves a sound
// database in which every save is there in full or not at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>

#include "data/record_manager.h"
#include "tests/support/pg_server.h"
#include "tests/support/tempdir.h"

namespace inv {
namespace {

constexpr int kLinesPerInvoice = 5;

// Saves invoices for ever, each with its lines and the counter in the
// company record, one transaction per invoice. Never returns.
[[noreturn]] void SaveInvoicesUntilKilled(const std::filesystem::path& dir) {
  Database db(testkit::TestSource(dir));
  INVRecord inv;
  INIRecord ini;
  PRMRecord prm;
  RecordFile<INVRecord> invoices(db, inv);
  RecordFile<INIRecord> lines(db, ini);
  RecordFile<PRMRecord> setup(db, prm);
  if (invoices.open() != kOk || lines.open() != kOk || setup.open() != kOk) _exit(2);
  for (;;) {
    Transaction t = db.transaction();
    if (!setup.get_number(1)) _exit(3);
    int32_t number = prm.INVNO + 1;
    invoices.clear();
    inv.INVNO = number;
    if (!inv.INVAMT.set(number * 10.0) || !invoices.add()) _exit(4);
    for (int k = 0; k < kLinesPerInvoice; ++k) {
      lines.clear();
      ini.INVNO = number;
      ini.NOTE = "line " + std::to_string(k);
      if (!lines.add()) _exit(5);
    }
    prm.INVNO = number;
    if (!setup.change()) _exit(6);
    if (!t.commit()) _exit(7);
  }
}

TEST(CrashTest, KilledSaveIsAllOrNothing) {
  testkit::TempDir dir;
  {
    Database db(testkit::TestSource(dir.path()));
    INVRecord inv;
    INIRecord ini;
    PRMRecord prm;
    RecordFile<INVRecord> invoices(db, inv);
    RecordFile<INIRecord> lines(db, ini);
    RecordFile<PRMRecord> setup(db, prm);
    ASSERT_EQ(invoices.create(), kOk);
    ASSERT_EQ(lines.create(), kOk);
    ASSERT_EQ(setup.create(), kOk);
    ASSERT_EQ(setup.open(), kOk);
    ASSERT_TRUE(setup.add());
  }

  int32_t last_count = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) SaveInvoicesUntilKilled(dir.path());
    // A station on a server takes longer to connect and open its files
    // (round trips), more so under the sanitizers: it gets that much more
    // time, so that the kills still fall among its saves.
    const int start_up = testkit::OnPostgres() ? 40 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(start_up + 5 + (round * 17) % 45));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped by itself, code " << WEXITSTATUS(status);

    Database db(testkit::TestSource(dir.path()));
    ASSERT_TRUE(db.ok());
    EXPECT_EQ(db.check_all(), "");
    INVRecord inv;
    INIRecord ini;
    PRMRecord prm;
    RecordFile<INVRecord> invoices(db, inv);
    RecordFile<INIRecord> lines(db, ini);
    RecordFile<PRMRecord> setup(db, prm);
    ASSERT_EQ(invoices.open(), kOk);
    ASSERT_EQ(lines.open(), kOk);
    ASSERT_EQ(setup.open(), kOk);
    ASSERT_TRUE(setup.get_number(1));

    // Invoices 1..counter, each with all its lines; nothing else.
    std::map<int32_t, int> lines_of;
    lines.set(INI_INVNOKEY);
    while (lines.next()) ++lines_of[ini.INVNO];
    int32_t expected = 1;
    invoices.set(INV_NOKEY);
    while (invoices.next()) {
      ASSERT_EQ(inv.INVNO, expected);
      EXPECT_EQ(inv.INVAMT.units, inv.INVNO * 1000);
      EXPECT_EQ(lines_of[inv.INVNO], kLinesPerInvoice) << "invoice " << inv.INVNO;
      ++expected;
    }
    EXPECT_EQ(prm.INVNO, expected - 1);
    EXPECT_EQ(static_cast<int64_t>(lines_of.size()), invoices.count());
    EXPECT_GE(prm.INVNO, last_count);
    last_count = prm.INVNO;
  }
  // The saves went on across the kills.
  EXPECT_GT(last_count, 30);
}

}  // namespace
}  // namespace inv
