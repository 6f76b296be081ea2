// Sales returns and their items through the headless console: a new
// return takes its invoice's lines when it is saved and opens its item
// list; the totals block and the stored net amount; one return per
// invoice; delete with its items, the invoice's returned amount and the
// counter; two stations adding at once. After every scenario each
// invoice's returned amount is its return's net amount.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "payments/payments.h"
#include "routing/printing.h"
#include "tests/support/payments_fixture.h"

namespace inv {
namespace {

using paytest::Fixture;
using testkit::kBar;
using testkit::ScreenRow;
using testkit::TestStation;

// A row of the item list (window at row 9, column 1: screen row = window
// row + 8).
std::string ItemRow(const std::string& code, const std::string& name, const std::string& qty,
                    const std::string& rate, const std::string& disc, const std::string& amount) {
  return ScreenRow({{1, kBar},
                    {2, code},
                    {23, name},
                    {47, qty},
                    {56, rate},
                    {65, disc},
                    {71, amount},
                    {80, kBar}});
}
std::string TotalRow(int window_row, const std::string& label, int label_col,
                     const std::string& amount) {
  (void)window_row;
  return ScreenRow({{1, kBar}, {label_col, label}, {70, amount}, {80, kBar}});
}

class ReturnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a.console.fix_today(*DateFromYmd(2026, 12, 24));
    b.console.fix_today(*DateFromYmd(2026, 12, 24));
    f.Setup(500, 100, 20);
    f.Customer("ACME", "Acme Tools");
    f.Tax("T1", "North County", 7.5);
    f.Tax("T8", "Eight County", 8.25);
    f.Item("BOLT", "Bolt, steel", 10);
    f.Item("NUT", "Nut", 4.25);
    f.Item("WASHER", "Washer", 1.1);
    f.Invoice(10, "ACME", {.amount = 29.26, .tax = "T1"});
    f.Line(10, "BOLT", 2, 10, 0);
    f.Line(10, "NUT", 1, 4.25, 0);
    f.Line(10, "WASHER", 3, 1.1, 10);
    f.Invoice(11, "ACME", {.amount = 2.18, .tax = "T8"});
    f.Line(11, "NUT", 1, 1.004, 0);
    f.Line(11, "NUT", 1, 1.004, 0);
    f.Invoice(12, "ACME", {.amount = 50, .tax = "ZZ"});
    f.Line(12, "BOLT", 5, 10, 0);
  }

  std::unique_ptr<UpdateForm> Open(TestStation& s, int16_t action, int64_t recno = 0) {
    if (recno)
      EXPECT_TRUE(s.st.SRETURN.get_number(recno));
    else
      s.st.SRE = SRERecord();
    s.st.RecordAction = action;
    return OpenReturnForm(s.st);
  }
  SRERecord StoredReturn(int32_t srno) {
    a.st.SRE = SRERecord();
    a.st.SRE.SRNO = srno;
    EXPECT_TRUE(a.st.SRETURN.get(SRE_KEY)) << "return " << srno;
    return a.st.SRE;
  }

  testkit::TempDir dir;
  TestStation a{dir.path()};
  TestStation b{dir.path()};
  Fixture f{a.st};
};

