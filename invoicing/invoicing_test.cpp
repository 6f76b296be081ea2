// The invoice form, its line items with the totals and the payment window,
// through the headless console: numbering and the counter, the look-ups
// and the terms copy, the worked totals, the payments and their receipts,
// the delete of the last invoice, and two stations numbering at once.
#include "invoicing/invoicing.h"

#include <gtest/gtest.h>

#include <string>

#include "invoicing/invoice_lines.h"
#include "invoicing/invoice_saves.h"
#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"

namespace inv {
namespace {

using testkit::kBar;
using testkit::ScreenRow;
using testkit::TestStation;

constexpr const char* kToday = "12/24/26";
const std::string kSide = "\xBA";  // the form's double frame

// The header of a new invoice typed field by field from the number on.
// Empty values keep what the form shows (the proposed number, today).
struct Header {
  std::string number;
  std::string ship = "5";
  std::string tax = "T1";
  std::string deposit;
  std::string cust = "C1";
  std::string keys() const {
    return number + "{Enter}{Enter}{Enter}S1{Enter}{Enter}" + ship + "{Enter}" + tax + "{Enter}" +
           deposit + "{Enter}" + cust + "{Enter}{Enter}{Enter}{Enter}";
  }
};
const std::string kNewHeader = Header().keys();
// One line of the worked example: item A1, quantity 3, rate 19.995, 5 %.
const std::string kWorkedLine = "A1{Enter}3{Enter}19.995{Enter}5{Enter}{Enter}";

// Rows of the line table (screen rows 11 to 25).
std::string LineRow(const std::string& code, const std::string& name, const std::string& qty,
                    const std::string& rate, const std::string& disc, const std::string& amount) {
  return ScreenRow({{1, kBar},
                    {2, code},
                    {23, name},
                    {46, qty},
                    {55, rate},
                    {64, disc},
                    {70, amount},
                    {80, kBar}});
}
std::string TotalRow(int label_col, const std::string& label, int value_col,
                     const std::string& value) {
  return ScreenRow({{1, kBar}, {label_col, label}, {value_col, value}, {80, kBar}});
}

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

