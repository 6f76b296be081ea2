// The real program on a PostgreSQL database: start-up on an empty database,
// the connection URI on the command line and in INVOICE_DATABASE, and a
// generated business moved onto the server and back with --copy-to. Runs
// in the tests on PostgreSQL only (pg/ProgramOnPostgres.*).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "data/sqlite_storage.h"
#include "tests/support/invoice_runner.h"
#include "tests/support/pg_server.h"
#include "tests/support/tempdir.h"

namespace {

using inv::testkit::RunInvoice;
using inv::testkit::TempDir;

// Every row of every table of a data directory's invoice.db, in number
// order, one line per row.
std::vector<std::string> AllRows(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  sqlite3* db = nullptr;
  EXPECT_EQ(
      sqlite3_open_v2((dir / inv::kDatabaseFileName).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
      SQLITE_OK);
  for (const inv::FileDef* def : inv::AllFiles()) {
    sqlite3_stmt* s = nullptr;
    std::string sql = std::string("SELECT * FROM ") + def->table + " ORDER BY RECNO";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      out.push_back(std::string(def->table) + ": missing");
      continue;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::string line = def->table;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const unsigned char* t = sqlite3_column_text(s, i);
        line += "|" + std::string(t ? reinterpret_cast<const char*>(t) : "NULL");
      }
      out.push_back(line);
    }
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

class ProgramOnPostgres : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!inv::testkit::OnPostgres()) GTEST_SKIP() << "runs in the tests on PostgreSQL (pg/...)";
    uri = inv::testkit::TestSource(data.path()).database;
  }
  TempDir data, work;
  std::string uri;
};

TEST_F(ProgramOnPostgres, FirstStartCreatesTheTablesAndShowsTheMenu) {
  const std::string script = (work.path() / "menu.keys").string();
  inv::testkit::WriteFile(script, "{dump}");
  // The URI from the environment, as each station's profile would set it.
  inv::testkit::RunResult r =
      RunInvoice({"--data", data.str(), "--keys", script, "--today", "12/22/26", "--now", "09:05"},
                 {"INVOICE_DATABASE=" + uri});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("M A I N     M E N U"), std::string::npos) << r.out;
  EXPECT_FALSE(std::filesystem::exists(data.path() / inv::kDatabaseFileName));
  r = RunInvoice({"--data", data.str(), "--database", uri, "--check"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "the database on the server: no damage found\n");
}

TEST_F(ProgramOnPostgres, PasswordsNeverOnTheCommandLine) {
  inv::testkit::RunResult r =
      RunInvoice({"--data", data.str(), "--database", "postgresql://clerk:s3cret@host/shop"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("~/.pgpass"), std::string::npos) << r.err;
  // A server that cannot be reached is named without the URI's secrets.
  r = RunInvoice(
      {"--data", data.str(), "--check", "--database", "postgresql:///nosuchdb?host=" + work.str()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("DATABASE SERVER NOT AVAILABLE"), std::string::npos) << r.err;
}

TEST_F(ProgramOnPostgres, CopyToTheServerAndBackGivesTheSameRows) {
  TempDir source, back;
  inv::testkit::RunResult r = inv::testkit::Run(inv::testkit::BinaryDir() / "app" / "invoice-seed",
                                                {"--data", source.str(), "--invoices", "3000"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunInvoice({"--data", source.str(), "--copy-to", uri});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("INVOICE: 3000 records\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("counts and rows checked"), std::string::npos) << r.out;
  // A database with data is never written over.
  r = RunInvoice({"--data", source.str(), "--copy-to", uri});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "invoice: nothing copied: the target is not empty: CSTMST holds 375 records; copy only "
            "into empty data\n");
  // The server's data is sound, and comes back as it went.
  r = RunInvoice({"--data", data.str(), "--database", uri, "--check"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  r = RunInvoice({"--database", uri, "--data", data.str(), "--copy-to", back.str()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> before = AllRows(source.path()), after = AllRows(back.path());
  EXPECT_GT(before.size(), 10000u);
  // Files the generator does not write are created empty by the copy.
  std::erase_if(before,
                [](const std::string& l) { return l.find(": missing") != std::string::npos; });
  EXPECT_EQ(before, after);
}

TEST_F(ProgramOnPostgres, TheGeneratorFillsTheServerAsItFillsADirectory) {
  TempDir local, back;
  const auto seed = inv::testkit::BinaryDir() / "app" / "invoice-seed";
  inv::testkit::RunResult r = inv::testkit::Run(seed, {"--database", uri, "--invoices", "300"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("filled the database on the server"), std::string::npos) << r.out;
  r = inv::testkit::Run(seed, {"--database", uri, "--invoices", "300"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the database on the server already holds data"), std::string::npos)
      << r.err;
  r = inv::testkit::Run(seed, {"--database", uri, "--invoices", "300", "--force", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The same data as in a directory, record numbers included.
  r = inv::testkit::Run(seed, {"--data", local.str(), "--invoices", "300", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunInvoice({"--database", uri, "--data", data.str(), "--copy-to", back.str()});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> generated = AllRows(local.path()), copied = AllRows(back.path());
  std::erase_if(generated,
                [](const std::string& l) { return l.find(": missing") != std::string::npos; });
  EXPECT_GT(generated.size(), 1000u);
  EXPECT_EQ(generated, copied);
  // A password is refused here too.
  r = inv::testkit::Run(seed, {"--database", "postgresql://u:secret@h/db"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
}

}  // namespace
