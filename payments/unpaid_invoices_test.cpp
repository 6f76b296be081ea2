// The unpaid-invoice picker through the headless console: what it lists and
// in which order, the heading, paging over four rows, the choice and every
// way out without one.
#include <gtest/gtest.h>

#include "payments/payments.h"
#include "tests/support/payments_fixture.h"

namespace inv {
namespace {

using paytest::Fixture;
using paytest::InvoiceFigures;
using testkit::kBar;
using testkit::ScreenRow;
using testkit::TestStation;

// The picker's window: rows 12 to 24, columns 9 to 73 of the screen.
std::string PickerRow(const std::string& inv, const std::string& amount, const std::string& paid,
                      const std::string& returned, const std::string& balance) {
  // A window column c lands on screen column 9 + c - 1, so the picker's columns 5, 13, 25, 39 and
  // 52 are expected here at 13, 21, 33, 47 and 60, and its right edge 65 at 73.
  return ScreenRow(
      {{9, kBar}, {13, inv}, {21, amount}, {33, paid}, {47, returned}, {60, balance}, {73, kBar}});
}
const std::string kBlankPickerRow = ScreenRow({{9, kBar}, {73, kBar}});

// The fixture stores its records through the same station the picker runs on, and each Pick opens
// the picker anew, so the list is gathered again and the bar starts on the first invoice.
class PickerTest : public ::testing::Test {
 protected:
  // Opens the picker for `customer` on `keys`.
  bool Pick(const std::string& customer, const std::string& keys) {
    a.st.REC = RECRecord();
    a.st.REC.CSTCD = customer;
    // The picker turns kLookup into kDone on a choice, so setting it before each run lets a test
    // tell a choice from leaving without one.
    a.st.RecordAction = kLookup;
    return a.Run(INVCSTTBL, keys);
  }

