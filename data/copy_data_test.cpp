// Copying all data between backends: SQLite onto PostgreSQL and back, the
// records and their numbers kept, the invariants read on both sides, and a
// target that holds records refused. Runs in the tests on PostgreSQL.
#include "data/copy_data.h"

#include <gtest/gtest.h>

#include "data/record_manager.h"
#include "tests/support/pg_server.h"
#include "tests/support/tempdir.h"

namespace inv {
namespace {

// A small business with two faults the copy must carry over unchanged:
// invoice 2 shows a payment no receipt stands for, and a line belongs to an
// invoice that does not exist.
void SmallBusiness(Database& db) {
  INVRecord inv;
  INIRecord ini;
  RECRecord rec;
  RecordFile<INVRecord> invoices(db, inv);
  RecordFile<INIRecord> lines(db, ini);
  RecordFile<RECRecord> receipts(db, rec);
  for (FileBase* f : {static_cast<FileBase*>(&invoices), static_cast<FileBase*>(&lines),
                      static_cast<FileBase*>(&receipts)}) {
    ASSERT_EQ(f->create(), kOk);
    ASSERT_EQ(f->open(), kOk);
  }
  inv.INVNO = 1;
  inv.CSTCD = "M\x81LLER";  // a PC character: UTF-8 on both sides
  ASSERT_TRUE(inv.AMTPAID.set(10.0));
  ASSERT_TRUE(invoices.add());
  ASSERT_TRUE(invoices.remove());  // a gap in the record numbers
  ASSERT_TRUE(invoices.add());
  invoices.clear();
  inv.INVNO = 2;
  ASSERT_TRUE(inv.AMTPAID.set(5.0));
  ASSERT_TRUE(invoices.add());
  rec.RECDNO = 1;
  rec.INVNO = 1;
  ASSERT_TRUE(rec.AMTRECD.set(10.0));
  ASSERT_TRUE(receipts.add());
  ini.INVNO = 99;
  ini.NOTE = "tab\there, back\\slash";
  ASSERT_TRUE(lines.add());
}

TEST(CopyAllDataTest, OntoTheServerAndBackKeepsRecordsNumbersAndFaults) {
  if (!testkit::OnPostgres()) GTEST_SKIP() << "runs in the tests on PostgreSQL (pg/...)";
  testkit::TempDir sqlite_dir, back_dir, server_dir;
  Database source(sqlite_dir.path());
  SmallBusiness(source);
  Invariants faults;
  ASSERT_EQ(ReadInvariants(source, &faults), kOk);
  EXPECT_EQ(faults.invoices_paid_wrong, 1);
  EXPECT_EQ(faults.lines_without_invoice, 1);

  Database server(testkit::TestSource(server_dir.path()));
  CopyOutcome out = CopyAllData(source, server);
  ASSERT_EQ(out.error, kOk) << out.message;
  EXPECT_EQ(out.invariants, faults);
  ASSERT_EQ(out.counts.size(), AllFiles().size());
  EXPECT_EQ(out.counts[1], (std::pair<std::string, int64_t>{"INVOICE", 2}));

  // The records read back through the record manager, numbers and all.
  INVRecord inv;
  RecordFile<INVRecord> invoices(server, inv);
  ASSERT_EQ(invoices.open(), kOk);
  ASSERT_TRUE(invoices.get_number(2));
  EXPECT_EQ(inv.CSTCD.str(), "M\x81LLER");
  EXPECT_EQ(inv.AMTPAID.units, 1000);
  EXPECT_FALSE(invoices.get_number(1));
  INIRecord ini;
  RecordFile<INIRecord> lines(server, ini);
  ASSERT_EQ(lines.open(), kOk);
  lines.set(INI_INVNOKEY);
  ASSERT_TRUE(lines.next());
  EXPECT_EQ(ini.NOTE.str(), "tab\there, back\\slash");
  // New records continue after the numbers copied.
  invoices.clear();
  inv.INVNO = 3;
  ASSERT_TRUE(invoices.add());
  EXPECT_EQ(invoices.record_number(), 4);

  // A target with records is refused, and stays as it was.
  out = CopyAllData(source, server);
  EXPECT_EQ(out.error, kDuplicateKey);
  EXPECT_EQ(out.message,
            "the target is not empty: INVOICE holds 3 records; copy only into empty data");
  EXPECT_EQ(invoices.count(), 3);

  // And back into a new data directory.
  Database back(back_dir.path());
  out = CopyAllData(server, back);
  ASSERT_EQ(out.error, kOk) << out.message;
  EXPECT_EQ(out.invariants, faults);
  RecordFile<INVRecord> back_invoices(back, inv);
  ASSERT_EQ(back_invoices.open(), kOk);
  EXPECT_EQ(back_invoices.count(), 3);
  ASSERT_TRUE(back_invoices.get_number(4));
  EXPECT_EQ(inv.INVNO, 3);
}

}  // namespace
}  // namespace inv
