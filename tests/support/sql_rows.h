// The rows of a statement on a plain SQLite connection, as the sqlite3
// tool would list them: for tests that look at the database file from
// outside the record manager.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace inv::testkit {

// The rows `sql` returns on `db`, columns joined by '|', NULL as "NULL".
// A statement that does not prepare fails the test and returns no rows.
inline std::vector<std::string> SqlRows(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr), SQLITE_OK)
      << sql << ": " << sqlite3_errmsg(db);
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
  return out;
}

}  // namespace inv::testkit
