// An operator's day with invoices, run through the real program and its
// main menu: three invoices raised with lines and payments, one changed,
// the last deleted; the screens, the beeps and the database afterwards.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "station/station.h"
#include "tests/support/invoice_runner.h"
#include "tests/support/tempdir.h"
#include "ui/headless.h"

namespace {

using inv::testkit::RunInvoice;
using inv::testkit::TempDir;

// The snapshots of a run, each as its 25 rows.
std::vector<std::vector<std::string>> Snapshots(const std::string& out) {
  std::vector<std::vector<std::string>> shots;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("--- ", 0) == 0) {
      shots.push_back({line});
      continue;
    }
    if (!shots.empty()) shots.back().push_back(line);
  }
  return shots;
}

// Masters for the day: one customer, salesperson, tax code and two items;
// the counters at invoice 41 and receipt 7.
void SeedMasters(const std::filesystem::path& dir) {
  inv::ui::HeadlessBackend backend;
  inv::ui::Console console(backend);
  inv::Station st(dir, console);
  ASSERT_EQ(st.open_all(), inv::kOk);
  st.CST.CD = "C1";
  st.CST.NAME = "Carla Cole";
  st.CST.TERMS = "NET 30";
  ASSERT_TRUE(st.CSTMST.add());
  st.SLM.CD = "S1";
  st.SLM.NM = "SAM SELLER";
  ASSERT_TRUE(st.SLSMST.add());
  st.TAX.CD = "T1";
  st.TAX.COUNTYNM = "Travis";
  st.TAX.TAXRATE = 8.25;
  ASSERT_TRUE(st.TAXMST.add());
  st.ITM.CDGRP = "A1";
  st.ITM.DESC1 = "Anvil";
  ASSERT_TRUE(st.ITM.RATE.set(19.995));
  ASSERT_TRUE(st.ITMMST.add());
  st.ITM.CDGRP = "B1";
  st.ITM.DESC1 = "Bolt";
  ASSERT_TRUE(st.ITM.RATE.set(2.5));
  ASSERT_TRUE(st.ITMMST.add());
  st.PRM.CONM = "Test Co";
  st.PRM.INVNO = 41;
  st.PRM.RECDNO = 7;
  ASSERT_TRUE(st.PRMMST.add_as(1));
}

// A header typed from the number on, with the given shipping.
std::string Header(const std::string& ship) {
  return "{Enter}{Enter}{Enter}S1{Enter}{Enter}" + ship +
         "{Enter}T1{Enter}{Enter}C1{Enter}{Enter}{Enter}{Enter}";
}
const std::string kAnvils = "A1{Enter}3{Enter}{Enter}5{Enter}{Enter}";  // 56.98575
const std::string kBolts = "B1{Enter}4{Enter}{Enter}{Enter}{Enter}";    // 10.00

TEST(InvoiceScenarioTest, ThreeInvoicesRaisedOneChangedTheLastDeleted) {
  TempDir data, work;
  SeedMasters(data.path());
  const std::string keys =
      // Invoice from the menu, number order: the empty file opens 42.
      "{Enter}N" +
      // 42: anvils and bolts, 5.00 shipping, paid in cash.
      Header("5") + kAnvils + "{Ins}" + kBolts + "{Esc}C{Enter}{Enter}" +
      // 43: bolts, paid by cheque 1001, part of it.
      Header("") + kBolts + "{Esc}K{Enter}1001{Enter}5{Enter}" +
      // 44: anvils, no payment; then Ctrl-Esc on 45 shows the table.
      Header("") + kAnvils + "{Esc}{Esc}{Ctrl-Esc}{dump}" +
      // 43 changed: its shipping becomes 2.00.
      "{Down}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}2{Ctrl-Enter}{Ctrl-Esc}{dump}" +
      // 44 deleted; then back to the menu.
      "{Down}{Del}{Enter}{dump}{Esc}{dump}";
  inv::testkit::WriteFile(work.path() / "day.keys", keys);
  inv::testkit::RunResult r =
      RunInvoice({"--data", data.str(), "--keys", (work.path() / "day.keys").string(), "--today",
                  "12/22/26", "--now", "09:05"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto shots = Snapshots(r.out);
  ASSERT_EQ(shots.size(), 4u) << r.out;
  for (const auto& s : shots) EXPECT_EQ(s[0], "--- beeps 0");
  auto row = [](const char* mark, const char* no, const char* amount, const char* received,
                const char* balance) {
    std::string line(80, ' ');
    auto put = [&line](int col, const std::string& t) { line.replace(col - 1, t.size(), t); };
    put(1, mark);
    put(3, no);
    put(10, "12/22/26");
    put(19, "Carla Cole");
    put(42, amount);
    put(52, "   0.00");
    put(60, received);
    put(70, balance);
    return line;
  };
  // 42: (56.98575 + 10.00) x 1.0825 + 5.00 = 77.51; 43: 10.00 x 1.0825,
  // whose double lies just below 10.825, gives 10.82.
  EXPECT_EQ(shots[0][9], row("", "    42", "     77.51", "     77.51", "       0.00"));
  EXPECT_EQ(shots[0][10], row("", "    43", "     10.82", "      5.00", "       5.82"));
  EXPECT_EQ(shots[0][11], row("", "    44", "     61.69", "      0.00", "      61.69"));
  EXPECT_EQ(shots[1][10], row("", "    43", "     12.82", "      5.00", "       7.82"));
  EXPECT_EQ(shots[2][11], std::string(80, ' '));
  EXPECT_EQ(shots[3][9].substr(0, 15), "        Invoice");  // the menu again

  inv::ui::HeadlessBackend backend;
  inv::ui::Console console(backend);
  inv::Station st(data.path(), console);
  ASSERT_EQ(st.open_all(), inv::kOk);
  EXPECT_EQ(st.INVOICE.count(), 2);
  ASSERT_TRUE(st.PRMMST.get_number(1));
  EXPECT_EQ(st.PRM.INVNO, 43);
  EXPECT_EQ(st.PRM.RECDNO, 9);
  st.INV.INVNO = 42;
  ASSERT_TRUE(st.INVOICE.get(inv::INV_NOKEY));
  EXPECT_EQ(st.INV.CHQNO.str(), "CASH");
  EXPECT_EQ(st.INV.AMTPAID.units, 7751);
  st.INV.INVNO = 43;
  ASSERT_TRUE(st.INVOICE.get(inv::INV_NOKEY));
  EXPECT_EQ(st.INV.CHQNO.str(), "1001");
  EXPECT_EQ(st.INV.SHIPHAND.units, 200);
  EXPECT_EQ(st.INV.INVAMT.units, 1282);
  EXPECT_EQ(st.INVITM.count(), 3);  // 44's line went with it
  EXPECT_EQ(st.RECD.count(), 2);
  EXPECT_EQ(st.db.check_all(), "");
}

}  // namespace
