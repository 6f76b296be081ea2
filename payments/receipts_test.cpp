// Receipts through the headless console: the list, a payment spread over
// several invoices through the continuation window, the field checks and
// their messages, change and delete with the invoice's paid amount and the
// counter, and two stations adding and changing at once. After every
// scenario each invoice's paid amount is the sum of its receipts.
#include <gtest/gtest.h>

#include "payments/payments.h"
#include "tests/support/payments_fixture.h"

namespace inv {
namespace {

using paytest::Cents;
using paytest::Fixture;
using testkit::kBar;
using testkit::ScreenRow;
using testkit::TestStation;

// A row of the receipt form (window at row 1, column 12: screen column =
// window column + 11).
std::string FormRow(std::initializer_list<std::pair<int, std::string>> parts) {
  std::vector<std::pair<int, std::string>> v{{12, kBar}, {69, kBar}};
  for (const auto& [col, text] : parts) v.push_back({col + 11, text});
  std::string row(80, ' ');
  for (const auto& [col, text] : v) row.replace(col - 1, text.size(), text);
  return Cp437ToUtf8(row);
}
std::string StatusRow(std::string_view message) { return FormRow({{14, ui::Centre(message, 30)}}); }

// The continuation window, centred: its one row is screen row 13.
constexpr int kMoreRow = 13;
std::string MoreRow(const std::string& invoice, const std::string& paid) {
  return ScreenRow({{13, kBar},
                    {15, "Invoice No.  :"},
                    {30, invoice},
                    {41, "Amount Paid :"},
                    {55, paid},
                    {67, kBar}});
}

class ReceiptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a.console.fix_today(*DateFromYmd(2026, 12, 24));
    b.console.fix_today(*DateFromYmd(2026, 12, 24));
    f.Setup(500, 100, 20);
    f.Customer("ACME", "Acme Tools");
    f.Customer("BETA", "Beta Books");
    f.Invoice(10, "ACME", {.amount = 60});
    f.Invoice(11, "ACME", {.amount = 80});
    f.Invoice(12, "ACME", {.amount = 25});
    f.Invoice(20, "BETA", {.amount = 500});
  }

  // A new receipt on `keys`; true when the form returned.
  bool Add(TestStation& s, const std::string& keys) {
    s.st.REC = RECRecord();
    s.st.RecordAction = kAdd;
    return s.Run(RECFRM, keys);
  }
  bool Edit(TestStation& s, int64_t recno, int16_t action, const std::string& keys) {
    EXPECT_TRUE(s.st.RECD.get_number(recno));
    s.st.RecordAction = action;
    return s.Run(RECFRM, keys);
  }

  testkit::TempDir dir;
  TestStation a{dir.path()};
  TestStation b{dir.path()};
  Fixture f{a.st};
};

TEST_F(ReceiptTest, EmptyFileOpensTheAddFormAndEscReturnsToTheMenu) {
  a.st.RecordAction = kDone;
  EXPECT_TRUE(a.Run(RECTBL, "{dump}{Esc}"));
  EXPECT_NE(a.Dumped(0, 3).find("Receipt No   : 101"), std::string::npos) << a.Dumped(0, 3);
  EXPECT_EQ(a.st.RecordAction, kAdd);
  EXPECT_EQ(a.st.RECD.count(), 0);
}

