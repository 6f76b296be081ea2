// The PostgreSQL schema as psql sees it, the query plans that keep every
// cursor step one index seek, a lost connection, stations starting at
// once, and connection URIs. Runs in the tests on PostgreSQL only (the
// test server of tests/support/pg_server.h).
#include "data/pg_storage.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <string>
#include <thread>
#include <vector>

#include "data/record_manager.h"
#include "tests/support/pg_server.h"
#include "tests/support/tempdir.h"

namespace inv {
namespace {

// A plain connection, as psql would make it.
class RawPg {
 public:
  explicit RawPg(const std::string& uri) : c_(PQconnectdb(uri.c_str())) {
    EXPECT_EQ(PQstatus(c_), CONNECTION_OK) << PQerrorMessage(c_);
  }
  ~RawPg() { PQfinish(c_); }
  // The rows of a query, columns joined by '|'.
  std::vector<std::string> rows(const std::string& sql) {
    std::vector<std::string> out;
    PGresult* r = PQexec(c_, sql.c_str());
    EXPECT_TRUE(PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK)
        << sql << ": " << PQresultErrorMessage(r);
    for (int i = 0; i < PQntuples(r); ++i) {
      std::string line;
      for (int j = 0; j < PQnfields(r); ++j)
        line += (j ? "|" : "") + std::string(PQgetvalue(r, i, j));
      out.push_back(line);
    }
    PQclear(r);
    return out;
  }
  std::string one(const std::string& sql) {
    auto r = rows(sql);
    return r.empty() ? "<none>" : r[0];
  }

 private:
  PGconn* c_;
};

class PgStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testkit::OnPostgres()) GTEST_SKIP() << "runs in the tests on PostgreSQL (pg/...)";
    ASSERT_TRUE(db->ok()) << db->backend().last_message();
    for (const FileDef* def : AllFiles()) {
      FileBase f(*db, *def, scratch.data());
      ASSERT_EQ(f.create(), kOk) << def->table;
    }
  }
  std::string uri() { return source.database; }

  testkit::TempDir dir;
  DataSource source = testkit::TestSource(dir.path());
  std::unique_ptr<Database> db =
      testkit::OnPostgres() ? std::make_unique<Database>(source) : nullptr;
  std::vector<uint64_t> scratch = std::vector<uint64_t>(512);
};

// Fills every table with n rows of distinct values, so that the planner
// sees tables worth an index.
void FillEveryTable(RawPg& raw, int n) {
  for (const FileDef* def : AllFiles()) {
    std::string cols = "\"recno\"", vals = "i";
    for (int f : StoredFields(*def)) {
      cols += ", " + PgIdent(def->fields[f].name);
      vals += def->fields[f].kind == FieldKind::kText ? ", 'v' || i" : ", i";
    }
    raw.rows("INSERT INTO " + PgIdent(def->table) + " (" + cols + ") SELECT " + vals +
             " FROM generate_series(1, " + std::to_string(n) + ") AS i");
    raw.rows("ANALYZE " + PgIdent(def->table));
  }
}

TEST_F(PgStorageTest, EveryCursorStepAndLookupIsOneIndexSeek) {
  RawPg raw(uri());
  FillEveryTable(raw, 5000);
  // The plan that a statement prepared once and run many times keeps.
  raw.rows("SET plan_cache_mode = force_generic_plan");
  int statements = 0;
  for (const FileDef* def : AllFiles()) {
    for (KeyId k = kRecordNumberOrder; k < static_cast<KeyId>(def->keys.size()); ++k) {
      const size_t n = k >= 0 ? def->keys[k].components.size() : 0;
      // Key values of a row in the middle: 'v2500' for text, 2500 else.
      std::string args;
      for (size_t i = 0; i < n; ++i) {
        const FieldDef& f = def->fields[def->keys[k].components[i]];
        args += f.kind == FieldKind::kText ? "'V2500', " : "2500, ";
      }
      for (bool forward : {true, false}) {
        for (bool from : {false, true}) {
          const std::string sql = PgScanSql(*def, k, forward, from);
          SCOPED_TRACE(sql);
          raw.rows("DEALLOCATE ALL");
          raw.rows("PREPARE q AS " + sql);
          auto plan = raw.rows("EXPLAIN (COSTS OFF) EXECUTE q(" +
                               (from ? args + "2500, 16" : std::string("16")) + ")");
          ASSERT_GE(plan.size(), 2u);
          EXPECT_EQ(plan[0], "Limit");
          // One index scan, in the key's order, nothing sorted or read through.
          EXPECT_NE(plan[1].find("Index Scan"), std::string::npos) << plan[1];
          // A key without duplicates is indexed without the record number:
          // the index starts the scan at the position's key values, and a
          // filter passes over the one record that may have them.
          const bool unique = k >= 0 && !def->keys[k].duplicates;
          for (const auto& line : plan) {
            EXPECT_EQ(line.find("Sort"), std::string::npos) << line;
            EXPECT_EQ(line.find("Seq Scan"), std::string::npos) << line;
            if (!unique) {
              EXPECT_EQ(line.find("Filter"), std::string::npos) << line;
            }
          }
          // From a position, the comparison is the index condition: the scan
          // starts there.
          if (from) {
            ASSERT_GE(plan.size(), 3u);
            const std::string cond =
                n > 1 || (n == 1 && !unique) ? "Index Cond: (ROW(" : "Index Cond: (";
            EXPECT_EQ(plan[2].find("        " + cond), 0u) << plan[2];
          }
          ++statements;
        }
      }
    }
  }
  EXPECT_GT(statements, 50);
}

