// The reports of invoices over generated files of 10^5 invoices (and 10^6
// with --benchmark_filter=.../1000000): ARINVNO and ARCSTCD over the whole
// range, TAXREP over the last year of the data, CUSTFINST for every
// customer, each against a plain SQL statement over the same database
// that reads the same rows (the goal: the report within 1.5 times of it).
//
// Each report's time is split into its parts:
//   <R>_PlainSql  the SQL statement: the same rows in the same order
//   <R>_Read      the record manager reading what the report reads, in one
//                 read snapshot with its read-ahead, nothing formatted
//   <R>_NoWrite   the whole procedure with the report file a link to
//                 /dev/null: reading and formatting
//   <R>           the whole procedure as the operator runs it: the range
//                 window, the progress window, the report file in the
//                 station's directory, the destination menu (left at once)
// so that formatting is NoWrite - Read and writing the file is R - NoWrite.
// Each benchmark also reports the process's peak resident set after it ran
// (peak_rss_mb), which must not grow with the file, and the report's bytes.
//
// The files are generated once into /tmp/invoice-bench-invreports-<n> and
// reused while they hold n invoices.
//
// ARINVNO_Pg, ARINVNO_PgRead and ARINVNO_PgPlainSql are the same on
// PostgreSQL ($INVOICE_BENCH_PG, see bench/pg_bench_server.h): the
// directory copied once into a database of its own (bench_invreports_<n>),
// the station's database that one, and the plain statement run there,
// its rows fetched by a cursor 10000 at a time.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/pg_bench_server.h"
#include "data/copy_data.h"
#include "data/pg_storage.h"
#include "reports/frame.h"
#include "reports/invoice_reports.h"
#include "seed/seed.h"
#include "station/station.h"
#include "ui/headless.h"

namespace {

namespace fs = std::filesystem;
using inv::Station;

using inv::bench::PeakRssMb;

fs::path DataDir(int64_t n) {
  inv::SeedOptions o;
  o.invoices = n;
  return inv::bench::SeededDir(
      "invoice-bench-invreports-" + std::to_string(n),
      [n](inv::DataFiles& f) { return f.INVOICE.open() == inv::kOk && f.INVOICE.count() == n; }, o);
}

// The last year of the generated data, as the tax report's range.
inv::Date YearStart() { return inv::Date{inv::DefaultSeedToday().day - 364}; }

// The data of n invoices on the benchmark server, copied there from the
// generated directory when the database does not hold them yet.
inv::DataSource PgSource(int64_t n) {
  const fs::path dir = DataDir(n);
  const std::string name = "bench_invreports_" + std::to_string(n);
  inv::DataSource source(dir, inv::bench::PgUri(name));
  inv::bench::PgAdminExec("CREATE DATABASE " + name + " TEMPLATE template0");
  {
    inv::Database to(source);
    inv::INVRecord probe;
    inv::RecordFile<inv::INVRecord> invoices(to, probe);
    if (invoices.open() == inv::kOk && invoices.count() == n) return source;
  }
  inv::bench::PgAdminExec("DROP DATABASE " + name + " WITH (FORCE)");
  inv::bench::PgAdminExec("CREATE DATABASE " + name + " TEMPLATE template0");
  inv::Database fresh(source);
  inv::Database from(dir);
  inv::CopyOutcome c = inv::CopyAllData(from, fresh);
  if (c.error != inv::kOk) {
    std::fprintf(stderr, "invoice_report_bench: copy: %s\n", c.message.c_str());
    std::exit(1);
  }
  static_cast<inv::PgStorage&>(fresh.backend()).exec("VACUUM ANALYZE");
  return source;
}

bool NoServer(benchmark::State& state) {
  if (!inv::bench::PgAdmin().empty()) return false;
  state.SkipWithError("INVOICE_BENCH_PG is not set: no PostgreSQL server to measure");
  return true;
}

struct StationBench : inv::bench::StationOn<inv::ui::HeadlessBackend> {
  explicit StationBench(int64_t n, bool pg = false)
      : StationOn(pg ? PgSource(n) : inv::DataSource(DataDir(n))) {
    st.console.fix_today(inv::DefaultSeedToday());
    st.CSTMST.set(inv::CST_KEY);
    if (!st.CSTMST.next()) std::abort();
    first_code = st.CST.CD.str();
    st.CSTMST.set(inv::CST_KEY);
    if (!st.CSTMST.previous()) std::abort();
    last_code = st.CST.CD.str();
  }
  std::string first_code, last_code;
};

// ---- The plain statements ---------------------------------------------------

struct Sql {
  explicit Sql(const fs::path& dir) : db(inv::bench::OpenPlain(dir)) {
    sqlite3_exec(db, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
  }
  ~Sql() { sqlite3_close(db); }
  // Runs a statement and reads every column of every row; returns the rows.
  int64_t Run(const std::string& sql, std::function<void(sqlite3_stmt*)> bind = nullptr) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
      std::abort();
    }
    if (bind) bind(s);
    return inv::bench::ReadAllRows(s);
  }
  sqlite3* db = nullptr;
};

