// The documents as the screens reach them: through the program's table of
// printouts, which a screen calls with CallPrintout on F2, F3 and F4. Each
// reaches the destination menu with its document, and the screen behind
// it is whole again once the menu is left.
#include <gtest/gtest.h>

#include <string>

#include "invoicing/invoicing.h"
#include "invoicing/money.h"
#include "payments/payments.h"
#include "tests/support/report_app.h"
#include "tests/support/test_station.h"
#include "ui/window.h"

namespace inv {
namespace {

TEST(DocumentItems, EachDocumentOfTheTableReachesTheDestinationMenu) {
  testkit::App app;
  Station& st = app.st;
  ASSERT_EQ(st.open_all(), kOk);
  st.ReportFileName = "device.prn";
  st.printouts = StandardMenu("revezaru").printouts;
  st.PRM = PRMRecord();
  st.PRM.HEADER1 = "Bright Tools Ltd";
  ASSERT_TRUE(st.PRMMST.add_as(1));
  st.INV = INVRecord();
  st.INV.INVNO = 4711;
  st.INV.CSTCD = "C001";
  ASSERT_TRUE(st.INVOICE.add());
  st.SRE = SRERecord();
  st.SRE.SRNO = 12;
  st.PRM.CONM = "Bright Tools Ltd";

  testkit::PrintedReports capture;
  std::vector<std::string>& printed = capture.printed;
  struct Case {
    const Procedure* printout;
    std::string what;
    std::string shows;  // a text of the document
  } cases[] = {
      {&st.printouts.INVPRT, "Invoice printout", "|  Invoice No  :   4711"},
      {&st.printouts.PCKSLP, "Packing slip", "Signature:"},
      {&st.printouts.BILLTO, "Ship-to label", "Packing Slip # :   4711"},
      {&st.printouts.SLSRTNPRT, "Sales return print", "Sales Return No:    12"},
  };
  // A calling screen: a window over the whole screen with its own text.
  ui::Window caller(app.console, 25, 80, 1, 1, 0x1F);
  caller.text(3, 5, "The calling screen");
  app.console.refresh();
  const ui::Grid before = app.backend.screen();
  for (const Case& c : cases) {
    printed.clear();
    app.backend.presented.clear();
    app.backend.feed("{Esc}");
    CallPrintout(st, *c.printout, c.what);
    ASSERT_EQ(printed.size(), 1u) << c.what;
    EXPECT_NE(printed[0].find(c.shows), std::string::npos) << c.what;
    bool menu = false;
    for (const ui::Grid& g : app.backend.presented)
      if (testkit::RowText(g, 12).find("Send report to:") != std::string::npos) menu = true;
    EXPECT_TRUE(menu) << c.what;
    app.console.refresh();
    bool same = true;
    for (int r = 1; r <= ui::kRows; ++r)
      for (int col = 1; col <= ui::kCols; ++col)
        same = same && app.backend.screen().at(r, col) == before.at(r, col);
    EXPECT_TRUE(same) << c.what;
  }
}

// The calling screens themselves, each on its own record: the print keys
// reach the destination menu with the document of that record, and the
// screen shows again as it was before the key.
class CallingScreensTest : public ::testing::Test, protected testkit::PrintedReports {
 protected:
  void SetUp() override {
    Station& st = t.st;
    st.ReportFileName = "device.prn";
    st.printouts = StandardMenu("revezaru").printouts;
    t.console.fix_today(*DateFromYmd(2026, 12, 24));
    st.PRM = PRMRecord();
    st.PRM.CONM = "Bright Tools Ltd";
    st.PRM.HEADER1 = "Bright Tools Ltd";
    st.PRM.INVNO = 42;
    st.PRM.SRNO = 5;
    ASSERT_TRUE(st.PRMMST.add_as(1));
    st.CST = CSTRecord();
    st.CST.CD = "C1";
    st.CST.NAME = "Carla Cole";
    ASSERT_TRUE(st.CSTMST.add());
    st.TAX = TAXRecord();
    st.TAX.CD = "T1";
    st.TAX.TAXRATE = 8.25;
    ASSERT_TRUE(st.TAXMST.add());
    st.ITM = ITMRecord();
    st.ITM.CDGRP = "A1";
    st.ITM.DESC1 = "Anvil";
    ASSERT_TRUE(st.ITM.RATE.set(19.995));
    ASSERT_TRUE(st.ITMMST.add());
    st.INI = INIRecord();
    st.INI.INVNO = 42;
    st.INI.ITMCDGRP = "A1";
    ASSERT_TRUE(st.INI.QTY.set(3));
    ASSERT_TRUE(st.INI.RATE.set(19.995));
    ASSERT_TRUE(st.INVITM.add());
    st.INV = INVRecord();
    st.INV.INVNO = 42;
    st.INV.DATE = *DateFromYmd(2026, 12, 20);
    st.INV.CSTCD = "C1";
    st.INV.TAXCD = "T1";
    ASSERT_TRUE(StoreInvoiceAmount(LineAmount(st.INI), 0, 8.25, st.INV.INVAMT));
    ASSERT_TRUE(st.INVOICE.add());
    st.SLI = SLIRecord();
    st.SLI.SRNO = 5;
    st.SLI.ITMCDGRP = "A1";
    ASSERT_TRUE(st.SLI.QTY.set(1));
    ASSERT_TRUE(st.SLI.RATE.set(19.995));
    ASSERT_TRUE(st.SRETITM.add());
    st.SRE = SRERecord();
    st.SRE.SRNO = 5;
    st.SRE.DT = *DateFromYmd(2026, 12, 22);
    st.SRE.CSTCD = "C1";
    st.SRE.TAXCD = "T1";
    st.SRE.INVNO = 42;
    ASSERT_TRUE(st.SRETURN.add());
  }

