// The documents as the screens reach them: through the program's table of
// printouts, which a screen calls with CallPrintout on F2, F3 and F4. Each
// reaches the destination menu with its document, and the screen behind
// it is whole again once the menu is left.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "reports/frame.h"
#include "tests/support/app_test_support.h"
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

  std::vector<std::string> printed;
  reports::SetFinishedReportObserver([&](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    printed.push_back(s.str());
  });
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
  reports::SetFinishedReportObserver(nullptr);
}

}  // namespace
}  // namespace inv
