// Read-ahead of sequential reads, read snapshots and bulk loads: what a
// station reads is what the data holds, except for the documented view of
// rows read ahead or read inside a snapshot.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "data/holds.h"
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

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(a.file.create(), kOk);
    ASSERT_EQ(a.file.open(), kOk);
    ASSERT_EQ(b.file.open(), kOk);
    ASSERT_EQ(tax.create(), kOk);
    ASSERT_EQ(tax.open(), kOk);
    for (char c = 'A'; c <= 'H'; ++c) {
      a.file.clear();
      a.cst.CD = std::string(1, c);
      a.cst.NAME = Name(c);
      ASSERT_TRUE(a.file.add());
    }
  }

  static std::string Name(char code) { return fmt::format("Name of {}", code); }

  // Station b gives customer `code` the name `name`.
  void RenameFromB(char code, const std::string& name) {
    b.cst.CD = std::string(1, code);
    ASSERT_TRUE(b.file.get(CST_KEY));
    b.cst.NAME = name;
    ASSERT_TRUE(b.file.change());
  }

  int64_t RecordOf(char code) {
    b.cst.CD = std::string(1, code);
    EXPECT_TRUE(b.file.get(CST_KEY));
    return b.file.record_number();
  }

  testkit::TempDir dir;
  Station a{dir.path()};
  Station b{dir.path()};
  TAXRecord TAX;
  RecordFile<TAXRecord> tax{a.db, TAX};
};

