// Holds between stations: in one process (two Database objects) and across
// processes, including a holder that is killed.
#include "data/holds.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "data/record_manager.h"
#include "tests/support/pg_server.h"
#include "tests/support/tempdir.h"

namespace inv {
namespace {

// One station: its own connection and a customer file bound to its buffer.
struct Station {
  explicit Station(const std::filesystem::path& dir)
      : db(testkit::TestSource(dir)), file(db, cst) {}
  Database db;
  CSTRecord cst;
  RecordFile<CSTRecord> file;
};

class HoldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(a.file.create(), kOk);
    ASSERT_EQ(a.file.open(), kOk);
    ASSERT_EQ(b.file.open(), kOk);
    for (const char* code : {"A", "B"}) {
      a.file.clear();
      a.cst.CD = code;
      a.cst.NAME = std::string("Customer ") + code;
      ASSERT_TRUE(a.file.add());
    }
    rec_b = a.file.record_number();
    rec_a = rec_b - 1;
    b.db.set_timing(0);  // probes fail at once; the timing itself is tested below
  }

  // Station b tries to hold record n; returns the error code.
  int HoldFromB(int64_t n) {
    b.file.hold();
    const bool read = b.file.get_number(n);
    int rc = b.db.last_error();
    EXPECT_EQ(read, rc == kOk);
    b.file.release();
    return rc;
  }

  testkit::TempDir dir;
  Station a{dir.path()};
  Station b{dir.path()};
  int64_t rec_a = 0, rec_b = 0;
};

TEST_F(HoldsTest, HeldRecordFailsAfterTheTimingWithError43) {
  a.file.hold();
  ASSERT_TRUE(a.file.get_number(rec_a));

  b.db.set_timing(3);
  CSTRecord before = b.cst;
  auto start = std::chrono::steady_clock::now();
  b.file.hold();
  EXPECT_FALSE(b.file.get_number(rec_a));
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(b.db.last_error(), kRecordHeld);
  EXPECT_EQ(b.db.error_text(), "RECORD IS ALREADY HELD");
  EXPECT_EQ(b.cst, before);
  EXPECT_GE(waited, std::chrono::milliseconds(290));

  // Holds are per record, and a read without hold is not blocked.
  EXPECT_EQ(HoldFromB(rec_b), kOk);
  EXPECT_TRUE(b.file.get_number(rec_a));
  // The station that holds the record may read it again.
  a.file.hold();
  EXPECT_TRUE(a.file.get_number(rec_a));
}

TEST_F(HoldsTest, TimingZeroFailsAtOnce) {
  a.file.hold();
  ASSERT_TRUE(a.file.get_number(rec_a));
  b.db.set_timing(0);
  EXPECT_EQ(HoldFromB(rec_a), kRecordHeld);
}