TEST_F(ReceiptTest, TheFormShowsItsFieldsTheCustomerNameAndTheStatus) {
  f.Receipt(100, "ACME", 10, 60, 100, "K");
  ASSERT_TRUE(a.st.RECD.get_number(1));
  a.st.RecordAction = kChange;
  auto form = OpenReceiptForm(a.st);
  EXPECT_FALSE(a.Run(*form, "{Enter}"));
  EXPECT_EQ(a.Row(2), StatusRow("Record will be Changed"));
  EXPECT_EQ(a.Row(3),
            FormRow({{4, "Receipt No   :"}, {19, "   100"}, {33, "Amount  :"}, {44, "100.00"}}));
  EXPECT_EQ(a.Row(5),
            FormRow({{4, "Payment Mode :"}, {19, "K"}, {23, "C - Cash  K - checK  G - charGe"}}));
  EXPECT_EQ(a.Row(7),
            FormRow({{4, "Cust Code    : ["}, {20, "ACME"}, {26, "]"}, {28, "Acme Tools"}}));
  EXPECT_EQ(
      a.Row(8),
      FormRow({{4, "Invoice No.  :"}, {19, "    10"}, {30, "Amount Paid :"}, {44, "     60.00"}}));
  EXPECT_EQ(a.Row(10), FormRow({{10, "[Esc] - Exit"}, {36, "[Enter] - Accept"}}));
  // The name follows the code on the next pass.
  EXPECT_FALSE(a.Run(*form, "{Enter}{Enter}{Enter}{Enter}BETA{Enter}"));
  EXPECT_EQ(a.Row(7),
            FormRow({{4, "Cust Code    : ["}, {20, "BETA"}, {26, "]"}, {28, "Beta Books"}}));
}

TEST_F(ReceiptTest, PaymentSpreadOverTwoInvoicesWritesTwoReceiptsWithConsecutiveNumbers) {
  // 100.00 by cheque: 60.00 proposed for invoice 10 (its balance), then the
  // continuation window proposes at most the 40.00 left for invoice 11.
  EXPECT_TRUE(Add(a,
                  "{Enter}100{Enter}{Enter}K{Enter}C123{Enter}ACME{Enter}10{Enter}"
                  "{dump}{Enter}{Enter}11{Enter}{dump}{Enter}"));
  // (The field being edited shows its value from the left.)
  EXPECT_EQ(a.Dumped(0, 8),
            FormRow({{4, "Invoice No.  :"}, {19, "    10"}, {30, "Amount Paid :"}, {44, "60.00"}}));
  EXPECT_EQ(a.Dumped(1, kMoreRow), MoreRow("    11", "40.00"));
  EXPECT_EQ(a.st.RecordAction, kDone);

  std::vector<RECRecord> r = f.Receipts();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].RECDNO, 101);
  EXPECT_EQ(r[1].RECDNO, 102);
  for (const RECRecord& x : r) {
    EXPECT_EQ(x.CHQAMT.units, 10000);
    EXPECT_EQ(x.CSTCD.str(), "ACME");
    EXPECT_EQ(x.CHQNO.str(), "C123");
    EXPECT_EQ(x.CHK_CASH.str(), "K");
    EXPECT_EQ(x.DT, *DateFromYmd(2026, 12, 24));
  }
  EXPECT_EQ(r[0].INVNO, 10);
  EXPECT_EQ(r[0].AMTRECD.units, 6000);
  EXPECT_EQ(r[1].INVNO, 11);
  EXPECT_EQ(r[1].AMTRECD.units, 4000);
  EXPECT_EQ(f.StoredSetup().RECDNO, 102);
  f.ExpectInvariants();
}

TEST_F(ReceiptTest, TheRestPlusOneCentIsAcceptedAndTheWindowReopensUntilCtrlEsc) {
  // 40.02 is more than the 40.00 left + 0.01: three beeps, the cursor
  // stays; 40.01 is taken, and as the applied total now passes the payment
  // the window opens again, until Ctrl-Esc.
  EXPECT_TRUE(Add(a,
                  "{Enter}100{Enter}{Enter}C{Enter}ACME{Enter}10{Enter}{Enter}{Enter}"
                  "11{Enter}40.02{Enter}{dump}40.01{Enter}{dump}{Ctrl-Esc}"));
  EXPECT_EQ(a.Beeps(), 3);
  EXPECT_EQ(a.Dumped(0, kMoreRow), MoreRow("    11", "40.02"));
  EXPECT_EQ(a.Dumped(1, kMoreRow), MoreRow("0", "      0.00"));
  std::vector<RECRecord> r = f.Receipts();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].AMTRECD.units, 4001);
  EXPECT_EQ(f.StoredInvoice(11).AMTPAID.units, 4001);
  EXPECT_EQ(f.StoredSetup().RECDNO, 102);
  EXPECT_EQ(a.st.RecordAction, kDone);  // the receipts written stay written
  f.ExpectInvariants();
}

