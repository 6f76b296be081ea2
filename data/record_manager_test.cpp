// Cursor, read and write semantics of the record manager on real files.
#include "data/record_manager.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pg_server.h"
#include "tests/support/tempdir.h"

namespace inv {
namespace {

class RecordManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.ok()) << db.error_text();
    ASSERT_EQ(cst.open(), kFileNotFound);
    ASSERT_EQ(cst.create(), kOk);
    ASSERT_EQ(cst.open(), kOk);
  }

  // Adds customers with these codes, in this order.
  void AddCustomers(const std::vector<std::string>& codes) {
    for (const auto& c : codes) {
      cst.clear();
      CST.CD = c;
      CST.NAME = "Name of " + c;
      ASSERT_TRUE(cst.add()) << c << ": " << db.error_text();
    }
  }

  // Codes read by next() from the current position to the end.
  std::vector<std::string> ReadForward() {
    std::vector<std::string> out;
    while (cst.next()) out.push_back(CST.CD.str());
    EXPECT_EQ(db.last_error(), kRecordNotAvailable);
    return out;
  }

  testkit::TempDir dir;
  Database db{testkit::TestSource(dir.path())};
  CSTRecord CST;
  RecordFile<CSTRecord> cst{db, CST};
};

using Codes = std::vector<std::string>;

TEST_F(RecordManagerTest, SetPositionsBeforeFirstAndPreviousReadsLast) {
  AddCustomers({"C", "A", "B"});
  cst.set(CST_KEY);
  EXPECT_EQ(ReadForward(), (Codes{"A", "B", "C"}));
  cst.set(CST_KEY);
  ASSERT_TRUE(cst.previous());
  EXPECT_EQ(CST.CD.str(), "C");
  ASSERT_TRUE(cst.previous());
  EXPECT_EQ(CST.CD.str(), "B");
}

TEST_F(RecordManagerTest, NextAndPreviousAcrossBothEnds) {
  AddCustomers({"A", "B"});
  cst.set(CST_KEY);
  ASSERT_TRUE(cst.next());
  ASSERT_TRUE(cst.next());
  CSTRecord last = CST;
  EXPECT_FALSE(cst.next());
  EXPECT_EQ(db.last_error(), kRecordNotAvailable);
  EXPECT_EQ(db.error_text(), "RECORD NOT AVAILABLE");
  EXPECT_EQ(CST, last);  // buffer unchanged by the failed read
  EXPECT_TRUE(cst.at_end());
  // Past the end, previous() comes back to the last record.
  ASSERT_TRUE(cst.previous());
  EXPECT_EQ(CST.CD.str(), "B");
  ASSERT_TRUE(cst.previous());
  EXPECT_EQ(CST.CD.str(), "A");
  EXPECT_TRUE(cst.at_start());
  EXPECT_FALSE(cst.at_end());
  EXPECT_FALSE(cst.previous());
  EXPECT_EQ(db.last_error(), kRecordNotAvailable);
  ASSERT_TRUE(cst.next());
  EXPECT_EQ(CST.CD.str(), "A");
}

TEST_F(RecordManagerTest, EmptyFileIsAtBothEnds) {
  cst.set(CST_KEY);
  EXPECT_TRUE(cst.at_end());
  EXPECT_TRUE(cst.at_start());
  EXPECT_FALSE(cst.next());
  EXPECT_EQ(db.last_error(), kRecordNotAvailable);
  cst.set(CST_KEY);
  EXPECT_FALSE(cst.previous());
  EXPECT_EQ(cst.count(), 0);
}