TEST_F(HoldsTest, HoldEndsOnReleaseChangeRemoveAddAndClose) {
  struct Case {
    const char* how;
    void (*end)(Station&);
  };
  const Case cases[] = {
      {"release", [](Station& s) { s.file.release(); }},
      {"change", [](Station& s) { ASSERT_TRUE(s.file.change()); }},
      {"add",
       [](Station& s) {
         s.cst.CD = "NEW";
         ASSERT_TRUE(s.file.add());
         ASSERT_TRUE(s.file.remove());
       }},
      {"close",
       [](Station& s) {
         s.file.close();
         ASSERT_EQ(s.file.open(), kOk);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    a.file.hold();
    ASSERT_TRUE(a.file.get_number(rec_a));
    ASSERT_EQ(HoldFromB(rec_a), kRecordHeld);
    c.end(a);
    EXPECT_EQ(HoldFromB(rec_a), kOk);
  }
  // remove: the record is gone, and so is the hold on it.
  a.file.hold();
  ASSERT_TRUE(a.file.get_number(rec_b));
  ASSERT_TRUE(a.file.remove());
  EXPECT_FALSE(b.db.holds().held_by_other(CSTDef(), rec_b));
}

TEST_F(HoldsTest, HoldEndsWithTheStation) {
  {
    Station c(dir.path());
    ASSERT_EQ(c.file.open(), kOk);
    c.file.hold();
    ASSERT_TRUE(c.file.get_number(rec_a));
    ASSERT_EQ(HoldFromB(rec_a), kRecordHeld);
  }
  EXPECT_EQ(HoldFromB(rec_a), kOk);
}

TEST_F(HoldsTest, HoldOnlyAppliesToTheNextRead) {
  a.file.hold();
  ASSERT_TRUE(a.file.get_number(rec_a));
  ASSERT_TRUE(a.file.get_number(rec_b));  // not held: hold() was used up
  EXPECT_EQ(HoldFromB(rec_b), kOk);
  EXPECT_EQ(HoldFromB(rec_a), kRecordHeld);
  // A new hold moves to the record it reads.
  a.file.hold();
  ASSERT_TRUE(a.file.get_number(rec_b));
  EXPECT_EQ(HoldFromB(rec_a), kOk);
  EXPECT_EQ(HoldFromB(rec_b), kRecordHeld);
}

TEST_F(HoldsTest, SequentialReadWithHoldStopsAtHeldRecord) {
  a.file.hold();
  a.file.set(CST_KEY);
  ASSERT_TRUE(a.file.next());
  ASSERT_EQ(a.cst.CD.str(), "A");

  b.file.set(CST_KEY);
  b.file.hold();
  EXPECT_FALSE(b.file.next());
  EXPECT_EQ(b.db.last_error(), kRecordHeld);
  // The failed read did not move the cursor.
  a.file.release();
  b.file.hold();
  ASSERT_TRUE(b.file.next());
  EXPECT_EQ(b.cst.CD.str(), "A");
}

TEST_F(HoldsTest, WaitingStationReadsTheRecordAsTheHolderLeftIt) {
  a.file.hold();
  ASSERT_TRUE(a.file.get_number(rec_a));
  b.db.set_timing(50);
  std::thread waiter([&] {
    b.file.hold();
    EXPECT_TRUE(b.file.get_number(rec_a));
  });
  // Let b start waiting, then change the record (which ends a's hold).
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  a.cst.NAME = "Changed while held";
  ASSERT_TRUE(a.file.change());
  waiter.join();
  EXPECT_EQ(b.db.last_error(), kOk);
  EXPECT_EQ(b.cst.NAME.str(), "Changed while held");
  EXPECT_TRUE(a.db.holds().held_by_other(CSTDef(), rec_a));
}

// A child process that holds record n and then waits to be told or killed.
pid_t StartHolder(const std::filesystem::path& dir, int64_t n, int* release_fd) {
  int ready[2], release[2];
  if (pipe(ready) != 0 || pipe(release) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(release[1]);
    Station s(dir);
    char ok = 'n';
    if (s.file.open() == kOk) {
      s.file.hold();
      if (s.file.get_number(n)) ok = 'y';
    }
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    char c;
    if (read(release[0], &c, 1) == 1) s.file.release();
    if (read(release[0], &c, 1) < 0) _exit(3);  // until the parent closes
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char ok = 'n';
  if (read(ready[0], &ok, 1) != 1 || ok != 'y') {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  close(ready[0]);
  *release_fd = release[1];
  return pid;
}

TEST_F(HoldsTest, HoldBetweenProcessesAndKilledHolder) {
  int release_fd = -1;
  pid_t child = StartHolder(dir.path(), rec_a, &release_fd);
  ASSERT_GT(child, 0);
  b.db.set_timing(1);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(HoldFromB(rec_a), kRecordHeld);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));
  b.db.set_timing(0);
  EXPECT_EQ(HoldFromB(rec_b), kOk);

  // The holder lets go: the hold is free for this process.
  char c = 'r';
  ASSERT_EQ(write(release_fd, &c, 1), 1);
  bool freed = false;
  for (int i = 0; i < 500 && !freed; ++i) {
    freed = !b.db.holds().held_by_other(CSTDef(), rec_a);
    if (!freed) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(freed);
  close(release_fd);
  waitpid(child, nullptr, 0);

  // A holder killed while it holds: its hold dies with it.
  child = StartHolder(dir.path(), rec_a, &release_fd);
  ASSERT_GT(child, 0);
  EXPECT_EQ(HoldFromB(rec_a), kRecordHeld);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(release_fd);
  // On a database server the holder's session ends a moment after its
  // process: wait for that, as for the release above, then take the hold.
  freed = false;
  for (int i = 0; i < 500 && !freed; ++i) {
    freed = !b.db.holds().held_by_other(CSTDef(), rec_a);
    if (!freed) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(freed);
  EXPECT_EQ(HoldFromB(rec_a), kOk);
}

TEST(HoldOffsetTest, EveryFileHasItsOwnRange) {
  EXPECT_NE(HoldOffset(CSTDef(), 1), HoldOffset(INVDef(), 1));
  EXPECT_NE(HoldOffset(CSTDef(), 1), HoldOffset(CSTDef(), 2));
  EXPECT_LT(HoldOffset(CSTDef(), int64_t{1} << 39), HoldOffset(INVDef(), 1));
}

TEST_F(HoldsTest, HoldInsideATransactionFailsAtOnceInsteadOfWaiting) {
  a.file.hold();
  ASSERT_TRUE(a.file.get_number(rec_a));
  b.db.set_timing(1);
  {
    Transaction t = b.db.transaction();
    ASSERT_TRUE(t.active());
    b.file.hold();
    EXPECT_FALSE(b.file.get_number(rec_a));
    EXPECT_EQ(b.db.last_error(), kRecordHeld);
  }
  EXPECT_EQ(b.db.holds().waits(), 0);
  // Outside a transaction the same read waits its timing first.
  b.file.hold();
  EXPECT_FALSE(b.file.get_number(rec_a));
  EXPECT_EQ(b.db.last_error(), kRecordHeld);
  EXPECT_EQ(b.db.holds().waits(), 1);
  EXPECT_FALSE(b.db.holds().waiting());
}

}  // namespace
}  // namespace inv