TEST_F(ReturnTest, ANewReturnTakesItsInvoicesThreeLinesAtTheSaveAndShowsThemWithTheTotals) {
  auto form = Open(a, kAdd);
  EXPECT_FALSE(a.Run(*form, "{Enter}{Enter}10{Enter}"));
  EXPECT_EQ(a.Row(3), ScreenRow({{6, kBar},
                                 {7, "Inv. No.       :"},
                                 {24, "    10"},
                                 {34, "Tax Code   :"},
                                 {49, "T1"},
                                 {52, "North County"},
                                 {73, kBar}}));
  EXPECT_EQ(a.Row(6),
            ScreenRow({{6, kBar}, {7, "Customer Name  :"}, {23, "Acme Tools"}, {73, kBar}}));
  EXPECT_EQ(a.st.SRETITM.count(), 0);  // nothing written before the save

  EXPECT_FALSE(a.Run(*form, "{Ctrl-Enter}"));  // saved; the item list waits
  EXPECT_EQ(a.Row(10), ScreenRow({{1, kBar},
                                  {7,
                                   "Item Code             Item Name              Qty.    Rate "
                                   "Disc.    Amount"},
                                  {80, kBar}}));
  EXPECT_EQ(a.Row(12),
            ItemRow("BOLT", "Bolt, steel", "    2.00", "  10.000", " 0.00", "    20.00"));
  EXPECT_EQ(a.Row(13), ItemRow("NUT", "Nut", "    1.00", "   4.250", " 0.00", "     4.25"));
  EXPECT_EQ(a.Row(14), ItemRow("WASHER", "Washer", "    3.00", "   1.100", "10.00", "     2.97"));
  EXPECT_EQ(a.Row(21), TotalRow(13, "S U B   T O T A L       :", 44, "    27.22"));
  EXPECT_EQ(a.Row(22), ScreenRow({{1, kBar},
                                  {40, "ADD: T A X @"},
                                  {53, " 7.5000"},
                                  {60, "%       :"},
                                  {70, "     2.04"},
                                  {80, kBar}}));
  EXPECT_EQ(a.Row(23), TotalRow(15, "N E T   A M O U N T       :", 42, "    29.26"));

  SRERecord r = StoredReturn(21);
  EXPECT_EQ(r.INVNO, 10);
  EXPECT_EQ(r.CSTCD.str(), "ACME");
  EXPECT_EQ(r.TAXCD.str(), "T1");
  EXPECT_EQ(r.SREAMT.units, 2926);
  std::vector<SLIRecord> items = f.ReturnItems(21);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].ITMCDGRP.str(), "WASHER");
  EXPECT_EQ(items[2].QTY.units, 300);
  EXPECT_EQ(items[2].RATE.units, 1100);
  EXPECT_EQ(items[2].DISC.units, 1000);
  EXPECT_EQ(f.StoredSetup().SRNO, 21);
  f.ExpectInvariants();
}

TEST_F(ReturnTest, TheNetAmountIsTheRoundedSubTotalPlusTheRoundedTax) {
  // Two lines of 1.004 show 1.00 each; the sub total is 2.01 (2.008), the
  // tax 8.25% of 2.01 = 0.17, the net 2.18 (2.008 x 1.0825 would be 2.17).
  auto form = Open(a, kAdd);
  EXPECT_FALSE(a.Run(*form, "{Enter}{Enter}11{Ctrl-Enter}"));
  EXPECT_EQ(a.Row(12), ItemRow("NUT", "Nut", "    1.00", "   1.004", " 0.00", "     1.00"));
  EXPECT_EQ(a.Row(21), TotalRow(13, "S U B   T O T A L       :", 44, "     2.01"));
  EXPECT_EQ(a.Row(23), TotalRow(15, "N E T   A M O U N T       :", 42, "     2.18"));
  EXPECT_EQ(StoredReturn(21).SREAMT.units, 218);
  EXPECT_EQ(f.StoredInvoice(11).AMTRET.units, 218);
}

