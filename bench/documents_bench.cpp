// The invoice printout:
//   InvoiceBuild/20, /1000  building one invoice of 20 and of 1000 lines
//                           (every tenth with a note) into the report file
//                           and leaving the destination menu at once; the
//                           counters give the report's size and pages
//   InvoicesToDisk          100 invoices of the generator printed one after
//                           another through the headless console, each sent
//                           to a disk file from the destination menu as an
//                           operator would; docs_per_s is the rate
//
// The data are generated once into /tmp/invoice-bench-documents and reused.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "data/data_files.h"
#include "documents/documents.h"
#include "invoicing/money.h"
#include "reports/frame.h"
#include "seed/seed.h"
#include "station/station.h"
#include "ui/headless.h"

namespace {

namespace fs = std::filesystem;
using inv::Station;

constexpr int64_t kSeededInvoices = 100;
constexpr int32_t kLongInvoice = 900000;  // + the number of lines

// Adds invoice kLongInvoice + n of n lines of the first item on file.
void AddLongInvoice(Station& st, int n) {
  st.ITMMST.set(inv::ITM_KEY);
  if (!st.ITMMST.next()) std::abort();
  inv::Text<20> item = st.ITM.CDGRP;
  st.INVOICE.set(inv::INV_NOKEY);
  if (!st.INVOICE.next()) std::abort();
  inv::INVRecord inv = st.INV;
  double sub = 0;
  for (int k = 0; k < n; ++k) {
    st.INI = inv::INIRecord();
    st.INI.INVNO = kLongInvoice + n;
    st.INI.ITMCDGRP = item;
    if (!st.INI.QTY.set(1 + k % 7) || !st.INI.RATE.set(st.ITM.RATE) || !st.INI.DISC.set(k % 3))
      std::abort();
    if (k % 10 == 0) st.INI.NOTE = "Serial numbers on the delivery note";
    if (!st.INVITM.add()) std::abort();
    sub += inv::LineAmount(st.INI);
  }
  st.INV = inv;
  st.INV.INVNO = kLongInvoice + n;
  if (!inv::StoreInvoiceAmount(sub, inv.SHIPHAND, 0, st.INV.INVAMT) || !st.INVOICE.add())
    std::abort();
}

fs::path DataDir() {
  fs::path dir = fs::temp_directory_path() / "invoice-bench-documents";
  {
    inv::DataFiles probe(dir);
    if (probe.db.ok() && probe.INVOICE.open() == inv::kOk &&
        probe.INVOICE.count() == kSeededInvoices + 2)
      return dir;
  }
  inv::SeedOptions o;
  o.invoices = kSeededInvoices;
  o.lines_per_invoice = 4;
  o.force = true;
  inv::SeedReport r = inv::Seed(dir, o);
  if (!r.ok) {
    std::fprintf(stderr, "seed: %s\n", r.error.c_str());
    std::abort();
  }
  inv::ui::HeadlessBackend backend;
  inv::ui::Console console(backend);
  Station st(dir, console);
  if (st.open_all() != inv::kOk) std::abort();
  AddLongInvoice(st, 20);
  AddLongInvoice(st, 1000);
  return dir;
}

template <class Backend>
struct StationBench : inv::bench::StationOn<Backend> {
  StationBench() : inv::bench::StationOn<Backend>(DataDir()) {}
};

void BM_InvoiceBuild(benchmark::State& state) {
  StationBench<inv::bench::EscBackend> b;
  const auto lines = static_cast<int32_t>(state.range(0));
  b.st.INV = inv::INVRecord();
  b.st.INV.INVNO = kLongInvoice + lines;
  if (!b.st.INVOICE.get(inv::INV_NOKEY)) std::abort();
  uintmax_t size = 0;
  int pages = 0;
  inv::reports::SetFinishedReportObserver([&](const fs::path& p) {
    size = fs::file_size(p);
    pages = 0;
    std::FILE* f = std::fopen(p.c_str(), "rb");
    for (int c; f && (c = std::fgetc(f)) != EOF;) pages += c == '\f';
    if (f) std::fclose(f);
  });
  for (auto _ : state) inv::INVPRT(b.st);
  inv::reports::SetFinishedReportObserver(nullptr);
  state.counters["report_bytes"] = static_cast<double>(size);
  state.counters["pages"] = pages;
}
BENCHMARK(BM_InvoiceBuild)->Arg(20)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_InvoicesToDisk(benchmark::State& state) {
  StationBench<inv::ui::HeadlessBackend> b;
  // A DOS file name (8.3), as the file name entry takes it.
  fs::path target = fs::temp_directory_path() / "invdocs.prn";
  const std::string keys = "{Right}{Right}{Enter}" + target.string() + "{Enter}{Enter}{Esc}";
  uintmax_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    b.st.INVOICE.set(inv::INV_NOKEY);
    for (int k = 0; k < kSeededInvoices; ++k) {
      if (!b.st.INVOICE.next()) std::abort();
      int64_t recno = b.st.INVOICE.record_number();
      b.backend.feed(keys);
      inv::INVPRT(b.st);
      if (b.backend.pending() != 0) std::abort();  // the menu took every key
      bytes += fs::file_size(target);
      b.st.INVOICE.set_at_record(inv::INV_NOKEY, recno);
    }
  }
  state.counters["docs_per_s"] = benchmark::Counter(static_cast<double>(kSeededInvoices),
                                                    benchmark::Counter::kIsIterationInvariantRate);
  state.counters["disk_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_InvoicesToDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