  testkit::TempDir dir;
  TestStation a{dir.path()};
};

TEST_F(InvoiceTest, NewInvoiceProposesTheNextNumberAndTodayAndTakesTheCounter) {
  EXPECT_TRUE(AddInvoice(a, "{dump}" + kNewHeader + kWorkedLine + "{Ctrl-Esc}"));
  EXPECT_EQ(a.Dumped(0, 4), ScreenRow({{1, kSide},
                                       {9, "Invoice No :"},
                                       {21, "42"},
                                       {52, "Date       :"},
                                       {64, kToday},
                                       {80, kSide}}));
  EXPECT_EQ(a.st.RecordAction, kDone);
  INVRecord inv = Invoice(42);
  EXPECT_EQ(FormatDate(inv.DATE), kToday);
  EXPECT_EQ(inv.CSTCD.str(), "C1");
  EXPECT_EQ(inv.SALEPERSON.str(), "S1");
  EXPECT_EQ(inv.TERMS.str(), "NET 30 DAY");  // the customer's 15 cut to 10
  EXPECT_EQ(Setup(a).INVNO, 42);
  EXPECT_EQ(Lines(42), 1);
}

TEST_F(InvoiceTest, AnAcceptedOtherNumberIsStoredAndBecomesTheCounter) {
  Header h;
  h.number = "45";
  EXPECT_TRUE(AddInvoice(a, h.keys() + kWorkedLine + "{Ctrl-Esc}"));
  EXPECT_TRUE(HasInvoice(45));
  EXPECT_FALSE(HasInvoice(42));
  EXPECT_EQ(Setup(a).INVNO, 45);
  // The next one proposes 46.
  EXPECT_TRUE(AddInvoice(a, "{dump}{Ctrl-Esc}"));
  EXPECT_EQ(a.Dumped(0, 4).substr(0, 30),
            ScreenRow({{1, kSide}, {9, "Invoice No :"}, {21, "46"}}).substr(0, 30));
}

TEST_F(InvoiceTest, ZeroOrATakenNumberIsRefusedOnTheNumberField) {
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{Ctrl-Esc}"));
  a.st.INVOICE.clear();
  a.st.RecordAction = kAdd;
  auto form = OpenInvoiceForm(a.st);
  int beeps = a.Beeps();
  // 0: a beep, the cursor stays on the number.
  EXPECT_FALSE(a.Run(*form, "0{Enter}"));
  EXPECT_EQ(a.Beeps(), beeps + 1);
  // A negative number the same: invoice numbers count up from 1.
  EXPECT_FALSE(a.Run(*form, "-5{Enter}"));
  EXPECT_EQ(a.Beeps(), beeps + 2);
  EXPECT_EQ(a.Row(4), ScreenRow({{1, kSide},
                                 {9, "Invoice No :"},
                                 {21, "-5"},
                                 {52, "Date       :"},
                                 {64, kToday},
                                 {80, kSide}}));
  // 42 (taken): the message and a beep, the cursor on the number again.
  EXPECT_FALSE(a.Run(*form, "42{Enter}"));
  EXPECT_EQ(a.Beeps(), beeps + 3);
  EXPECT_EQ(a.Row(1), ScreenRow({{1, "\xC9" + std::string(78, '\xCD') + "\xBB"},
                                 {26, ui::Centre("CREATES DUPLICATE KEY", 30)}}));
  // 44 is free: typed on the same field, it is taken.
  Header h;
  h.number = "44";
  EXPECT_TRUE(a.Run(*form, h.keys() + kWorkedLine + "{Ctrl-Esc}"));
  EXPECT_TRUE(HasInvoice(44));
  EXPECT_EQ(Setup(a).INVNO, 44);
}

TEST_F(InvoiceTest, OnAddDepositLeadsToCustCodeOnChangeTheChequeNumberCanBeEdited) {
  Header h;
  h.deposit = "10";
  h.cust = "D2";  // typed where the cursor goes after the deposit
  EXPECT_TRUE(AddInvoice(a, h.keys() + kWorkedLine + "{Ctrl-Esc}"));
  INVRecord inv = Invoice(42);
  EXPECT_EQ(inv.CSTCD.str(), "D2");
  EXPECT_EQ(inv.CHQNO.str(), "");
  EXPECT_EQ(inv.DEPOSIT.units, 1000);
  EXPECT_EQ(inv.TERMS.str(), "COD");

  // Change: the cheque number after the deposit; another customer's terms
  // are not copied.
  a.st.RecordAction = kChange;
  EXPECT_TRUE(a.Run(INVFRM,
                    "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                    "777{Enter}C1{Enter}{Enter}{Enter}{Enter}{Ctrl-Esc}"));
  inv = Invoice(42);
  EXPECT_EQ(inv.CHQNO.str(), "777");
  EXPECT_EQ(inv.CSTCD.str(), "C1");
  EXPECT_EQ(inv.TERMS.str(), "COD");
  EXPECT_EQ(Setup(a).INVNO, 42);
}

TEST_F(InvoiceTest, WorkedExampleComesOutToTheCent) {
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{dump}{Ctrl-Esc}"));
  EXPECT_EQ(a.Dumped(0, 14), LineRow("A1", "Anvil", "    3.00", "  19.995", " 5.00", "     56.99"));
  EXPECT_EQ(a.Dumped(0, 21), TotalRow(49, "S u b   T o t a l:", 69, "     56.99"));
  EXPECT_EQ(a.Dumped(0, 22), TotalRow(42, "Add: T a x   A m o u n t:", 70, "     4.70"));
  EXPECT_EQ(a.Dumped(0, 23),
            TotalRow(24, "Add: S h i p p i n g   &   H a n d l i n g:", 70, "     5.00"));
  EXPECT_EQ(a.Dumped(0, 24), TotalRow(39, "I N V O I C E   A M O U N T:", 69, "     66.69"));
  EXPECT_EQ(Invoice(42).INVAMT.units, 6669);
}

TEST_F(InvoiceTest, StoredAmountIsTheRoundedSumNotTheSumOfShownParts) {
  Header h;
  h.ship = "";
  h.tax = "T2";
  EXPECT_TRUE(
      AddInvoice(a, h.keys() + "B1{Enter}1{Enter}{Enter}{Enter}{Enter}" + "{dump}{Ctrl-Esc}"));
  EXPECT_EQ(a.Dumped(0, 21), TotalRow(49, "S u b   T o t a l:", 69, "      1.00"));
  EXPECT_EQ(a.Dumped(0, 22), TotalRow(42, "Add: T a x   A m o u n t:", 70, "     0.10"));
  EXPECT_EQ(a.Dumped(0, 23),
            TotalRow(24, "Add: S h i p p i n g   &   H a n d l i n g:", 70, "     0.00"));
  EXPECT_EQ(a.Dumped(0, 24), TotalRow(39, "I N V O I C E   A M O U N T:", 69, "      1.11"));
  EXPECT_EQ(Invoice(42).INVAMT.units, 111);
}

TEST_F(InvoiceTest, ThePaymentTakenBecomesAReceiptAndTheChequeNumber) {
  struct Case {
    const char* name;
    std::string keys;  // after the line, from the line table on
    const char* chqno;
    const char* mode;  // of the receipt; nullptr: no receipt
    int64_t paid;
  };
  const Case cases[] = {
      {"cash, part of it", "{Esc}C{Enter}50{Enter}", "CASH", "C", 5000},
      {"cheque", "{Esc}K{Enter}123456{Enter}{Enter}", "123456", "K", 6669},
      {"charge", "{Esc}G{Enter}{Enter}{Enter}", "CHARGE", "G", 6669},
      {"no payment (Esc)", "{Esc}{Esc}", "", nullptr, 0},
      {"left with Ctrl-Esc", "{Ctrl-Esc}", "", nullptr, 0},
  };
  int32_t invno = 41;
  int32_t recdno = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++invno;
    EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + c.keys));
    INVRecord inv = Invoice(invno);
    EXPECT_EQ(inv.CHQNO.str(), c.chqno);
    EXPECT_EQ(inv.AMTPAID.units, c.paid);
    std::vector<RECRecord> receipts = Receipts();
    if (c.mode) {
      ++recdno;
      ASSERT_FALSE(receipts.empty());
      const RECRecord& r = receipts.back();
      EXPECT_EQ(r.RECDNO, recdno);
      EXPECT_EQ(r.INVNO, invno);
      EXPECT_EQ(r.CSTCD.str(), "C1");
      EXPECT_EQ(FormatDate(r.DT), kToday);
      EXPECT_EQ(r.AMTRECD.units, c.paid);
      EXPECT_EQ(r.CHQAMT.units, c.paid);
      EXPECT_EQ(r.CHK_CASH.str(), c.mode);
    }
    EXPECT_EQ(static_cast<int32_t>(receipts.size()), recdno - 7);
    EXPECT_EQ(Setup(a).RECDNO, recdno);
    EXPECT_EQ(Setup(a).INVNO, invno);
  }
}

TEST_F(InvoiceTest, PaymentUpToTheInvoiceAmountLessTheDepositToTheCent) {
  Header h;
  h.deposit = "10";
  // 66.69 less 10.00 is proposed; 56.70 is one cent too much.
  EXPECT_TRUE(
      AddInvoice(a, h.keys() + kWorkedLine + "{Esc}{dump}C{Enter}56.70{Enter}{dump}56.69{Enter}"));
  const std::string side = "\xBA";
  EXPECT_EQ(a.Dumped(0, 18),
            ScreenRow({{16, side}, {18, "Amount Received"}, {38, "     56.69"}, {65, side}}));
  EXPECT_EQ(a.Dumped(0, 0), "--- beeps 0");
  EXPECT_EQ(a.Dumped(1, 0), "--- beeps 1");
  EXPECT_EQ(
      a.Dumped(1, 15),
      ScreenRow(
          {{1, kSide}, {16, side}, {27, "Amt is > (Inv Amt - Deposit)"}, {65, side}, {80, kSide}}));
  INVRecord inv = Invoice(42);
  EXPECT_EQ(inv.AMTPAID.units, 5669);
  EXPECT_EQ(inv.CHQNO.str(), "CASH");
  EXPECT_EQ(Receipts().size(), 1u);
}

TEST_F(InvoiceTest, ThePaymentWindowsMessageGoesWhenTheNextFieldIsCompleted) {
  // 70.00 is refused with the message; back on the cheque number and on
  // again, the message goes, and 60.00 is taken.
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine +
                                "{Esc}K{Enter}{Enter}70{Enter}{dump}{Up}{Enter}{dump}60{Enter}"));
  const std::string side = "\xBA";
  EXPECT_EQ(
      a.Dumped(0, 15),
      ScreenRow(
          {{1, kSide}, {16, side}, {27, "Amt is > (Inv Amt - Deposit)"}, {65, side}, {80, kSide}}));
  EXPECT_EQ(a.Dumped(1, 15), ScreenRow({{1, kSide}, {16, side}, {65, side}, {80, kSide}}));
  EXPECT_EQ(Invoice(42).AMTPAID.units, 6000);
}

