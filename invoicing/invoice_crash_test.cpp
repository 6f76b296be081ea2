// A station killed at random moments while it raises invoices through the
// real screens (header, lines, payment, a change and a delete now and then)
// leaves a database in which every save is whole: the file is sound, every
// invoice's amount matches its lines, its amount paid the sum of its
// receipts, no line or receipt lacks its invoice, and the counters hold
// the last numbers issued.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "invoicing/invoicing.h"
#include "tests/support/pg_server.h"
#include "tests/support/tempdir.h"
#include "ui/headless.h"

namespace inv {
namespace {

constexpr double kTaxRate = 8.25;

void SeedMasters(Station& st) {
  st.CST.CD = "C1";
  st.CST.NAME = "Carla Cole";
  if (!st.CSTMST.add()) _exit(10);
  st.SLM.CD = "S1";
  if (!st.SLSMST.add()) _exit(11);
  st.TAX.CD = "T1";
  st.TAX.TAXRATE = kTaxRate;
  if (!st.TAXMST.add()) _exit(12);
  st.ITM.CDGRP = "A1";
  if (!st.ITM.RATE.set(19.995)) _exit(13);
  if (!st.ITMMST.add()) _exit(14);
  st.PRM.INVNO = 0;
  if (!st.PRMMST.add_as(1)) _exit(15);
}

// Raises invoices for ever through INVFRM: each with a few lines and a
// payment in turn by cash, cheque, charge or none; every fourth one then
// has its shipping changed and a line deleted, and every seventh is
// deleted again. Never returns.
[[noreturn]] void RaiseInvoicesUntilKilled(const std::filesystem::path& dir) {
  ui::HeadlessBackend backend;
  ui::Console console(backend);
  Station st(testkit::TestSource(dir), console);
  if (st.open_all() != kOk) _exit(2);
  const std::string header =
      "{Enter}{Enter}{Enter}S1{Enter}{Enter}5{Enter}T1{Enter}{Enter}C1{Enter}{Enter}{Enter}"
      "{Enter}";
  const std::string line = "A1{Enter}3{Enter}{Enter}5{Enter}{Enter}";
  const std::string payments[] = {"{Esc}C{Enter}{Enter}", "{Esc}K{Enter}77{Enter}10{Enter}",
                                  "{Esc}G{Enter}{Enter}{Enter}", "{Esc}{Esc}"};
  for (int n = 0;; ++n) {
    backend.feed(header + line + "{Ins}" + line + "{Ins}" + line + payments[n % 4]);
    st.INVOICE.clear();
    st.RecordAction = kAdd;
    INVFRM(st);
    if (st.RecordAction != kDone) _exit(3);
    const int32_t number = st.INV.INVNO;
    if (n % 4 == 3) {
      st.INV.INVNO = number;
      if (!st.INVOICE.get(INV_NOKEY)) _exit(4);
      backend.feed("{Enter}{Enter}{Enter}{Enter}{Enter}7{Ctrl-Enter}{Del}{Enter}{Ctrl-Esc}");
      st.RecordAction = kChange;
      INVFRM(st);
      if (st.RecordAction != kDone) _exit(5);
    }
    if (n % 7 == 6) {
      st.INV.INVNO = number;
      if (!st.INVOICE.get(INV_NOKEY)) _exit(6);
      if (st.INV.AMTPAID.units != 0) continue;  // receipts keep an invoice
      backend.feed("{Enter}");
      st.RecordAction = kDelete;
      INVFRM(st);
      if (st.RecordAction != kDone) _exit(7);
    }
  }
}

struct Totals {
  double lines = 0;
  int line_count = 0;
  int64_t received = 0;
};

// Checks that every save on `dir` is whole; returns the invoices counted.
int64_t ExpectWholeSaves(const std::filesystem::path& dir) {
  ui::HeadlessBackend backend;
  ui::Console console(backend);
  Station st(testkit::TestSource(dir), console);
  EXPECT_EQ(st.open_all(), kOk);
  EXPECT_EQ(st.db.check_all(), "");

  std::map<int32_t, Totals> by_invoice;
  st.INVITM.set_by_number();
  while (st.INVITM.next()) {
    const INIRecord& l = st.INI;
    const double q = l.QTY, r = l.RATE, d = l.DISC;
    by_invoice[l.INVNO].lines += q * r - q * r * d / 100;
    ++by_invoice[l.INVNO].line_count;
  }
  int32_t last_receipt = 0;
  std::map<int32_t, std::string> receipt_customer;
  st.RECD.set_by_number();
  while (st.RECD.next()) {
    by_invoice[st.REC.INVNO].received += st.REC.AMTRECD.units;
    receipt_customer[st.REC.INVNO] = st.REC.CSTCD.str();
    last_receipt = std::max(last_receipt, st.REC.RECDNO);
  }
  int32_t last_invoice = 0;
  int64_t invoices = 0;
  st.INVOICE.set_by_number();
  while (st.INVOICE.next()) {
    const INVRecord& i = st.INV;
    ++invoices;
    last_invoice = std::max(last_invoice, i.INVNO);
    Totals t = by_invoice[i.INVNO];
    by_invoice.erase(i.INVNO);
    // (S + shipping) + S x rate / 100, to the cent.
    const double amount = (t.lines + i.SHIPHAND) + t.lines * kTaxRate / 100;
    Decimal<9, 2> expected;
    EXPECT_TRUE(expected.set(amount));
    EXPECT_EQ(i.INVAMT.units, expected.units) << "invoice " << i.INVNO;
    EXPECT_EQ(i.AMTPAID.units, t.received) << "invoice " << i.INVNO;
    if (receipt_customer.count(i.INVNO)) {
      EXPECT_EQ(receipt_customer[i.INVNO], i.CSTCD.str()) << "invoice " << i.INVNO;
    }
  }
  // What is left belongs to no invoice.
  for (const auto& [invno, t] : by_invoice)
    ADD_FAILURE() << "invoice " << invno << " is gone but has " << t.line_count
                  << " lines and receipts of " << t.received;
  EXPECT_TRUE(st.PRMMST.get_number(1));
  EXPECT_GE(st.PRM.INVNO, last_invoice);
  EXPECT_EQ(st.PRM.RECDNO, last_receipt);
  return invoices;
}

void SeedDirectory(const std::filesystem::path& dir) {
  ui::HeadlessBackend backend;
  ui::Console console(backend);
  Station st(testkit::TestSource(dir), console);
  ASSERT_EQ(st.open_all(), kOk);
  SeedMasters(st);
}

TEST(InvoiceCrashTest, KilledWhileRaisingInvoicesEverySaveIsWhole) {
  testkit::TempDir dir;
  SeedDirectory(dir.path());
  std::mt19937 random(20261224);
  int64_t invoices = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) RaiseInvoicesUntilKilled(dir.path());
    // A station on a server takes longer to connect and open its files.
    const int start_up = testkit::OnPostgres() ? 60 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(start_up + 20 + random() % 180));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped by itself, code " << WEXITSTATUS(status);
    invoices = ExpectWholeSaves(dir.path());
    if (HasFailure()) break;
  }
  // The rounds got somewhere.
  EXPECT_GT(invoices, 10);
}

