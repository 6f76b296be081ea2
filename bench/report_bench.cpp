// The customer code list CSTPRT over files of 10^5 and 10^6 customers,
// against a plain SQL statement that reads the same rows in the same order
// from the same database (the goal: the report within 1.5 times of it).
// The report's time is split into its parts:
//   PlainSql     SELECT every column of every customer ORDER BY upper(CD)
//   Read         the record manager's next() along CST:KEY in one read
//                snapshot (read-ahead), no output
//   ReadFormat   reading and the report mechanism writing to /dev/null
//   CSTPRT       the whole procedure as the operator runs it: the progress
//                window, the report file in the station's directory, the
//                hand-over to routing
//   CSTPRTAgainstPlainSql  the scan and the report in turn in every
//                iteration, under the same load: the ratio of the two
// Each benchmark also reports the process's peak resident set after it ran
// (peak_rss_mb; the benchmarks run in this order, smaller file first), which
// must not grow with the file.
//
// The files are generated once into /tmp/invoice-bench-reports-<n> and
// reused while they hold n customers.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "reports/frame.h"
#include "reports/master_reports.h"
#include "reports/report.h"
#include "seed/seed.h"
#include "station/station.h"

namespace {

namespace fs = std::filesystem;
using inv::Station;

using inv::bench::OpenPlain;
using inv::bench::PeakRssMb;

fs::path DataDir(int64_t n) {
  inv::SeedOptions o;
  o.invoices = 1000;
  o.customers = n;
  o.lines_per_invoice = 1;
  return inv::bench::SeededDir(
      "invoice-bench-reports-" + std::to_string(n),
      [n](inv::DataFiles& f) { return f.CSTMST.open() == inv::kOk && f.CSTMST.count() == n; }, o);
}

struct StationBench : inv::bench::StationOn<inv::bench::EscBackend> {
  explicit StationBench(int64_t n) : StationOn(DataDir(n)) {}
};

// The plain scan: every column of every customer in key order. Returns the
// rows read.
int64_t PlainScan(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM CSTMST ORDER BY upper(CD)", -1, &s, nullptr);
  return inv::bench::ReadAllRows(s);
}

void BM_PlainSql(benchmark::State& state) {
  sqlite3* db = OpenPlain(DataDir(state.range(0)));
  int64_t rows = 0;
  for (auto _ : state) rows += PlainScan(db);
  sqlite3_close(db);
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
  state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_Read(benchmark::State& state) {
  StationBench b(state.range(0));
  for (auto _ : state) {
    inv::ReadSnapshot snap = b.st.db.read_snapshot();
    b.st.CSTMST.set(inv::CST_KEY);
    int64_t rows = 0;
    while (b.st.CSTMST.next()) ++rows;
    benchmark::DoNotOptimize(rows);
  }
  state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_ReadFormat(benchmark::State& state) {
  using namespace inv::reports;
  StationBench b(state.range(0));
  inv::CSTRecord& c = b.st.CST;
  Layout page;
  page.page_length = 53;
  page.header = {{{Dashes(1, 80)}, {Txt(2, "Customer Name")}, {}}, ""};
  page.footer = {{{Txt(34, "Page #:"), PageNo(41, 3)}, {}}, ""};
  Block detail = {{{Str(2, 30, c.NAME), Str(37, 15, c.HOMEPHONE), Str(58, 15, c.WRKPHONE)},
                   {Str(2, 20, c.CONM)},
                   {}},
                  ""};
  for (auto _ : state) {
    std::FILE* out = std::fopen("/dev/null", "wb");
    inv::ReadSnapshot snap = b.st.db.read_snapshot();
    Report r(page);
    r.open(out);
    b.st.CSTMST.set(inv::CST_KEY);
    while (b.st.CSTMST.next()) r.print(detail);
    r.close();
    std::fclose(out);
  }
  state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_CSTPRT(benchmark::State& state) {
  StationBench b(state.range(0));
  int64_t built = 0;
  inv::reports::SetFinishedReportObserver([&](const fs::path&) { ++built; });
  for (auto _ : state) {
    inv::CSTPRT(b.st);
  }
  inv::reports::SetFinishedReportObserver(nullptr);
  if (built != static_cast<int64_t>(state.iterations()))
    state.SkipWithError("not every report was built");
  state.counters["peak_rss_mb"] = PeakRssMb();
}

// The report and the plain scan one after the other in every iteration, so
// that both meet the same load on the machine: ratio = report / scan.
void BM_CSTPRTAgainstPlainSql(benchmark::State& state) {
  StationBench b(state.range(0));
  sqlite3* db = OpenPlain(b.dir);
  using Clock = std::chrono::steady_clock;
  double sql_s = 0, report_s = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    PlainScan(db);
    auto t1 = Clock::now();
    inv::CSTPRT(b.st);
    auto t2 = Clock::now();
    sql_s += std::chrono::duration<double>(t1 - t0).count();
    report_s += std::chrono::duration<double>(t2 - t1).count();
  }
  sqlite3_close(db);
  double n = static_cast<double>(state.iterations());
  state.counters["sql_ms"] = sql_s / n * 1000;
  state.counters["report_ms"] = report_s / n * 1000;
  state.counters["ratio"] = report_s / sql_s;
}

}  // namespace

BENCHMARK(BM_CSTPRTAgainstPlainSql)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSql)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFormat)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSTPRT)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
