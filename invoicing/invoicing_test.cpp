// The invoice form, its line items with the totals and the payment window,
// through the headless console: numbering and the counter, the look-ups
// and the terms copy, the worked totals, the payments and their receipts,
// the delete of the last invoice, and two stations numbering at once.
#include <gtest/gtest.h>

#include <string>

#include "invoicing/invoice_lines.h"
#include "invoicing/invoice_saves.h"
#include "invoicing/invoicing.h"
#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"

namespace inv {
namespace {

using testkit::kBar;
using testkit::ScreenRow;
using testkit::TestStation;

constexpr const char* kToday = "12/24/26";

// The header of a new invoice typed field by field from the number on:
// the proposed number kept, today's date, no purchase order, salesperson
// S1, shipping 5.00, tax T1, no deposit, customer C1, no ship-to, no
// remarks, the copied terms; the completion saves and opens the lines.
const std::string kNewHeader =
    "{Enter}{Enter}{Enter}S1{Enter}{Enter}5{Enter}T1{Enter}{Enter}C1{Enter}{Enter}{Enter}{Enter}";
// One line of the worked example: item A1, quantity 3, rate 19.995, 5 %.
const std::string kWorkedLine = "A1{Enter}3{Enter}19.995{Enter}5{Enter}{Enter}";

class InvoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Fixture(a);
    a.console.fix_today(*ParseDate(kToday));
  }

  static void Fixture(TestStation& s) {
    Station& st = s.st;
    st.CST = CSTRecord();
    st.CST.CD = "C1";
    st.CST.NAME = "Carla Cole";
    st.CST.TERMS = "NET 30 DAYS PLUS";  // 15 characters, the invoice keeps 10
    ASSERT_TRUE(st.CSTMST.add());
    st.CST = CSTRecord();
    st.CST.CD = "D2";
    st.CST.NAME = "Dan Dyer";
    st.CST.TERMS = "COD";
    ASSERT_TRUE(st.CSTMST.add());
    st.SLM = SLMRecord();
    st.SLM.CD = "S1";
    st.SLM.NM = "SAM SELLER";
    ASSERT_TRUE(st.SLSMST.add());
    st.TAX = TAXRecord();
    st.TAX.CD = "T1";
    st.TAX.COUNTYNM = "Travis";
    st.TAX.TAXRATE = 8.25;
    ASSERT_TRUE(st.TAXMST.add());
    st.TAX = TAXRecord();
    st.TAX.CD = "T2";
    st.TAX.COUNTYNM = "Tenth";
    st.TAX.TAXRATE = 10;
    ASSERT_TRUE(st.TAXMST.add());
    st.ITM = ITMRecord();
    st.ITM.CDGRP = "A1";
    st.ITM.DESC1 = "Anvil";
    ASSERT_TRUE(st.ITM.RATE.set(19.995));
    ASSERT_TRUE(st.ITMMST.add());
    st.ITM = ITMRecord();
    st.ITM.CDGRP = "B1";
    st.ITM.DESC1 = "Bolt";
    ASSERT_TRUE(st.ITM.RATE.set(1.005));
    ASSERT_TRUE(st.ITMMST.add());
    st.PRM = PRMRecord();
    st.PRM.CONM = "Test Co";
    st.PRM.INVNO = 41;
    st.PRM.RECDNO = 7;
    ASSERT_TRUE(st.PRMMST.add_as(kSetupRecord));
  }

  PRMRecord Setup(TestStation& s) {
    EXPECT_TRUE(s.st.PRMMST.get_number(kSetupRecord));
    return s.st.PRM;
  }
  INVRecord Invoice(int32_t invno) {
    a.st.INV = INVRecord();
    a.st.INV.INVNO = invno;
    EXPECT_TRUE(a.st.INVOICE.get(INV_NOKEY)) << invno;
    return a.st.INV;
  }
  bool HasInvoice(int32_t invno) {
    a.st.INV.INVNO = invno;
    return a.st.INVOICE.get(INV_NOKEY);
  }
  int64_t Lines(int32_t invno) {
    int64_t n = 0;
    a.st.INI.INVNO = invno;
    a.st.INVITM.set_at(INI_INVNOKEY);
    while (a.st.INVITM.next() && a.st.INI.INVNO == invno) ++n;
    return n;
  }
  // The receipts in RECD.DAT, in record order.
  std::vector<RECRecord> Receipts() {
    std::vector<RECRecord> out;
    a.st.RECD.set_by_number();
    while (a.st.RECD.next()) out.push_back(a.st.REC);
    return out;
  }
  // Runs INVFRM to add an invoice on `keys`.
  bool AddInvoice(TestStation& s, const std::string& keys) {
    s.st.INVOICE.clear();
    s.st.RecordAction = kAdd;
    return s.Run(INVFRM, keys);
  }

  invtest::TempDir dir;
  TestStation a{dir.path()};
};

TEST_F(InvoiceTest, NewInvoiceProposesTheNextNumberAndTodayAndTakesTheCounter) {
  EXPECT_TRUE(AddInvoice(a, "{dump}" + kNewHeader + kWorkedLine + "{Ctrl-Esc}"));
  EXPECT_EQ(a.Dumped(0, 4), ScreenRow({{1, "\xBA"},
                                       {9, "Invoice No :"},
                                       {21, "    42"},
                                       {52, "Date       :"},
                                       {64, kToday},
                                       {80, "\xBA"}}));
  EXPECT_EQ(a.st.RecordAction, kDone);
  INVRecord inv = Invoice(42);
  EXPECT_EQ(FormatDate(inv.DATE), kToday);
  EXPECT_EQ(inv.CSTCD.str(), "C1");
  EXPECT_EQ(inv.TERMS.str(), "NET 30 DAY");  // the customer's terms cut to 10
  EXPECT_EQ(Setup(a).INVNO, 42);
  EXPECT_EQ(Lines(42), 1);
}

}  // namespace
}  // namespace inv
