// Costs of the record manager's operations as the procedures use them, on
// files of a thousand and a million records, so that their growth with the
// file size shows, on both backends side by side (pg:0 SQLite, pg:1
// PostgreSQL). The data comes from the generator (invoices and customers as
// many as the argument says), made once per size under $INVOICE_BENCH_DATA
// (default /tmp/invoice-bench) and reused afterwards. For PostgreSQL,
// $INVOICE_BENCH_PG names a server (bench/pg_bench_server.h); each size
// gets its own database there (bench_n<size>), filled once from the generated directory
// with --copy-to's copy, whose time is printed. Without it the PostgreSQL
// runs are skipped.
//
// Run: record_manager_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/pg_bench_server.h"
#include "data/copy_data.h"
#include "data/pg_storage.h"
#include "data/record_manager.h"
#include "data/records.h"
#include "seed/seed.h"

namespace inv {
namespace {

std::filesystem::path BenchRoot() {
  const char* env = std::getenv("INVOICE_BENCH_DATA");
  return env != nullptr && *env != '\0' ? std::filesystem::path(env)
                                        : std::filesystem::path("/tmp/invoice-bench");
}

// One data directory of a given size, opened as one station.
struct DataSet {
  explicit DataSet(const DataSource& source) : db(source) {}
  Database db;
  CSTRecord CST;
  INVRecord INV;
  RecordFile<CSTRecord> CSTMST{db, CST};
  RecordFile<INVRecord> INVOICE{db, INV};
  int64_t invoices = 0;
  std::vector<Text<6>> codes;  // customer codes in a fixed random order
};

DataSet& Data(int64_t n, bool pg = false);

// The data set of a benchmark: its size and backend from the arguments.
DataSet* DataOf(benchmark::State& state) {
  const bool pg = state.range(1) != 0;
  if (pg && bench::PgAdmin().empty()) {
    state.SkipWithError("INVOICE_BENCH_PG is not set: no PostgreSQL server to measure");
    return nullptr;
  }
  return &Data(state.range(0), pg);
}

// Generates the data for `n` invoices (and `n` customers) unless a complete
// earlier run left it, and opens it; on PostgreSQL, copied from there.
DataSet& Data(int64_t n, bool pg) {
  static std::map<std::pair<int64_t, bool>, std::unique_ptr<DataSet>> sets;
  auto& slot = sets[{n, pg}];
  if (slot) return *slot;

  const std::filesystem::path dir = BenchRoot() / fmt::format("n{}", n);
  const std::filesystem::path marker = dir / "seeded-v2";
  if (!std::filesystem::exists(marker)) {
    SeedOptions o;
    o.invoices = n;
    o.customers = n;
    o.force = true;
    std::fprintf(stderr, "generating %lld invoices and customers in %s ...\n",
                 static_cast<long long>(n), dir.string().c_str());
    SeedReport rep = Seed(dir, o);
    if (!rep.ok) {
      std::fprintf(stderr, "record_manager_bench: %s\n", rep.error.c_str());
      std::exit(1);
    }
    std::fprintf(stderr, "generated in %.1f s\n", rep.seconds);
    std::ofstream(marker) << n << " invoices, " << n << " customers, seed 1\n";
  }
  if (pg) {
    const std::string name = fmt::format("bench_n{}", n);
    bench::PgAdminExec("CREATE DATABASE " + name + " TEMPLATE template0");
    auto pg_set = std::make_unique<DataSet>(DataSource(dir, bench::PgUri(name)));
    CSTRecord probe;
    RecordFile<CSTRecord> cst(pg_set->db, probe);
    if (cst.open() != kOk || cst.count() == 0) {
      cst.close();
      Database from(dir);
      std::fprintf(stderr, "copying %s onto the server ...\n", dir.string().c_str());
      const auto start = std::chrono::steady_clock::now();
      CopyOutcome c = CopyAllData(from, pg_set->db);
      if (c.error != kOk) {
        std::fprintf(stderr, "record_manager_bench: copy: %s\n", c.message.c_str());
        std::exit(1);
      }
      std::fprintf(stderr, "copied in %.1f s (checked)\n",
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      static_cast<PgStorage&>(pg_set->db.backend()).exec("VACUUM ANALYZE");
    }
    slot = std::move(pg_set);
  } else {
    slot = std::make_unique<DataSet>(dir);
  }
  DataSet& d = *slot;
  if (!d.db.ok() || d.CSTMST.open() != kOk || d.INVOICE.open() != kOk) {
    std::fprintf(stderr, "record_manager_bench: cannot open %s\n", dir.string().c_str());
    std::exit(1);
  }
  d.invoices = n;
  std::mt19937_64 rng(7);
  const int64_t customers = d.CSTMST.count();
  for (int i = 0; i < 4096; ++i) {
    if (d.CSTMST.get_number(static_cast<int64_t>(rng() % static_cast<uint64_t>(customers)) + 1))
      d.codes.push_back(d.CST.CD);
  }
  return d;
}

// A page of 16 rows from a keyed position: the invoices of a customer, as
// the unpaid-invoice picker and the lists by customer start them.
void BM_PageFromKeyedPosition(benchmark::State& state) {
  DataSet* set = DataOf(state);
  if (set == nullptr) return;
  DataSet& d = *set;
  size_t k = 0;
  for (auto _ : state) {
    d.INV.CSTCD = d.codes[k++ % d.codes.size()];
    d.INV.INVNO = 0;
    d.INVOICE.set_at(INV_CSTKEY);
    for (int row = 0; row < 16; ++row) benchmark::DoNotOptimize(d.INVOICE.next());
  }
  state.SetItemsProcessed(state.iterations() * 16);
}

// The same page read inside a read snapshot: one read transaction for the
// page instead of one per query.
void BM_PageFromKeyedPositionInSnapshot(benchmark::State& state) {
  DataSet* set = DataOf(state);
  if (set == nullptr) return;
  DataSet& d = *set;
  size_t k = 0;
  for (auto _ : state) {
    ReadSnapshot snapshot = d.db.read_snapshot();
    d.INV.CSTCD = d.codes[k++ % d.codes.size()];
    d.INV.INVNO = 0;
    d.INVOICE.set_at(INV_CSTKEY);
    for (int row = 0; row < 16; ++row) benchmark::DoNotOptimize(d.INVOICE.next());
  }
  state.SetItemsProcessed(state.iterations() * 16);
}

// Scrolling one row as a browse table does it: the page's last record is
// found again by number and key, then the record after it is read.
void BM_ScrollOneRowFromPage(benchmark::State& state) {
  DataSet* set = DataOf(state);
  if (set == nullptr) return;
  DataSet& d = *set;
  d.INVOICE.set(INV_CSTKEY);
  for (int row = 0; row < 16; ++row) benchmark::DoNotOptimize(d.INVOICE.next());
  int64_t last = d.INVOICE.record_number();
  for (auto _ : state) {
    if (!d.INVOICE.get_number(last)) state.SkipWithError(d.db.error_text().c_str());
    d.INVOICE.set_at(INV_CSTKEY);
    benchmark::DoNotOptimize(d.INVOICE.next());  // the page's last record itself
    if (!d.INVOICE.next()) {
      d.INVOICE.set(INV_CSTKEY);  // wrapped at the end of the file
      benchmark::DoNotOptimize(d.INVOICE.next());
    }
    last = d.INVOICE.record_number();
  }
}

// Scrolling one row: the next record after a page has been shown.
void BM_ScrollOneRow(benchmark::State& state) {
  DataSet* set = DataOf(state);
  if (set == nullptr) return;
  DataSet& d = *set;
  d.INV.CSTCD = d.codes[0];
  d.INV.INVNO = 0;
  d.INVOICE.set_at(INV_CSTKEY);
  for (int row = 0; row < 16; ++row) benchmark::DoNotOptimize(d.INVOICE.next());
  for (auto _ : state) {
    if (!d.INVOICE.next()) d.INVOICE.set(INV_CSTKEY);  // wrapped at the end of the file
  }
}

// Locating by a key prefix: a customer table's locator after two letters.
void BM_LocateByPrefix(benchmark::State& state) {
  DataSet* set = DataOf(state);
  if (set == nullptr) return;
  DataSet& d = *set;
  size_t k = 0;
  for (auto _ : state) {
    d.CST.CD = d.codes[k++ % d.codes.size()].str().substr(0, 2);
    d.CSTMST.set_at(CST_KEY);
    benchmark::DoNotOptimize(d.CSTMST.next());
  }
}

// Reading a record by its number, as a form re-reads what it shows.
void BM_GetByNumber(benchmark::State& state) {
  DataSet* set = DataOf(state);
  if (set == nullptr) return;
  DataSet& d = *set;
  std::mt19937_64 rng(11);
  for (auto _ : state) {
    const int64_t n = static_cast<int64_t>(rng() % static_cast<uint64_t>(d.invoices)) + 1;
    benchmark::DoNotOptimize(d.INVOICE.get_number(n));
  }
}

// The receivables pattern: every invoice in customer order, with the
// customer looked up by code for each.
void BM_ReceivablesScan(benchmark::State& state) {
  DataSet* set = DataOf(state);
  if (set == nullptr) return;
  DataSet& d = *set;
  int64_t records = 0;
  for (auto _ : state) {
    d.INVOICE.set(INV_CSTKEY);
    while (d.INVOICE.next()) {
      d.CST.CD = d.INV.CSTCD;
      benchmark::DoNotOptimize(d.CSTMST.get(CST_KEY));
      ++records;
    }
  }
  state.SetItemsProcessed(records);
  state.counters["per_invoice"] = benchmark::Counter(
      static_cast<double>(records), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The receivables scan inside a read snapshot, as a report runs it.
void BM_ReceivablesScanInSnapshot(benchmark::State& state) {
  DataSet* set = DataOf(state);
  if (set == nullptr) return;
  DataSet& d = *set;
  int64_t records = 0;
  for (auto _ : state) {
    ReadSnapshot snapshot = d.db.read_snapshot();
    d.INVOICE.set(INV_CSTKEY);
    while (d.INVOICE.next()) {
      d.CST.CD = d.INV.CSTCD;
      benchmark::DoNotOptimize(d.CSTMST.get(CST_KEY));
      ++records;
    }
  }
  state.SetItemsProcessed(records);
  state.counters["per_invoice"] = benchmark::Counter(
      static_cast<double>(records), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The receivables rows as one plain SQL statement on the same server, the
// yardstick of the record manager's scan: every invoice in customer order
// with its customer, fetched to the client (PostgreSQL only; on SQLite the
// same statement through the sqlite3 library is not measured here).
void BM_ReceivablesPlainSql(benchmark::State& state) {
  if (state.range(1) == 0) {
    state.SkipWithError("PostgreSQL only");
    return;
  }
  DataSet* set = DataOf(state);
  if (set == nullptr) return;
  PGconn* c = static_cast<PgStorage&>(set->db.backend()).handle();
  int64_t records = 0;
  for (auto _ : state) {
    PGresult* r = PQexec(c,
                         "SELECT i.*, c.* FROM invoice i LEFT JOIN cstmst c ON upper(c.cd COLLATE "
                         "\"C\") = upper(i.cstcd COLLATE \"C\") ORDER BY upper(i.cstcd COLLATE "
                         "\"C\"), i.invno, i.recno");
    if (PQresultStatus(r) != PGRES_TUPLES_OK) state.SkipWithError(PQresultErrorMessage(r));
    records += PQntuples(r);
    PQclear(r);
  }
  state.SetItemsProcessed(records);
  state.counters["per_invoice"] = benchmark::Counter(
      static_cast<double>(records), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Fills the buffer with a new invoice whose number follows the file's.
void NewInvoice(DataSet& d, int64_t serial) {
  d.INV = INVRecord{};
  d.INV.INVNO = static_cast<int32_t>(d.invoices + 1 + serial);
  d.INV.DATE = DefaultSeedToday();
  d.INV.CSTCD = d.codes[static_cast<size_t>(serial) % d.codes.size()];
  d.INV.SALEPERSON = "ABC";
  d.INV.TAXCD = "FR";
  d.INV.TERMS = "Net 30";
  (void)d.INV.INVAMT.set(123.45);
}

// An add inside a larger transaction (a save that writes several records);
// the transactions are rolled back, so the data stays as generated.
void BM_AddInTransaction(benchmark::State& state) {
  DataSet* set = DataOf(state);
  if (set == nullptr) return;
  DataSet& d = *set;
  int64_t serial = 0;
  auto tx = std::make_unique<Transaction>(d.db);
  for (auto _ : state) {
    NewInvoice(d, serial++);
    if (!d.INVOICE.add()) state.SkipWithError(d.db.error_text().c_str());
    if (serial % 1000 == 0) {
      state.PauseTiming();
      tx.reset();
      tx = std::make_unique<Transaction>(d.db);
      state.ResumeTiming();
    }
  }
  tx.reset();
}

// A single durable add: its own transaction, committed to disk. The records
// added are deleted again afterwards.
void BM_DurableAdd(benchmark::State& state) {
  DataSet* set = DataOf(state);
  if (set == nullptr) return;
  DataSet& d = *set;
  static int64_t serial = 1'000'000;  // clear of the numbers of the other runs
  std::vector<int64_t> added;
  for (auto _ : state) {
    NewInvoice(d, serial++);
    Transaction tx(d.db);
    if (!d.INVOICE.add()) state.SkipWithError(d.db.error_text().c_str());
    if (!tx.commit()) state.SkipWithError(d.db.error_text().c_str());
    added.push_back(d.INVOICE.record_number());
  }
  Transaction tx(d.db);
  for (int64_t recno : added)
    if (d.INVOICE.get_number(recno) && !d.INVOICE.remove())
      state.SkipWithError(d.db.error_text().c_str());
  if (!tx.commit()) state.SkipWithError(d.db.error_text().c_str());
}

// A form's save of a change: hold, read again by number, compare with the
// copy shown, write, all in one transaction. The record is written back as
// it was, so the data stays as generated.
void BM_HeldChange(benchmark::State& state) {
  DataSet* set = DataOf(state);
  if (set == nullptr) return;
  DataSet& d = *set;
  std::mt19937_64 rng(13);
  for (auto _ : state) {
    const int64_t n = static_cast<int64_t>(rng() % static_cast<uint64_t>(d.invoices)) + 1;
    state.PauseTiming();
    if (!d.INVOICE.get_number(n)) state.SkipWithError(d.db.error_text().c_str());
    const INVRecord shown = d.INV;
    state.ResumeTiming();
    Transaction tx(d.db);
    d.INVOICE.hold();
    if (!d.INVOICE.get_number(n)) state.SkipWithError(d.db.error_text().c_str());
    if (!(d.INV == shown)) state.SkipWithError("record changed under the benchmark");
    if (!d.INVOICE.change()) state.SkipWithError(d.db.error_text().c_str());
    if (!tx.commit()) state.SkipWithError(d.db.error_text().c_str());
  }
}

constexpr int64_t kSmall = 1000, kLarge = 1'000'000;

// Both sizes on both backends, side by side.
void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"n", "pg"});
  for (int64_t n : {kSmall, kLarge})
    for (int64_t pg : {0, 1}) b->Args({n, pg});
}
// The whole-file scans: a million records twice only.
void ScanSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"n", "pg"});
  for (int64_t pg : {0, 1}) b->Args({kSmall, pg});
}
void LargeScanSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"n", "pg"});
  for (int64_t pg : {0, 1}) b->Args({kLarge, pg});
}

BENCHMARK(BM_PageFromKeyedPosition)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageFromKeyedPositionInSnapshot)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollOneRow)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollOneRowFromPage)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocateByPrefix)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetByNumber)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReceivablesScan)->Apply(ScanSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivablesScan)->Apply(LargeScanSizes)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivablesScanInSnapshot)->Apply(ScanSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivablesScanInSnapshot)
    ->Apply(LargeScanSizes)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivablesPlainSql)->Apply(ScanSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivablesPlainSql)
    ->Apply(LargeScanSizes)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddInTransaction)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DurableAdd)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeldChange)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace inv

BENCHMARK_MAIN();