// Adds `count` invoices for customer `cst` through INVFRM, each with two
// lines and a cash payment; an add refused because the other process took
// the number starts again on a fresh form. Exits 0 when all are saved.
[[noreturn]] void AddInvoices(const std::filesystem::path& dir, const char* cst, int count) {
  ui::HeadlessBackend backend;
  ui::Console console(backend);
  Station st(testkit::TestSource(dir), console);
  if (st.open_all() != kOk) _exit(2);
  const std::string keys = "{Enter}{Enter}{Enter}S1{Enter}{Enter}5{Enter}T1{Enter}{Enter}" +
                           std::string(cst) +
                           "{Enter}{Enter}{Enter}{Enter}"
                           "A1{Enter}3{Enter}{Enter}5{Enter}{Enter}{Ins}A1{Enter}1{Enter}{Enter}"
                           "{Enter}{Enter}{Esc}C{Enter}{Enter}";
  int saved = 0;
  while (saved < count) {
    backend.feed(keys);
    st.INVOICE.clear();
    st.RecordAction = kAdd;
    try {
      INVFRM(st);
      if (st.RecordAction == kDone) ++saved;
    } catch (const ui::ProgramExit&) {
      // The number was taken meanwhile: the rest of the keys went astray.
    }
  }
  _exit(0);
}

TEST(InvoiceCrashTest, TwoProcessesAddingAtOnceShareNoNumberAndLoseNothing) {
  testkit::TempDir dir;
  SeedDirectory(dir.path());
  {
    ui::HeadlessBackend backend;
    ui::Console console(backend);
    Station st(testkit::TestSource(dir.path()), console);
    ASSERT_EQ(st.open_all(), kOk);
    st.CST = CSTRecord();
    st.CST.CD = "D2";
    ASSERT_TRUE(st.CSTMST.add());
  }
  constexpr int kEach = 25;
  pid_t one = fork();
  ASSERT_GE(one, 0);
  if (one == 0) AddInvoices(dir.path(), "C1", kEach);
  pid_t two = fork();
  ASSERT_GE(two, 0);
  if (two == 0) AddInvoices(dir.path(), "D2", kEach);
  for (pid_t p : {one, two}) {
    int status = 0;
    waitpid(p, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_EQ(ExpectWholeSaves(dir.path()), 2 * kEach);
}

}  // namespace
}  // namespace inv
