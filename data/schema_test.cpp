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

#include "data/record_manager.h"
#include "data/sqlite_storage.h"
#include "tests/support/tempdir.h"

namespace inv {
namespace {

std::filesystem::path DbFile(const invtest::TempDir& dir) { return dir.path() / kDatabaseFileName; }

// Runs SQL on a plain connection, as the sqlite3 tool would.
[[maybe_unused]] void Sql(const invtest::TempDir& dir, const std::string& sql) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(DbFile(dir).c_str(), &raw), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK)
      << sql << ": " << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(raw);
}

TEST(WalTest, LogStaysSmallWhileStationsWrite) {
  invtest::TempDir dir;
  Database db(dir.path());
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