TEST_F(ReceiptTest, CtrlEnterInTheContinuationWindowCompletesOnlyItsField) {
  // Ctrl-Enter on the invoice number proposes the amount and stops there;
  // Esc back to the window's first field clears the invoice number and
  // does not leave.
  EXPECT_TRUE(Add(a,
                  "{Enter}100{Enter}{Enter}C{Enter}ACME{Enter}10{Enter}{Enter}"
                  "11{Ctrl-Enter}{dump}{Esc}{Esc}{dump}12{Enter}{Enter}{Ctrl-Esc}"));
  EXPECT_EQ(a.Dumped(0, kMoreRow), MoreRow("    11", "40.00"));
  EXPECT_EQ(a.Dumped(1, kMoreRow), MoreRow("0", "     40.00"));
  std::vector<RECRecord> r = f.Receipts();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].INVNO, 12);
  EXPECT_EQ(r[1].AMTRECD.units, 2500);  // invoice 12's balance, less than the rest
  f.ExpectInvariants();
}

TEST_F(ReceiptTest, AFailedWriteInTheContinuationWindowWritesNothingOfThatReceipt) {
  // Invoice 13's paid amount cannot take 40.00 more (it would pass the
  // field's 999999999.99): the stop window shows the error, Enter goes back to
  // the window, and neither the receipt, the invoice nor the counter was
  // written; the first receipt of the payment stays.
  f.Invoice(13, "ACME", {.amount = 999999999.99, .paid = 999999990});
  EXPECT_TRUE(Add(a,
                  "{Enter}100{Enter}{Enter}C{Enter}ACME{Enter}10{Enter}{Enter}"
                  "13{Enter}40{Enter}{dump}{Enter}{Ctrl-Esc}"));
  bool stopped = false;
  for (int r = 1; r <= 25; ++r)
    stopped = stopped || a.Dumped(0, r).find("'INVALID DATA'") != std::string::npos;
  EXPECT_TRUE(stopped);
  ASSERT_EQ(f.Receipts().size(), 1u);
  EXPECT_EQ(f.StoredInvoice(13).AMTPAID.units, 99999999000);
  EXPECT_EQ(f.StoredSetup().RECDNO, 101);
  f.ExpectInvariants({{13, 99999999000}});
}

TEST_F(ReceiptTest, PaymentModeLeadsToTheChequeNumberOrPastItOrBeepsTwice) {
  struct Case {
    const char* mode;
    int beeps;
    int cursor_col;  // screen column after the mode: cheque no. 30, customer 31, mode 30
    int cursor_row;
  };
  for (const Case& c : {Case{"C", 0, 31, 7}, Case{"c", 0, 31, 7}, Case{"K", 0, 30, 6},
                        Case{"G", 0, 30, 6}, Case{"X", 2, 30, 5}}) {
    SCOPED_TRACE(c.mode);
    int beeps = a.Beeps();
    a.st.REC = RECRecord();
    a.st.RecordAction = kAdd;
    auto form = OpenReceiptForm(a.st);
    EXPECT_FALSE(a.Run(*form, std::string("{Enter}100{Enter}{Enter}") + c.mode + "{Enter}"));
    EXPECT_EQ(a.Beeps() - beeps, c.beeps);
    EXPECT_EQ(a.console.cursor_row(), c.cursor_row);
    EXPECT_EQ(a.console.cursor_col(), c.cursor_col);
  }
  // A refused mode is not saved by a Ctrl-Enter run either.
  EXPECT_FALSE(Add(a, "{Enter}25{Enter}{Enter}X{Ctrl-Enter}"));
  EXPECT_EQ(a.st.RECD.count(), 0);
}

TEST_F(ReceiptTest, OneCtrlEnterSavesAReceiptWithEveryCheckRun) {
  EXPECT_TRUE(Add(a, "{Enter}25{Enter}{Enter}C{Enter}ACME{Enter}12{Ctrl-Enter}"));
  std::vector<RECRecord> r = f.Receipts();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].AMTRECD.units, 2500);
  EXPECT_EQ(f.StoredInvoice(12).AMTPAID.units, 2500);
  f.ExpectInvariants();
}