TEST_F(ReturnTest, ChangingTheTaxCodeRecomputesTheNetAmountWhenTheItemsOpen) {
  {
    auto form = Open(a, kAdd);
    EXPECT_FALSE(a.Run(*form, "{Enter}{Enter}10{Ctrl-Enter}"));
  }
  ASSERT_EQ(StoredReturn(21).SREAMT.units, 2926);
  auto change = Open(a, kChange, a.st.SRETURN.record_number());
  // 27.22 + 8.25% (2.24565 -> 2.25) = 29.47
  EXPECT_TRUE(a.Run(*change, "{Enter}{Enter}{Enter}T8{Ctrl-Enter}{Esc}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(StoredReturn(21).TAXCD.str(), "T8");
  EXPECT_EQ(StoredReturn(21).SREAMT.units, 2947);
  EXPECT_EQ(f.StoredInvoice(10).AMTRET.units, 2947);
  EXPECT_EQ(f.ReturnItems(21).size(), 3u);  // a change copies nothing

  // A new number takes the items along. (The run passes the invoice
  // number, which takes the invoice's tax code T1 again.)
  auto renumber = Open(a, kChange, a.st.SRETURN.record_number());
  EXPECT_TRUE(a.Run(*renumber, "30{Ctrl-Enter}{Esc}"));
  EXPECT_EQ(f.ReturnItems(21).size(), 0u);
  EXPECT_EQ(f.ReturnItems(30).size(), 3u);
  EXPECT_EQ(StoredReturn(30).SREAMT.units, 2926);
  f.ExpectInvariants();
}

// F2 prints the return as it is on the screen; the change is saved
// afterwards with Ctrl-Enter. The destination menu and the disk file name
// window in between must leave the form's change pending, whichever
// destination was used.
struct PrintThenSave {
  const char* what;
  std::string print;  // the keys from the destination menu on ("@" the target)
  bool written;       // a disk file was written
};

class ReturnPrintTest : public ReturnTest, public ::testing::WithParamInterface<PrintThenSave> {};

TEST_P(ReturnPrintTest, ChangesTypedBeforeF2AreSavedAfterThePrint) {
  f.Customer("BETA", "Beta Supplies");
  f.Invoice(13, "BETA", {.amount = 10.83, .tax = "T8"});
  f.Line(13, "BOLT", 1, 10, 0);
  const std::string target = dir.str() + "/ret.prn";
  ASSERT_LE(target.size(), 34u);
  // The print: a small report sent to the destination menu, as the real
  // printout does.
  a.st.printouts.SLSRTNPRT = [](Station& st) {
    std::ofstream(ReportFilePath(st, "sret.prn"), std::ios::binary) << "RETURN\r\n";
    ROUTE_FILE(st, "sret.prn");
  };
  {
    auto form = Open(a, kAdd);
    EXPECT_FALSE(a.Run(*form, "{Enter}{Enter}10{Ctrl-Enter}"));
  }
  ASSERT_EQ(StoredReturn(21).SREAMT.units, 2926);
  std::string keys = GetParam().print;
  if (size_t at = keys.find('@'); at != std::string::npos) keys.replace(at, 1, target);
  auto change = Open(a, kChange, a.st.SRETURN.record_number());
  // Invoice 13 is typed, printed, then the change saved: the return takes
  // its customer and tax code, and the items kept (27.22) at 8.25%.
  EXPECT_TRUE(a.Run(*change, "{Enter}{Enter}13{F2}" + keys + "{Ctrl-Enter}{Esc}"));
  EXPECT_EQ(std::filesystem::exists(target), GetParam().written);
  EXPECT_EQ(a.st.RecordAction, kDone);
  SRERecord s = StoredReturn(21);
  EXPECT_EQ(s.INVNO, 13);
  EXPECT_EQ(s.CSTCD.str(), "BETA");
  EXPECT_EQ(s.TAXCD.str(), "T8");
  EXPECT_EQ(s.SREAMT.units, 2947);
  EXPECT_EQ(f.StoredInvoice(10).AMTRET.units, 0);
  EXPECT_EQ(f.StoredInvoice(13).AMTRET.units, 2947);
  f.ExpectInvariants();
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, ReturnPrintTest,
    ::testing::Values(PrintThenSave{"DiskFile", "{Right}{Right}{Enter}@{Enter}{Enter}{Ctrl-Esc}",
                                    true},
                      PrintThenSave{"DiskNameLeft", "{Right}{Right}{Enter}{Ctrl-Esc}{Esc}", false},
                      PrintThenSave{"MenuLeft", "{Esc}", false}),
    [](const ::testing::TestParamInfo<PrintThenSave>& i) { return std::string(i.param.what); });

TEST_F(ReturnTest, ATaxCodeNotOnFileHasRateZero) {
  auto form = Open(a, kAdd);
  // ZZ is not on file: the tax list is offered and left; the run goes on.
  EXPECT_FALSE(a.Run(*form, "{Enter}{Enter}12{Ctrl-Enter}{Esc}"));
  EXPECT_EQ(a.Row(23), TotalRow(15, "N E T   A M O U N T       :", 42, "    50.00"));
  EXPECT_EQ(StoredReturn(21).SREAMT.units, 5000);
}

TEST_F(ReturnTest, LeavingWithoutSavingLeavesNothingAndTheInvoiceTwiceCopiesOnce) {
  EXPECT_TRUE(a.Run(SLSRTNFRM, "{Enter}{Enter}10{Enter}{Up}10{Enter}{Ctrl-Esc}"));
  EXPECT_EQ(a.st.SRETITM.count(), 0);
  EXPECT_EQ(a.st.SRETURN.count(), 0);
  EXPECT_EQ(f.StoredSetup().SRNO, 20);

  auto form = Open(a, kAdd);
  EXPECT_FALSE(a.Run(*form, "{Enter}{Enter}10{Enter}{Up}10{Enter}{Ctrl-Enter}"));
  EXPECT_EQ(f.ReturnItems(21).size(), 3u);
}

TEST_F(ReturnTest, OneReturnPerInvoiceAndAnInvoiceNotOnFileBeepsAndSaysSo) {
  auto first = Open(a, kAdd);
  EXPECT_FALSE(a.Run(*first, "{Enter}{Enter}10{Ctrl-Enter}"));
  ASSERT_EQ(a.st.SRETURN.count(), 1);

  auto form = Open(a, kAdd);
  int beeps = a.Beeps();
  EXPECT_FALSE(a.Run(*form, "{Enter}{Enter}10{Enter}"));
  EXPECT_EQ(a.Beeps() - beeps, 1);
  EXPECT_EQ(a.Row(1), ScreenRow({{6, "\xDA" + std::string(66, '\xC4') + "\xBF"},
                                 {26, ui::Centre("INVOICE ALREADY HAS A RETURN", 30)}}));
  EXPECT_EQ(a.console.cursor_row(), 3);
  beeps = a.Beeps();
  EXPECT_FALSE(a.Run(*form, "99{Ctrl-Enter}"));
  EXPECT_EQ(a.Beeps() - beeps, 1);
  EXPECT_EQ(a.Row(1), ScreenRow({{6, "\xDA" + std::string(66, '\xC4') + "\xBF"},
                                 {26, ui::Centre("INVOICE NOT ON FILE", 30)}}));
  EXPECT_EQ(a.console.cursor_row(), 3);
  EXPECT_EQ(a.st.SRETURN.count(), 1);
  EXPECT_EQ(f.ReturnItems(22).size(), 0u);
}

TEST_F(ReturnTest, DeletingAReturnRemovesItsItemsAndAmountAndGivesTheNumberBackWhenLast) {
  auto one = Open(a, kAdd);
  EXPECT_FALSE(a.Run(*one, "{Enter}{Enter}10{Ctrl-Enter}"));
  auto two = Open(a, kAdd);
  EXPECT_FALSE(a.Run(*two, "{Enter}{Enter}11{Ctrl-Enter}"));
  ASSERT_EQ(f.StoredSetup().SRNO, 22);
  EXPECT_EQ(f.StoredInvoice(10).AMTRET.units, 2926);

  // The older one: its items and amount go, the counter stays.
  StoredReturn(21);
  auto del = Open(a, kDelete, a.st.SRETURN.record_number());
  EXPECT_TRUE(a.Run(*del, "{Enter}"));
  EXPECT_EQ(f.StoredSetup().SRNO, 22);
  EXPECT_EQ(f.StoredInvoice(10).AMTRET.units, 0);
  EXPECT_EQ(f.ReturnItems(21).size(), 0u);
  // The most recent one gives its number back.
  StoredReturn(22);
  auto del2 = Open(a, kDelete, a.st.SRETURN.record_number());
  EXPECT_TRUE(a.Run(*del2, "{Enter}"));
  EXPECT_EQ(f.StoredSetup().SRNO, 21);
  EXPECT_EQ(a.st.SRETITM.count(), 0);
  f.ExpectInvariants();
}

TEST_F(ReturnTest, ChangingAndDeletingItemsKeepsTheNetAmountAndTheInvoiceInStep) {
  auto form = Open(a, kAdd);
  // Lower the bolts to 1 (change starts at the quantity), delete the nut.
  EXPECT_FALSE(a.Run(*form, "{Enter}{Enter}10{Ctrl-Enter}{Enter}1{Ctrl-Enter}{Down}{Del}{Enter}"));
  EXPECT_EQ(a.Row(12),
            ItemRow("BOLT", "Bolt, steel", "    1.00", "  10.000", " 0.00", "    10.00"));
  EXPECT_EQ(a.Row(13), ItemRow("WASHER", "Washer", "    3.00", "   1.100", "10.00", "     2.97"));
  // 12.97 + 7.5% (0.97275 -> 0.97) = 13.94
  EXPECT_EQ(StoredReturn(21).SREAMT.units, 1394);
  EXPECT_EQ(f.StoredInvoice(10).AMTRET.units, 1394);
  f.ExpectInvariants();
}

// An item whose amount would take the return's net amount past its field
// is refused with the item form still open; the stored item, the return's
// amount and the invoice's returned amount stay as they were.
TEST_F(ReturnTest, AnItemThatMakesTheReturnAmountTooLargeIsRefused) {
  auto form = Open(a, kAdd);
  a.Run(*form, "{Enter}{Enter}10{Ctrl-Enter}{Enter}99999{Enter}9999{Ctrl-Enter}");
  EXPECT_NE(a.Row(11).find("RETURN AMOUNT TOO LARGE"), std::string::npos) << a.Row(11);
  EXPECT_EQ(a.Beeps(), 1);
  // 20.00 + 4.25 + 2.97 = 27.22, + 7.5% (2.0415 -> 2.04) = 29.26
  EXPECT_EQ(StoredReturn(21).SREAMT.units, 2926);
  EXPECT_EQ(f.StoredInvoice(10).AMTRET.units, 2926);
  f.ExpectInvariants();
}

TEST_F(ReturnTest, TheItemFormShowsItsStatusHeadsAndFieldsAndAChangeStartsAtTheQuantity) {
  // The item form is centred: screen rows 11 to 15. Its status sits on the
  // top frame at column 25, shown from the first wait on (a change waits
  // on the quantity at once).
  const auto frame_top = [](std::string_view status) {
    std::string top = "\xDA" + std::string(78, '\xC4') + "\xBF";
    top.replace(24, 30, ui::Centre(status, 30));
    return Cp437ToUtf8(top);
  };
  auto form = Open(a, kAdd);
  EXPECT_FALSE(
      a.Run(*form, "{Enter}{Enter}10{Ctrl-Enter}{Enter}{dump}{Ctrl-Esc}{Del}{dump}{Esc}{Ins}"));
  EXPECT_EQ(a.Dumped(0, 11), frame_top("Record will be Changed"));
  EXPECT_EQ(a.Dumped(0, 12), ScreenRow({{1, kBar},
                                        {4,
                                         "Item Code      Item name               Quantity          "
                                         "Rate    Discount"},
                                        {80, kBar}}));
  // The quantity being edited shows from the left.
  EXPECT_EQ(a.Dumped(0, 14), ScreenRow({{1, kBar},
                                        {4, "BOLT        "},
                                        {17, "Bolt, steel"},
                                        {44, "2.00"},
                                        {58, "  10.000"},
                                        {71, " 0.00"},
                                        {76, "%"},
                                        {80, kBar}}));
  EXPECT_EQ(a.Dumped(1, 11), frame_top("Press Enter to Delete"));
  EXPECT_EQ(a.Row(11), frame_top("Record will be Added"));
}

TEST_F(ReturnTest, AnEmptyItemListOpensTheItemFormAndLeavingItClosesTheList) {
  auto form = Open(a, kAdd);
  // Delete all three lines; the next pass finds the list empty and opens
  // the item form; Esc there closes the list and the return is saved with
  // a net amount of 0.
  EXPECT_TRUE(
      a.Run(*form, "{Enter}{Enter}10{Ctrl-Enter}{Del}{Enter}{Del}{Enter}{Del}{Enter}{Esc}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(StoredReturn(21).SREAMT.units, 0);
  EXPECT_EQ(f.StoredInvoice(10).AMTRET.units, 0);
  EXPECT_EQ(a.st.SRETITM.count(), 0);
}

TEST_F(ReturnTest, AnItemAddedByHandWithTheItemList) {
  auto form = Open(a, kAdd);
  // Ins; an unknown code opens the item list, NUT chosen; 2 at 4.25.
  EXPECT_FALSE(a.Run(*form,
                     "{Enter}{Enter}12{Ctrl-Enter}{Esc}{Ins}NU{Enter}{Enter}2{Enter}4.25{Enter}"
                     "{Enter}"));
  std::vector<SLIRecord> items = f.ReturnItems(21);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].ITMCDGRP.str(), "NUT");
  EXPECT_EQ(items[1].QTY.units, 200);
  EXPECT_EQ(StoredReturn(21).SREAMT.units, 5850);
  f.ExpectInvariants();
}

TEST_F(ReturnTest, TwoStationsAddingWithOneProposedNumber) {
  auto fa = Open(a, kAdd);
  auto fb = Open(b, kAdd);
  EXPECT_FALSE(b.Run(*fb, "{Enter}{Enter}11"));
  EXPECT_FALSE(a.Run(*fa, "{Enter}{Enter}10{Ctrl-Enter}"));
  // B's number 21 was taken meanwhile: back to the number, nothing written.
  EXPECT_FALSE(b.Run(*fb, "{Ctrl-Enter}"));
  EXPECT_EQ(b.Row(1), ScreenRow({{6, "\xDA" + std::string(66, '\xC4') + "\xBF"},
                                 {26, ui::Centre("CREATES DUPLICATE KEY", 30)}}));
  EXPECT_EQ(b.console.cursor_row(), 2);
  EXPECT_EQ(a.st.SRETURN.count(), 1);
  EXPECT_EQ(a.st.SRETITM.count(), 3);
  EXPECT_EQ(f.StoredInvoice(11).AMTRET.units, 0);
  // With the next number it is saved.
  EXPECT_FALSE(b.Run(*fb, "22{Ctrl-Enter}"));
  EXPECT_EQ(f.ReturnItems(22).size(), 2u);
  EXPECT_EQ(f.StoredSetup().SRNO, 22);

  // A return for an invoice another station returned meanwhile.
  auto fc = Open(b, kAdd);
  auto fd = Open(a, kAdd);
  EXPECT_FALSE(fd.get() == nullptr);
  EXPECT_FALSE(b.Run(*fc, "{Enter}{Enter}12"));
  EXPECT_FALSE(a.Run(*fd, "{Enter}{Enter}12{Ctrl-Enter}{Esc}"));
  EXPECT_FALSE(b.Run(*fc, "{Ctrl-Enter}"));
  EXPECT_EQ(b.Row(1), ScreenRow({{6, "\xDA" + std::string(66, '\xC4') + "\xBF"},
                                 {26, ui::Centre("INVOICE ALREADY HAS A RETURN", 30)}}));
  EXPECT_EQ(b.console.cursor_row(), 3);
  EXPECT_EQ(a.st.SRETURN.count(), 3);
  f.ExpectInvariants();
}

TEST_F(ReturnTest, TheListShowsNumberDateAndCustomerAndF2SaysThePrintoutIsNotAvailable) {
  {
    auto form = Open(a, kAdd);
    EXPECT_FALSE(a.Run(*form, "{Enter}{Enter}10{Ctrl-Enter}"));
  }
  a.st.RecordAction = kDone;
  EXPECT_FALSE(a.Run(SLSRTNTBL, "{F2}"));
  bool said = false;
  for (int r = 1; r <= 25; ++r)
    said = said || a.Row(r).find("Sales return print is not available yet") != std::string::npos;
  EXPECT_TRUE(said);
  a.st.RecordAction = kDone;
  EXPECT_FALSE(a.Run(SLSRTNTBL, ""));
  // The window: 22 x 51 centred, rows 2 to 23, columns 15 to 65.
  EXPECT_EQ(a.Row(3), ScreenRow({{15, kBar}, {17, "S R No    Date    Customer Name"}, {65, kBar}}));
  EXPECT_EQ(
      a.Row(5),
      ScreenRow({{15, kBar}, {17, "    21"}, {25, "12/24/26"}, {34, "Acme Tools"}, {65, kBar}}));
  EXPECT_EQ(a.Row(22), ScreenRow({{15, kBar},
                                  {16, "Ins-Add     Ent-Edit      F2-Print     Del-Delete"},
                                  {65, kBar}}));
}

}  // namespace
}  // namespace inv
