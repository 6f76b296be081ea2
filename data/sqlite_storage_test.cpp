// The SQLite schema as other tools see it, and the query plans that keep
// every cursor step an index seek.
#include "data/sqlite_storage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "data/record_manager.h"
#include "tests/support/pg_server.h"
#include "tests/support/sql_rows.h"
#include "tests/support/tempdir.h"

namespace inv {
namespace {

// A plain connection, as the sqlite3 tool would open the file.
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& dir) {
    EXPECT_EQ(sqlite3_open((dir / kDatabaseFileName).c_str(), &db_), SQLITE_OK);
  }
  ~RawDb() { sqlite3_close(db_); }
  // The rows of a query, columns joined by '|'.
  std::vector<std::string> rows(const std::string& sql) { return testkit::SqlRows(db_, sql); }
  std::string one(const std::string& sql) {
    auto r = rows(sql);
    return r.empty() ? "<none>" : r[0];
  }
  int exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* db_ = nullptr;
};

class SqliteStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_ON_POSTGRES("SQLite's own file and statements; see pg_storage_test.cpp");
    ASSERT_TRUE(db.ok());
    for (const FileDef* def : AllFiles()) {
      FileBase f(db, *def, scratch.data());
      ASSERT_EQ(f.create(), kOk) << def->table;
    }
  }
  testkit::TempDir dir;
  Database db{testkit::TestSource(dir.path())};
  std::vector<uint64_t> scratch = std::vector<uint64_t>(512);
};

TEST_F(SqliteStorageTest, EveryCursorStepAndLookupIsAnIndexSeek) {
  RawDb raw(dir.path());
  for (const FileDef* def : AllFiles()) {
    for (KeyId k = kRecordNumberOrder; k < static_cast<KeyId>(def->keys.size()); ++k) {
      std::vector<std::string> sqls;
      const int levels = k >= 0 ? static_cast<int>(def->keys[k].components.size()) : 0;
      for (bool forward : {true, false})
        for (int level = -1; level <= levels; ++level)
          sqls.push_back(ScanSql(*def, k, forward, level));
      if (k >= 0) sqls.push_back(FindSql(*def, k));
      for (const auto& sql : sqls) {
        SCOPED_TRACE(sql);
        auto plan = raw.rows("EXPLAIN QUERY PLAN " + sql);
        ASSERT_FALSE(plan.empty());
        for (const auto& line : plan) {
          EXPECT_EQ(line.find("TEMP B-TREE"), std::string::npos) << line;
          // Where the order starts from a position, the table is never
          // read through; from either end, it is read in index order and
          // the limit stops it.
          if (sql.find(" WHERE ") != std::string::npos) {
            EXPECT_EQ(line.find("SCAN " + std::string(def->table)), std::string::npos) << line;
          }
        }
      }
    }
  }
}

TEST_F(SqliteStorageTest, SchemaAsOtherToolsSeeIt) {
  RawDb raw(dir.path());
  EXPECT_EQ(raw.one("PRAGMA journal_mode"), "wal");
  // Tables and columns: group parts are not columns; record number first.
  EXPECT_EQ(raw.rows("SELECT name, type, \"notnull\", pk FROM pragma_table_info('INVITM')"),
            (std::vector<std::string>{"RECNO|INTEGER|0|1", "INVNO|INTEGER|1|0", "NOTE|TEXT|1|0",
                                      "ITMCDGRP|TEXT|1|0", "QTY|INTEGER|1|0", "RATE|INTEGER|1|0",
                                      "DISC|INTEGER|1|0"}));
  EXPECT_EQ(raw.one("SELECT type FROM pragma_table_info('SLSMST') WHERE name='COMMISSION'"),
            "REAL");
  // Key indexes on the upper-cased text.
  EXPECT_EQ(raw.one("SELECT sql FROM sqlite_master WHERE name='CSTMST_TYPEKEY'"),
            "CREATE INDEX \"CSTMST_TYPEKEY\" ON \"CSTMST\" (upper(\"TYPE\"), upper(\"CD\"))");
  EXPECT_EQ(raw.one("SELECT sql FROM sqlite_master WHERE name='CSTMST_KEY'"),
            "CREATE UNIQUE INDEX \"CSTMST_KEY\" ON \"CSTMST\" (upper(\"CD\"))");
  std::vector<std::string> tables = raw.rows(
      "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' ORDER BY 1");
  EXPECT_EQ(tables, (std::vector<std::string>{"CSTMST", "INVITM", "INVOICE", "ITMMST", "PRMMST",
                                              "QV5CNFG", "QV5PNTR", "QV5PORT", "RECD", "SLSMST",
                                              "SRETITM", "SRETURN", "TAXMST"}));
}

TEST_F(SqliteStorageTest, ValuesAreStoredExactlyAndReadable) {
  INVRecord inv;
  RecordFile<INVRecord> f(db, inv);
  ASSERT_EQ(f.open(), kOk);
  inv.INVNO = 42;
  inv.DATE = *DateFromYmd(1801, 1, 2);
  inv.CSTCD = "M\x81ller";  // 0x81 is u-umlaut in the PC set
  ASSERT_TRUE(inv.INVAMT.set(1234.56));
  ASSERT_TRUE(inv.SHIPHAND.set(-0.07));
  ASSERT_TRUE(f.add());

  RawDb raw(dir.path());
  EXPECT_EQ(raw.one("SELECT INVNO, DATE, CSTCD, length(CSTCD), INVAMT, typeof(INVAMT), SHIPHAND, "
                    "REMARKS = '' FROM INVOICE"),
            "42|2|M\xC3\xBCller|6|123456|integer|-7|1");

  // A row written by another tool reads back into the buffer.
  ASSERT_EQ(raw.exec("INSERT INTO INVOICE (INVNO, CSTCD, INVAMT) VALUES (43, 'abc', 5)"),
            SQLITE_OK);
  f.clear();
  inv.INVNO = 43;
  ASSERT_TRUE(f.get(INV_NOKEY));
  EXPECT_EQ(inv.CSTCD.str(), "abc");
  EXPECT_EQ(inv.INVAMT.units, 5);
  EXPECT_EQ(raw.one("PRAGMA integrity_check"), "ok");
}

TEST_F(SqliteStorageTest, OutOfRangeValueFromOutsideIsReadAndMarked) {
  RawDb raw(dir.path());
  // DISC is decimal 3.2: at most 999.99, i.e. 99999 units.
  ASSERT_EQ(raw.exec("INSERT INTO INVITM (INVNO, DISC) VALUES (1, 100000), (2, 5)"), SQLITE_OK);
  INIRecord ini;
  RecordFile<INIRecord> f(db, ini);
  ASSERT_EQ(f.open(), kOk);
  f.set(INI_INVNOKEY);
  ASSERT_TRUE(f.next());
  EXPECT_TRUE(f.unfit());
  EXPECT_EQ(ini.DISC.units, 100000);
  ASSERT_TRUE(f.next());  // the file goes on past it
  EXPECT_FALSE(f.unfit());
  EXPECT_EQ(ini.INVNO, 2);
}

}  // namespace
}  // namespace inv