TEST_F(InvoiceTest, PaymentModeOtherThanCKGBeepsTwiceAndStays) {
  EXPECT_TRUE(
      AddInvoice(a, kNewHeader + kWorkedLine + "{Esc}X{Enter}{dump}K{Enter}55{Enter}{Enter}"));
  EXPECT_EQ(a.Dumped(0, 0), "--- beeps 2");
  EXPECT_EQ(Invoice(42).CHQNO.str(), "55");
}

TEST_F(InvoiceTest, DeletingTheLastInvoiceTakesItsLinesAndGivesTheNumberBack) {
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{Ins}" + kWorkedLine + "{Ctrl-Esc}"));
  EXPECT_TRUE(AddInvoice(a, kNewHeader + "{Esc}{Esc}"));  // 43: no lines, no payment
  EXPECT_EQ(Lines(42), 2);
  EXPECT_EQ(Lines(43), 0);
  EXPECT_EQ(Invoice(43).INVAMT.units, 500);  // only the shipping

  // Del on 42, which is not the last: nothing happens.
  a.st.RecordAction = kDone;
  const int beeps = a.Beeps();
  EXPECT_FALSE(a.Run(INVTBL, "N{Del}{dump}"));
  EXPECT_EQ(a.Dumped(0, 9).substr(0, 8), "      42");
  EXPECT_EQ(a.Beeps(), beeps);
  EXPECT_TRUE(HasInvoice(42));

  // 43 without lines, then 42 with its lines; each gives its number back.
  a.st.RecordAction = kDone;
  EXPECT_FALSE(a.Run(INVTBL, "N{Down}{Del}{Enter}"));
  EXPECT_FALSE(HasInvoice(43));
  EXPECT_EQ(Setup(a).INVNO, 42);
  a.st.RecordAction = kDone;
  // The table, empty now, starts an add sequence; left at once, the
  // empty-file window leads back to the menu.
  EXPECT_TRUE(a.Run(INVTBL, "N{Del}{Enter}{Ctrl-Esc}{dump}x"));
  EXPECT_EQ(
      a.Dumped(1, 12),
      ScreenRow({{16, "\xB3"}, {20, "Records not available in the Invoice Table."}, {65, "\xB3"}}));
  EXPECT_FALSE(HasInvoice(42));
  EXPECT_EQ(Lines(42), 0);
  EXPECT_EQ(Setup(a).INVNO, 41);
  EXPECT_EQ(a.st.INVITM.count(), 0);
  // The next new invoice is 42 again.
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{Ctrl-Esc}"));
  EXPECT_TRUE(HasInvoice(42));
}

TEST_F(InvoiceTest, DeleteIsRefusedWhenANewerNumberWasIssuedOrReceiptsReferToIt) {
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{Ctrl-Esc}"));
  // A opens the delete of 42, the last; B issues 43 meanwhile.
  a.st.INV.INVNO = 42;
  ASSERT_TRUE(a.st.INVOICE.get(INV_NOKEY));
  a.st.RecordAction = kDelete;
  auto form = OpenInvoiceForm(a.st);
  TestStation b(dir.path());
  b.console.fix_today(*ParseDate(kToday));
  EXPECT_TRUE(AddInvoice(b, kNewHeader + kWorkedLine + "{Ctrl-Esc}"));
  EXPECT_FALSE(a.Run(*form, "{Enter}"));
  EXPECT_NE(a.Row(1).find("A NEWER INVOICE WAS ISSUED"), std::string::npos);
  EXPECT_EQ(a.st.RecordAction, kDelete);
  EXPECT_TRUE(HasInvoice(42));
  EXPECT_EQ(Lines(42), 1);
  EXPECT_EQ(Setup(a).INVNO, 43);

  // 43 was paid in cash: its receipt keeps it.
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{Esc}C{Enter}{Enter}"));
  a.st.INV.INVNO = 44;
  ASSERT_TRUE(a.st.INVOICE.get(INV_NOKEY));
  a.st.RecordAction = kDelete;
  EXPECT_TRUE(a.Run(INVFRM, "{Enter}{Ctrl-Esc}"));
  EXPECT_NE(a.Row(1).find("DELETE ITS RECEIPTS FIRST"), std::string::npos);
  EXPECT_TRUE(HasInvoice(44));
  EXPECT_EQ(Setup(a).INVNO, 44);
}

