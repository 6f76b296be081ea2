// The database as found on disk: an altered schema is seen and mended, a
// record holding a value its field cannot take is still read, and the
// write-ahead log stays small.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data/pg_storage.h"
#include "data/record_manager.h"
#include "data/sqlite_storage.h"
#include "tests/support/pg_server.h"
#include "tests/support/tempdir.h"

namespace inv {
namespace {

std::filesystem::path DbFile(const inv::testkit::TempDir& dir) {
  return dir.path() / kDatabaseFileName;
}

// Runs SQL on a plain connection, as the sqlite3 tool (psql) would.
void Sql(const inv::testkit::TempDir& dir, const std::string& sql) {
  if (testkit::OnPostgres()) {
    Database db(testkit::TestSource(dir.path()));
    ASSERT_EQ(static_cast<PgStorage&>(db.backend()).exec(sql), kOk)
        << sql << ": " << db.backend().last_message();
    return;
  }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(DbFile(dir).c_str(), &raw), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
      << sql << ": " << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(raw);
}

// Every file, the customer file with three records; closed again.
void ThreeCustomers(const inv::testkit::TempDir& dir) {
  Database db(testkit::TestSource(dir.path()));
  for (const FileDef* def : AllFiles()) ASSERT_EQ(db.backend().create_table(*def), kOk);
  CSTRecord cst;
  RecordFile<CSTRecord> f(db, cst);
  ASSERT_EQ(f.create(), kOk);
  ASSERT_EQ(f.open(), kOk);
  for (const char* cd : {"A1", "B2", "C3"}) {
    cst.CD = cd;
    cst.TYPE = "R";
    ASSERT_TRUE(f.add());
  }
}

TEST(SchemaTest, AlteredSchemaIsFoundAtOpenAndRebuildMendsIt) {
  struct Case {
    const char* what;
    std::string sql;
    int open;            // what open() finds
    std::string report;  // check_schema()'s lines
  };
  const Case cases[] = {
      {"unique index dropped", "DROP INDEX CSTMST_KEY", kKeyFileMustBeRebuilt,
       "CSTMST: index CSTMST_KEY is missing\n"},
      {"index with duplicates dropped", "DROP INDEX CSTMST_TYPEKEY", kKeyFileMustBeRebuilt,
       "CSTMST: index CSTMST_TYPEKEY is missing\n"},
      {"unique index made again without UNIQUE",
       "DROP INDEX CSTMST_KEY; CREATE INDEX CSTMST_KEY ON CSTMST (upper(CD))",
       kKeyFileMustBeRebuilt,
       "CSTMST: index CSTMST_KEY differs from the key (without duplicates)\n"},
      {"index on another column",
       "DROP INDEX CSTMST_TYPEKEY; CREATE INDEX CSTMST_TYPEKEY ON CSTMST (upper(NAME))",
       kKeyFileMustBeRebuilt,
       "CSTMST: index CSTMST_TYPEKEY differs from the key (with duplicates)\n"},
      {"column dropped", "ALTER TABLE CSTMST DROP COLUMN REMARKS2", kKeyFileMustBeRebuilt,
       "CSTMST: column REMARKS2 is missing\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    inv::testkit::TempDir dir;
    ThreeCustomers(dir);
    Sql(dir, c.sql);

    Database db(testkit::TestSource(dir.path()));
    CSTRecord cst;
    RecordFile<CSTRecord> f(db, cst);
    EXPECT_EQ(f.open(), c.open);
    std::string report;
    EXPECT_EQ(db.backend().check_schema(CSTDef(), &report), c.open);
    EXPECT_EQ(report, c.report);
    EXPECT_EQ(db.check_schema(), c.report);
    // Not written until mended: a missing unique key would let duplicates in.
    cst.CD = "D4";
    EXPECT_FALSE(f.add());
    EXPECT_EQ(db.last_error(), kKeyFileMustBeRebuilt);

    f.close();
    ASSERT_EQ(f.rebuild_keys(), kOk) << db.backend().last_message();
    ASSERT_EQ(f.open(), kOk);
    EXPECT_EQ(db.check_schema(), "");
    EXPECT_EQ(db.check_all(), "");
    EXPECT_EQ(f.count(), 3);
    cst.CD = "b2";
    EXPECT_FALSE(f.add());
    EXPECT_EQ(db.last_error(), kDuplicateKey);
    cst.CD = "D4";
    EXPECT_TRUE(f.add());
  }
}

TEST(SchemaTest, ColumnOfAnotherTypeIsInvalidData) {
  inv::testkit::TempDir dir;
  ThreeCustomers(dir);
  Sql(dir,
      "ALTER TABLE CSTMST DROP COLUMN LASTBGHTAMT; "
      "ALTER TABLE CSTMST ADD COLUMN LASTBGHTAMT TEXT NOT NULL DEFAULT ''");
  Database db(testkit::TestSource(dir.path()));
  CSTRecord cst;
  RecordFile<CSTRecord> f(db, cst);
  EXPECT_EQ(f.open(), kInvalidData);
  EXPECT_EQ(db.check_schema(), testkit::OnPostgres()
                                   ? "CSTMST: column LASTBGHTAMT is TEXT, not BIGINT NOT NULL\n"
                                   : "CSTMST: column LASTBGHTAMT is TEXT, not INTEGER NOT NULL\n");
}

TEST(SchemaTest, MissingTablesAreReportedByTheSchemaCheck) {
  inv::testkit::TempDir dir;
  ThreeCustomers(dir);
  Sql(dir, "DROP TABLE INVITM; DROP TABLE QV5PORT");
  Database db(testkit::TestSource(dir.path()));
  EXPECT_EQ(db.check_schema(),
            "INVITM: the table is missing\n"
            "QV5PORT: the table is missing\n");
}

TEST(SchemaTest, SharedValuesOfAUniqueKeyAreReportedNotDropped) {
  inv::testkit::TempDir dir;
  ThreeCustomers(dir);
  // The unique index dropped by hand, then records sharing codes written.
  Sql(dir,
      "DROP INDEX CSTMST_KEY; INSERT INTO CSTMST (CD, NAME) VALUES ('a1', 'Second A1'), "
      "('B2', 'Second B2'), ('b2', 'Third B2')");
  Database db(testkit::TestSource(dir.path()));
  CSTRecord cst;
  RecordFile<CSTRecord> f(db, cst);
  EXPECT_EQ(f.open(), kKeyFileMustBeRebuilt);
  EXPECT_EQ(db.check_schema(),
            "CSTMST: index CSTMST_KEY is missing\n"
            "CSTMST: KEY 'A1' is shared by records 1, 4\n"
            "CSTMST: KEY 'B2' is shared by records 2, 5, 6\n");
  f.close();
  EXPECT_EQ(f.rebuild_keys(), kDuplicateKey);
  EXPECT_EQ(db.backend().last_message(),
            "CSTMST: KEY 'A1' is shared by records 1, 4\n"
            "CSTMST: KEY 'B2' is shared by records 2, 5, 6\n");
  EXPECT_EQ(f.open(), kKeyFileMustBeRebuilt);  // still missing; nothing dropped
  EXPECT_EQ(f.count(), 6);
  cst.CD = "Z9";
  EXPECT_FALSE(f.add());
  EXPECT_EQ(db.last_error(), kKeyFileMustBeRebuilt);
  // The other index was rebuilt meanwhile; the file can still be read.
  f.set(CST_KEY);
  int n = 0;
  while (f.next()) ++n;
  EXPECT_EQ(n, 6);
}

TEST(UnfitValueTest, RecordWithATooWideDecimalIsReadAndTheFileGoesOnPastIt) {
  inv::testkit::TempDir dir;
  ThreeCustomers(dir);
  // Another tool stores 12 digits in TOTSALES (7.2) and a 64-bit number in
  // a date.
  Sql(dir, "UPDATE CSTMST SET TOTSALES = 123456789012, LASTBGHTDT = 5000000000 WHERE CD = 'B2'");
  Database db(testkit::TestSource(dir.path()));
  CSTRecord cst;
  RecordFile<CSTRecord> f(db, cst);
  ASSERT_EQ(f.open(), kOk);
  std::vector<std::string> codes;
  std::vector<bool> unfit;
  f.set(CST_KEY);
  while (f.next()) {
    codes.push_back(cst.CD.str());
    unfit.push_back(f.unfit());
  }
  EXPECT_EQ(db.last_error(), kRecordNotAvailable);
  EXPECT_EQ(codes, (std::vector<std::string>{"A1", "B2", "C3"}));
  EXPECT_EQ(unfit, (std::vector<bool>{false, true, false}));
  f.set(CST_KEY);
  EXPECT_EQ(f.skip(5), 3);
  // Read by key and by number alike; the stored decimal is kept as it is.
  cst.CD = "B2";
  ASSERT_TRUE(f.get(CST_KEY));
  EXPECT_TRUE(f.unfit());
  EXPECT_EQ(cst.TOTSALES.units, 123456789012);
  // Saving the record's other fields writes the wide value back unchanged.
  cst.NAME = "Renamed";
  ASSERT_TRUE(f.change());
  ASSERT_TRUE(f.get_number(1));
  EXPECT_FALSE(f.unfit());
  ASSERT_TRUE(f.get_number(2));
  EXPECT_TRUE(f.unfit());
  EXPECT_EQ(cst.NAME.str(), "Renamed");
  EXPECT_EQ(cst.TOTSALES.units, 123456789012);
}

TEST(WalTest, LogStaysSmallWhileStationsWrite) {
  SKIP_ON_POSTGRES("SQLite's write-ahead log");
  inv::testkit::TempDir dir;
  Database db(testkit::TestSource(dir.path()));
  Database other(dir.path());  // a second station, idle
  CSTRecord cst;
  RecordFile<CSTRecord> f(db, cst);
  ASSERT_EQ(f.create(), kOk);
  ASSERT_EQ(f.open(), kOk);
  CSTRecord cst2;
  RecordFile<CSTRecord> g(other, cst2);
  ASSERT_EQ(g.open(), kOk);
  std::uintmax_t largest = 0;
  const auto wal = dir.path() / (std::string(kDatabaseFileName) + "-wal");
  for (int i = 0; i < 1500; ++i) {
    cst.CD = fmt::format("C{:05}", i);
    cst.NAME = fmt::format("Customer number {}", i);
    cst.REMARKS1 = std::string(60, 'x');
    ASSERT_TRUE(f.add());
    std::error_code ec;
    largest = std::max(largest, std::filesystem::file_size(wal, ec));
  }
  EXPECT_EQ(g.count(), 1500);
  // The log restarts after each checkpoint: a few hundred pages at most.
  EXPECT_LE(largest, static_cast<std::uintmax_t>(kWalSizeLimit));
  EXPECT_GT(largest, 0u);
}

}  // namespace
}  // namespace inv
