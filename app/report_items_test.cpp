// The reports of the master files as the operator reaches them: through
// the program's start, the main menu items "Price List" and "Mailing List",
// and the print keys of the customer, item, tax code and salesperson
// tables, as the program wires them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/report_app.h"

namespace inv {
namespace {

using testkit::Holds;

struct ReportApp : testkit::ProgramApp {
  ReportApp() {
    st.PRM = PRMRecord();
    st.PRM.CONM = "Bright Tools Ltd";
    EXPECT_TRUE(st.PRMMST.add_as(1));
    for (const char* code : {"01A1HAMMER", "01A1SAW", "02B2NAILS"}) {
      st.ITM = ITMRecord();
      st.ITM.CDGRP = code;
      st.ITM.DESC1 = std::string("Item ") + code;
      EXPECT_TRUE(st.ITMMST.add());
    }
    for (const char* code : {"C001", "C002", "C003"}) {
      st.CST = CSTRecord();
      st.CST.CD = code;
      st.CST.TYPE = "RET";
      st.CST.NAME = std::string("Customer ") + code;
      EXPECT_TRUE(st.CSTMST.add());
    }
    st.TAX = TAXRecord();
    st.TAX.CD = "SP";
    st.TAX.COUNTYNM = "Sangamon";
    EXPECT_TRUE(st.TAXMST.add());
    st.SLM = SLMRecord();
    st.SLM.CD = "AB";
    st.SLM.NM = "Alice Brown";
    EXPECT_TRUE(st.SLSMST.add());
  }
};

TEST(ReportItemsTest, PriceListFromTheMainMenu) {
  ReportApp app;
  // The report goes to the screen; Esc leaves the viewer, Esc the
  // destination menu.
  EXPECT_TRUE(
      app.Run("{Right}{Enter}01A1SAW{Enter}02B2NAILS{Enter}{Enter}{Esc}{Esc}{Esc}y{Enter}"));
  ASSERT_EQ(app.printed.size(), 1u);
  EXPECT_TRUE(Holds(app.printed[0], "[ PRICE  LIST  AS  ON  [ 12/22/26 ]"));
  EXPECT_TRUE(Holds(app.printed[0], "Bright Tools Ltd"));
  EXPECT_FALSE(Holds(app.printed[0], "HAMMER"));
  EXPECT_TRUE(Holds(app.printed[0], " 01A1SAW "));
  EXPECT_TRUE(Holds(app.printed[0], " 02B2NAILS "));
  EXPECT_TRUE(app.Showed("Send report to:"));
  EXPECT_TRUE(app.Showed("[ PRICE  LIST  AS  ON  [ 12/22/26 ]"));
  EXPECT_TRUE(app.Showed(" 02B2NAILS "));
}

TEST(ReportItemsTest, MailingListFromTheMainMenuByCodeAndByType) {
  ReportApp app;
  // Each report goes to the screen and the viewer; Esc leaves the viewer,
  // Esc the destination menu, Esc at last the mailing list menu.
  EXPECT_TRUE(app.Run(
      "{Right}{Down}{Enter}{Enter}C002{Enter}C003{Enter}{Enter}{Esc}{Esc}"
      "{Down}{Enter}RET{Enter}{Enter}RET{Enter}{Enter}{Enter}{Esc}{Esc}{Esc}{Esc}y{Enter}"));
  ASSERT_EQ(app.printed.size(), 2u);
  EXPECT_TRUE(Holds(app.printed[0], "M  A  I  L  I  N  G      L  I  S  T"));
  EXPECT_FALSE(Holds(app.printed[0], "Customer C001"));
  EXPECT_TRUE(Holds(app.printed[0], "Customer C002"));
  EXPECT_TRUE(Holds(app.printed[1], "M  A  I  L  I  N  G     L  I  S  T"));
  EXPECT_TRUE(Holds(app.printed[1], "Customer C001"));
  EXPECT_TRUE(app.Showed("By Customer Code"));
  EXPECT_TRUE(app.Showed("Customer C002"));
}

TEST(ReportItemsTest, PrintKeysOfTheMasterTables) {
  ReportApp app;
  // Customers: F2 the customer list, F3 the mailing list menu (left with
  // Esc); Items: F2 the labels; Tax Rates and Salespeople: F2 their lists.
  // Each report's destination menu is left with Esc.
  EXPECT_TRUE(
      app.Run("{Down}{Down}{Down}{Right}{Enter}{F2}{Esc}{F3}{Esc}{Esc}"
              "{Down}{Enter}{F2}01A1HAMMER{Enter}01A1SAW{Enter}2{Enter}{Esc}{Esc}"
              "{Up}{Up}{Up}{Enter}{F2}{Esc}{Esc}"
              "{Down}{Enter}{F2}{Esc}{Esc}{Esc}y{Enter}"));
  ASSERT_EQ(app.printed.size(), 4u);
  EXPECT_TRUE(Holds(app.printed[0], "Customer Name"));
  EXPECT_TRUE(Holds(app.printed[0], "Customer C003"));
  EXPECT_TRUE(Holds(app.printed[1], " Item 01A1SAW"));
  EXPECT_FALSE(Holds(app.printed[1], "NAILS"));
  EXPECT_TRUE(Holds(app.printed[2], "Tax Code List of Counties"));
  EXPECT_TRUE(Holds(app.printed[2], "Sangamon"));
  EXPECT_TRUE(Holds(app.printed[3], "Code List of Sales Person"));
  EXPECT_TRUE(Holds(app.printed[3], "Alice Brown"));
  EXPECT_FALSE(app.Showed("not available yet"));
}

}  // namespace
}  // namespace inv