// Invoices with their receipts' and return's sums and the customer's name.
const char* kInvoiceSums =
    "SELECT i.*, c.NAME, "
    "(SELECT total(r.AMTRECD) FROM RECD r WHERE r.INVNO = i.INVNO), "
    "(SELECT total(s.SREAMT) FROM SRETURN s WHERE s.INVNO = i.INVNO) "
    "FROM INVOICE i LEFT JOIN CSTMST c ON upper(c.CD) = upper(i.CSTCD) ";

// Runs `statements` one after the other in every iteration, each bound by
// `bind` when given; rows counts what the last iteration read.
void RunPlainSql(benchmark::State& state, const std::vector<std::string>& statements,
                 const std::function<void(sqlite3_stmt*)>& bind = nullptr) {
  Sql sql(DataDir(state.range(0)));
  int64_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (const std::string& statement : statements) rows += sql.Run(statement, bind);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_rss_mb"] = PeakRssMb();
}

// Invoices in customer order joined to their customers, without the sums.
const char* kInvoicesWithCustomers =
    "SELECT i.*, c.* FROM INVOICE i LEFT JOIN CSTMST c ON upper(c.CD) = upper(i.CSTCD) "
    "ORDER BY upper(i.CSTCD), i.INVNO";

void BM_ARINVNO_PlainSql(benchmark::State& state) {
  RunPlainSql(state, {std::string(kInvoiceSums) + "ORDER BY i.INVNO"});
}

void BM_ARCSTCD_PlainSql(benchmark::State& state) {
  RunPlainSql(state, {std::string(kInvoiceSums) + "ORDER BY upper(i.CSTCD), i.INVNO"});
}

void BM_ARCSTCD_PlainJoinSql(benchmark::State& state) {
  RunPlainSql(state, {kInvoicesWithCustomers});
}

void BM_CUSTFINST_PlainSql(benchmark::State& state) {
  RunPlainSql(state, {kInvoicesWithCustomers});
}

// The year's invoices of each tax code with their lines, then the returns
// with theirs.
void BM_TAXREP_PlainSql(benchmark::State& state) {
  RunPlainSql(state,
              {"SELECT t.*, i.*, l.* FROM TAXMST t JOIN INVOICE i ON upper(i.TAXCD) = upper(t.CD) "
               "AND i.DATE BETWEEN ?1 AND ?2 JOIN INVITM l ON l.INVNO = i.INVNO "
               "ORDER BY upper(t.CD), i.DATE",
               "SELECT t.*, s.*, l.* FROM TAXMST t JOIN SRETURN s ON upper(s.TAXCD) = upper(t.CD) "
               "AND s.DT BETWEEN ?1 AND ?2 JOIN SRETITM l ON l.SRNO = s.SRNO "
               "ORDER BY upper(t.CD), s.DT"},
              [](sqlite3_stmt* s) {
                sqlite3_bind_int(s, 1, YearStart().day);
                sqlite3_bind_int(s, 2, inv::DefaultSeedToday().day);
              });
}

// ---- Reading only -------------------------------------------------------------