TEST_F(InvoiceTest, TwoStationsAddingAtOnceNeverShareANumber) {
  TestStation b(dir.path());
  b.console.fix_today(*ParseDate(kToday));
  // Both propose 42; A fills its header up to the terms.
  a.st.INVOICE.clear();
  a.st.RecordAction = kAdd;
  auto form_a = OpenInvoiceForm(a.st);
  std::string header = kNewHeader;
  header.resize(header.size() - std::string("{Enter}").size());
  EXPECT_FALSE(a.Run(*form_a, header));
  // B adds 42 with a line and a payment.
  EXPECT_TRUE(AddInvoice(b, kNewHeader + kWorkedLine + "{Esc}C{Enter}{Enter}"));
  // A's save writes nothing and goes back to the number.
  const int beeps = a.Beeps();
  EXPECT_FALSE(a.Run(*form_a, "{Enter}"));
  EXPECT_EQ(a.Beeps(), beeps + 1);
  EXPECT_NE(a.Row(1).find("CREATES DUPLICATE KEY"), std::string::npos);
  EXPECT_EQ(a.st.RecordAction, kAdd);
  EXPECT_EQ(a.st.INVOICE.count(), 1);
  EXPECT_EQ(Invoice(42).CSTCD.str(), "C1");
  EXPECT_EQ(Lines(42), 1);
  EXPECT_EQ(Setup(a).INVNO, 42);
  // A takes 43: header, line and receipt of its own.
  EXPECT_TRUE(a.Run(*form_a, "43{Ctrl-Enter}" + kWorkedLine + "{Esc}K{Enter}9{Enter}{Enter}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(Setup(a).INVNO, 43);
  EXPECT_EQ(Lines(43), 1);
  std::vector<RECRecord> receipts = Receipts();
  ASSERT_EQ(receipts.size(), 2u);
  EXPECT_EQ(receipts[0].RECDNO, 8);
  EXPECT_EQ(receipts[0].INVNO, 42);
  EXPECT_EQ(receipts[1].RECDNO, 9);
  EXPECT_EQ(receipts[1].INVNO, 43);
  EXPECT_EQ(Setup(a).RECDNO, 9);
}

TEST_F(InvoiceTest, LinesAreAddedChangedAndDeletedAndTheAmountFollowsThem) {
  // 42 with two lines, left without a payment.
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine +
                                "{Ins}B1{Enter}1{Enter}{Enter}{Enter}{Enter}" +
                                "{dump}{Ctrl-Esc}"));
  EXPECT_EQ(a.Dumped(0, 15), LineRow("B1", "Bolt", "    1.00", "   1.005", " 0.00", "      1.00"));
  EXPECT_EQ(a.Dumped(0, 24), TotalRow(39, "I N V O I C E   A M O U N T:", 69, "     67.77"));
  EXPECT_EQ(Invoice(42).INVAMT.units, 6777);

  // Change: the first line's item becomes B1 and keeps its rate, its
  // quantity becomes 1; the second line goes; then the last one.
  a.st.RecordAction = kChange;
  Invoice(42);
  EXPECT_TRUE(a.Run(INVFRM,
                    "{Ctrl-Enter}{Enter}B1{Enter}1{Ctrl-Enter}{dump}{Down}{Del}{Enter}{dump}"
                    "{Up}{Del}{Enter}{dump}{Esc}"));
  EXPECT_EQ(a.Dumped(1, 14), LineRow("B1", "Bolt", "    1.00", "  19.995", " 5.00", "     19.00"));
  EXPECT_EQ(a.Dumped(2, 15), LineRow("", "", "", "", "", ""));
  // 18.99525 + 5.00 + 8.25 %: 25.562...
  EXPECT_EQ(a.Dumped(2, 24), TotalRow(39, "I N V O I C E   A M O U N T:", 69, "     25.56"));
  // The last line deleted: the form for a first line opens; Esc leaves.
  EXPECT_EQ(a.Dumped(3, 0), "--- beeps 0");
  EXPECT_EQ(Lines(42), 0);
  INVRecord inv = Invoice(42);
  EXPECT_EQ(inv.INVAMT.units, 500);  // the shipping alone
  EXPECT_EQ(inv.CHQNO.str(), "");
  EXPECT_TRUE(Receipts().empty());  // no payment asked on a change
}

TEST_F(InvoiceTest, AnItemLookUpLeftWithoutAChoiceEndsACtrlEnterRun) {
  // Z9 is not an item: its table left with Esc keeps the line from being
  // saved; A1 then goes through with the item's rate.
  EXPECT_TRUE(
      AddInvoice(a, kNewHeader + "Z9{Ctrl-Enter}{Esc}{dump}A1{Enter}3{Ctrl-Enter}{Ctrl-Esc}"));
  EXPECT_EQ(
      a.Dumped(0, 13),
      ScreenRow(
          {{1, kBar}, {4, "Z9"}, {56, "    0.00"}, {65, "   0.000"}, {75, " 0.00"}, {80, kBar}}));
  EXPECT_EQ(Lines(42), 1);
  a.st.INI.INVNO = 42;
  a.st.INVITM.set_at(INI_INVNOKEY);
  ASSERT_TRUE(a.st.INVITM.next());
  EXPECT_EQ(a.st.INI.ITMCDGRP.str(), "A1");
  EXPECT_EQ(a.st.INI.QTY.units, 300);
  EXPECT_EQ(a.st.INI.RATE.units, 19995);
}

TEST_F(InvoiceTest, TheLineTableDoesNotKeepTheLineFormsMessage) {
  // After a line is added, changed or deleted the table's top border is
  // bare: "Record will be Added" and the like belong to the line form.
  const std::string bare = ScreenRow({{1, "\xDA" + std::string(78, '\xC4') + "\xBF"}});
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{dump}{Enter}{Ctrl-Enter}{dump}{Ins}" +
                                kWorkedLine + "{Del}{Enter}{dump}{Ctrl-Esc}"));
  EXPECT_EQ(a.Dumped(0, 11), bare);
  EXPECT_EQ(a.Dumped(1, 11), bare);
  EXPECT_EQ(a.Dumped(2, 11), bare);
  EXPECT_EQ(Lines(42), 1);
}

TEST_F(InvoiceTest, ItemNotOnFileIsLookedUpAndANewLineTakesItsRate) {
  // "A" is not an item: the item table opens at A1; Enter chooses it.
  EXPECT_TRUE(
      AddInvoice(a, kNewHeader + "A{Enter}{dump}{Enter}2{Enter}{Enter}{Enter}{Enter}{Ctrl-Esc}"));
  EXPECT_NE(a.Dumped(0, 0), "(no snapshot 0)");
  a.st.INI.INVNO = 42;
  a.st.INVITM.set_at(INI_INVNOKEY);
  ASSERT_TRUE(a.st.INVITM.next());
  EXPECT_EQ(a.st.INI.ITMCDGRP.str(), "A1");
  EXPECT_EQ(a.st.INI.RATE.units, 19995);
  EXPECT_EQ(a.st.INI.QTY.units, 200);
}

TEST_F(InvoiceTest, AnInvoiceAmountThatDoesNotFitIsRefusedAndNothingIsWritten) {
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine +
                                "{Ins}A1{Enter}99999.99{Enter}9999.999{Enter}{Enter}{Enter}{dump}"
                                "{Esc}{Esc}{Ctrl-Esc}"));
  EXPECT_EQ(a.Dumped(0, 0), "--- beeps 1");
  EXPECT_EQ(a.Dumped(0, 9), ScreenRow({{1, "\xDA" + std::string(78, '\xC4') + "\xBF"},
                                       {27, ui::Centre("INVOICE AMOUNT TOO LARGE", 30)}}));
  EXPECT_EQ(Lines(42), 1);
  EXPECT_EQ(Invoice(42).INVAMT.units, 6669);
}

