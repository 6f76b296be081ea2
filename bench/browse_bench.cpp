// The browse table on customer files of 10^3 and 10^6 records, through the
// engine and the headless console: opening the table, Ctrl-PgDn, PgUp, a
// one-row scroll and a locate should cost about the same at both sizes.
//
// The files are generated once into /tmp/invoice-bench-browse-<n> (codes
// spread evenly over 000000 ... 999999) and reused while they hold n
// customers. pg:1 runs the same on PostgreSQL ($INVOICE_BENCH_PG, see
// bench/pg_bench_server.h), the file copied there from the SQLite one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/pg_bench_server.h"
#include "data/copy_data.h"
#include "data/record_manager.h"
#include "masters/master_forms.h"
#include "station/station.h"
#include "ui/browse.h"
#include "ui/headless.h"

namespace {

using inv::CSTRecord;
namespace ui = inv::ui;

std::string CodeOf(int64_t i, int64_t n) {
  std::string code = std::to_string(i * (1000000 / n));
  return std::string(6 - code.size(), '0') + code;
}

// One customer file of n records, built on first use, opened by a station
// on a headless console as the program opens it.
struct CustomerFile {
  CustomerFile(int64_t n, const inv::DataSource& source)
      : dir(source.dir), made(dir), console(backend), st(source, console) {
    if (st.CSTMST.open() == inv::kFileNotFound) {
      if (st.CSTMST.create() != inv::kOk || st.CSTMST.open() != inv::kOk) std::abort();
    }
    if (st.CSTMST.count() == n) return;
    CSTRecord& rec = st.CST;
    auto tx = st.db.transaction();
    st.CSTMST.set(inv::CST_KEY);
    while (st.CSTMST.next())
      if (!st.CSTMST.remove()) std::abort();
    for (int64_t i = 0; i < n; ++i) {
      st.CSTMST.clear();
      rec.CD = CodeOf(i, n);
      rec.NAME = "Customer " + std::to_string(i);
      rec.CONM = "Company " + std::to_string(i % 977);
      rec.WRKPHONE = "555-" + std::to_string(1000 + i % 9000);
      if (!st.CSTMST.add()) std::abort();
    }
    if (!tx.commit()) std::abort();
  }

  // Creates the directory before the station opens the database in it.
  struct MadeDir {
    explicit MadeDir(const std::filesystem::path& d) { std::filesystem::create_directories(d); }
  };

