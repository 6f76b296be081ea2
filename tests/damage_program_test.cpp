// The program on data it cannot trust: many stations starting at once on
// an empty directory, an altered schema, data on read-only or full disks,
// truncated databases and wrong paths on the command line.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <thread>
#include <vector>

#include "data/sqlite_storage.h"
#include "tests/invoice_runner.h"
#include "tests/support/tempdir.h"

namespace {

using invtest::RunInvoice;
using invtest::TempDir;
using invtest::WriteFile;

// The rows of a query on a plain connection, columns joined by '|'.
std::vector<std::string> Query(const std::filesystem::path& dir, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3* raw = nullptr;
  EXPECT_EQ(sqlite3_open((dir / inv::kDatabaseFileName).c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sql;
  while (s && sqlite3_step(s) == SQLITE_ROW) {
    std::string line;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      if (i) line += "|";
      const unsigned char* t = sqlite3_column_text(s, i);
      line += t ? reinterpret_cast<const char*>(t) : "NULL";
    }
    out.push_back(line);
  }
  sqlite3_finalize(s);
  sqlite3_close(raw);
  return out;
}

TEST(StartTogetherTest, StationsStartingAtOnceOnAnEmptyDirectoryAllReachTheMenu) {
  TempDir work;
  const std::string script = (work.path() / "menu.keys").string();
  WriteFile(script, "{dump}");
  constexpr int kRounds = 8, kStations = 16;
  int failures = 0;
  for (int round = 0; round < kRounds; ++round) {
    TempDir data;
    std::vector<invtest::RunResult> results(kStations);
    std::vector<std::thread> starts;
    for (int i = 0; i < kStations; ++i)
      starts.emplace_back([&, i] {
        results[i] = RunInvoice({"--data", data.str(), "--keys", script, "--today", "12/22/26"});
      });
    for (std::thread& t : starts) t.join();
    for (const invtest::RunResult& r : results) {
      bool menu = r.out.find("M A I N     M E N U") != std::string::npos;
      if (r.status != 0 || !menu) {
        ++failures;
        ADD_FAILURE() << "round " << round << ": exit " << r.status << " " << r.err
                      << r.out.substr(0, 2000);
      }
    }
    EXPECT_EQ(Query(data.path(), "SELECT count(*) FROM QV5CNFG"), std::vector<std::string>{"1"});
    EXPECT_EQ(Query(data.path(),
                    "SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                    "name NOT LIKE 'sqlite%'"),
              std::vector<std::string>{"13"});
    if (failures > 4) break;
  }
}

}  // namespace
