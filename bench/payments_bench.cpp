// Receipts, returns and the unpaid-invoice picker on data directories of
// 10^3 and 10^6 invoices (as many receipts, but at most 980000 so that new
// receipts still get six-digit numbers; a tenth as many returns),
// through the real procedures and the headless console:
// - opening the picker for a customer with 10 and with 1000 invoices: the
//   load reads only that customer's invoices, so the cost depends on the
//   customer, not on the file;
// - opening the receipt list and the return list, and paging through them;
// - a payment spread over five invoices, typed as an operator would.
//
// The directories are built once into /tmp/invoice-bench-payments-<n> and
// reused while they hold n invoices.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "payments/payments.h"
#include "station/station.h"
#include "ui/headless.h"

namespace {

using inv::Station;
namespace ui = inv::ui;

// The customers the benchmarks pick: their invoices come first (numbers
// 1 to 1015, so that they can be typed in six digits), before the n
// ordinary ones.
struct Special {
  const char* code;
  int invoices;
};
constexpr Special kSpecials[] = {{"TEN", 10}, {"THOUSAND", 1000}, {"FIVE", 5}};
constexpr int64_t kMaxReceipts = 980000;
// Names the layout of the directories in the setup record, so that one
// built by an older layout of this file is built again.
constexpr const char* kLayout = "payments bench 2";

std::string Code(int64_t k) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%06lld", static_cast<long long>(k % 1000000));
  return buf;
}

std::filesystem::path DirFor(int64_t n) {
  return std::filesystem::temp_directory_path() / ("invoice-bench-payments-" + std::to_string(n));
}

void Check(bool ok) {
  if (!ok) std::abort();
}

void Build(Station& st, int64_t n) {
  auto load = st.db.bulk_load({&inv::CSTDef(), &inv::INVDef(), &inv::RECDef(), &inv::SREDef()});
  inv::Transaction tx = st.db.transaction();
  st.PRM = inv::PRMRecord();
  st.PRM.CONM = kLayout;
  Check(st.PRMMST.add_as(1));
  const int64_t customers = std::max<int64_t>(n / 8, 1);
  for (int64_t k = 0; k < customers; ++k) {
    st.CSTMST.clear();
    st.CST.CD = Code(k);
    st.CST.NAME = "Customer " + std::to_string(k);
    Check(st.CSTMST.add());
  }
  for (const Special& s : kSpecials) {
    st.CSTMST.clear();
    st.CST.CD = s.code;
    st.CST.NAME = std::string("Special ") + s.code;
    Check(st.CSTMST.add());
  }
  int32_t number = 0;
  for (const Special& s : kSpecials) {
    for (int k = 0; k < s.invoices; ++k) {
      st.INVOICE.clear();
      st.INV.INVNO = ++number;
      st.INV.CSTCD = s.code;
      Check(st.INV.INVAMT.set(9999999));
      Check(st.INVOICE.add());
    }
  }
  const int64_t receipts = std::min<int64_t>(n, kMaxReceipts);
  for (int64_t i = 1; i <= n; ++i) {
    st.INVOICE.clear();
    st.INV.INVNO = ++number;
    st.INV.CSTCD = Code(i % customers);
    Check(st.INV.INVAMT.set(100));
    Check(st.INV.AMTPAID.set(i % 2 ? 100 : 40));  // every other one paid in full
    Check(st.INVOICE.add());
    if (i > receipts) continue;
    st.RECD.clear();
    st.REC.RECDNO = static_cast<int32_t>(i);
    st.REC.CSTCD = st.INV.CSTCD.str();
    st.REC.INVNO = st.INV.INVNO;
    st.REC.CHK_CASH = "C";
    Check(st.REC.AMTRECD.set(i % 2 ? 100 : 40));
    st.REC.CHQAMT.units = st.REC.AMTRECD.units;
    Check(st.RECD.add());
    if (i % 10 == 0) {
      st.SRETURN.clear();
      st.SRE.SRNO = static_cast<int32_t>(i / 10);  // at most 98000
      st.SRE.INVNO = st.INV.INVNO;
      st.SRE.CSTCD = st.INV.CSTCD.str();
      Check(st.SRETURN.add());
    }
  }
  st.PRM.INVNO = number;
  st.PRM.RECDNO = static_cast<int32_t>(receipts);
  st.PRM.SRNO = static_cast<int32_t>(std::min<int64_t>(n, kMaxReceipts) / 10);
  Check(st.PRMMST.change());
  Check(tx.commit());
  Check(load.finish() == inv::kOk);
}