TEST_F(PgStorageTest, SchemaAsPsqlSeesIt) {
  RawPg raw(uri());
  EXPECT_EQ(raw.one("SELECT data_type || '|' || coalesce(collation_name, '') || '|' || is_nullable "
                    "FROM information_schema.columns WHERE table_name = 'cstmst' AND "
                    "column_name = 'cd'"),
            "text|C|NO");
  EXPECT_EQ(raw.one("SELECT data_type FROM information_schema.columns WHERE table_name = "
                    "'invoice' AND column_name = 'invamt'"),
            "bigint");
  EXPECT_EQ(
      raw.one("SELECT indexdef FROM pg_indexes WHERE indexname = 'cstmst_key'"),
      "CREATE UNIQUE INDEX cstmst_key ON public.cstmst USING btree (upper((cd COLLATE \"C\")))");
  EXPECT_EQ(
      raw.one("SELECT indexdef FROM pg_indexes WHERE indexname = 'cstmst_typekey'"),
      "CREATE INDEX cstmst_typekey ON public.cstmst USING btree (upper((type COLLATE \"C\")), "
      "upper((cd COLLATE \"C\")), recno)");
  // Names of docs/data.md work unquoted, as in sqlite3.
  EXPECT_EQ(raw.one("SELECT count(*) FROM CSTMST WHERE CD = ''"), "0");
}

TEST_F(PgStorageTest, ValuesAreStoredExactlyAndReadable) {
  INVRecord inv;
  RecordFile<INVRecord> f(*db, inv);
  ASSERT_EQ(f.open(), kOk);
  inv.INVNO = 42;
  inv.DATE = *DateFromYmd(1801, 1, 2);
  inv.CSTCD = "M\x81ller";  // 0x81 is u-umlaut in the PC set
  ASSERT_TRUE(inv.INVAMT.set(1234.56));
  ASSERT_TRUE(inv.SHIPHAND.set(-0.07));
  ASSERT_TRUE(f.add());
  RawPg raw(uri());
  EXPECT_EQ(raw.one("SELECT INVNO, DATE, CSTCD, length(CSTCD), octet_length(CSTCD), INVAMT, "
                    "SHIPHAND, REMARKS = '' FROM INVOICE"),
            "42|2|M\xC3\xBCller|6|7|123456|-7|t");
  // A row written by another tool reads back into the buffer.
  raw.rows("INSERT INTO INVOICE (INVNO, CSTCD, INVAMT) VALUES (43, 'abc', 5)");
  f.clear();
  inv.INVNO = 43;
  ASSERT_TRUE(f.get(INV_NOKEY));
  EXPECT_EQ(inv.CSTCD.str(), "abc");
  EXPECT_EQ(inv.INVAMT.units, 5);
}

// Ends the server session of a station, as a network failure or a server
// restart would.
void CutOff(Database& db) {
  RawPg admin(testkit::TestServerUri("postgres"));
  const std::string pid =
      std::to_string(PQbackendPID(static_cast<PgStorage&>(db.backend()).handle()));
  EXPECT_EQ(admin.one("SELECT pg_terminate_backend(" + pid + ", 5000)"), "t");
}