TEST_F(InvoiceTest, LookUpsOfSalespersonTaxAndCustomer) {
  // Blank salesperson and tax code open their tables; Enter chooses the
  // first. A blank customer opens the customer table too; a blank ship-to
  // is accepted.
  EXPECT_TRUE(AddInvoice(a,
                         "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                         "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}" +
                             kWorkedLine + "{Ctrl-Esc}"));
  INVRecord inv = Invoice(42);
  EXPECT_EQ(inv.SALEPERSON.str(), "S1");
  EXPECT_EQ(inv.TAXCD.str(), "T1");
  EXPECT_EQ(inv.CSTCD.str(), "C1");
  EXPECT_EQ(inv.SHPCD.str(), "");
  EXPECT_EQ(inv.TERMS.str(), "NET 30 DAY");
}

TEST_F(InvoiceTest, ACustomerLookUpLeftWithoutAChoiceEndsACtrlEnterRun) {
  // Ctrl-Enter on a fresh form: the salesperson and tax tables choose
  // their first rows; the customer table left with Esc ends the run on
  // the customer code, and nothing is written.
  a.st.INVOICE.clear();
  a.st.RecordAction = kAdd;
  auto form = OpenInvoiceForm(a.st);
  EXPECT_FALSE(a.Run(*form, "{Ctrl-Enter}{Enter}{Enter}{Esc}"));
  EXPECT_EQ(a.st.INVOICE.count(), 0);
  EXPECT_EQ(Setup(a).INVNO, 41);
  EXPECT_EQ(a.Row(10), ScreenRow({{1, kSide}, {9, "Cust Code  :"}, {21, "[      ]"}, {80, kSide}}));
  // A ship-to code not on file, its table left with Esc: the same.
  EXPECT_FALSE(a.Run(*form, "C1{Enter}ZZ{Ctrl-Enter}{Esc}"));
  EXPECT_EQ(a.st.INVOICE.count(), 0);
  // Blank again, the ship-to is accepted and the invoice is saved.
  EXPECT_TRUE(a.Run(*form, " {Ctrl-Enter}" + kWorkedLine + "{Ctrl-Esc}"));
  INVRecord inv = Invoice(42);
  EXPECT_EQ(inv.CSTCD.str(), "C1");
  EXPECT_EQ(inv.SHPCD.str(), "");
  EXPECT_EQ(inv.SALEPERSON.str(), "S1");
  EXPECT_EQ(inv.TAXCD.str(), "T1");
}

TEST_F(InvoiceTest, TaxCodeNotOnFileMeansNoTax) {
  // Back up from the terms to the tax code, Q9, which is not on file; in a
  // Ctrl-Enter run the look-up left with Esc lets the run go on.
  std::string header = kNewHeader;
  header.resize(header.size() - std::string("{Enter}").size());
  EXPECT_TRUE(AddInvoice(a, header + "{Up}{Up}{Up}{Up}{Up}{Up}Q9{Ctrl-Enter}{Esc}" + kWorkedLine +
                                "{dump}{Ctrl-Esc}"));
  EXPECT_EQ(a.Dumped(0, 22), TotalRow(42, "Add: T a x   A m o u n t:", 70, "     0.00"));
  INVRecord inv = Invoice(42);
  EXPECT_EQ(inv.TAXCD.str(), "Q9");
  EXPECT_EQ(inv.INVAMT.units, 6199);  // 56.98575 + 5.00
}

TEST_F(InvoiceTest, AChangeMadeMeanwhileByAnotherStationIsShownNotOverwritten) {
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{Ctrl-Esc}"));
  TestStation b(dir.path());
  Invoice(42);
  a.st.RecordAction = kChange;
  auto form = OpenInvoiceForm(a.st);
  EXPECT_FALSE(a.Run(*form, "{Enter}{Enter}A-PO{Enter}"));
  b.st.INV.INVNO = 42;
  ASSERT_TRUE(b.st.INVOICE.get(INV_NOKEY));
  b.st.RecordAction = kChange;
  EXPECT_TRUE(b.Run(INVFRM, "{Enter}{Enter}B-PO{Ctrl-Enter}{Ctrl-Esc}"));
  const int beeps = a.Beeps();
  EXPECT_FALSE(a.Run(*form, "{Ctrl-Enter}"));
  EXPECT_EQ(a.Beeps(), beeps + 1);
  EXPECT_NE(a.Row(1).find("CHANGED BY ANOTHER STATION"), std::string::npos);
  EXPECT_EQ(a.Row(5), ScreenRow({{1, kSide}, {9, "Prchs Ord #:"}, {21, "B-PO"}, {80, kSide}}));
  EXPECT_EQ(Invoice(42).CSTPURNO.str(), "B-PO");
  // Saved again, A's edit goes through.
  EXPECT_TRUE(a.Run(*form, "{Enter}{Enter}A-PO{Ctrl-Enter}{Ctrl-Esc}"));
  EXPECT_EQ(Invoice(42).CSTPURNO.str(), "A-PO");
  EXPECT_EQ(a.st.INVOICE.count(), 1);
}

TEST_F(InvoiceTest, AChangedInvoiceDeletedMeanwhileIsAddedAgainWithoutPayment) {
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{Ctrl-Esc}"));
  TestStation b(dir.path());
  Invoice(42);
  a.st.RecordAction = kChange;
  auto form = OpenInvoiceForm(a.st);
  EXPECT_FALSE(a.Run(*form, "{Enter}{Enter}A-PO{Enter}"));
  b.st.INV.INVNO = 42;
  ASSERT_TRUE(b.st.INVOICE.get(INV_NOKEY));
  b.st.RecordAction = kDelete;
  EXPECT_TRUE(b.Run(INVFRM, "{Enter}"));
  EXPECT_FALSE(HasInvoice(42));
  EXPECT_EQ(Setup(a).INVNO, 41);
  // A's save adds it again; its lines went with the delete, so the line
  // table asks for a first one; no payment window on a change.
  EXPECT_TRUE(a.Run(*form, "{Ctrl-Enter}{Esc}{Esc}"));
  EXPECT_EQ(Invoice(42).CSTPURNO.str(), "A-PO");
  EXPECT_EQ(Invoice(42).INVAMT.units, 500);
  EXPECT_EQ(Setup(a).INVNO, 42);
  EXPECT_TRUE(Receipts().empty());
}