// A station on the directory of n invoices, built on first use.
struct Bench {
  explicit Bench(int64_t n) : console(backend), st(DirFor(n), console) {
    Check(st.open_all() == inv::kOk);
  }
  ui::HeadlessBackend backend;
  ui::Console console;
  Station st;
};

Bench& BenchFor(int64_t n) {
  static std::unique_ptr<Bench> small, large;
  auto& b = n <= 1000 ? small : large;
  if (!b) {
    const auto dir = DirFor(n);
    bool fresh = !std::filesystem::exists(dir / "invoice.db");
    if (!fresh) {
      ui::HeadlessBackend backend;
      ui::Console console(backend);
      Station st(dir, console);
      fresh = st.open_all() != inv::kOk || st.INVOICE.count() != n + 1015 ||
              !st.PRMMST.get_number(1) || st.PRM.CONM.str() != kLayout;
    }
    if (fresh) {
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      ui::HeadlessBackend backend;
      ui::Console console(backend);
      Station st(dir, console);
      Check(st.open_all() == inv::kOk);
      Build(st, n);
    }
    b = std::make_unique<Bench>(n);
  }
  return *b;
}

// Runs `procedure` on `keys` (the keys end it, or the script runs out).
void Drive(Bench& b, void (*procedure)(Station&), const std::string& keys) {
  b.backend.feed(keys);
  try {
    procedure(b.st);
  } catch (const ui::ProgramExit&) {
  }
}

void BM_OpenPicker(benchmark::State& state) {
  Bench& b = BenchFor(state.range(0));
  const char* customer = state.range(1) == 10 ? "TEN" : "THOUSAND";
  for (auto _ : state) {
    b.st.REC = inv::RECRecord();
    b.st.REC.CSTCD = customer;
    b.st.RecordAction = inv::kLookup;
    Drive(b, inv::INVCSTTBL, "{Esc}");
  }
}

// Opens the list `procedure` and runs `keys` in it, in every iteration.
void RunList(benchmark::State& state, void (*procedure)(Station&), const std::string& keys) {
  Bench& b = BenchFor(state.range(0));
  for (auto _ : state) {
    b.st.RecordAction = inv::kDone;
    Drive(b, procedure, keys);
  }
}

// Opening, then the last page, back a page, the first page, down a page.
constexpr const char* kPaging = "{Ctrl-PgDn}{PgUp}{Ctrl-PgUp}{PgDn}{Esc}";

void BM_OpenReceiptList(benchmark::State& state) { RunList(state, inv::RECTBL, "{Esc}"); }
void BM_PageReceiptList(benchmark::State& state) { RunList(state, inv::RECTBL, kPaging); }
void BM_OpenReturnList(benchmark::State& state) { RunList(state, inv::SLSRTNTBL, "{Esc}"); }
void BM_PageReturnList(benchmark::State& state) { RunList(state, inv::SLSRTNTBL, kPaging); }

// 500.00 cash for customer FIVE: 100.00 on each of its five invoices, the
// first in the receipt form, four in the continuation window. Five
// receipts, five invoices and the counter written, each receipt in one
// transaction.
void BM_PaymentOverFiveInvoices(benchmark::State& state) {
  Bench& b = BenchFor(state.range(0));
  const int64_t first = 1011;  // FIVE's invoices follow TEN's and THOUSAND's
  std::string keys =
      "{Enter}500{Enter}{Enter}C{Enter}FIVE{Enter}" + std::to_string(first) + "{Enter}100{Enter}";
  for (int k = 1; k < 5; ++k) keys += std::to_string(first + k) + "{Enter}100{Enter}";
  for (auto _ : state) {
    b.st.REC = inv::RECRecord();
    b.st.RecordAction = inv::kAdd;
    Drive(b, inv::RECFRM, keys);
    if (b.st.RecordAction != inv::kDone) state.SkipWithError("the payment was not saved");
  }
}

BENCHMARK(BM_OpenPicker)
    ->Args({1000, 10})
    ->Args({1000, 1000})
    ->Args({1000000, 10})
    ->Args({1000000, 1000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenReceiptList)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageReceiptList)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenReturnList)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageReturnList)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaymentOverFiveInvoices)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