TEST_F(PgStorageTest, LostConnectionFailsWithError55RollsBackAndDropsTheHolds) {
  CSTRecord cst;
  RecordFile<CSTRecord> f(*db, cst);
  ASSERT_EQ(f.open(), kOk);
  cst.CD = "HELD";
  ASSERT_TRUE(f.add());
  const int64_t held = f.record_number();
  Database other(source);
  CSTRecord theirs;
  RecordFile<CSTRecord> g(other, theirs);
  ASSERT_EQ(g.open(), kOk);
  other.set_timing(0);

  // A hold vanishes with the session; the station that had it stays cut
  // off until it lets go of it, since a new session would not have it.
  f.hold();
  ASSERT_TRUE(f.get_number(held));
  CutOff(*db);
  g.hold();
  EXPECT_TRUE(g.get_number(held)) << other.error_text();
  g.release();
  EXPECT_FALSE(f.get_number(held));
  EXPECT_EQ(db->last_error(), kConnectionLost);
  f.release();
  ASSERT_TRUE(f.get_number(held)) << db->backend().last_message();
  EXPECT_EQ(cst.CD.str(), "HELD");

  // A transaction cut off writes nothing.
  {
    Transaction t = db->transaction();
    ASSERT_TRUE(t.active());
    f.clear();
    cst.CD = "NEW";
    ASSERT_TRUE(f.add());
    CutOff(*db);
    f.clear();
    cst.CD = "NEWER";
    EXPECT_FALSE(f.add());
    EXPECT_EQ(db->last_error(), kConnectionLost) << db->backend().last_message();
    EXPECT_EQ(db->error_text(), "CONNECTION TO THE DATABASE SERVER LOST");
    EXPECT_FALSE(t.commit());
    EXPECT_EQ(db->last_error(), kConnectionLost);
  }
  theirs.CD = "NEW";
  EXPECT_FALSE(g.get(CST_KEY));
  EXPECT_EQ(other.last_error(), kRecordNotFound);
  // The station goes on with a new session.
  cst.CD = "NEW";
  ASSERT_TRUE(f.add()) << db->backend().last_message();
  EXPECT_EQ(f.count(), 2);
}

TEST_F(PgStorageTest, StationsStartingAtOnceCreateEveryTableOnce) {
  // A second database, empty, and eight stations creating its files at once.
  testkit::TempDir other_dir;
  DataSource fresh = testkit::TestSource(other_dir.path());
  std::vector<std::thread> stations;
  std::vector<int> failures(8, 0);
  for (int s = 0; s < 8; ++s)
    stations.emplace_back([&, s] {
      Database station(fresh);
      std::vector<uint64_t> buffer(512);
      if (!station.ok()) ++failures[s];
      for (const FileDef* def : AllFiles()) {
        FileBase f(station, *def, buffer.data());
        if (f.open() == kFileNotFound && f.create() != kOk) ++failures[s];
        if (f.open() != kOk) ++failures[s];
      }
    });
  for (auto& t : stations) t.join();
  EXPECT_EQ(failures, std::vector<int>(8, 0));
}

TEST(PgConnectionUri, PasswordsAndOtherStringsAreRefused) {
  struct Case {
    const char* uri;
    const char* problem;  // "" when usable
  };
  const Case cases[] = {
      {"postgresql://shop.example/books", ""},
      {"postgres://clerk@shop.example:5433/books?sslmode=require", ""},
      {"postgresql:///books?host=/run/postgresql", ""},
      {"postgresql://clerk:secret@shop.example/books", "holds a password"},
      {"postgresql://shop.example/books?password=secret", "holds a password"},
      {"host=shop.example dbname=books", "must be given as a connection URI"},
      {"/srv/books", "must be given as a connection URI"},
      {"postgresql://shop.example/books?nosuchoption=1", "is not valid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    std::string problem = ConnectionUriProblem(c.uri);
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
      EXPECT_EQ(problem.find("secret"), std::string::npos) << problem;
    }
  }
  testkit::TempDir dir;
  Database db(DataSource(dir.path(), "postgresql://clerk:secret@localhost/books"));
  EXPECT_FALSE(db.ok());
  EXPECT_EQ(db.last_error(), kServerUnavailable);
  EXPECT_EQ(db.backend().last_message().find("secret"), std::string::npos);
}

}  // namespace
}  // namespace inv