  // Reads the invoice / return / their first line into the buffers.
  void Records() {
    Station& st = t.st;
    st.INV = INVRecord();
    st.INV.INVNO = 42;
    ASSERT_TRUE(st.INVOICE.get(INV_NOKEY));
    st.TAX = TAXRecord();
    st.TAX.CD = "T1";
    ASSERT_TRUE(st.TAXMST.get(TAX_KEY));
    st.INVITM.set(INI_INVNOKEY);
    ASSERT_TRUE(st.INVITM.next());
    st.SRE = SRERecord();
    st.SRE.SRNO = 5;
    ASSERT_TRUE(st.SRETURN.get(SRE_KEY));
    st.SRETITM.set(SLI_KEY);
    ASSERT_TRUE(st.SRETITM.next());
  }

  // Runs `screen` in `action` on `keys`, the records read again and the
  // reports and screen dumps of an earlier run dropped.
  void RunFresh(void (*screen)(Station&), int16_t action, const std::string& keys) {
    Records();
    printed.clear();
    t.snapshots.str("");
    t.st.RecordAction = action;
    t.Run(screen, keys);
  }

  // The screen after the print keys (second {dump}) is the one before
  // them (first {dump}).
  void ExpectWholeAgain(const std::string& what) {
    for (int r = 1; r <= ui::kRows; ++r) EXPECT_EQ(t.Dumped(1, r), t.Dumped(0, r)) << what << r;
  }

  testkit::TempDir dir;
  testkit::TestStation t{dir.path()};
};

const char* const kInvoiceText = "|  Invoice No  :     42";
const char* const kSlipText = "Date Received :";
const char* const kLabelText = "Packing Slip # :     42";
const char* const kReturnText = "Sales Return No:     5";

TEST_F(CallingScreensTest, F2F3F4OfTheInvoiceScreens) {
  struct Case {
    std::string what;
    void (*screen)(Station&);
    int16_t action;
    std::string lead;  // keys that reach the screen that prints
  } cases[] = {
      {"INVTBL", INVTBL, kDone, "N"},        {"INVNMTBL", INVNMTBL, kDone, ""},
      {"INVFRM", INVFRM, kChange, ""},       {"INVITMTBL", INVITMTBL, kDone, ""},
      {"INVITMFRM", INVITMFRM, kChange, ""},
  };
  for (const Case& c : cases) {
    RunFresh(c.screen, c.action, c.lead + "{dump}{F2}{Esc}{F3}{Esc}{F4}{Esc}{dump}");
    ASSERT_EQ(printed.size(), 3u) << c.what;
    EXPECT_NE(printed[0].find(kInvoiceText), std::string::npos) << c.what;
    EXPECT_NE(printed[1].find(kSlipText), std::string::npos) << c.what;
    EXPECT_NE(printed[2].find(kLabelText), std::string::npos) << c.what;
    ExpectWholeAgain(c.what);
  }
}

TEST_F(CallingScreensTest, F2OfTheReturnScreens) {
  struct Case {
    std::string what;
    void (*screen)(Station&);
    int16_t action;
  } cases[] = {
      {"SLSRTNTBL", SLSRTNTBL, kDone},
      {"SLSRTNFRM", SLSRTNFRM, kChange},
      {"SLSRTNITMTBL", SLSRTNITMTBL, kDone},
      {"SLSRTNITMFRM", SLSRTNITMFRM, kChange},
  };
  for (const Case& c : cases) {
    RunFresh(c.screen, c.action, "{dump}{F2}{Esc}{dump}");
    ASSERT_EQ(printed.size(), 1u) << c.what;
    EXPECT_NE(printed[0].find(kReturnText), std::string::npos) << c.what;
    EXPECT_NE(printed[0].find(" A1            Anvil"), std::string::npos) << c.what;
    ExpectWholeAgain(c.what);
  }
}

TEST_F(CallingScreensTest, TheReturnFormPrintsWhatItsScreenShowsBeforeTheSave) {
  t.st.SRE = SRERecord();
  t.st.RecordAction = kAdd;
  EXPECT_TRUE(t.Run(SLSRTNFRM, "77{Enter}{F2}{Esc}{Ctrl-Esc}"));
  ASSERT_EQ(printed.size(), 1u);
  std::string first = printed[0].substr(0, printed[0].find("\r\n"));
  EXPECT_EQ(first, "Bright Tools Ltd                                    Sales Return No:    77");
  EXPECT_NE(printed[0].find("Date           :12/24/26"), std::string::npos);
  EXPECT_EQ(t.st.SRETURN.count(), 1) << "nothing was saved";
}

}  // namespace
}  // namespace inv