TEST_F(ReceiptTest, AnInvoiceNotOnFileOrOfAnotherCustomerOpensThePicker) {
  // 20 is Beta's: the picker lists Acme's unpaid invoices, the second is
  // chosen, and its balance (less than the payment) is proposed.
  EXPECT_TRUE(Add(a,
                  "{Enter}500{Enter}{Enter}C{Enter}ACME{Enter}20{Enter}{Down}{Enter}{dump}"
                  "{Enter}{Ctrl-Esc}"));
  EXPECT_EQ(a.Dumped(0, 8),
            FormRow({{4, "Invoice No.  :"}, {19, "    11"}, {30, "Amount Paid :"}, {44, "80.00"}}));
  ASSERT_EQ(f.Receipts().size(), 1u);
  EXPECT_EQ(f.Receipts()[0].INVNO, 11);
  f.ExpectInvariants();

  // Nothing chosen: the cursor stays on the invoice number, nothing saved.
  a.st.REC = RECRecord();
  a.st.RecordAction = kAdd;
  auto form = OpenReceiptForm(a.st);
  EXPECT_FALSE(a.Run(*form, "{Enter}10{Enter}{Enter}C{Enter}ACME{Enter}99{Ctrl-Enter}{Esc}"));
  EXPECT_EQ(a.console.cursor_row(), 8);
  EXPECT_EQ(f.Receipts().size(), 1u);
}

TEST_F(ReceiptTest, PaidInFullWarnsTwiceAndTooMuchIsRefused) {
  // Paid and deposit cover invoice 30; invoice 31 has goods returned, which
  // the amount check does not count.
  f.Invoice(30, "ACME", {.amount = 50, .paid = 30, .deposit = 20});
  f.Invoice(31, "ACME", {.amount = 100, .paid = 20, .returned = 30, .deposit = 10});
  int beeps = a.Beeps();
  EXPECT_FALSE(Add(a, "{Enter}100{Enter}{Enter}C{Enter}ACME{Enter}30{Enter}{dump}"));
  EXPECT_EQ(a.Beeps() - beeps, 2);
  EXPECT_EQ(a.Dumped(0, 2), StatusRow("Invoice Aleady Paid For"));

  // Invoice 31: 70.00 pending before returns, 40.00 after them. 70.01 is
  // refused, 70.00 taken.
  beeps = a.Beeps();
  a.st.REC = RECRecord();
  a.st.RecordAction = kAdd;
  auto form = OpenReceiptForm(a.st);
  EXPECT_FALSE(a.Run(*form,
                     "{Enter}100{Enter}{Enter}C{Enter}ACME{Enter}31{Enter}{dump}70.01{Enter}"
                     "{dump}"));
  EXPECT_EQ(a.Dumped(1, 8),
            FormRow({{4, "Invoice No.  :"}, {19, "    31"}, {30, "Amount Paid :"}, {44, "40.00"}}));
  EXPECT_EQ(a.Dumped(2, 2), StatusRow("Bal Entered > Amt Pending"));
  EXPECT_EQ(a.Beeps() - beeps, 1);
  EXPECT_EQ(a.console.cursor_row(), 8);
  EXPECT_EQ(a.st.RECD.count(), 0);
  EXPECT_TRUE(Add(a, "{Enter}70{Enter}{Enter}C{Enter}ACME{Enter}31{Enter}70{Enter}"));
  EXPECT_EQ(f.StoredInvoice(31).AMTPAID.units, 9000);

  // Invoice 32 is settled by its return alone: the picker would not list
  // it, but typed it is taken without the paid-in-full warning, with
  // nothing left to propose.
  f.Invoice(32, "ACME", {.amount = 50, .returned = 50});
  beeps = a.Beeps();
  a.st.REC = RECRecord();
  a.st.RecordAction = kAdd;
  auto settled = OpenReceiptForm(a.st);
  EXPECT_FALSE(a.Run(*settled, "{Enter}10{Enter}{Enter}C{Enter}ACME{Enter}32{Enter}"));
  EXPECT_EQ(a.Beeps(), beeps);
  EXPECT_EQ(a.Row(2), StatusRow("Record will be Added"));
  EXPECT_EQ(a.st.REC.AMTRECD.units, 0);
}