void ARINVNORead(benchmark::State& state, bool pg) {
  StationBench b(state.range(0), pg);
  Station& st = b.st;
  for (auto _ : state) {
    inv::ReadSnapshot snap = st.db.read_snapshot();
    st.INVOICE.set(inv::INV_NOKEY);
    st.RECD.set(inv::REC_RECKEY1);
    st.SRETURN.set(inv::SRE_INVKEY);
    bool rec = st.RECD.next(), ret = st.SRETURN.next();
    int64_t n = 0;
    while (st.INVOICE.next()) {
      while (rec && st.REC.INVNO <= st.INV.INVNO) rec = st.RECD.next();
      while (ret && st.SRE.INVNO <= st.INV.INVNO) ret = st.SRETURN.next();
      if (st.INV.INVAMT.units > st.INV.AMTPAID.units + st.INV.AMTRET.units + st.INV.DEPOSIT.units) {
        st.CST.CD = st.INV.CSTCD.raw();
        n += st.CSTMST.get(inv::CST_KEY);
      }
    }
    benchmark::DoNotOptimize(n);
  }
  state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_ARINVNO_Read(benchmark::State& state) { ARINVNORead(state, false); }
void BM_ARINVNO_PgRead(benchmark::State& state) {
  if (!NoServer(state)) ARINVNORead(state, true);
}

// Receipts read alongside in customer order (REC:RECKEY2), the return and
// the customer looked up.
void BM_ARCSTCD_Read(benchmark::State& state) {
  StationBench b(state.range(0));
  Station& st = b.st;
  for (auto _ : state) {
    inv::ReadSnapshot snap = st.db.read_snapshot();
    st.INVOICE.set(inv::INV_CSTKEY);
    st.RECD.set(inv::REC_RECKEY2);
    bool rec = st.RECD.next();
    int64_t n = 0;
    inv::Text<6> code;
    while (st.INVOICE.next()) {
      if (!(st.INV.CSTCD == code)) {
        code = st.INV.CSTCD;
        st.CST.CD = code.raw();
        n += st.CSTMST.get(inv::CST_KEY);
      }
      while (rec && (inv::reports::CompareCodes(st.REC.CSTCD.raw(), code.raw()) < 0 ||
                     (st.REC.CSTCD == code && st.REC.INVNO <= st.INV.INVNO)))
        rec = st.RECD.next();
      st.SRE.INVNO = st.INV.INVNO;
      n += st.SRETURN.get(inv::SRE_INVKEY);
    }
    benchmark::DoNotOptimize(n);
  }
  state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_CUSTFINST_Read(benchmark::State& state) {
  StationBench b(state.range(0));
  Station& st = b.st;
  for (auto _ : state) {
    inv::ReadSnapshot snap = st.db.read_snapshot();
    st.INVOICE.set(inv::INV_CSTKEY);
    int64_t n = 0;
    inv::Text<6> code;
    while (st.INVOICE.next()) {
      if (!(st.INV.CSTCD == code)) {
        code = st.INV.CSTCD;
        st.CST.CD = code.raw();
        n += st.CSTMST.get(inv::CST_KEY);
      }
    }
    benchmark::DoNotOptimize(n);
  }
  state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_TAXREP_Read(benchmark::State& state) {
  StationBench b(state.range(0));
  Station& st = b.st;
  const inv::Date from = YearStart(), to = inv::DefaultSeedToday();
  for (auto _ : state) {
    inv::ReadSnapshot snap = st.db.read_snapshot();
    int64_t n = 0;
    st.TAXMST.set(inv::TAX_KEY);
    while (st.TAXMST.next()) {
      const inv::Text<2> cd = st.TAX.CD;
      st.INV.TAXCD = cd.raw();
      st.INV.DATE = from;
      st.INVOICE.set_at(inv::INV_TAXKEY);
      while (st.INVOICE.next() && st.INV.TAXCD == cd && st.INV.DATE.day <= to.day) {
        const int32_t no = st.INV.INVNO;
        st.INI.INVNO = no;
        st.INVITM.set_at(inv::INI_INVNOKEY);
        while (st.INVITM.next() && st.INI.INVNO == no) ++n;
      }
      st.SRE.TAXCD = cd.raw();
      st.SRE.DT = from;
      st.SRETURN.set_at(inv::SRE_TAXKEY);
      while (st.SRETURN.next() && st.SRE.TAXCD == cd && st.SRE.DT.day <= to.day) {
        const int32_t no = st.SRE.SRNO;
        st.SLI.SRNO = no;
        st.SRETITM.set_at(inv::SLI_KEY);
        while (st.SRETITM.next() && st.SLI.SRNO == no) ++n;
      }
    }
    benchmark::DoNotOptimize(n);
  }
  state.counters["peak_rss_mb"] = PeakRssMb();
}

// ---- The whole procedure --------------------------------------------------------

// The keys of each report's range window, then Esc for the destination
// menu.
std::string Keys(const std::string& report, const StationBench& b) {
  if (report == "ARINVNO") return "0{Enter}999999{Enter}{Esc}";
  if (report == "TAXREP")
    return inv::FormatDate(YearStart()) + "{Enter}" + inv::FormatDate(inv::DefaultSeedToday()) +
           "{Enter}{Esc}";
  return b.first_code + "{Enter}" + b.last_code + "{Enter}{Esc}";
}

void RunReport(benchmark::State& state, const std::string& name, void (*report)(Station&),
               bool to_null, bool pg = false) {
  StationBench b(state.range(0), pg);
  uint64_t bytes = 0;
  int64_t built = 0;
  inv::reports::SetFinishedReportObserver([&](const fs::path& p) {
    ++built;
    bytes = to_null ? 0 : fs::file_size(p);
  });
  fs::path file = b.st.report_dir.path() / "device.prn";
  for (auto _ : state) {
    if (to_null) {
      state.PauseTiming();
      fs::remove(file);
      fs::create_symlink("/dev/null", file);
      state.ResumeTiming();
    }
    b.backend.feed(Keys(name, b));
    report(b.st);
  }
  inv::reports::SetFinishedReportObserver(nullptr);
  if (built != static_cast<int64_t>(state.iterations()))
    state.SkipWithError("not every report was built");
  state.counters["report_mb"] = static_cast<double>(bytes) / 1e6;
  state.counters["peak_rss_mb"] = PeakRssMb();
}

#define REPORT_BENCHES(R)                                                                 \
  void BM_##R##_NoWrite(benchmark::State& state) { RunReport(state, #R, inv::R, true); }  \
  void BM_##R(benchmark::State& state) { RunReport(state, #R, inv::R, false); }           \
  BENCHMARK(BM_##R##_PlainSql)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond); \
  BENCHMARK(BM_##R##_Read)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);     \
  BENCHMARK(BM_##R##_NoWrite)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);  \
  BENCHMARK(BM_##R)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

REPORT_BENCHES(ARINVNO)

// ---- ARINVNO on PostgreSQL ------------------------------------------------------

// The plain statement of ARINVNO on the server, its rows read through a
// cursor in batches of 10000, every column of every row as text.
void BM_ARINVNO_PgPlainSql(benchmark::State& state) {
  if (NoServer(state)) return;
  const inv::DataSource source = PgSource(state.range(0));
  PGconn* c = PQconnectdb(source.database.c_str());
  if (PQstatus(c) != CONNECTION_OK) std::abort();
  auto exec = [c](const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
      std::fprintf(stderr, "%s\n", PQresultErrorMessage(r));
      std::abort();
    }
    return r;
  };
  const std::string statement =
      "SELECT i.*, c.name, "
      "(SELECT coalesce(sum(r.amtrecd), 0) FROM recd r WHERE r.invno = i.invno), "
      "(SELECT coalesce(sum(s.sreamt), 0) FROM sreturn s WHERE s.invno = i.invno) "
      "FROM invoice i LEFT JOIN cstmst c ON upper(c.cd) = upper(i.cstcd) ORDER BY i.invno";
  int64_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    size_t bytes = 0;
    PQclear(exec("BEGIN READ ONLY"));
    PQclear(exec("DECLARE q NO SCROLL CURSOR FOR " + statement));
    for (;;) {
      PGresult* r = exec("FETCH 10000 FROM q");
      const int n = PQntuples(r), cols = PQnfields(r);
      for (int i = 0; i < n; ++i)
        for (int col = 0; col < cols; ++col) {
          benchmark::DoNotOptimize(PQgetvalue(r, i, col));
          bytes += static_cast<size_t>(PQgetlength(r, i, col));
        }
      rows += n;
      PQclear(r);
      if (n == 0) break;
    }
    PQclear(exec("COMMIT"));
    benchmark::DoNotOptimize(bytes);
  }
  PQfinish(c);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_ARINVNO_Pg(benchmark::State& state) {
  if (!NoServer(state)) RunReport(state, "ARINVNO", inv::ARINVNO, false, true);
}

BENCHMARK(BM_ARINVNO_PgPlainSql)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ARINVNO_PgRead)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ARINVNO_Pg)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
REPORT_BENCHES(ARCSTCD)
BENCHMARK(BM_ARCSTCD_PlainJoinSql)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
REPORT_BENCHES(TAXREP)
REPORT_BENCHES(CUSTFINST)

}  // namespace

BENCHMARK_MAIN();
