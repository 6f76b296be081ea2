// A station killed in the middle of receipt and return saves, many times:
// a child process enters payments spread over two invoices, changes and
// deletes receipts, adds returns, changes their items and deletes them,
// through the real screens on the headless console, until it is killed.
// After every kill the database is sound and every invoice's paid amount
// is the sum of its receipts, its returned amount its return's net amount,
// no receipt names a missing invoice and no return item lacks its return.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "payments/payments.h"
#include "tests/support/payments_fixture.h"
#include "tests/support/pg_server.h"

namespace inv {
namespace {

using paytest::Fixture;
using testkit::TestStation;

// Runs `procedure` on `keys` on a station of its own, after `prepare` has
// set up the buffers and RecordAction.
template <class Prepare>
void Drive(const std::filesystem::path& dir, void (*procedure)(Station&), const std::string& keys,
           Prepare prepare) {
  ui::HeadlessBackend backend;
  ui::Console console(backend);
  console.fix_today(*DateFromYmd(2026, 12, 24));
  Station st(testkit::TestSource(dir), console);
  if (st.open_all() != kOk) _exit(2);
  if (!prepare(st)) return;
  backend.feed(keys);
  try {
    procedure(st);
  } catch (const ui::ProgramExit&) {
  }
}

bool LastRecord(FileBase& file, KeyId key) {
  file.set(key);
  return file.previous();
}

// One round of the work the killed station does; `i` counts the rounds.
void OneRound(const std::filesystem::path& dir, int i) {
  {
    // 30.00 cash: 20.00 on invoice 10, the 10.00 left on invoice 11.
    Drive(dir, RECFRM,
          "{Enter}30{Enter}{Enter}C{Enter}ACME{Enter}10{Enter}20{Enter}11{Enter}{Enter}",
          [](Station& st) {
            st.REC = RECRecord();
            st.RecordAction = kAdd;
            return true;
          });
    // The newest receipt's amount changed to 5.00.
    Drive(dir, RECFRM, "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}5{Ctrl-Enter}", [](Station& st) {
      st.RecordAction = kChange;
      return LastRecord(st.RECD, REC_KEY);
    });
    // Every other round the oldest receipt goes.
    if (i % 2)
      Drive(dir, RECFRM, "{Enter}", [](Station& st) {
        st.RecordAction = kDelete;
        st.RECD.set(REC_KEY);
        return st.RECD.next();
      });
    // A return of invoice 20: its lines copied, the first lowered to 1.
    Drive(dir, SLSRTNFRM, "{Enter}{Enter}20{Ctrl-Enter}{Enter}1{Ctrl-Enter}{Esc}", [](Station& st) {
      st.SRE = SRERecord();
      st.RecordAction = kAdd;
      return true;
    });
    // And deleted again.
    Drive(dir, SLSRTNFRM, "{Enter}", [](Station& st) {
      st.RecordAction = kDelete;
      st.SRE = SRERecord();
      st.SRE.INVNO = 20;
      return st.SRETURN.get(SRE_INVKEY);
    });
  }
}

[[noreturn]] void PayAndReturnUntilKilled(const std::filesystem::path& dir) {
  for (int i = 0;; ++i) OneRound(dir, i);
}

void MakeFixture(const std::filesystem::path& dir) {
  TestStation a(dir);
  Fixture f(a.st);
  f.Setup(100, 0, 0);
  f.Customer("ACME", "Acme");
  f.Tax("T1", "North", 7.5);
  f.Invoice(10, "ACME", {.amount = 1000000, .tax = "T1"});
  f.Invoice(11, "ACME", {.amount = 1000000, .tax = "T1"});
  f.Invoice(20, "ACME", {.amount = 100, .tax = "T1"});
  for (int k = 0; k < 4; ++k) f.Line(20, "ITEM" + std::to_string(k), 2, 10 + k, 5);
}

TEST(PaymentsCrashTest, TheRoundsDoWhatTheySay) {
  testkit::TempDir dir;
  MakeFixture(dir.path());
  TestStation a(dir.path());
  Fixture f(a.st);
  for (int i = 0; i < 2; ++i) {
    OneRound(dir.path(), i);
    f.ExpectInvariants();
  }
  // Round 0: receipts 1 (20.00 on 10) and 2 (10.00 on 11, then 5.00);
  // round 1: 3 and 4 likewise, then receipt 1 deleted.
  std::vector<RECRecord> r = f.Receipts();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].RECDNO, 2);
  EXPECT_EQ(r[0].AMTRECD.units, 500);
  EXPECT_EQ(r[1].AMTRECD.units, 2000);
  EXPECT_EQ(r[2].AMTRECD.units, 500);
  EXPECT_EQ(f.StoredInvoice(10).AMTPAID.units, 2000);
  EXPECT_EQ(f.StoredInvoice(11).AMTPAID.units, 1000);
  // The return was added (number 1, then 2 after its number came back)
  // and deleted each round.
  EXPECT_EQ(a.st.SRETURN.count(), 0);
  EXPECT_EQ(f.StoredSetup().SRNO, 0);
}

TEST(PaymentsCrashTest, KilledSavesKeepEveryInvoiceInStepWithItsReceiptsAndReturn) {
  testkit::TempDir dir;
  MakeFixture(dir.path());

  int64_t receipts_seen = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) PayAndReturnUntilKilled(dir.path());
    // A station on a server takes longer to connect and open its files.
    const int start_up = testkit::OnPostgres() ? 60 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(start_up + 20 + (round * 37) % 80));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped by itself, code " << WEXITSTATUS(status);

    TestStation a(dir.path());
    EXPECT_EQ(a.st.db.check_all(), "");
    Fixture f(a.st);
    f.ExpectInvariants();
    receipts_seen = std::max(receipts_seen, a.st.RECD.count());
    if (HasFailure()) break;
  }
  // The saves went on across the kills.
  EXPECT_GT(receipts_seen, 10);
}

}  // namespace
}  // namespace inv
