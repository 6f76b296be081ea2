// The invoice screens on generated data, through the real tables and the
// headless console:
// - INVTBL and INVNMTBL on 10^3 and 10^6 invoices (invoice-seed's data):
//   opening, PgDn, a one-row scroll and a locate, each row also reading
//   its customer; the large file should cost about what the small one does.
// - The line table's totals pass, run after every key, on invoices of 10,
//   100 and 1000 lines: the time of one key (a Down) in the line table.
// - A whole invoice of 20 lines and a cash payment typed into INVFRM: the
//   time per key.
//
// The data lives in /tmp/invoice-bench-* and is reused while it fits.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "invoicing/invoice_lines.h"
#include "invoicing/invoicing.h"
#include "seed/seed.h"
#include "station/station.h"
#include "ui/headless.h"

namespace {

namespace ui = inv::ui;
using inv::Station;

std::filesystem::path BenchDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("invoice-bench-" + name);
  std::filesystem::create_directories(dir);
  return dir;
}

// A station on a data directory with a headless console.
struct Bench {
  explicit Bench(const std::filesystem::path& dir) : console(backend), st(dir, console) {
    if (st.open_all() != inv::kOk) std::abort();
  }
  ui::HeadlessBackend backend;
  ui::Console console;
  Station st;
};

// n generated invoices (no lines: the tables read only headers and
// customers), made on first use.
Bench& Invoices(int64_t n) {
  static std::unique_ptr<Bench> small, large;
  auto& b = n <= 1000 ? small : large;
  if (b) return *b;
  const auto dir = BenchDir("invoices-" + std::to_string(n));
  {
    Bench probe(dir);
    if (probe.st.INVOICE.count() != n) {
      inv::SeedOptions o;
      o.invoices = n;
      o.lines_per_invoice = 0;
      o.force = true;
      inv::Seed(dir, o);
    }
  }
  b = std::make_unique<Bench>(dir);
  return *b;
}

char OrderOf(const benchmark::State& state) { return state.range(1) == 0 ? 'N' : 'C'; }

void BM_OpenInvoiceTable(benchmark::State& state) {
  Bench& b = Invoices(state.range(0));
  for (auto _ : state) {
    auto t = inv::OpenInvoiceTable(b.st, OrderOf(state));
    benchmark::DoNotOptimize(t->table().page().data());
  }
}

void BM_InvoicePgDn(benchmark::State& state) {
  Bench& b = Invoices(state.range(0));
  auto t = inv::OpenInvoiceTable(b.st, OrderOf(state));
  int pages = 0;
  for (auto _ : state) {
    t->table().page_key(ui::kPgDn);
    if (++pages % 40 == 0) {
      state.PauseTiming();
      t->table().page_key(ui::kCtrlPgUp);  // stay clear of the end of the small file
      state.ResumeTiming();
    }
  }
}

void BM_InvoiceScrollOneRow(benchmark::State& state) {
  Bench& b = Invoices(state.range(0));
  auto t = inv::OpenInvoiceTable(b.st, OrderOf(state));
  auto to_bottom_row = [&] {
    t->table().page_key(ui::kCtrlPgUp);
    for (int i = 1; i < 12; ++i) t->table().page_key(ui::kDown);
  };
  to_bottom_row();
  int scrolls = 0;
  for (auto _ : state) {
    t->table().page_key(ui::kDown);  // on the last row: the page scrolls one row
    if (++scrolls % 400 == 0) {
      state.PauseTiming();
      to_bottom_row();
      state.ResumeTiming();
    }
  }
}

void BM_InvoiceLocate(benchmark::State& state) {
  Bench& b = Invoices(state.range(0));
  auto t = inv::OpenInvoiceTable(b.st, OrderOf(state));
  int digit = 1;
  for (auto _ : state) {
    t->table().page_key('0' + digit);  // a one-character locator: positions, builds the page
    state.PauseTiming();
    t->table().page_key(ui::kLeft);  // empties the locator
    digit = digit % 9 + 1;
    state.ResumeTiming();
  }
}