TEST_F(RecordManagerTest, SetAtStartsAtFirstKeyNotLess) {
  AddCustomers({"A", "C", "E"});
  struct Case {
    std::string at;
    Codes forward;
    std::string before;  // what previous() reads from there ("" none)
  };
  const Case cases[] = {
      {"C", {"C", "E"}, "A"},    {"c", {"C", "E"}, "A"}, {"B", {"C", "E"}, "A"},
      {"", {"A", "C", "E"}, ""}, {"F", {}, "E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    CST.CD = c.at;
    cst.set_at(CST_KEY);
    EXPECT_EQ(ReadForward(), c.forward);
    CST.CD = c.at;
    cst.set_at(CST_KEY);
    if (c.before.empty()) {
      EXPECT_TRUE(cst.at_start());
      EXPECT_FALSE(cst.previous());
    } else {
      ASSERT_TRUE(cst.previous());
      EXPECT_EQ(CST.CD.str(), c.before);
    }
  }
}

TEST_F(RecordManagerTest, SetAtRecordTakesTheRecordsOwnPlaceAmongEqualKeys) {
  // Invoice lines on the invoice-number key (duplicates): the order is
  // 7:A(1) 7:C(3) 7:D(4) 8:B(2) 9:E(5); C is then deleted, its place stays
  // between A and D.
  INIRecord INI;
  RecordFile<INIRecord> ini{db, INI};
  ASSERT_EQ(ini.create(), kOk);
  ASSERT_EQ(ini.open(), kOk);
  const std::pair<std::string, int32_t> lines[] = {
      {"A", 7}, {"B", 8}, {"C", 7}, {"D", 7}, {"E", 9}};
  for (const auto& [note, invno] : lines) {
    ini.clear();
    INI.NOTE = note;
    INI.INVNO = invno;
    ASSERT_TRUE(ini.add()) << note;
  }
  ASSERT_TRUE(ini.get_number(3));
  ASSERT_TRUE(ini.remove());
  struct Case {
    int32_t invno;
    int64_t recno;
    std::string after, before;  // what next() / previous() read ("" none)
  };
  const Case cases[] = {
      {7, 1, "D", ""},   // a record that exists: as if just read
      {7, 3, "D", "A"},  // the deleted record's place
      {7, 2, "D", "A"}, {7, 9, "B", "D"}, {8, 0, "B", "D"}, {9, 5, "", "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.invno) + " " + std::to_string(c.recno));
    for (bool forward : {true, false}) {
      INI.INVNO = c.invno;
      ini.set_at_record(INI_INVNOKEY, c.recno);
      EXPECT_EQ(db.last_error(), kOk);
      const std::string& want = forward ? c.after : c.before;
      bool read = forward ? ini.next() : ini.previous();
      EXPECT_EQ(read, !want.empty());
      if (read) {
        EXPECT_EQ(INI.NOTE.str(), want);
      }
    }
  }
}

TEST_F(RecordManagerTest, SkipMovesWithoutReadingAndStopsAtEitherEnd) {
  AddCustomers({"A", "B", "C", "D", "E"});
  cst.set(CST_KEY);
  CST.CD = "zz";
  EXPECT_EQ(cst.skip(2), 2);
  EXPECT_EQ(CST.CD.str(), "zz");  // not read
  ASSERT_TRUE(cst.next());
  EXPECT_EQ(CST.CD.str(), "C");
  EXPECT_EQ(cst.skip(-2), 2);
  ASSERT_TRUE(cst.next());
  EXPECT_EQ(CST.CD.str(), "B");
  // Forward past the end: stops there; previous() then reads the last.
  EXPECT_EQ(cst.skip(10), 3);
  EXPECT_TRUE(cst.at_end());
  ASSERT_TRUE(cst.previous());
  EXPECT_EQ(CST.CD.str(), "E");
  // Back past the start.
  EXPECT_EQ(cst.skip(-10), 4);
  EXPECT_TRUE(cst.at_start());
  ASSERT_TRUE(cst.next());
  EXPECT_EQ(CST.CD.str(), "A");
  // A backward skip after set() counts back from the last record.
  cst.set(CST_KEY);
  EXPECT_EQ(cst.skip(-2), 2);
  ASSERT_TRUE(cst.previous());
  EXPECT_EQ(CST.CD.str(), "C");
}

TEST_F(RecordManagerTest, GetByKeyAndByNumber) {
  AddCustomers({"A", "B"});
  int64_t b_number = cst.record_number();
  EXPECT_GT(b_number, 0);

  cst.clear();
  CST.CD = "b";
  ASSERT_TRUE(cst.get(CST_KEY));
  EXPECT_EQ(CST.NAME.str(), "Name of B");
  EXPECT_EQ(cst.record_number(), b_number);

  cst.clear();
  CST.CD = "X";
  EXPECT_FALSE(cst.get(CST_KEY));
  EXPECT_EQ(db.last_error(), kRecordNotFound);
  EXPECT_EQ(db.error_text(), "RECORD NOT FOUND");

  ASSERT_TRUE(cst.get_number(b_number));
  EXPECT_EQ(CST.CD.str(), "B");
  EXPECT_FALSE(cst.get_number(b_number + 100));
  EXPECT_EQ(db.last_error(), kRecordNotFound);
  EXPECT_FALSE(cst.get_number(0));
  EXPECT_EQ(db.last_error(), kRecordNotFound);
}

TEST_F(RecordManagerTest, RecordNumberAfterReadAndAfterAdd) {
  AddCustomers({"A"});
  int64_t a = cst.record_number();
  AddCustomers({"B"});
  int64_t b = cst.record_number();
  EXPECT_NE(a, b);
  cst.set(CST_KEY);
  ASSERT_TRUE(cst.next());
  EXPECT_EQ(cst.record_number(), a);
  ASSERT_TRUE(cst.next());
  EXPECT_EQ(cst.record_number(), b);
}

TEST_F(RecordManagerTest, ChangeAndRemoveActOnLastRecordRead) {
  AddCustomers({"A", "B", "C"});
  CST.CD = "B";
  ASSERT_TRUE(cst.get(CST_KEY));
  CST.NAME = "Changed";
  ASSERT_TRUE(cst.change());
  CST.CD = "B";
  ASSERT_TRUE(cst.get(CST_KEY));
  EXPECT_EQ(CST.NAME.str(), "Changed");

  ASSERT_TRUE(cst.remove());
  EXPECT_EQ(cst.count(), 2);
  EXPECT_FALSE(cst.remove());
  EXPECT_EQ(db.last_error(), kRecordNotFound);
  EXPECT_FALSE(cst.change());
  EXPECT_EQ(db.last_error(), kRecordNotFound);
  cst.set(CST_KEY);
  EXPECT_EQ(ReadForward(), (Codes{"A", "C"}));
}

TEST_F(RecordManagerTest, RecordNumbersAreNotReusedAfterDelete) {
  AddCustomers({"A", "B"});
  int64_t b = cst.record_number();
  ASSERT_TRUE(cst.get_number(b));
  ASSERT_TRUE(cst.remove());
  AddCustomers({"C"});
  EXPECT_NE(cst.record_number(), b);
  EXPECT_FALSE(cst.get_number(b));
}

// Another station's adds and deletes are met or passed over as their keys
// place them: at once beyond the few records a read fetches ahead, and
// right after the position once the cursor is placed again.
TEST_F(RecordManagerTest, CursorContinuesPastDeletedAndAddedRecords) {
  Codes codes;
  for (int i = 10; i < 60; ++i) codes.push_back(fmt::format("K{}", i));
  AddCustomers(codes);
  cst.set(CST_KEY);
  ASSERT_TRUE(cst.next());  // K10
  ASSERT_TRUE(cst.next());  // K11
  // Another station removes K12 and K50 and adds K12A and K50A.
  {
    Database other(testkit::TestSource(dir.path()));
    CSTRecord buf;
    RecordFile<CSTRecord> f(other, buf);
    ASSERT_EQ(f.open(), kOk);
    for (const char* code : {"K12", "K50"}) {
      buf.CD = code;
      ASSERT_TRUE(f.get(CST_KEY));
      ASSERT_TRUE(f.remove());
      buf.CD = std::string(code) + "A";
      ASSERT_TRUE(f.add());
    }
  }
  // Reading on: K50 is passed over and K50A met (the records right after
  // K11 may come from what the first read fetched ahead).
  Codes read = ReadForward();
  auto from_k14 = std::find(read.begin(), read.end(), "K14");
  Codes tail(from_k14, read.end());
  Codes expected_tail;
  for (int i = 14; i < 60; ++i)
    expected_tail.push_back(fmt::format("K{}{}", i, i == 50 ? "A" : ""));
  EXPECT_EQ(tail, expected_tail);
  // Placed again after K11, the cursor meets both changes.
  CST.CD = "K11";
  cst.set_at(CST_KEY);
  ASSERT_TRUE(cst.next());
  ASSERT_EQ(CST.CD.str(), "K11");
  Codes expected;
  for (int i = 12; i < 60; ++i) {
    expected.push_back(fmt::format("K{}{}", i, i == 12 || i == 50 ? "A" : ""));
  }
  EXPECT_EQ(ReadForward(), expected);
}

TEST_F(RecordManagerTest, DuplicateTestIgnoresTheRecordItself) {
  AddCustomers({"A", "B"});
  CST.CD = "A";
  ASSERT_TRUE(cst.get(CST_KEY));
  EXPECT_FALSE(cst.duplicate());  // the record read is A itself
  CST.CD = "b";
  EXPECT_TRUE(cst.duplicate());
  EXPECT_TRUE(cst.duplicate(CST_KEY));
  CST.CD = "Z";
  EXPECT_FALSE(cst.duplicate());
  EXPECT_EQ(db.last_error(), kOk);
}

TEST_F(RecordManagerTest, ClearBlanksTextAndZeroesNumbers) {
  CST.CD = "X";
  CST.REMARKS2 = "something";
  ASSERT_TRUE(CST.TOTSALES.set(12.5));
  CST.LASTBGHTDT.day = 100;
  cst.clear();
  EXPECT_EQ(CST, CSTRecord());
}

TEST_F(RecordManagerTest, RecordRoundTripsEveryFieldKind) {
  INVRecord inv;
  RecordFile<INVRecord> f(db, inv);
  ASSERT_EQ(f.create(), kOk);
  ASSERT_EQ(f.open(), kOk);
  inv.INVNO = 2147483647;
  inv.DATE.day = 81000;
  inv.CSTCD = "\x80\x81z";  // PC characters survive the UTF-8 round trip
  ASSERT_TRUE(inv.INVAMT.set(-9999999.99));
  inv.REMARKS = "  leading blanks kept";
  ASSERT_TRUE(f.add());
  INVRecord saved = inv;
  f.clear();
  ASSERT_TRUE(f.get_number(f.record_number()));
  EXPECT_EQ(inv, saved);

  SLMRecord slm;
  RecordFile<SLMRecord> s(db, slm);
  ASSERT_EQ(s.create(), kOk);
  ASSERT_EQ(s.open(), kOk);
  slm.CD = "S1";
  slm.COMMISSION = 2.125;
  ASSERT_TRUE(s.add());
  s.clear();
  ASSERT_TRUE(s.get_number(s.record_number()));
  EXPECT_EQ(slm.COMMISSION, 2.125);
}

TEST_F(RecordManagerTest, SingleRecordFileByNumber) {
  PRMRecord prm;
  RecordFile<PRMRecord> f(db, prm);
  EXPECT_EQ(f.open(), kFileNotFound);
  EXPECT_EQ(db.error_text(), "FILE NOT FOUND");
  ASSERT_EQ(f.create(), kOk);
  ASSERT_EQ(f.open(), kOk);
  EXPECT_FALSE(f.get_number(1));
  prm.INVNO = 7;
  ASSERT_TRUE(f.add());
  EXPECT_EQ(f.record_number(), 1);
  f.clear();
  f.set_by_number();
  ASSERT_TRUE(f.next());
  EXPECT_EQ(prm.INVNO, 7);
  EXPECT_FALSE(f.next());
}

// Record numbers are never reused by add(), so a single-record file whose
// record 1 was deleted gets it back only through add_as().
TEST_F(RecordManagerTest, AddAsWritesExactlyThatRecordNumber) {
  CFGRecord cfg;
  RecordFile<CFGRecord> f(db, cfg);
  ASSERT_EQ(f.create(), kOk);
  ASSERT_EQ(f.open(), kOk);
  ASSERT_TRUE(f.add());
  ASSERT_TRUE(f.add());
  ASSERT_TRUE(f.get_number(1));
  ASSERT_TRUE(f.remove());
  cfg.LASTPNTR = "B";
  ASSERT_TRUE(f.add_as(1)) << db.error_text();
  EXPECT_EQ(f.record_number(), 1);
  EXPECT_EQ(f.count(), 2);
  cfg = CFGRecord{};
  ASSERT_TRUE(f.get_number(1));
  EXPECT_EQ(cfg.LASTPNTR.str(), "B");
  EXPECT_FALSE(f.add_as(1));
  EXPECT_EQ(db.last_error(), kDuplicateKey);
  EXPECT_EQ(f.count(), 2);
  ASSERT_TRUE(f.add());
  EXPECT_EQ(f.record_number(), 3);
}

TEST_F(RecordManagerTest, KeyThatTheFileDoesNotHaveIsInvalidData) {
  AddCustomers({"A"});
  cst.set(7);
  EXPECT_EQ(db.last_error(), kInvalidData);
  EXPECT_FALSE(cst.next());
  EXPECT_EQ(db.last_error(), kInvalidData);
  cst.set_at(-5);
  EXPECT_EQ(db.last_error(), kInvalidData);
  EXPECT_FALSE(cst.get(2));
  EXPECT_EQ(db.last_error(), kInvalidData);
  cst.set_by_number();
  EXPECT_TRUE(cst.next());
}

TEST_F(RecordManagerTest, OperationsOnClosedFileFail) {
  cst.close();
  EXPECT_FALSE(cst.next());
  EXPECT_EQ(db.last_error(), kFileNotOpen);
  EXPECT_FALSE(cst.add());
  EXPECT_EQ(db.last_error(), kFileNotOpen);
}

TEST_F(RecordManagerTest, TransactionRollsBackUnlessCommitted) {
  {
    Transaction t = db.transaction();
    ASSERT_TRUE(t.active());
    AddCustomers({"A", "B"});
  }
  EXPECT_EQ(cst.count(), 0);
  {
    Transaction t = db.transaction();
    AddCustomers({"A"});
    {
      Transaction inner = db.transaction();  // joins
      AddCustomers({"B"});
      ASSERT_TRUE(inner.commit());
    }
    ASSERT_TRUE(t.commit());
  }
  EXPECT_EQ(cst.count(), 2);
  {
    Transaction t = db.transaction();
    AddCustomers({"C"});
    { Transaction inner = db.transaction(); }  // ends without commit
    EXPECT_FALSE(t.commit());                  // so the whole save is undone
  }
  EXPECT_EQ(cst.count(), 2);
}

TEST_F(RecordManagerTest, FailedWriteInsideTransactionFailsItsCommit) {
  // The failed add is not looked at, and a later write succeeds: the
  // commit still fails with the add's error and nothing is written.
  {
    Transaction t = db.transaction();
    AddCustomers({"A"});
    cst.clear();
    CST.CD = "a";
    (void)cst.add();
    EXPECT_EQ(db.failed_write(), kDuplicateKey);
    AddCustomers({"B"});
    EXPECT_EQ(db.last_error(), kOk);
    EXPECT_FALSE(t.commit());
    EXPECT_EQ(db.last_error(), kDuplicateKey);
  }
  EXPECT_EQ(cst.count(), 0);
  EXPECT_EQ(db.failed_write(), kOk);

  // A change of a record gone meanwhile inside a joined transaction: the
  // inner commit reports it, the outer one rolls everything back.
  AddCustomers({"C"});
  const int64_t c = cst.record_number();
  {
    Transaction outer = db.transaction();
    AddCustomers({"D"});
    {
      Transaction inner = db.transaction();
      ASSERT_TRUE(cst.get_number(c));
      ASSERT_TRUE(cst.remove());
      EXPECT_FALSE(cst.change());  // the record just removed
      EXPECT_FALSE(inner.commit());
      EXPECT_EQ(db.last_error(), kRecordNotFound);
    }
    EXPECT_FALSE(outer.commit());
    EXPECT_EQ(db.last_error(), kRecordNotFound);
  }
  EXPECT_EQ(cst.count(), 1);
  ASSERT_TRUE(cst.get_number(c));

  // The next transaction starts clean.
  Transaction t = db.transaction();
  AddCustomers({"E"});
  EXPECT_TRUE(t.commit());
  EXPECT_EQ(cst.count(), 2);
}

TEST_F(RecordManagerTest, ReleaseAndClearKeepTheLastError) {
  AddCustomers({"A"});
  EXPECT_FALSE(cst.get_number(999));
  cst.release();
  EXPECT_EQ(db.last_error(), kRecordNotFound);
  cst.clear();
  EXPECT_EQ(db.last_error(), kRecordNotFound);
  EXPECT_EQ(CST.CD.str(), "");
  cst.hold();  // the next operation sets it again
  ASSERT_TRUE(cst.get_number(1));
  EXPECT_EQ(db.last_error(), kOk);
  cst.release();
}

TEST_F(RecordManagerTest, ReadCompareWriteInsideOneTransaction) {
  AddCustomers({"A"});
  int64_t a = cst.record_number();
  Database other(testkit::TestSource(dir.path()));
  ASSERT_TRUE(other.ok());
  CSTRecord buf;
  RecordFile<CSTRecord> f(other, buf);
  ASSERT_EQ(f.open(), kOk);
  ASSERT_TRUE(f.get_number(a));

  Transaction t = db.transaction();
  ASSERT_TRUE(t.active());
  ASSERT_TRUE(cst.get_number(a));
  CSTRecord seen = CST;
  // Another station writes the same record meanwhile: it has to wait for
  // this transaction, so what was read here is still what is on file.
  std::thread writer([&] {
    buf.NAME = "Theirs";
    EXPECT_TRUE(f.change());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  CSTRecord again;
  RecordFile<CSTRecord> check(db, again);
  ASSERT_EQ(check.open(), kOk);
  ASSERT_TRUE(check.get_number(a));
  EXPECT_EQ(again, seen);
  CST.NAME = "Mine";
  ASSERT_TRUE(cst.change());
  ASSERT_TRUE(t.commit());
  writer.join();
  EXPECT_EQ(other.last_error(), kOk);
  ASSERT_TRUE(cst.get_number(a));
  EXPECT_EQ(CST.NAME.str(), "Theirs");  // written after ours, not lost
}

TEST(DatabaseTest, MissingDirectoryIsPathNotFound) {
  testkit::TempDir dir;
  Database db(dir.path() / "nowhere");
  EXPECT_FALSE(db.ok());
  EXPECT_EQ(db.last_error(), kPathNotFound);
  EXPECT_EQ(db.error_text(), "PATH NOT FOUND");
  CSTRecord buf;
  RecordFile<CSTRecord> f(db, buf);
  EXPECT_EQ(f.open(), kPathNotFound);
}

TEST(DatabaseTest, FileThatIsNotADatabaseIsInvalidData) {
  SKIP_ON_POSTGRES("SQLite's file");
  testkit::TempDir dir;
  {
    std::ofstream out(dir.path() / "invoice.db");
    out << std::string(4096, 'x');
  }
  Database db(testkit::TestSource(dir.path()));
  EXPECT_FALSE(db.ok());
  EXPECT_EQ(db.last_error(), kInvalidData);
  Transaction t = db.transaction();
  EXPECT_FALSE(t.active());
}

TEST(DatabaseTest, NetworkFileSystemTypesAreRecognised) {
  struct Case {
    int64_t type;
    bool network;
  };
  const Case cases[] = {
      {0x6969, true},      {0x517B, true},  {0xFF534D42, true},
      {0xFE534D42, true},  {0xEF53, false}, {0x58465342, false},  // ext4, xfs
      {0x01021994, false},                                        // tmpfs
  };
  for (const auto& c : cases) EXPECT_EQ(IsNetworkFileSystemType(c.type), c.network) << c.type;
  EXPECT_EQ(ErrorText(kNetworkFileSystem), "DATA DIRECTORY IS ON A NETWORK FILE SYSTEM");
}

TEST(DatabaseTest, ErrorTexts) {
  const std::pair<int, const char*> cases[] = {
      {0, ""},
      {2, "FILE NOT FOUND"},
      {3, "PATH NOT FOUND"},
      {5, "ACCESS DENIED"},
      {8, "INSUFFICIENT MEMORY"},
      {13, "INVALID DATA"},
      {33, "RECORD NOT AVAILABLE"},
      {35, "RECORD NOT FOUND"},
      {40, "CREATES DUPLICATE KEY"},
      {43, "RECORD IS ALREADY HELD"},
      {45, "INVALID FILENAME"},
      {46, "KEY FILE MUST BE REBUILT"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(ErrorText(code), text) << code;
}

}  // namespace
}  // namespace inv