TEST_F(InvoiceTest, AStoredInvoiceKeepsItsNumber) {
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{Ctrl-Esc}"));
  Invoice(42);
  a.st.RecordAction = kChange;
  auto form = OpenInvoiceForm(a.st);
  const int beeps = a.Beeps();
  EXPECT_FALSE(a.Run(*form, "50{Enter}"));
  EXPECT_EQ(a.Beeps(), beeps + 1);
  EXPECT_NE(a.Row(1).find("INVOICE NO CANNOT BE CHANGED"), std::string::npos);
  EXPECT_EQ(a.Row(4), ScreenRow({{1, kSide},
                                 {9, "Invoice No :"},
                                 {21, "42"},
                                 {52, "Date       :"},
                                 {64, kToday},
                                 {80, kSide}}));
  EXPECT_TRUE(a.Run(*form, "{Ctrl-Enter}{Ctrl-Esc}"));
  EXPECT_TRUE(HasInvoice(42));
  EXPECT_FALSE(HasInvoice(50));
}

TEST_F(InvoiceTest, AFailedPaymentSaveWritesNoneOfItsRecords) {
  // Receipt 8 exists already although the counter says 7.
  a.st.REC = RECRecord();
  a.st.REC.RECDNO = 8;
  a.st.REC.INVNO = 1;
  ASSERT_TRUE(a.st.RECD.add());
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{Esc}C{Enter}{Enter}{dump}{Enter}"));
  EXPECT_NE(a.Dumped(0, 12).find("'CREATES DUPLICATE KEY'"), std::string::npos) << a.Dumped(0, 12);
  INVRecord inv = Invoice(42);
  EXPECT_EQ(inv.AMTPAID.units, 0);
  EXPECT_EQ(inv.CHQNO.str(), "");
  EXPECT_EQ(Receipts().size(), 1u);
  EXPECT_EQ(Setup(a).RECDNO, 7);
  EXPECT_EQ(Lines(42), 1);
}

TEST_F(InvoiceTest, NoLineIsSavedForAnInvoiceAnotherStationDeleted) {
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{Ctrl-Esc}"));
  TestStation b(dir.path());
  // A is in 42's lines; B deletes 42 (the last invoice) meanwhile.
  Invoice(42);
  a.st.TAX.CD = "T1";
  ASSERT_TRUE(a.st.TAXMST.get(TAX_KEY));
  a.st.INVITM.clear();
  a.st.RecordAction = kAdd;
  auto line = OpenLineForm(a.st, 8.25);
  EXPECT_FALSE(a.Run(*line, "A1{Enter}1{Enter}"));
  b.st.INV.INVNO = 42;
  ASSERT_TRUE(b.st.INVOICE.get(INV_NOKEY));
  b.st.RecordAction = kDelete;
  EXPECT_TRUE(b.Run(INVFRM, "{Enter}"));
  const int beeps = a.Beeps();
  EXPECT_FALSE(a.Run(*line, "{Ctrl-Enter}"));
  EXPECT_EQ(a.Beeps(), beeps + 1);
  EXPECT_NE(a.Row(9).find("INVOICE DELETED MEANWHILE"), std::string::npos) << a.Row(9);
  EXPECT_EQ(a.st.INVITM.count(), 0);
  EXPECT_FALSE(HasInvoice(42));
}

TEST_F(InvoiceTest, TheAmountStoredWithALineGoesWithTheShippingAsStoredNow) {
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{Ctrl-Esc}"));
  TestStation b(dir.path());
  // A is adding a line to 42 (shipping 5.00 in its buffer); B changes the
  // shipping to 7.00 meanwhile.
  Invoice(42);
  a.st.INVITM.clear();
  a.st.RecordAction = kAdd;
  auto line = OpenLineForm(a.st, 8.25);
  EXPECT_FALSE(a.Run(*line, "B1{Enter}1{Enter}"));
  b.st.INV.INVNO = 42;
  ASSERT_TRUE(b.st.INVOICE.get(INV_NOKEY));
  b.st.RecordAction = kChange;
  EXPECT_TRUE(b.Run(INVFRM, "{Enter}{Enter}{Enter}{Enter}{Enter}7{Ctrl-Enter}{Ctrl-Esc}"));
  EXPECT_EQ(b.st.INV.SHIPHAND.units, 700);
  EXPECT_EQ(a.st.INV.SHIPHAND.units, 500);
  EXPECT_TRUE(a.Run(*line, "{Ctrl-Enter}"));
  // (56.98575 + 1.005 + 7.00) + 57.99075 x 8.25 % = 69.7749...
  INVRecord inv = Invoice(42);
  EXPECT_EQ(inv.SHIPHAND.units, 700);
  EXPECT_EQ(inv.INVAMT.units, 6977);
}

TEST_F(InvoiceTest, TheLineTableSaysSoWhenAnotherStationDeletedItsInvoice) {
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{Ctrl-Esc}"));
  TestStation b(dir.path());
  // While A is in 42's lines, B deletes 42 (the printout key lets B act).
  a.st.printouts.INVPRT = [&](Station&) {
    b.st.INV.INVNO = 42;
    ASSERT_TRUE(b.st.INVOICE.get(INV_NOKEY));
    b.st.RecordAction = kDelete;
    EXPECT_TRUE(b.Run(INVFRM, "{Enter}"));
  };
  Invoice(42);
  a.st.RecordAction = kChange;
  EXPECT_FALSE(a.Run(INVFRM, "{Ctrl-Enter}{F2}{dump}"));
  EXPECT_FALSE(HasInvoice(42));
  EXPECT_EQ(a.Dumped(0, 11), ScreenRow({{1, "\xDA" + std::string(78, '\xC4') + "\xBF"},
                                        {26, ui::Centre("INVOICE DELETED MEANWHILE", 30)}}));
}

TEST_F(InvoiceTest, TheLineTableShowsSixLinesAPage) {
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{Ctrl-Esc}"));
  for (int q = 2; q <= 8; ++q) {  // seven more lines, of quantities 2 to 8
    a.st.INVITM.clear();
    a.st.INI.INVNO = 42;
    a.st.INI.ITMCDGRP = "B1";
    ASSERT_TRUE(a.st.INI.QTY.set(q));
    ASSERT_TRUE(a.st.INVITM.add());
  }
  Invoice(42);
  a.st.RecordAction = kChange;
  EXPECT_TRUE(a.Run(INVFRM,
                    "{Ctrl-Enter}{dump}{PgDn}{dump}{PgUp}{dump}{Ctrl-PgDn}{Up}{Up}{Up}{Up}"
                    "{Up}{Up}{dump}{Ctrl-Esc}"));
  // The quantity column (46 to 53) of a row, after the 3-byte frame side.
  auto qty = [&](int shot, int row) { return a.Dumped(shot, row).substr(47, 8); };
  // The lines in key order: quantities 3, 2, 3, 4, 5, 6, 7, 8.
  EXPECT_EQ(qty(0, 14), "    3.00");
  EXPECT_EQ(qty(0, 15), "    2.00");
  EXPECT_EQ(qty(0, 19), "    6.00");
  // PgDn: six lines on, kept a full page: lines 3 to 8.
  EXPECT_EQ(qty(1, 14), "    3.00");
  EXPECT_EQ(qty(1, 15), "    4.00");
  EXPECT_EQ(qty(1, 19), "    8.00");
  EXPECT_EQ(qty(2, 15), "    2.00");
  // From the last row of the last page, six Ups: the page scrolls by one.
  EXPECT_EQ(qty(3, 14), "    2.00");
  EXPECT_EQ(qty(3, 19), "    7.00");
}

