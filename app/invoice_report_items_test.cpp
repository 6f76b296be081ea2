// The reports of invoices as the operator reaches them: from the program's
// start through the main menu items "Invoice List", "Tax Report", "Daily
// Report" and "Customer Statement" to the destination menu and the viewer,
// and back to the main menu's exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_app.h"

namespace inv {
namespace {

using testkit::Holds;

struct InvoiceReportApp : testkit::ProgramApp {
  InvoiceReportApp() {
    st.PRM = PRMRecord();
    st.PRM.CONM = "Bright Tools Ltd";
    st.PRM.FIN_RATE = 2;
    EXPECT_TRUE(st.PRMMST.add_as(1));
    st.CST = CSTRecord();
    st.CST.CD = "C001";
    st.CST.NAME = "Customer C001";
    EXPECT_TRUE(st.CSTMST.add());
    st.TAX = TAXRecord();
    st.TAX.CD = "SP";
    st.TAX.COUNTYNM = "Sangamon";
    st.TAX.TAXRATE = 10;
    EXPECT_TRUE(st.TAXMST.add());
    st.INI = INIRecord();
    st.INI.INVNO = 7;
    st.INI.ITMCDGRP = "01A1HAMMER";
    EXPECT_TRUE(st.INI.QTY.set(2));
    EXPECT_TRUE(st.INI.RATE.set(50));
    EXPECT_TRUE(st.INVITM.add());
    st.INV = INVRecord();
    st.INV.INVNO = 7;
    st.INV.DATE = *DateFromYmd(2026, 12, 21);
    st.INV.CSTCD = "C001";
    st.INV.TAXCD = "SP";
    EXPECT_TRUE(st.INV.INVAMT.set(110));
    EXPECT_TRUE(st.INV.AMTPAID.set(40));
    EXPECT_TRUE(st.INVOICE.add());
    st.REC = RECRecord();
    st.REC.RECDNO = 1;
    st.REC.DT = st.INV.DATE;
    st.REC.CSTCD = "C001";
    st.REC.INVNO = 7;
    st.REC.CHK_CASH = "C";
    EXPECT_TRUE(st.REC.AMTRECD.set(40));
    EXPECT_TRUE(st.RECD.add());
  }
};

// Each report goes to the screen: Enter chooses "Screen" in the
// destination menu, Esc leaves the viewer, Esc the destination menu.
constexpr const char* kView = "{Enter}{Esc}{Esc}";

TEST(InvoiceReportItemsTest, InvoiceListsFromTheMainMenu) {
  InvoiceReportApp app;
  // Item "Invoice List", then each of the three lists in turn; Esc leaves
  // the list menu.
  std::string keys = "{Right}{Down}{Down}{Enter}";
  keys += std::string("{Enter}1{Enter}99{Enter}") + kView;
  keys += std::string("{Down}{Enter}C001{Enter}C001{Enter}") + kView;
  keys += std::string("{Down}{Enter}12/01/26{Enter}12/31/26{Enter}") + kView;
  keys += "{Esc}{Esc}y{Enter}";
  EXPECT_TRUE(app.Run(keys));
  ASSERT_EQ(app.printed.size(), 3u);
  EXPECT_TRUE(Holds(app.printed[0], "L I S T   O F   I N V O I C E S"));
  EXPECT_TRUE(Holds(app.printed[0], "01A1HAMMER"));
  EXPECT_TRUE(Holds(app.printed[1], "CUSTOMER-WISE  LIST  OF  INVOICES"));
  EXPECT_TRUE(Holds(app.printed[1], "Customer C001"));
  EXPECT_TRUE(Holds(app.printed[2], "L I S T    O F    I N V O I C E S"));
  EXPECT_TRUE(Holds(app.printed[2], "CASH"));
  EXPECT_TRUE(app.Showed("Print Invoice By"));
  EXPECT_TRUE(app.Showed("Send report to:"));
  EXPECT_TRUE(app.Showed("L I S T   O F   I N V O I C E S"));
}

// The items of the main menu that print one report each: the keys after
// the item's Enter (the report's range), the texts of the report and texts
// of the screens shown on the way.
struct OneReportItem {
  const char* name;
  std::string item;  // keys that choose the item in the main menu
  std::string range;
  std::vector<std::string> in_report;
  std::vector<std::string> on_screen;
};

void PrintTo(const OneReportItem& c, std::ostream* os) { *os << c.name; }

class OneReportItemTest : public ::testing::TestWithParam<OneReportItem> {};

TEST_P(OneReportItemTest, FromTheMainMenu) {
  const OneReportItem& c = GetParam();
  InvoiceReportApp app;
  EXPECT_TRUE(app.Run(c.item + "{Enter}" + c.range + kView + "{Esc}y{Enter}"));
  ASSERT_EQ(app.printed.size(), 1u);
  for (const std::string& text : c.in_report) EXPECT_TRUE(Holds(app.printed[0], text)) << text;
  for (const std::string& text : c.on_screen) EXPECT_TRUE(app.Showed(text)) << text;
  EXPECT_FALSE(app.Showed("not available yet"));
}

INSTANTIATE_TEST_SUITE_P(
    InvoiceReportItemsTest, OneReportItemTest,
    ::testing::Values(OneReportItem{"TaxReport",
                                    "{Right}{Down}{Down}{Down}",
                                    "12/01/26{Enter}12/31/26{Enter}",
                                    {"T A X    R E P O R T", "Sangamon"},
                                    {"T A X    R E P O R T"}},
                      // The date starts as yesterday, 12/21/26: Enter takes it.
                      OneReportItem{
                          "DailyReport",
                          "{Right}{Down}{Down}{Down}{Down}",
                          "{Enter}",
                          {"LIST  OF  INVOICES  ON [ 12/21/26 ]", "LIST OF PAYMENTS - CASH"},
                          {"Enter Date for daily report :", "LIST  OF  INVOICES  ON [ 12/21/26 ]"}},
                      OneReportItem{"CustomerStatement",
                                    "{Right}{Down}{Down}{Down}{Down}{Down}",
                                    "C001{Enter}C001{Enter}",
                                    {"C U S T O M E R (S)    S T A T E M E N T",
                                     "Customer Code & Name:C001   Customer C001"},
                                    {"Customer Code & Name:C001"}}),
    [](const ::testing::TestParamInfo<OneReportItem>& info) {
      return std::string(info.param.name);
    });

TEST(InvoiceReportItemsTest, ReceivablesFromF5InTheInvoiceTables) {
  InvoiceReportApp app;
  // Item "Invoice": the table in number order, F5 the receivables by
  // number; then in customer order, F5 the receivables by customer. Esc
  // leaves each table.
  std::string keys = "{Enter}N{F5}0{Enter}999{Enter}";
  keys += kView;
  keys += "{Esc}{Enter}C{F5}C001{Enter}C001{Enter}";
  keys += kView;
  keys += "{Esc}{Esc}y{Enter}";
  EXPECT_TRUE(app.Run(keys));
  ASSERT_EQ(app.printed.size(), 2u);
  EXPECT_TRUE(
      Holds(app.printed[0], "ACCOUNT  RECEIVABLES  BY  INVOICE  NUMBER  AS  ON [ 12/22/26 ]"));
  EXPECT_TRUE(Holds(app.printed[0], "     7 12/21/26 C001"));
  EXPECT_TRUE(Holds(app.printed[1], "| CUSTOMER-WISE  A/C  RECEIVABLES  AS  ON   12/22/26"));
  EXPECT_TRUE(Holds(app.printed[1], "Customer Code & Name: C001   Customer C001"));
  EXPECT_FALSE(app.Showed("not available yet"));
}

}  // namespace
}  // namespace inv