// a has read A and B from the start of the code order; b then renames C,
// which a's first read fetched ahead. Whatever a does next, the read that
// reaches C shows b's name, unless nothing dropped the rows read ahead.
TEST_F(ReadAheadTest, RowsReadAheadAreDroppedSoThatTheFreshRecordIsRead) {
  CSTRecord second_buffer;
  RecordFile<CSTRecord> second_cst(a.db, second_buffer);  // a form's file, same station
  ASSERT_EQ(second_cst.open(), kOk);
  auto next = [&] { return a.file.next(); };
  struct Case {
    const char* what;
    std::function<void()> between;  // after reading B
    std::function<bool()> reach_c;  // the read that should give C
    bool fresh;
  };
  const Case cases[] = {
      {"nothing (C comes from the rows read ahead)", [] {}, next, false},
      {"add on another file of the station",
       [&] {
         TAX = TAXRecord{};
         TAX.CD = "T1";
         ASSERT_TRUE(tax.add());
       },
       next, true},
      {"change of the record read (B)", [&] { ASSERT_TRUE(a.file.change()); }, next, true},
      {"remove through another file object of the station",
       [&] {
         second_buffer.CD = "H";
         ASSERT_TRUE(second_cst.get(CST_KEY));
         ASSERT_TRUE(second_cst.remove());
       },
       next, true},
      {"failed add (duplicate key)",
       [&] {
         second_buffer.CD = "A";
         EXPECT_FALSE(second_cst.add());
       },
       next, true},
      {"hold", [&] { a.file.hold(); }, next, true},
      {"direction change",
       [&] {
         ASSERT_TRUE(a.file.previous());
         ASSERT_EQ(a.cst.CD.str(), "A");
         ASSERT_TRUE(a.file.next());
         ASSERT_EQ(a.cst.CD.str(), "B");
       },
       next, true},
      {"set_at on B",
       [&] {
         a.cst.CD = "B";
         a.file.set_at(CST_KEY);
         ASSERT_TRUE(a.file.next());
       },
       next, true},
      {"set_at on C",
       [&] {
         a.cst.CD = "C";
         a.file.set_at(CST_KEY);
       },
       next, true},
      {"get_number of A (the cursor stays)", [&] { ASSERT_TRUE(a.file.get_number(RecordOf('A'))); },
       next, true},
      {"skip back and forth",
       [&] {
         ASSERT_EQ(a.file.skip(-1), 1);
         ASSERT_EQ(a.file.skip(1), 1);
       },
       next, true},
      {"set and read again from the start", [&] { a.file.set(CST_KEY); },
       [&] { return a.file.next() && a.file.next() && a.file.next(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenameFromB('C', Name('C'));
    a.file.set(CST_KEY);
    ASSERT_TRUE(a.file.next());
    ASSERT_TRUE(a.file.next());
    ASSERT_EQ(a.cst.CD.str(), "B");
    RenameFromB('C', "Renamed by b");
    c.between();
    ASSERT_TRUE(c.reach_c()) << a.db.error_text();
    ASSERT_EQ(a.cst.CD.str(), "C");
    EXPECT_EQ(a.cst.NAME.str(), c.fresh ? "Renamed by b" : Name('C'));
    EXPECT_EQ(a.file.record_number(), RecordOf('C'));
    a.file.release();
    if (b.file.count() < 8) {  // put H back for the next case
      b.file.clear();
      b.cst.CD = "H";
      b.cst.NAME = Name('H');
      ASSERT_TRUE(b.file.add());
    }
  }
}

TEST_F(ReadAheadTest, RowsReadInsideARolledBackTransactionAreNotServed) {
  {
    Transaction t = a.db.transaction();
    a.file.clear();
    a.cst.CD = "BB";
    ASSERT_TRUE(a.file.add());
    a.file.set(CST_KEY);
    ASSERT_TRUE(a.file.next());  // A, with B, BB, C read ahead
    ASSERT_EQ(a.cst.CD.str(), "A");
  }  // rolled back: BB is gone
  std::string rest;
  while (a.file.next()) rest += a.cst.CD.str() + " ";
  EXPECT_EQ(rest, "B C D E F G H ");
}

TEST_F(ReadAheadTest, HeldReadInTheMiddleOfAScanLocksTheRecordItReads) {
  a.file.set(CST_KEY);
  ASSERT_TRUE(a.file.next());  // A, with B, C, D read ahead
  RenameFromB('B', "Renamed by b");
  a.file.hold();
  ASSERT_TRUE(a.file.next());
  EXPECT_EQ(a.cst.NAME.str(), "Renamed by b");
  EXPECT_TRUE(b.db.holds().held_by_other(CSTDef(), RecordOf('B')));
  // The reads after it are plain again and go on in order.
  std::string rest;
  while (a.file.next()) rest += a.cst.CD.str();
  EXPECT_EQ(rest, "CDEFGH");
  EXPECT_TRUE(b.db.holds().held_by_other(CSTDef(), RecordOf('B')));
}

// Invoices on five dates, read along the date key (duplicates ordered by
// record number) with random steps, skips, repositionings and end tests:
// every step reads what a plain list of the records in key order says,
// however the batches fall.
TEST(ReadAheadModelTest, RandomWalkAgreesWithTheKeyOrder) {
  testkit::TempDir dir;
  Database db(testkit::TestSource(dir.path()));
  INVRecord INV;
  RecordFile<INVRecord> inv(db, INV);
  ASSERT_EQ(inv.create(), kOk);
  ASSERT_EQ(inv.open(), kOk);
  std::mt19937 rng(5);
  std::vector<std::tuple<int32_t, int64_t>> order;  // (date, record number)
  {
    Transaction t = db.transaction();
    for (int i = 0; i < 300; ++i) {
      INV = INVRecord{};
      INV.INVNO = i + 1;
      INV.DATE.day = 1000 + static_cast<int32_t>(rng() % 5);
      ASSERT_TRUE(inv.add());
      order.emplace_back(INV.DATE.day, inv.record_number());
    }
    ASSERT_TRUE(t.commit());
  }
  std::sort(order.begin(), order.end());
  const int n = static_cast<int>(order.size());
  // The model's cursor: on record `at` (next reads at+1, previous at-1), in
  // the gap before record `gap` (next reads gap, previous gap-1), or at the
  // boundary that set() leaves (next reads the first, previous the last).
  enum Kind { kBoundary, kAt, kGap } kind = kBoundary;
  int i = 0;
  auto after = [&] { return kind == kAt ? i + 1 : kind == kGap ? i : 0; };  // next reads
  auto before = [&] { return kind == kAt ? i - 1 : kind == kGap ? i - 1 : n - 1; };
  inv.set(INV_DATEKEY);
  for (int step = 0; step < 4000; ++step) {
    SCOPED_TRACE(step);
    const int what = static_cast<int>(rng() % 100);
    if (what < 80) {
      const bool forward = what < 42;
      const int want = forward ? after() : before();
      const bool ok = forward ? inv.next() : inv.previous();
      ASSERT_EQ(ok, want >= 0 && want < n);
      if (ok) {
        ASSERT_EQ(INV.DATE.day, std::get<0>(order[want]));
        ASSERT_EQ(inv.record_number(), std::get<1>(order[want]));
        kind = kAt;
        i = want;
      } else {
        ASSERT_EQ(db.last_error(), kRecordNotAvailable);
        kind = kGap;
        i = forward ? n : 0;
      }
    } else if (what < 88) {
      ASSERT_EQ(inv.at_end(), after() >= n);
      ASSERT_EQ(inv.at_start(), before() < 0);
    } else if (what < 94) {
      const int k = static_cast<int>(rng() % 41) - 20;
      const int first = k > 0 ? after() : before();  // the first record passed
      const int room = k > 0 ? n - first : first + 1;
      const int moved = std::min(std::abs(k), std::max(room, 0));
      ASSERT_EQ(inv.skip(k), k == 0 ? 0 : moved);
      if (k != 0) {
        if (moved < std::abs(k)) {
          kind = kGap;
          i = k > 0 ? n : 0;
        } else {
          kind = kAt;
          i = k > 0 ? first + moved - 1 : first - moved + 1;
        }
      }
    } else if (what < 97) {
      inv.set(INV_DATEKEY);
      kind = kBoundary;
    } else {  // before the first record not less than a date
      INV.DATE.day = 999 + static_cast<int32_t>(rng() % 7);
      inv.set_at(INV_DATEKEY);
      auto it =
          std::lower_bound(order.begin(), order.end(), std::make_tuple(INV.DATE.day, int64_t{0}));
      kind = kGap;
      i = static_cast<int>(it - order.begin());
    }
  }
}

// ------------------------------------------------------------ snapshots

// Long runs of next() and previous() grow the batches to their largest
// (1024 rows on PostgreSQL): whole scans both ways, and a turn in the
// middle of a large batch, read every record in key order, none twice.
TEST(ReadAheadModelTest, LongScansAcrossTheLargestBatchesKeepTheKeyOrder) {
  testkit::TempDir dir;
  Database db(testkit::TestSource(dir.path()));
  INVRecord INV;
  RecordFile<INVRecord> inv(db, INV);
  ASSERT_EQ(inv.create(), kOk);
  ASSERT_EQ(inv.open(), kOk);
  std::mt19937 rng(11);
  std::vector<std::tuple<int32_t, int64_t>> order;  // (date, record number)
  {
    Transaction t = db.transaction();
    for (int i = 0; i < 3000; ++i) {
      INV = INVRecord{};
      INV.INVNO = i + 1;
      INV.DATE.day = 1000 + static_cast<int32_t>(rng() % 7);
      ASSERT_TRUE(inv.add());
      order.emplace_back(INV.DATE.day, inv.record_number());
    }
    ASSERT_TRUE(t.commit());
  }
  std::sort(order.begin(), order.end());
  const int n = static_cast<int>(order.size());
  auto expect_at = [&](int want) {
    ASSERT_EQ(std::make_tuple(INV.DATE.day, inv.record_number()), order[want]) << want;
  };
  inv.set(INV_DATEKEY);
  for (int want = 0; want < n; ++want) {
    ASSERT_TRUE(inv.next()) << want;
    expect_at(want);
  }
  EXPECT_FALSE(inv.next());
  for (int want = n - 1; want >= 0; --want) {
    ASSERT_TRUE(inv.previous()) << want;
    expect_at(want);
  }
  EXPECT_FALSE(inv.previous());
  // Forward far enough that the batch is the largest, then back from a
  // record in the middle of it.
  for (int want = 0; want < 2000; ++want) ASSERT_TRUE(inv.next());
  expect_at(1999);
  for (int want = 1998; want >= 1500; --want) {
    ASSERT_TRUE(inv.previous()) << want;
    expect_at(want);
  }
}

TEST_F(ReadAheadTest, ReadSnapshotShowsOneViewUntilTheStationWrites) {
  {
    ReadSnapshot snapshot = a.db.read_snapshot();
    a.cst.CD = "C";
    ASSERT_TRUE(a.file.get(CST_KEY));
    // b writes freely meanwhile: a's read transaction does not block it.
    RenameFromB('C', "Renamed by b");
    b.cst.CD = "Z";
    ASSERT_TRUE(b.file.add());
    a.cst.CD = "C";
    ASSERT_TRUE(a.file.get(CST_KEY));
    EXPECT_EQ(a.cst.NAME.str(), Name('C'));
    EXPECT_EQ(a.file.count(), 8);
    // a's own write (a single add, its own transaction) ends the view; the
    // next read sees b's writes and a's.
    TAX = TAXRecord{};
    TAX.CD = "T1";
    ASSERT_TRUE(tax.add()) << a.db.error_text();
    a.cst.CD = "C";
    ASSERT_TRUE(a.file.get(CST_KEY));
    EXPECT_EQ(a.cst.NAME.str(), "Renamed by b");
    EXPECT_EQ(a.file.count(), 9);
    EXPECT_EQ(tax.count(), 1);
    RenameFromB('C', "Renamed again");
  }
  a.cst.CD = "C";
  ASSERT_TRUE(a.file.get(CST_KEY));
  EXPECT_EQ(a.cst.NAME.str(), "Renamed again");
}

// The form's save, started by a station that is in the middle of a report:
// the write transaction starts, the held read sees the other station's
// change made after the snapshot began, and the commit succeeds.
TEST_F(ReadAheadTest, StationInAReadSnapshotStartsAWriteTransactionAndReadsFresh) {
  ReadSnapshot snapshot = a.db.read_snapshot();
  a.file.set(CST_KEY);
  ASSERT_TRUE(a.file.next());
  ASSERT_TRUE(a.file.next());  // B
  const int64_t rec_b = a.file.record_number();
  RenameFromB('B', "Renamed by b");
  a.file.hold();
  ASSERT_TRUE(a.file.get_number(rec_b));
  EXPECT_EQ(a.cst.NAME.str(), "Renamed by b");
  {
    Transaction t = a.db.transaction();
    ASSERT_TRUE(t.active()) << a.db.error_text();
    a.cst.NAME = "Saved by a";
    ASSERT_TRUE(a.file.change()) << a.db.error_text();
    ASSERT_TRUE(t.commit()) << a.db.error_text();
  }
  b.cst.CD = "B";
  ASSERT_TRUE(b.file.get(CST_KEY));
  EXPECT_EQ(b.cst.NAME.str(), "Saved by a");
  // The report goes on after the save.
  std::string rest;
  while (a.file.next()) rest += a.cst.CD.str();
  EXPECT_EQ(rest, "CDEFGH");
}

TEST_F(ReadAheadTest, HeldReadInsideASnapshotSeesTheLatestRecord) {
  ReadSnapshot snapshot = a.db.read_snapshot();
  a.cst.CD = "D";
  ASSERT_TRUE(a.file.get(CST_KEY));
  const int64_t rec_d = a.file.record_number();
  RenameFromB('D', "Renamed by b");
  ASSERT_TRUE(a.file.get_number(rec_d));
  EXPECT_EQ(a.cst.NAME.str(), Name('D'));  // the snapshot's view
  a.file.hold();
  ASSERT_TRUE(a.file.get_number(rec_d));
  EXPECT_EQ(a.cst.NAME.str(), "Renamed by b");
  EXPECT_TRUE(b.db.holds().held_by_other(CSTDef(), rec_d));
}

// ------------------------------------------------------------ bulk load

TEST(BulkLoadTest, DuplicatesFailDuringTheLoadAndEveryKeyIsBackAfterIt) {
  testkit::TempDir dir;
  Database db(testkit::TestSource(dir.path()));
  INVRecord INV;
  RecordFile<INVRecord> inv(db, INV);
  ASSERT_EQ(inv.create(), kOk);
  ASSERT_EQ(inv.open(), kOk);
  auto add = [&](int32_t no, const char* cst, int32_t day) {
    INV = INVRecord{};
    INV.INVNO = no;
    INV.CSTCD = cst;
    INV.DATE.day = day;
    return inv.add();
  };
  {
    BulkLoad load = db.bulk_load({&INVDef()});
    ASSERT_EQ(load.start_error(), kOk);
    ASSERT_TRUE(add(2, "bb", 20));
    ASSERT_TRUE(add(1, "aa", 30));
    ASSERT_TRUE(add(3, "aa", 10));
    EXPECT_FALSE(add(2, "cc", 40));  // INV:NOKEY has no duplicates
    EXPECT_EQ(db.last_error(), kDuplicateKey);
    // Another station opening the file meanwhile is told its keys are not
    // all there.
    Database other(testkit::TestSource(dir.path()));
    INVRecord buf;
    RecordFile<INVRecord> f(other, buf);
    EXPECT_EQ(f.open(), kKeyFileMustBeRebuilt);
    EXPECT_EQ(load.finish(), kOk);
  }
  Database other(testkit::TestSource(dir.path()));
  INVRecord buf;
  RecordFile<INVRecord> f(other, buf);
  ASSERT_EQ(f.open(), kOk);
  EXPECT_EQ(f.quick_check(), kOk);
  std::string by_customer, by_date;
  f.set(INV_CSTKEY);
  while (f.next()) by_customer += fmt::format("{} ", buf.INVNO);
  f.set(INV_DATEKEY);
  while (f.next()) by_date += fmt::format("{} ", buf.INVNO);
  EXPECT_EQ(by_customer, "1 3 2 ");
  EXPECT_EQ(by_date, "3 2 1 ");
  EXPECT_EQ(other.check_all(), "");
}

TEST(BulkLoadTest, LoadLeftWithoutFinishStillBuildsTheKeys) {
  testkit::TempDir dir;
  {
    Database db(testkit::TestSource(dir.path()));
    RECRecord REC;
    RecordFile<RECRecord> rec(db, REC);
    ASSERT_EQ(rec.create(), kOk);
    ASSERT_EQ(rec.open(), kOk);
    BulkLoad load = db.bulk_load({&RECDef()});
    BulkLoad joined = db.bulk_load({&RECDef()});  // joins; ends nothing
    for (int i = 1; i <= 50; ++i) {
      REC = RECRecord{};
      REC.RECDNO = i;
      REC.INVNO = 100 - i;
      ASSERT_TRUE(rec.add());
    }
    EXPECT_EQ(joined.finish(), kOk);
    Database other(testkit::TestSource(dir.path()));
    RECRecord buf;
    RecordFile<RECRecord> f(other, buf);
    EXPECT_EQ(f.open(), kKeyFileMustBeRebuilt);  // still loading
  }  // the load ends with its object, as when an exception leaves the loader
  Database db(testkit::TestSource(dir.path()));
  RECRecord REC;
  RecordFile<RECRecord> rec(db, REC);
  ASSERT_EQ(rec.open(), kOk);
  rec.set(REC_RECKEY1);
  ASSERT_TRUE(rec.next());
  EXPECT_EQ(REC.INVNO, 50);
  EXPECT_EQ(REC.RECDNO, 50);
}

}  // namespace
}  // namespace inv