  std::filesystem::path dir;
  MadeDir made;
  ui::HeadlessBackend backend;
  ui::Console console;
  inv::Station st;
};

std::filesystem::path DirOf(int64_t n) {
  return std::filesystem::temp_directory_path() / ("invoice-bench-browse-" + std::to_string(n));
}

CustomerFile& File(int64_t n, bool pg) {
  static std::unique_ptr<CustomerFile> files[2][2];
  auto& f = files[n <= 1000 ? 0 : 1][pg ? 1 : 0];
  if (f) return *f;
  if (!pg) {
    f = std::make_unique<CustomerFile>(n, DirOf(n));
    return *f;
  }
  // On the server: the SQLite file copied once into a database of its own.
  File(n, false);
  const std::string name = "bench_browse_" + std::to_string(n);
  inv::DataSource source(DirOf(n), inv::bench::PgUri(name));
  {
    inv::bench::PgAdminExec("CREATE DATABASE " + name + " TEMPLATE template0");
    inv::Database to(source);
    CSTRecord probe;
    inv::RecordFile<CSTRecord> cst(to, probe);
    if (cst.open() != inv::kOk || cst.count() != n) {
      cst.close();
      inv::Database from(DirOf(n));
      inv::CopyOutcome c = inv::CopyAllData(from, to);
      if (c.error != inv::kOk) {
        std::fprintf(stderr, "browse_bench: copy: %s\n", c.message.c_str());
        std::exit(1);
      }
    }
  }
  f = std::make_unique<CustomerFile>(n, source);
  return *f;
}

// The customer table itself, as CSTTBL opens it: 16 rows of five columns
// and a locator.
struct Bench {
  explicit Bench(int64_t n, bool pg) : f(File(n, pg)) {}
  std::unique_ptr<ui::BrowseTable> Open() {
    auto t = std::make_unique<ui::BrowseTable>(f.console, f.st.CSTMST, f.st.RecordAction,
                                               inv::CustomerTableDef(f.st));
    t->open();
    return t;
  }
  CustomerFile& f;
};

void BM_OpenTable(benchmark::State& state) {
  if (state.range(1) != 0 && inv::bench::PgAdmin().empty()) {
    state.SkipWithError("INVOICE_BENCH_PG is not set: no PostgreSQL server to measure");
    return;
  }
  Bench b(state.range(0), state.range(1) != 0);
  for (auto _ : state) {
    auto t = b.Open();
    benchmark::DoNotOptimize(t->page().data());
  }
}

void BM_CtrlPgDn(benchmark::State& state) {
  if (state.range(1) != 0 && inv::bench::PgAdmin().empty()) {
    state.SkipWithError("INVOICE_BENCH_PG is not set: no PostgreSQL server to measure");
    return;
  }
  Bench b(state.range(0), state.range(1) != 0);
  auto t = b.Open();
  for (auto _ : state) {
    t->page_key(ui::kCtrlPgDn);
    state.PauseTiming();
    t->page_key(ui::kCtrlPgUp);
    state.ResumeTiming();
  }
}

void BM_PgUp(benchmark::State& state) {
  if (state.range(1) != 0 && inv::bench::PgAdmin().empty()) {
    state.SkipWithError("INVOICE_BENCH_PG is not set: no PostgreSQL server to measure");
    return;
  }
  Bench b(state.range(0), state.range(1) != 0);
  auto t = b.Open();
  t->page_key(ui::kCtrlPgDn);
  for (auto _ : state) {
    t->page_key(ui::kPgUp);
    state.PauseTiming();
    t->page_key(ui::kCtrlPgDn);
    state.ResumeTiming();
  }
}

void BM_ScrollOneRow(benchmark::State& state) {
  if (state.range(1) != 0 && inv::bench::PgAdmin().empty()) {
    state.SkipWithError("INVOICE_BENCH_PG is not set: no PostgreSQL server to measure");
    return;
  }
  Bench b(state.range(0), state.range(1) != 0);
  auto t = b.Open();
  int64_t reads = 0, scrolls = 0;
  auto to_bottom_row = [&] {
    t->page_key(ui::kCtrlPgUp);
    for (int i = 1; i < 16; ++i) t->page_key(ui::kDown);  // the bar moves within the page
  };
  to_bottom_row();
  for (auto _ : state) {
    int64_t before = t->reads();
    t->page_key(ui::kDown);  // on the last row: the page scrolls one row
    reads += t->reads() - before;
    if (++scrolls % 500 == 0) {
      state.PauseTiming();
      to_bottom_row();  // stay clear of the end of the small file
      state.ResumeTiming();
    }
  }
  state.counters["reads_per_scroll"] = static_cast<double>(reads) / static_cast<double>(scrolls);
}

void BM_Locate(benchmark::State& state) {
  if (state.range(1) != 0 && inv::bench::PgAdmin().empty()) {
    state.SkipWithError("INVOICE_BENCH_PG is not set: no PostgreSQL server to measure");
    return;
  }
  Bench b(state.range(0), state.range(1) != 0);
  auto t = b.Open();
  int digit = 0;
  for (auto _ : state) {
    t->page_key('0' + digit);  // a one-character locator: positions and builds the page
    state.PauseTiming();
    t->page_key(ui::kLeft);  // empties the locator
    digit = (digit + 7) % 10;
    state.ResumeTiming();
  }
}

// Both sizes on both backends, side by side.
void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"n", "pg"});
  for (int64_t n : {1000, 1000000})
    for (int64_t pg : {0, 1}) b->Args({n, pg});
}

BENCHMARK(BM_OpenTable)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CtrlPgDn)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PgUp)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollOneRow)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Locate)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