// The invoice tables, on invoices written straight to the file.
class InvoiceTableTest : public InvoiceTest {
 protected:
  void Stored(int32_t invno, const char* cst, int64_t amount, int64_t paid = 0, int64_t deposit = 0,
              int64_t returned = 0) {
    INVRecord& i = a.st.INV;
    i = INVRecord();
    i.INVNO = invno;
    i.DATE = *ParseDate(kToday);
    i.CSTCD = cst;
    i.SALEPERSON = "S1";
    i.TAXCD = "T1";
    i.INVAMT.units = amount;
    i.AMTPAID.units = paid;
    i.DEPOSIT.units = deposit;
    i.AMTRET.units = returned;
    ASSERT_TRUE(a.st.INVOICE.add());
  }
  // A row of INVTBL.
  static std::string ByNumber(const char* mark, const char* no, const char* name,
                              const char* amount, const char* deposit, const char* received,
                              const char* balance) {
    return ScreenRow({{1, mark},
                      {3, no},
                      {10, kToday},
                      {19, name},
                      {42, amount},
                      {52, deposit},
                      {60, received},
                      {70, balance}});
  }
};

TEST_F(InvoiceTableTest, RowsShowTheReturnMarkTheReceivedAmountAndTheBalanceDue) {
  Stored(42, "C1", 10000);                   // nothing paid
  Stored(43, "C1", 10000, 6000, 1000);       // the deposit counts as received
  Stored(44, "D2", 10000, 9000, 0, 2500);    // over-settled by the return: 0.00
  Stored(45, "ZZ", 10000, 10000);            // paid in full; no such customer
  Stored(46, "C1", 10000, 2000, 500, 1500);  // a part returned
  a.st.RecordAction = kDone;
  EXPECT_FALSE(a.Run(INVTBL, "N"));
  EXPECT_EQ(a.Row(9), ByNumber("", "    42", "Carla Cole", "    100.00", "   0.00", "      0.00",
                               "     100.00"));
  EXPECT_EQ(a.Row(10), ByNumber("", "    43", "Carla Cole", "    100.00", "  10.00", "     70.00",
                                "      30.00"));
  EXPECT_EQ(a.Row(11), ByNumber("*", "    44", "Dan Dyer", "    100.00", "   0.00", "     90.00",
                                "       0.00"));
  EXPECT_EQ(a.Row(12),
            ByNumber("", "    45", "", "    100.00", "   0.00", "    100.00", "       0.00"));
  EXPECT_EQ(a.Row(13), ByNumber("*", "    46", "Carla Cole", "    100.00", "   5.00", "     25.00",
                                "      60.00"));

  // By customer code: D2's invoice, after C1's three and before ZZ's.
  a.st.RecordAction = kDone;
  EXPECT_FALSE(a.Run(INVTBL, "C"));
  EXPECT_EQ(a.Row(2), ScreenRow({{14, "I N V O I C E S   B Y    C U S T O M E R    C O D E"}}));
  EXPECT_EQ(a.Row(12), ScreenRow({{1, "*"},
                                  {3, "D2"},
                                  {10, "Dan Dyer"},
                                  {34, "    44"},
                                  {41, kToday},
                                  {50, "    100.00"},
                                  {60, "     90.00"},
                                  {70, "       0.00"}}));
}

TEST_F(InvoiceTableTest, LocatorsFindTheFirstInvoiceNotBelowWhatWasTyped) {
  for (int32_t n : {100, 122, 123, 124, 200}) Stored(n, n < 123 ? "D2" : "C1", 100);
  const uint8_t bar = 0x71;
  a.st.RecordAction = kDone;
  // Fewer than a page follow 123: the page is the last one, the bar on 123.
  EXPECT_FALSE(a.Run(INVTBL, "N123"));
  EXPECT_EQ(a.Row(11).substr(0, 8), "     123");
  EXPECT_EQ(a.Attr(11, 5), bar);
  EXPECT_NE(a.Attr(9, 5), bar);
  EXPECT_EQ(a.Row(3), ScreenRow({{23, "Locate Invoice No. :"}, {44, "123"}}));
  // Above the last invoice: the last one, on the last page.
  a.st.RecordAction = kDone;
  EXPECT_FALSE(a.Run(INVTBL, "N999"));
  EXPECT_EQ(a.Row(13).substr(0, 8), "     200");
  EXPECT_EQ(a.Attr(13, 5), bar);
  // By customer: "d" finds D2's first invoice.
  a.st.RecordAction = kDone;
  EXPECT_FALSE(a.Run(INVTBL, "Cd"));
  EXPECT_EQ(a.Row(12).substr(0, 4), "  D2");
  EXPECT_EQ(a.Attr(12, 5), bar);
}

TEST_F(InvoiceTableTest, AnEmptyFileOpensTheAddSequenceAndCtrlEscEndsIt) {
  // Saving 42 opens the form for 43; Esc abandons 43 and opens it again;
  // Ctrl-Esc shows the table; the first Ctrl-Esc there is ignored.
  a.st.RecordAction = kDone;
  EXPECT_TRUE(a.Run(INVTBL, "N" + kNewHeader + kWorkedLine + "{Esc}{Esc}{dump}" + "{Esc}{dump}" +
                                "{Ctrl-Esc}{dump}{Ctrl-Esc}{dump}{Ctrl-Esc}"));
  const std::string form43 = ScreenRow({{1, kSide},
                                        {9, "Invoice No :"},
                                        {21, "43"},
                                        {52, "Date       :"},
                                        {64, kToday},
                                        {80, kSide}});
  EXPECT_EQ(a.Dumped(0, 4), form43);
  EXPECT_EQ(a.Dumped(1, 4), form43);
  EXPECT_EQ(a.Dumped(2, 9).substr(0, 8), "      42");
  EXPECT_EQ(a.Dumped(3, 9).substr(0, 8), "      42");  // still the table
  EXPECT_EQ(a.st.INVOICE.count(), 1);
  EXPECT_EQ(Setup(a).INVNO, 42);
}