TEST_F(ReceiptTest, AnInvoicePaidPastItsBalanceByItsReturnIsProposedNothingNotLess) {
  // Invoice 33: 30.00 paid and 30.00 returned of 50.00, a balance of
  // -10.00. Typed, in the form and in the continuation window, it is
  // proposed 0.00, never a negative amount that would lower its paid
  // amount.
  f.Invoice(33, "ACME", {.amount = 50, .paid = 30, .returned = 30});
  EXPECT_TRUE(Add(a, "{Enter}100{Enter}{Enter}C{Enter}ACME{Enter}33{Enter}{dump}{Ctrl-Esc}"));
  EXPECT_EQ(a.Dumped(0, 8),
            FormRow({{4, "Invoice No.  :"}, {19, "    33"}, {30, "Amount Paid :"}, {44, "0.00"}}));
  EXPECT_FALSE(
      Add(a, "{Enter}100{Enter}{Enter}C{Enter}ACME{Enter}10{Enter}{Enter}33{Enter}{dump}"));
  EXPECT_EQ(a.Dumped(1, kMoreRow), MoreRow("    33", "0.00"));
}

TEST_F(ReceiptTest, DeletingGivesTheNumberBackOnlyForTheMostRecentReceipt) {
  int64_t older = f.Receipt(99, "ACME", 10, 10, 10);
  int64_t newest = f.Receipt(100, "ACME", 11, 20, 20);
  EXPECT_TRUE(Edit(a, older, kDelete, "{Enter}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(f.StoredSetup().RECDNO, 100);
  EXPECT_EQ(f.StoredInvoice(10).AMTPAID.units, 0);
  EXPECT_TRUE(Edit(a, newest, kDelete, "{Enter}"));
  EXPECT_EQ(f.StoredSetup().RECDNO, 99);
  EXPECT_EQ(f.StoredInvoice(11).AMTPAID.units, 0);
  EXPECT_EQ(a.st.RECD.count(), 0);
  f.ExpectInvariants();
}

TEST_F(ReceiptTest, ChangingTheAmountOrTheInvoiceMovesThePaidAmount) {
  int64_t n = f.Receipt(100, "ACME", 10, 30, 30);
  // The amount: invoice 10 goes from 30.00 to 45.00 paid.
  // (Mode C skips the cheque number: six Enters reach Amount Paid.)
  EXPECT_TRUE(Edit(a, n, kChange, "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}45{Ctrl-Enter}"));
  EXPECT_EQ(f.StoredInvoice(10).AMTPAID.units, 4500);
  // The invoice: 45.00 leaves invoice 10; invoice 11's balance (80.00, not
  // more than the payment of 30.00) is proposed and taken.
  EXPECT_TRUE(Edit(a, n, kChange, "{Enter}{Enter}{Enter}{Enter}{Enter}11{Ctrl-Enter}"));
  EXPECT_EQ(f.StoredInvoice(10).AMTPAID.units, 0);
  EXPECT_EQ(f.StoredInvoice(11).AMTPAID.units, 3000);
  EXPECT_EQ(f.Receipts()[0].INVNO, 11);
  EXPECT_EQ(f.Receipts().size(), 1u);  // a change never spreads
  f.ExpectInvariants();
}

TEST_F(ReceiptTest, ATypedNumberInUseIsADuplicateKeyAndZeroOnlyBeeps) {
  f.Receipt(50, "ACME", 10, 10, 10);
  a.st.REC = RECRecord();
  a.st.RecordAction = kAdd;
  auto form = OpenReceiptForm(a.st);
  EXPECT_FALSE(a.Run(*form, "50{Enter}"));
  EXPECT_EQ(a.Row(2), StatusRow("CREATES DUPLICATE KEY"));
  EXPECT_EQ(a.Beeps(), 1);
  EXPECT_EQ(a.console.cursor_row(), 3);
  EXPECT_FALSE(a.Run(*form, "0{Ctrl-Enter}"));
  EXPECT_EQ(a.Beeps(), 2);
  EXPECT_EQ(a.console.cursor_row(), 3);
  EXPECT_EQ(a.st.RECD.count(), 1);
}

TEST_F(ReceiptTest, TwoStationsProposingOneNumberTheSecondSaveWritesNothing) {
  a.st.REC = RECRecord();
  a.st.RecordAction = kAdd;
  auto fa = OpenReceiptForm(a.st);
  b.st.REC = RECRecord();
  b.st.RecordAction = kAdd;
  auto fb = OpenReceiptForm(b.st);
  // Both propose 101; B has checked it and is on the invoice number when
  // A saves.
  EXPECT_FALSE(b.Run(*fb, "{Enter}60{Enter}{Enter}C{Enter}ACME{Enter}10"));
  EXPECT_TRUE(a.Run(*fa, "{Enter}25{Enter}{Enter}C{Enter}ACME{Enter}12{Ctrl-Enter}"));
  EXPECT_FALSE(b.Run(*fb, "{Ctrl-Enter}"));
  EXPECT_EQ(b.Row(2), StatusRow("CREATES DUPLICATE KEY"));
  EXPECT_EQ(b.console.cursor_row(), 3);
  EXPECT_EQ(f.Receipts().size(), 1u);
  EXPECT_EQ(f.StoredInvoice(10).AMTPAID.units, 0);
  EXPECT_EQ(f.StoredSetup().RECDNO, 101);
  // B takes the next number and saves.
  EXPECT_TRUE(b.Run(*fb, "102{Ctrl-Enter}"));
  EXPECT_EQ(f.StoredInvoice(10).AMTPAID.units, 6000);
  EXPECT_EQ(f.StoredSetup().RECDNO, 102);
  f.ExpectInvariants();
}

TEST_F(ReceiptTest, AReceiptChangedByAnotherStationIsShownAgainNotOverwritten) {
  int64_t n = f.Receipt(100, "ACME", 10, 30, 30);
  ASSERT_TRUE(a.st.RECD.get_number(n));
  a.st.RecordAction = kChange;
  auto fa = OpenReceiptForm(a.st);
  EXPECT_TRUE(Edit(b, n, kChange, "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}20{Ctrl-Enter}"));
  EXPECT_FALSE(a.Run(*fa, "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}25{Ctrl-Enter}"));
  EXPECT_EQ(a.Row(2), StatusRow("CHANGED BY ANOTHER STATION"));
  EXPECT_EQ(f.StoredInvoice(10).AMTPAID.units, 2000);
  // Saving again from what is now shown counts B's amount once.
  EXPECT_TRUE(a.Run(*fa, "{Ctrl-Enter}"));
  EXPECT_EQ(f.StoredInvoice(10).AMTPAID.units, 2000);
  f.ExpectInvariants();
}

TEST_F(ReceiptTest, TheListShowsNumberDateCustomerAndTheAppliedAmount) {
  f.Receipt(100, "ACME", 10, 60, 100);
  f.Receipt(101, "ACME", 11, 40, 100);
  f.Receipt(102, "GONE", 12, 0, 5);
  a.st.RecordAction = kDone;
  EXPECT_FALSE(a.Run(RECTBL, ""));
  // The window: 23 x 61 centred, rows 2 to 24, columns 10 to 70.
  EXPECT_EQ(a.Row(3), ScreenRow({{10, kBar}, {25, "A M O U N T   R E C E I V E D"}, {70, kBar}}));
  EXPECT_EQ(a.Row(5), ScreenRow({{10, kBar},
                                 {11, "Receipt#"},
                                 {23, "Date"},
                                 {31, "Customer Name"},
                                 {63, "Amount"},
                                 {70, kBar}}));
  EXPECT_EQ(
      a.Row(7),
      ScreenRow({{10, kBar}, {12, "   100"}, {31, "Acme Tools"}, {62, "   60.00"}, {70, kBar}}));
  EXPECT_EQ(a.Row(9), ScreenRow({{10, kBar}, {12, "   102"}, {70, kBar}}));
  EXPECT_EQ(a.Row(23), ScreenRow({{10, kBar},
                                  {13, "<Ins>-Add Receipt  <Enter>-Edit  <Del>-Delete  <Esc>-Exit"},
                                  {70, kBar}}));
}

}  // namespace
}  // namespace inv