// Masters for the typed invoices and invoices 10, 100 and 1000 with as
// many lines.
Bench& Lines() {
  static std::unique_ptr<Bench> b;
  if (b) return *b;
  const auto dir = BenchDir("lines");
  b = std::make_unique<Bench>(dir);
  Station& st = b->st;
  if (st.INVOICE.count() != 0) return *b;
  st.CST.CD = "C1";
  st.CST.NAME = "Carla Cole";
  if (!st.CSTMST.add()) std::abort();
  st.SLM.CD = "S1";
  if (!st.SLSMST.add()) std::abort();
  st.TAX.CD = "T1";
  st.TAX.TAXRATE = 8.25;
  if (!st.TAXMST.add()) std::abort();
  st.ITM.CDGRP = "A1";
  st.ITM.DESC1 = "Anvil";
  if (!st.ITM.RATE.set(19.995)) std::abort();
  if (!st.ITMMST.add()) std::abort();
  st.PRM.INVNO = 1000;
  if (!st.PRMMST.add_as(1)) std::abort();
  inv::Transaction tx = st.db.transaction();
  for (int32_t n : {10, 100, 1000}) {
    st.INVOICE.clear();
    st.INV.INVNO = n;
    st.INV.CSTCD = "C1";
    st.INV.TAXCD = "T1";
    if (!st.INVOICE.add()) std::abort();
    for (int32_t k = 0; k < n; ++k) {
      st.INVITM.clear();
      st.INI.INVNO = n;
      st.INI.ITMCDGRP = "A1";
      if (!st.INI.QTY.set(1 + k % 7) || !st.INI.RATE.set(19.995)) std::abort();
      if (!st.INVITM.add()) std::abort();
    }
  }
  if (!tx.commit()) std::abort();
  return *b;
}

void BM_LineTableKey(benchmark::State& state) {
  Bench& b = Lines();
  Station& st = b.st;
  const int keys = 50;
  std::string script;
  for (int k = 0; k < keys; ++k) script += "{Down}";
  script += "{Ctrl-Esc}";
  for (auto _ : state) {
    state.PauseTiming();
    st.INV.INVNO = static_cast<int32_t>(state.range(0));
    if (!st.INVOICE.get(inv::INV_NOKEY)) std::abort();
    st.TAX.CD = "T1";
    if (!st.TAXMST.get(inv::TAX_KEY)) std::abort();
    st.NewInvoicePending = false;
    st.RecordAction = inv::kChange;
    b.backend.feed(script);
    state.ResumeTiming();
    inv::RunLineItems(st);
  }
  // Each key is followed by a totals pass; the opening adds one more.
  state.SetItemsProcessed(state.iterations() * (keys + 1));
}

// The keys of one typed key script: a named key in braces or a character.
int64_t KeyCount(const std::string& script) {
  int64_t n = 0;
  for (size_t i = 0; i < script.size(); ++i, ++n)
    if (script[i] == '{') i = script.find('}', i);
  return n;
}

void BM_WholeInvoiceOf20Lines(benchmark::State& state) {
  Bench& b = Lines();
  Station& st = b.st;
  std::string script =
      "{Enter}{Enter}{Enter}S1{Enter}{Enter}5{Enter}T1{Enter}{Enter}C1{Enter}{Enter}{Enter}"
      "{Enter}";
  for (int k = 0; k < 20; ++k) {
    if (k > 0) script += "{Ins}";
    script += "A1{Enter}3{Enter}{Enter}5{Enter}note " + std::to_string(k) + "{Enter}";
  }
  script += "{Esc}C{Enter}{Enter}";
  const int64_t keys = KeyCount(script);
  for (auto _ : state) {
    b.backend.feed(script);
    st.INVOICE.clear();
    st.RecordAction = inv::kAdd;
    inv::INVFRM(st);
    if (st.RecordAction != inv::kDone) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * keys);
  state.counters["keys"] = static_cast<double>(keys);
}

BENCHMARK(BM_OpenInvoiceTable)
    ->ArgsProduct({{1000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InvoicePgDn)->ArgsProduct({{1000, 1000000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InvoiceScrollOneRow)
    ->ArgsProduct({{1000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InvoiceLocate)->ArgsProduct({{1000, 1000000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineTableKey)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeInvoiceOf20Lines)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