  // The order of these three matters: the station opens in the directory and the fixture works on
  // the station, and they are destroyed in reverse.
  testkit::TempDir dir;
  TestStation a{dir.path()};
  Fixture f{a.st};
};

TEST_F(PickerTest, ListsOnlyTheCustomersUnpaidInvoicesInNumberOrder) {
  f.Customer("ACME", "Acme Tools");
  f.Customer("BETA", "Beta");
  f.Invoice(30, "ACME", {.amount = 300, .paid = 100});
  f.Invoice(10, "ACME", {.amount = 100});
  // 150 paid + 50 deposit = 200, which is not less than the amount of 200, so the invoice is left
  // out.
  f.Invoice(20, "ACME", {.amount = 200, .paid = 150, .deposit = 50});  // paid in full
  f.Invoice(25, "ACME", {.amount = 80, .returned = 80});               // returned alone settles it
  f.Invoice(15, "BETA", {.amount = 500});
  // The lower-case code still matches, because the picker upper-cases the stored code before
  // comparing it.
  f.Invoice(40, "acme", {.amount = 60, .paid = 10, .returned = 20, .deposit = 5});

  // With no keys to leave by, the picker is still open and its screen can be read.
  EXPECT_FALSE(Pick("ACME", ""));
  EXPECT_EQ(a.Row(13), ScreenRow({{9, kBar}, {28, "U N P A I D   I N V O I C E S"}, {73, kBar}}));
  EXPECT_EQ(a.Row(14),
            ScreenRow({{9, kBar}, {22, "O F  " + ui::Centre("ACME TOOLS", 40)}, {73, kBar}}));
  EXPECT_EQ(a.Row(16), ScreenRow({{9, kBar},
                                  {13, "Inv #   Inv Amount  Amount Paid  Amt. Returned    Balance"},
                                  {73, kBar}}));
  EXPECT_EQ(a.Row(19), PickerRow("    10", "    100.00", "          ", "          ", "    100.00"));
  EXPECT_EQ(a.Row(20), PickerRow("    30", "    300.00", "    100.00", "          ", "    200.00"));
  // The paid column includes the deposit: 10 + 5 = 15.00. The balance is 60 - 10 - 5 - 20 = 25.00.
  EXPECT_EQ(a.Row(21), PickerRow("    40", "     60.00", "     15.00", "     20.00", "     25.00"));
  EXPECT_EQ(a.Row(22), kBlankPickerRow);
  EXPECT_EQ(a.Row(24), ScreenRow({{9, "\xC0" + std::string(63, '\xC4') + "\xD9"},
                                  {16, "<Esc> - Exit"},
                                  {51, "<Enter> - Choose"}}));
}

TEST_F(PickerTest, EnterChoosesTheHighlightedInvoiceFreshlyRead) {
  f.Customer("ACME", "Acme");
  f.Invoice(10, "ACME", {.amount = 100});
  f.Invoice(11, "ACME", {.amount = 110});
  EXPECT_TRUE(Pick("ACME", "{Down}{Enter}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(a.st.INV.INVNO, 11);
  EXPECT_EQ(a.st.INV.INVAMT.units, 11000);
}

TEST_F(PickerTest, EveryOtherWayOutIsNoChoice) {
  f.Customer("ACME", "Acme");
  f.Invoice(10, "ACME", {.amount = 100});
  // In the last script Ins, Del and Ctrl-Enter must do nothing, leaving Esc to close the picker.
  for (const char* keys : {"{Esc}", "{Ctrl-Esc}", "{Ins}{Del}{Ctrl-Enter}{Esc}"}) {
    SCOPED_TRACE(keys);
    EXPECT_TRUE(Pick("ACME", keys));
    EXPECT_EQ(a.st.RecordAction, kLookup);
  }
}

TEST_F(PickerTest, NoPendingInvoiceShowsTheMessageWaitsForOneKeyAndReturnsOne) {
  f.Customer("ACME", "Acme");
  // 60 paid + 40 returned = 100 leaves nothing to pay, so the list stays empty and the picker
  // takes its empty branch.
  f.Invoice(10, "ACME", {.amount = 100, .paid = 60, .returned = 40});
  // The dump captures the message while it is up; x is the one key it waits for.
  EXPECT_TRUE(Pick("ACME", "{dump}x"));
  EXPECT_EQ(a.st.RecordAction, kAdd);
  EXPECT_EQ(a.Dumped(0, 18),
            ScreenRow({{9, kBar},
                       {12, " No Pending Invoices Available. Press any key to Continue. "},
                       {73, kBar}}));
  EXPECT_EQ(a.st.INV.INVNO, 0);
}

TEST_F(PickerTest, FourUnpaidInvoicesFillThePageAndPagingChangesNothing) {
  f.Customer("ACME", "Acme");
  // Stored in descending order, so the ascending rows below come from the order of the list, not
  // from the order of adding.
  for (int32_t n : {4, 3, 2, 1}) f.Invoice(n, "ACME", {.amount = 10.0 * n});
  EXPECT_FALSE(Pick("ACME", "{PgDn}{Down}{dump}"));
  for (int r = 0; r < 4; ++r) {
    const std::string n = std::to_string(r + 1);
    EXPECT_EQ(a.Dumped(0, 19 + r),
              PickerRow("     " + n, "     " + n + "0.00", "", "", "     " + n + "0.00"));
  }
  // Column 20 lies in the gap between the number and the amount, so equal attributes show that the
  // bar covers the gaps too.
  EXPECT_EQ(a.Attr(22, 13), a.Attr(22, 20));  // the bar on the fourth row
  EXPECT_NE(a.Attr(22, 13), a.Attr(21, 13));
}

TEST_F(PickerTest, PagingOverSixInvoicesKeepsFourRowsAndEndsOnTheLast) {
  f.Customer("ACME", "Acme");
  for (int32_t n = 1; n <= 6; ++n) f.Invoice(n, "ACME", {.amount = 10.0 * n});
  // PgDn shows the last full page (3 to 6), the bar keeping its row; on
  // the last page it goes to the last row.
  EXPECT_TRUE(Pick("ACME", "{PgDn}{Enter}"));
  EXPECT_EQ(a.st.INV.INVNO, 3);
  EXPECT_TRUE(Pick("ACME", "{PgDn}{PgDn}{Enter}"));
  EXPECT_EQ(a.st.INV.INVNO, 6);
  // Ctrl-PgDn goes to the end and Ctrl-PgUp back to invoice 1, so one Down gives 2.
  EXPECT_TRUE(Pick("ACME", "{Ctrl-PgDn}{Ctrl-PgUp}{Down}{Enter}"));
  EXPECT_EQ(a.st.INV.INVNO, 2);
  // Three Downs reach the fourth row; the next one scrolls the page by one, to invoice 5.
  EXPECT_TRUE(Pick("ACME", "{Down}{Down}{Down}{Down}{Enter}"));
  EXPECT_EQ(a.st.INV.INVNO, 5);
  // The fifth Down scrolls once more, so the page holds 3 to 6.
  EXPECT_FALSE(Pick("ACME", "{Down}{Down}{Down}{Down}{Down}"));
  EXPECT_EQ(a.Row(19), PickerRow("     3", "     30.00", "", "", "     30.00"));
  EXPECT_EQ(a.Row(22), PickerRow("     6", "     60.00", "", "", "     60.00"));
}

}  // namespace
}  // namespace inv