TEST_F(InvoiceTableTest, InsOnTheEmptyTableEndsInTheEmptyFileWindow) {
  // Opened on the empty file: the add sequence, left at once, ends in the
  // empty table. Ins there starts one more; left with the file still
  // empty, the empty-file window follows at once (no third sequence), and
  // any key leads back to the menu.
  a.st.RecordAction = kDone;
  EXPECT_TRUE(a.Run(INVTBL, "N{Ctrl-Esc}{dump}{Ins}{dump}{Ctrl-Esc}{dump}x"));
  const std::string form42 = ScreenRow({{1, kSide},
                                        {9, "Invoice No :"},
                                        {21, "42"},
                                        {52, "Date       :"},
                                        {64, kToday},
                                        {80, kSide}});
  EXPECT_EQ(a.Dumped(0, 2),
            ScreenRow({{15, "I N V O I C E S    B Y     I N V O I C E  N U M B E R"}}));
  EXPECT_EQ(a.Dumped(1, 4), form42);
  EXPECT_EQ(
      a.Dumped(2, 12),
      ScreenRow({{16, "\xB3"}, {20, "Records not available in the Invoice Table."}, {65, "\xB3"}}));
  EXPECT_EQ(a.st.INVOICE.count(), 0);
}

TEST_F(InvoiceTableTest, CtrlEscInTheLinesEndsTheAddSequence) {
  a.st.RecordAction = kDone;
  EXPECT_FALSE(a.Run(INVTBL, "N" + kNewHeader + kWorkedLine + "{Ctrl-Esc}{dump}"));
  EXPECT_EQ(a.Dumped(0, 2),
            ScreenRow({{15, "I N V O I C E S    B Y     I N V O I C E  N U M B E R"}}));
  EXPECT_EQ(a.Dumped(0, 9).substr(0, 8), "      42");
}

TEST_F(InvoiceTableTest, OrderWindowTakesNumberOrCodeAndCodeLeavesToTheMenu) {
  Stored(42, "C1", 100);
  a.st.RecordAction = kDone;
  // Another letter beeps; Esc on the customer table returns from INVTBL.
  EXPECT_TRUE(a.Run(INVTBL, "{dump}xC{Esc}"));
  EXPECT_EQ(a.Dumped(0, 12),
            ScreenRow({{8, "\xB3"},
                       {10, "Table of Invoice in sequence of Invoice Number or Customer Code"},
                       {73, "\xB3"}}));
  EXPECT_EQ(a.Beeps(), 1);
  // The menu choice with the arrows and Enter, and Esc leaving the window.
  a.st.RecordAction = kDone;
  EXPECT_FALSE(a.Run(INVTBL, "{Right}{Enter}"));
  EXPECT_EQ(a.Row(2), ScreenRow({{14, "I N V O I C E S   B Y    C U S T O M E R    C O D E"}}));
  a.st.RecordAction = kDone;
  EXPECT_TRUE(a.Run(INVTBL, "{Esc}"));
}

TEST_F(InvoiceTableTest, PrintKeysCallTheirPrintoutsFromTablesFormAndLines) {
  Stored(42, "C1", 100);
  ASSERT_TRUE(a.st.PRMMST.get_number(kSetupRecord));
  int calls = 0;
  int32_t seen = 0;
  auto note = [&](Station& st) {
    ++calls;
    seen = st.INV.INVNO;
  };
  a.st.printouts.INVPRT = note;
  // F3 still shows that the packing slip is not there yet.
  a.st.RecordAction = kDone;
  EXPECT_FALSE(a.Run(INVTBL, "N{F2}{F3}{dump}x{F5}{dump}x"));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, 42);
  EXPECT_NE(a.Dumped(0, 13).find("Packing slip is not available yet"), std::string::npos);
  EXPECT_NE(a.Dumped(1, 13).find("Receivables is not available yet"), std::string::npos);
  // From the form and from the lines, with the invoice in the buffer.
  seen = 0;
  a.st.RecordAction = kDone;
  EXPECT_FALSE(a.Run(INVTBL, "N{Enter}{F2}{Ctrl-Enter}" + kWorkedLine + "{F2}{dump}"));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(seen, 42);
  EXPECT_EQ(a.Dumped(2, 14), LineRow("A1", "Anvil", "    3.00", "  19.995", " 5.00", "     56.99"));
}

// F1 in the two invoice tables and in the line list shows each one's own
// topic, not the general keys.
TEST_F(InvoiceTableTest, F1ShowsTheHelpOfTheTablesAndTheLineList) {
  EXPECT_TRUE(AddInvoice(a, kNewHeader + kWorkedLine + "{F1}{dump}{Esc}{Ctrl-Esc}"));
  a.st.RecordAction = kDone;
  EXPECT_FALSE(a.Run(INVTBL, "N{F1}{dump}"));
  a.st.RecordAction = kDone;
  EXPECT_FALSE(a.Run(INVTBL, "C{F1}{dump}"));
  const char* const kTopics[] = {"Help: INVITMTBL", "Help: INVTBL", "Help: INVNMTBL"};
  for (int shot = 0; shot < 3; ++shot) {
    EXPECT_NE(a.Dumped(shot, 3).find(kTopics[shot]), std::string::npos) << a.Dumped(shot, 3);
  }
}

// F1 in the payment window explains each of its fields.
TEST_F(InvoiceTest, F1InThePaymentWindowExplainsItsFields) {
  AddInvoice(a, kNewHeader + kWorkedLine +
                    "{Esc}{F1}{dump}{Esc}K{Enter}{F1}{dump}{Esc}{Enter}{F1}{dump}{Esc}");
  const char* const kTopics[] = {"Help: PAYMODE", "Help: PAYCHQNO", "Help: PAYAMT"};
  for (int shot = 0; shot < 3; ++shot) {
    std::string rows;
    for (int r = 1; r <= 25; ++r) rows += a.Dumped(shot, r) + "\n";
    EXPECT_NE(rows.find(kTopics[shot]), std::string::npos) << rows;
  }
}

}  // namespace
}  // namespace inv
