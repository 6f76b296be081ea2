// Damaged key indexes: found at open (small files) or when they show,
// reported as error 46, and mended by rebuild_keys().
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/pg_storage.h"
#include "data/record_manager.h"
#include "data/sqlite_storage.h"
#include "tests/support/pg_server.h"
#include "tests/support/tempdir.h"

namespace inv {
namespace {

// The SQLite file itself, which the tests below read and patch directly, past the record manager.
std::filesystem::path DbFile(const testkit::TempDir& dir) { return dir.path() / kDatabaseFileName; }

// Root page and page size of an index, read with a plain connection.
void IndexPage(const testkit::TempDir& dir, const std::string& index, int* root, int* page_size) {
  // Results go out through pointers because the ASSERT_ macros need a function that returns void.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(DbFile(dir).c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  // rootpage is the number of the b-tree's root page, counted from 1.
  std::string sql = "SELECT rootpage FROM sqlite_master WHERE name='" + index + "'";
  ASSERT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  *root = sqlite3_column_int(s, 0);
  // The statement must be finalized before s is reused, and again before sqlite3_close(), which
  // refuses to close while a statement is open.
  sqlite3_finalize(s);
  ASSERT_EQ(sqlite3_prepare_v2(raw, "PRAGMA page_size", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  *page_size = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(raw);
}

// Replaces bytes in place; the file is neither truncated nor moved. Call it with no Database open
// on the directory, so that the next connection reads the changed pages from disk.
void Overwrite(const testkit::TempDir& dir, int64_t offset, const std::string& bytes) {
  int fd = ::open(DbFile(dir).c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Fills the port file with n ports named p0, p1, ... (stored in lower case).
void FillPorts(const testkit::TempDir& dir, int n) {
  Database db(testkit::TestSource(dir.path()));
  PORRecord por;
  RecordFile<PORRecord> f(db, por);
  ASSERT_EQ(f.create(), kOk);
  ASSERT_EQ(f.open(), kOk);
  // One transaction around all the adds spares a commit per record.
  Transaction t = db.transaction();
  for (int i = 0; i < n; ++i) {
    por.NAME = fmt::format("p{}", i);
    ASSERT_TRUE(f.add());
  }
  ASSERT_TRUE(t.commit());
}  // the last connection closes: the WAL is written back into the file

// Reads the whole file in key order. `por` must be the buffer `f` is bound to, since next()
// delivers each record there. The error that ended the loop stays in last_error() for the caller
// to examine.
std::vector<std::string> ReadAll(RecordFile<PORRecord>& f, PORRecord& por) {
  std::vector<std::string> out;
  f.set(POR_PORT_KEY);
  while (f.next()) out.push_back(por.NAME.str());
  return out;
}

TEST(DamageTest, DamagedIndexOfRoutingFileIsFoundAtOpenAndRebuilt) {
  SKIP_ON_POSTGRES("damages SQLite's file");
  struct Case {
    const char* damage;
    int at;  // offset in the index's root page; negative from its end
    std::string bytes;
  };
  // A leaf page of a b-tree starts with an 8-byte header, followed by the cell pointers of two
  // bytes each, while the cells fill the page from its end backwards. The cases therefore hit the
  // header, the last 64 bytes of cells and the first eight pointers.
  const Case cases[] = {
      {"page header destroyed", 0, std::string(8, '\xFF')},
      {"cells overwritten", -64, std::string(64, '\0')},
      {"cell pointers scrambled", 8, std::string(16, '\x7F')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    // A new directory for each case, so that one damage never adds to another.
    testkit::TempDir dir;
    FillPorts(dir, 40);
    int root = 0, page_size = 0;
    IndexPage(dir, "QV5PORT_PORT_KEY", &root, &page_size);
    // Pages count from 1: root 5 with pages of 4096 bytes starts at 4 * 4096 = 16384, and an `at`
    // of -64 then writes at 16384 + 4096 - 64 = 20416.
    int64_t page = static_cast<int64_t>(root - 1) * page_size;
    Overwrite(dir, c.at >= 0 ? page + c.at : page + page_size + c.at, c.bytes);

    Database db(testkit::TestSource(dir.path()));
    PORRecord por;
    RecordFile<PORRecord> f(db, por);
    EXPECT_EQ(f.open(), kKeyFileMustBeRebuilt);
    EXPECT_EQ(db.error_text(), "KEY FILE MUST BE REBUILT");
    EXPECT_EQ(f.quick_check(), kKeyFileMustBeRebuilt);
    EXPECT_NE(db.check_all(), "");
    // What start-up does: close, rebuild, open again.
    f.close();
    // Only the index was overwritten, so the records are whole and all 40 keys can be derived from
    // them again.
    ASSERT_EQ(f.rebuild_keys(), kOk) << db.backend().last_message();
    ASSERT_EQ(f.open(), kOk);
    EXPECT_EQ(db.check_all(), "");
    std::vector<std::string> names = ReadAll(f, por);
    ASSERT_EQ(names.size(), 40u);
    EXPECT_EQ(names.front(), "p0");
    EXPECT_EQ(names[1], "p1");
    // Keys sort as text, so p10 comes before p2.
    EXPECT_EQ(names[2], "p10");
    // The key ignores case: the record is stored as "p17" and still found.
    por.NAME = "P17";
    EXPECT_TRUE(f.get(POR_PORT_KEY));
  }
}

TEST(DamageTest, IndexDisagreeingWithRecordsShowsAsError46) {
  SKIP_ON_POSTGRES("damages SQLite's file");
  testkit::TempDir dir;
  FillPorts(dir, 40);
  // Rename record "p17" to "q17" in the table page only; the index still
  // says "P17". The file's structure stays sound.
  std::string content;
  {
    std::ifstream in(DbFile(dir), std::ios::binary);
    content.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The index holds the name in upper case, so the lower-case search hits only the table's copy.
  // With names up to p39 there is no p170 to match as well; the second search makes sure of it.
  size_t at = content.find("p17");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(content.find("p17", at + 1), std::string::npos);
  Overwrite(dir, static_cast<int64_t>(at), "q");

  Database db(testkit::TestSource(dir.path()));
  PORRecord por;
  RecordFile<PORRecord> f(db, por);
  ASSERT_EQ(f.open(), kOk);  // a structural check cannot see this
  por.NAME = "p17";
  // The index leads from "P17" to a record now named q17. That mismatch must be reported as a
  // damaged key, not as a record that does not exist.
  EXPECT_FALSE(f.get(POR_PORT_KEY));
  EXPECT_EQ(db.last_error(), kKeyFileMustBeRebuilt);
  // Reading along the key meets the misplaced record.
  f.set(POR_PORT_KEY);
  // The records don't matter here, only the error that ends the loop; an undamaged read ends with
  // kRecordNotAvailable, as at the end of this test.
  while (f.next()) {
  }
  EXPECT_EQ(db.last_error(), kKeyFileMustBeRebuilt);
  EXPECT_NE(db.check_all(), "");

  // The rebuild takes the records as the truth: the key becomes Q17, and p17 is from then on an
  // ordinary record not found.
  ASSERT_EQ(f.rebuild_keys(), kOk);
  EXPECT_EQ(db.check_all(), "");
  por.NAME = "p17";
  EXPECT_FALSE(f.get(POR_PORT_KEY));
  EXPECT_EQ(db.last_error(), kRecordNotFound);
  por.NAME = "Q17";
  EXPECT_TRUE(f.get(POR_PORT_KEY));
  EXPECT_EQ(ReadAll(f, por).size(), 40u);
  EXPECT_EQ(db.last_error(), kRecordNotAvailable);
}

TEST(DamageTest, MissingIndexIsReportedAndCreatedAgain) {
  testkit::TempDir dir;
  FillPorts(dir, 3);
  if (testkit::OnPostgres()) {
    Database db(testkit::TestSource(dir.path()));
    // PostgreSQL folds unquoted names to lower case, hence the spelling. The cast holds only
    // because OnPostgres() was checked first.
    ASSERT_EQ(static_cast<PgStorage&>(db.backend()).exec("DROP INDEX qv5port_port_key"), kOk);
  } else {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(DbFile(dir).c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "DROP INDEX QV5PORT_PORT_KEY", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  Database db(testkit::TestSource(dir.path()));
  PORRecord por;
  RecordFile<PORRecord> f(db, por);
  EXPECT_EQ(f.open(), kKeyFileMustBeRebuilt);
  f.close();
  ASSERT_EQ(f.rebuild_keys(), kOk);
  ASSERT_EQ(f.open(), kOk);
  por.NAME = "p1";
  // p1 is one of the three ports already stored, so only a working unique index can refuse it.
  ASSERT_TRUE(f.add() == false);  // the unique key is back
  EXPECT_EQ(db.last_error(), kDuplicateKey);
}

TEST(DamageTest, LargeFileIsNotCheckedAtOpenButDamageShowsWhenRead) {
  SKIP_ON_POSTGRES("damages SQLite's file");
  testkit::TempDir dir;
  {
    Database db(testkit::TestSource(dir.path()));
    INIRecord ini;
    RecordFile<INIRecord> f(db, ini);
    ASSERT_EQ(f.create(), kOk);
    ASSERT_EQ(f.open(), kOk);
    Transaction t = db.transaction();
    for (int i = 0; i < 5000; ++i) {
      ini.INVNO = i / 3;
      ini.NOTE = fmt::format("line {}", i);
      ASSERT_TRUE(f.add());
    }
    ASSERT_TRUE(t.commit());
  }
  int root = 0, page_size = 0;
  IndexPage(dir, "INVITM_INVNOKEY", &root, &page_size);
  // Twelve bytes cover the header of an interior b-tree page; a leaf's has only eight.
  Overwrite(dir, static_cast<int64_t>(root - 1) * page_size, std::string(12, '\xFF'));

  Database db(testkit::TestSource(dir.path()));
  INIRecord ini;
  RecordFile<INIRecord> f(db, ini);
  EXPECT_EQ(f.open(), kOk);
  ini.INVNO = 100;
  // The lookup has to pass through the root page, so the damage that open() let by shows here.
  EXPECT_FALSE(f.get(INI_INVNOKEY));
  EXPECT_EQ(db.last_error(), kKeyFileMustBeRebuilt);
  EXPECT_EQ(f.quick_check(), kKeyFileMustBeRebuilt);
  ASSERT_EQ(f.rebuild_keys(), kOk);
  // ini.INVNO must still be 100 from the failed lookup. Of the three lines with that key, get()
  // delivers the first one added.
  ASSERT_TRUE(f.get(INI_INVNOKEY));
  EXPECT_EQ(ini.NOTE.str(), "line 300");
  EXPECT_EQ(db.check_all(), "");
}

}  // namespace
}  // namespace inv
