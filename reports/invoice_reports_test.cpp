// The reports of invoices, receipts and returns, driven through their range
// windows on one small shared fixture; each report's bytes are compared
// with a reviewed file in reports/testdata (INVOICE_UPDATE_GOLDEN=1
// rewrites them, to be reviewed again before they are committed).
#include "reports/invoice_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "invoicing/money.h"
#include "reports/frame.h"
#include "routing/printing.h"
#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"

namespace inv {
namespace {

using testkit::ReadFile;

using testkit::Cols;

Date Day(int m, int d) { return *DateFromYmd(2026, m, d); }

struct LineSpec {
  const char* item;
  double qty, rate, disc;
};

// Builds one world of invoices as the screens would have written it: the
// amounts from the line-item rules, the paid and returned figures from the
// receipts and returns.
class Fixture {
 public:
  explicit Fixture(Station& st) : st_(st) {}

  void Customer(const char* cd, const char* name, const char* company) {
    st_.CST = CSTRecord();
    st_.CST.CD = cd;
    st_.CST.TYPE = "RET";
    st_.CST.NAME = name;
    st_.CST.CONM = company;
    st_.CST.ADD1 = std::string("1 ") + name + " Street";
    st_.CST.ADD2 = "Suite 4";
    st_.CST.CITY = "Springfield";
    st_.CST.STATE = "IL";
    st_.CST.ZIP = "62701";
    st_.CST.WRKPHONE = "217-555-0199";
    st_.CST.HOMEPHONE = "217-555-0100";
    ASSERT_TRUE(st_.CSTMST.add());
  }
  void Tax(const char* cd, const char* county, double rate) {
    st_.TAX = TAXRecord();
    st_.TAX.CD = cd;
    st_.TAX.COUNTYNM = county;
    st_.TAX.TAXRATE = rate;
    ASSERT_TRUE(st_.TAXMST.add());
  }
  void Item(const char* code, const char* desc, double rate) {
    st_.ITM = ITMRecord();
    st_.ITM.CDGRP = code;
    st_.ITM.DESC1 = desc;
    st_.ITM.UNIT = "EA";
    ASSERT_TRUE(st_.ITM.RATE.set(rate));
    ASSERT_TRUE(st_.ITMMST.add());
  }
  double RateOf(const char* tax) {
    st_.TAX.CD = tax;
    return st_.TAXMST.get(TAX_KEY) ? st_.TAX.TAXRATE : 0;
  }
  // An invoice with its lines; its amount as the line table stores it.
  void Invoice(int32_t no, Date date, const char* cst, const char* tax, std::vector<LineSpec> lines,
               double ship = 0, double deposit = 0, const char* chqno = "") {
    double s = 0;
    for (const LineSpec& l : lines) {
      st_.INI = INIRecord();
      st_.INI.INVNO = no;
      st_.INI.ITMCDGRP = l.item;
      ASSERT_TRUE(st_.INI.QTY.set(l.qty));
      ASSERT_TRUE(st_.INI.RATE.set(l.rate));
      ASSERT_TRUE(st_.INI.DISC.set(l.disc));
      ASSERT_TRUE(st_.INVITM.add());
      s += LineAmount(st_.INI);
    }
    st_.INV = INVRecord();
    st_.INV.INVNO = no;
    st_.INV.DATE = date;
    st_.INV.CSTCD = cst;
    st_.INV.TAXCD = tax;
    st_.INV.CSTPURNO = "PO-" + std::to_string(no);
    st_.INV.TERMS = "NET 30";
    st_.INV.CHQNO = chqno;
    ASSERT_TRUE(st_.INV.SHIPHAND.set(ship));
    ASSERT_TRUE(st_.INV.DEPOSIT.set(deposit));
    ASSERT_TRUE(StoreInvoiceAmount(s, ship, RateOf(tax), st_.INV.INVAMT));
    ASSERT_TRUE(st_.INVOICE.add());
  }
  // A receipt, raising the invoice's paid amount.
  void Receipt(int32_t no, Date date, int32_t invno, double amount, const char* mode,
               const char* chqno = "") {
    ASSERT_TRUE(Load(invno));
    st_.REC = RECRecord();
    st_.REC.RECDNO = no;
    st_.REC.DT = date;
    st_.REC.CSTCD = st_.INV.CSTCD.raw();
    st_.REC.INVNO = invno;
    st_.REC.CHQNO = chqno;
    st_.REC.CHK_CASH = mode;
    ASSERT_TRUE(st_.REC.AMTRECD.set(amount));
    ASSERT_TRUE(st_.REC.CHQAMT.set(amount));
    ASSERT_TRUE(st_.RECD.add());
    ASSERT_TRUE(st_.INV.AMTPAID.set(st_.INV.AMTPAID + amount));
    ASSERT_TRUE(st_.INVOICE.change());
  }
  // The invoice's one sales return, with its lines.
  void Return(int32_t no, Date date, int32_t invno, const char* tax, std::vector<LineSpec> lines) {
    double s = 0;
    for (const LineSpec& l : lines) {
      st_.SLI = SLIRecord();
      st_.SLI.SRNO = no;
      st_.SLI.ITMCDGRP = l.item;
      ASSERT_TRUE(st_.SLI.QTY.set(l.qty));
      ASSERT_TRUE(st_.SLI.RATE.set(l.rate));
      ASSERT_TRUE(st_.SLI.DISC.set(l.disc));
      ASSERT_TRUE(st_.SRETITM.add());
      s += LineAmount(st_.SLI);
    }
    ASSERT_TRUE(Load(invno));
    st_.SRE = SRERecord();
    st_.SRE.SRNO = no;
    st_.SRE.DT = date;
    st_.SRE.CSTCD = st_.INV.CSTCD.raw();
    st_.SRE.TAXCD = tax;
    st_.SRE.INVNO = invno;
    ASSERT_TRUE(StoreReturnAmount(s, RateOf(tax), st_.SRE.SREAMT));
    ASSERT_TRUE(st_.SRETURN.add());
    ASSERT_TRUE(Load(invno));
    st_.INV.AMTRET = st_.SRE.SREAMT;
    ASSERT_TRUE(st_.INVOICE.change());
  }

 private:
  bool Load(int32_t invno) {
    st_.INV.INVNO = invno;
    return st_.INVOICE.get(INV_NOKEY);
  }
  Station& st_;
};

// The shared fixture, with today 12/24/2026:
// - customers C001 to C005; C004's one invoice is paid, C005 has none;
// - tax codes CH 6.25 %, RT 5 % (returns only in December), SP 8.75 %;
// - 1001 (11/09, 45 days old) C001: 100.00 due after its deposit;
// - 1002 C001: a 10 % line discount, paid by cash and check;
// - 1003 C002: a line at discount 100, a receipt, a return and a receipt of
//   12/23 with no mode;
// - 1004 C002: settled by its deposit alone;
// - 1005 12/23 C003: overpaid, a receipt of 12/23 and one of 12/24;
// - 1006 12/23 C003: unpaid; 1008 12/23 C004: paid by check;
// - 1007 12/30 C001: dated after the statement;
// - 1009 06/15 C002 (tax RT): paid, its return dated 12/15.
void SharedFixture(Station& st) {
  st.PRM = PRMRecord();
  st.PRM.CONM = "Bright Tools Ltd";
  st.PRM.ADD1 = "12 Mill Road";
  st.PRM.CITY = "Springfield";
  st.PRM.STATE = "IL";
  st.PRM.ZIP = "62701";
  st.PRM.FIN_RATE = 2;
  ASSERT_TRUE(st.PRMMST.add_as(1));
  Fixture f(st);
  f.Customer("C001", "Ann Archer", "Archer & Daughters Hardware Co");
  f.Customer("C002", "Bob Baker", "Baker Supply");
  f.Customer("C003", "Cid Cole", "");
  f.Customer("C004", "Dee Dunn", "Dunn Wholesale");
  f.Customer("C005", "Eve Ellis", "Ellis Home");
  f.Tax("CH", "Champaign", 6.25);
  f.Tax("RT", "Return Town", 5);
  f.Tax("SP", "Sangamon", 8.75);
  f.Item("01A1HAMMER", "Claw hammer 16 oz", 12.5);
  f.Item("01A1SAW", "Hand saw", 19.995);
  f.Item("02B2NAILS", "Nails 2 inch box of 500 pieces", 3.25);
  f.Invoice(1001, Day(11, 9), "C001", "SP", {{"01A1HAMMER", 4, 25, 0}}, 0, 8.75);
  f.Invoice(1002, Day(11, 20), "C001", "CH",
            {{"01A1SAW", 2, 19.995, 10}, {"01A1HAMMER", 1, 12.5, 0}}, 5);
  f.Receipt(1, Day(11, 20), 1002, 20, "C");
  f.Receipt(2, Day(12, 1), 1002, 36.52, "K", "4411");
  f.Invoice(1003, Day(12, 1), "C002", "SP",
            {{"02B2NAILS", 10, 3.25, 0}, {"01A1HAMMER", 1, 12.5, 100}});
  f.Receipt(3, Day(12, 1), 1003, 10, "G");
  f.Return(1, Day(12, 5), 1003, "SP", {{"02B2NAILS", 2, 3.25, 0}});
  f.Receipt(4, Day(12, 23), 1003, 1, "");
  f.Invoice(1004, Day(12, 10), "C002", "CH", {{"01A1HAMMER", 3, 12.5, 0}}, 2.5, 42.34);
  f.Invoice(1005, Day(12, 23), "C003", "SP", {{"01A1SAW", 1, 100, 0}});
  f.Receipt(5, Day(12, 23), 1005, 60, "C");
  f.Receipt(6, Day(12, 24), 1005, 50, "K", "77");
  f.Invoice(1006, Day(12, 23), "C003", "CH", {{"01A1HAMMER", 1, 40, 0}}, 0, 0, "NONE");
  f.Invoice(1007, Day(12, 30), "C001", "SP", {{"02B2NAILS", 1, 10, 0}});
  f.Invoice(1008, Day(12, 23), "C004", "CH", {{"02B2NAILS", 2, 5, 0}});
  f.Receipt(7, Day(12, 23), 1008, 10.63, "K", "900");
  f.Invoice(1009, Day(6, 15), "C002", "RT", {{"01A1SAW", 2, 20, 0}});
  f.Receipt(8, Day(7, 1), 1009, 21, "K", "55");
  f.Return(2, Day(12, 15), 1009, "RT", {{"01A1SAW", 1, 20, 0}});
}

class InvoiceReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.st.ReportFileName = "device.prn";
    t.st.console.fix_today(Day(12, 24));
    SharedFixture(t.st);
    reports::SetFinishedReportObserver(
        [this](const std::filesystem::path& p) { printed.push_back(ReadFile(p)); });
  }
  void TearDown() override {
    if (std::getenv("INVOICE_DUMP_REPORTS") && !printed.empty())
      std::ofstream(std::string("/tmp/") +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt",
                    std::ios::binary)
          << printed[0];
    reports::SetFinishedReportObserver(nullptr);
    reports::ResetProgressInterval();
  }

  // Compares the only report printed with reports/testdata/<name>.
  void ExpectReport(const std::string& name) {
    ASSERT_EQ(printed.size(), 1u) << name;
    std::filesystem::path golden = testkit::SourceDir() / "reports" / "testdata" / name;
    if (std::getenv("INVOICE_UPDATE_GOLDEN")) {
      std::ofstream(golden, std::ios::binary) << printed[0];
      return;
    }
    EXPECT_EQ(printed[0], ReadFile(golden)) << name;
  }
  bool NoReportFile() { return !std::filesystem::exists(ReportFilePath(t.st)); }
  // The report's lines (CR LF taken off; form feeds and bare CRs stay).
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    const std::string& r = printed.at(0);
    size_t at = 0;
    for (size_t nl; (nl = r.find("\r\n", at)) != std::string::npos; at = nl + 2)
      out.push_back(r.substr(at, nl - at));
    out.push_back(r.substr(at));
    return out;
  }
  bool Holds(const std::string& text) const {
    return printed.at(0).find(text) != std::string::npos;
  }

  testkit::TempDir dir;
  testkit::TestStation t{dir.path()};
  std::vector<std::string> printed;
};

TEST_F(InvoiceReportsTest, ReceivablesByInvoiceNumber) {
  t.Run(ARINVNO, "0{Enter}999999{Enter}{Esc}");
  ExpectReport("arinvno_all.txt");
}

TEST_F(InvoiceReportsTest, ReceivablesByInvoiceNumberOfOneInvoice) {
  // Start and end equal: that invoice alone.
  t.Run(ARINVNO, "1003{Enter}1003{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(Holds("\r\n" +
                    Cols({{3, "1003"},
                          {8, "12/01/26"},
                          {17, "C002"},
                          {37, "35.34"},
                          {48, "7.07"},
                          {66, "11.00"},
                          {76, "17.27"}},
                         80) +
                    "\r\n"));
  EXPECT_FALSE(Holds("1001"));
  EXPECT_FALSE(Holds("1006"));
}

TEST_F(InvoiceReportsTest, ReceivablesByCustomerCountTheDeposit) {
  t.Run(ARCSTCD, "C001{Enter}C005{Enter}{Esc}");
  ExpectReport("arcstcd_all.txt");
}

TEST_F(InvoiceReportsTest, CustomerStatements) {
  t.Run(CUSTFINST, "C001{Enter}C005{Enter}{Esc}");
  ExpectReport("custfinst_all.txt");
}

// A ZIP+4 is printed whole with its hyphen, as on the invoice, not as its
// first eight digits.
TEST_F(InvoiceReportsTest, AStatementPrintsAZipPlusFourWhole) {
  t.st.CST.CD = "C003";
  ASSERT_TRUE(t.st.CSTMST.get(CST_KEY));
  t.st.CST.ZIP = "627011234";
  ASSERT_TRUE(t.st.CSTMST.change());
  t.Run(CUSTFINST, "C003{Enter}C003{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(
      Holds("\r\n" + Cols({{29, "Springfield"}, {45, "IL"}, {48, "62701-1234"}}, 57) + "\r\n"));
}

TEST_F(InvoiceReportsTest, TaxReport) {
  t.Run(TAXREP, "12/01/26{Enter}12/23/26{Enter}{Esc}");
  ExpectReport("taxrep_december.txt");
}

TEST_F(InvoiceReportsTest, DailyReport) {
  t.Run(DAILYREP, "12/23/26{Enter}{Esc}");
  ExpectReport("dailyrep_1223.txt");
}

TEST_F(InvoiceReportsTest, InvoiceListByNumber) {
  t.Run(INVLSTNO, "1001{Enter}1009{Enter}{Esc}");
  ExpectReport("invlstno_all.txt");
}

TEST_F(InvoiceReportsTest, InvoiceListByCustomer) {
  t.Run(INVLSTCD, "C001{Enter}C004{Enter}{Esc}");
  ExpectReport("invlstcd_all.txt");
}

TEST_F(InvoiceReportsTest, InvoiceListByDate) {
  t.Run(INVLSTDT, "12/01/26{Enter}12/23/26{Enter}{Esc}");
  ExpectReport("invlstdt_december.txt");
}

TEST_F(InvoiceReportsTest, EscInARangeWindowWritesNoFile) {
  // Esc in the start entry of each window; for the date windows after a
  // date was typed and the entry stepped back to.
  struct Case {
    void (*procedure)(Station&);
    const char* keys;
  };
  const Case cases[] = {{ARINVNO, "{Esc}"},
                        {ARCSTCD, "{Esc}"},
                        {CUSTFINST, "C001{Enter}{Up}{Esc}"},
                        {TAXREP, "12/01/26{Enter}{Up}{Esc}"},
                        {DAILYREP, "{Esc}"},
                        {INVLSTNO, "5{Enter}{Up}{Esc}"},
                        {INVLSTCD, "{Esc}"},
                        {INVLSTDT, "{Esc}"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_TRUE(t.Run(c.procedure, c.keys));
    EXPECT_TRUE(printed.empty());
    EXPECT_TRUE(NoReportFile());
    EXPECT_EQ(t.st.ReportFileName.str(), "device.prn");
  }
}

// F1 in the invoice number ranges and the daily report's date shows a
// topic of its own, not the general keys.
TEST_F(InvoiceReportsTest, F1InTheNumberAndDailyWindowsShowsTheirTopics) {
  struct Case {
    void (*procedure)(Station&);
    const char* keys;
    const char* topic;
  };
  const Case cases[] = {{ARINVNO, "{F1}{dump}{Esc}{Esc}", "Help: STINVNO"},
                        {INVLSTNO, "{Enter}{F1}{dump}{Esc}{Up}{Esc}", "Help: ENDINVNO"},
                        {DAILYREP, "{F1}{dump}{Esc}{Esc}", "Help: DAILYDT"}};
  for (const Case& c : cases) {
    t.snapshots.str("");
    EXPECT_TRUE(t.Run(c.procedure, c.keys)) << c.topic;
    EXPECT_NE(t.snapshots.str().find(c.topic), std::string::npos) << t.snapshots.str();
    EXPECT_TRUE(printed.empty());
  }
}

TEST_F(InvoiceReportsTest, EndBeforeStartBeepsTwiceAndEditsTheStartAgain) {
  int beeps = t.Beeps();
  // The dates: the end before the start, then a good range.
  t.Run(TAXREP, "12/23/26{Enter}12/01/26{Enter}12/01/26{Enter}12/01/26{Enter}{Esc}");
  EXPECT_EQ(t.Beeps(), beeps + 2);
  ASSERT_EQ(printed.size(), 1u);
  // Only the return-only code RT has no figures on 12/01; SP has 1003.
  EXPECT_TRUE(
      Holds(Cols({{5, "SP"}, {12, "Sangamon"}, {36, "8.7500"}, {52, "32.50"}, {71, "2.84"}}, 74)));
  EXPECT_FALSE(Holds("Return Town"));
  printed.clear();
  EXPECT_TRUE(t.Run(ARINVNO, "1005{Enter}1001{Enter}{Esc}{Esc}"));
  EXPECT_EQ(t.Beeps(), beeps + 4);
  EXPECT_TRUE(printed.empty());
}

TEST_F(InvoiceReportsTest, EscWhileBuildingLeavesNoFile) {
  reports::SetProgressInterval(std::chrono::milliseconds(0));
  EXPECT_TRUE(t.Run(ARCSTCD, "C001{Enter}C005{Enter}{Esc}"));
  EXPECT_TRUE(printed.empty());
  EXPECT_TRUE(NoReportFile());
  EXPECT_EQ(t.backend.pending(), 0u);
}

TEST_F(InvoiceReportsTest, AnEmptyRangePrintsHeaderZeroTotalsAndFooter) {
  t.Run(ARINVNO, "5000{Enter}6000{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  std::vector<std::string> l = Lines();
  // The header (8), the totals with blank figures (8), CR and 44 fill
  // lines, the footer and its form feed.
  ASSERT_EQ(l.size(), 20u);
  EXPECT_EQ(l[13], std::string(78, ' '));
  EXPECT_EQ(l[16], "");
  EXPECT_EQ(l[17], std::string(43, '\n'));
  EXPECT_EQ(l[18], Cols({{37, "PAGE #:"}, {44, "  1"}}, 46));
  EXPECT_EQ(l[19], "\f");
}

TEST_F(InvoiceReportsTest, ManyInvoicesEjectThePageBeforeTheTotals) {
  // 22 more unpaid invoices of C005: 44 body lines, the line counter past
  // 52, so a blank line with a form feed, then the totals on page 2.
  Fixture f(t.st);
  for (int k = 0; k < 22; ++k)
    f.Invoice(2000 + k, Day(12, 20), "C005", "CH", {{"02B2NAILS", 1, 10, 0}});
  t.Run(ARINVNO, "2000{Enter}2021{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  const std::string& r = printed[0];
  std::string totals_head = "\r\n------------------------[ T O T A L S";
  size_t eject = r.find("\r\n\r\n\f");
  ASSERT_NE(eject, std::string::npos);
  // Page 1: 44 lines of invoices, the eject line, then 7 fill lines and the
  // footer; page 2: the header, then the totals.
  EXPECT_NE(r.find("\r\n\r\n\f\r" + std::string(7, '\n') + "\r\n" +
                   Cols({{37, "PAGE #:"}, {44, "  1"}}, 46) + "\r\n\f\r\n"),
            std::string::npos);
  size_t page2 = r.find("PAGE #:  1");
  EXPECT_LT(eject, page2);
  EXPECT_GT(r.find(totals_head), page2);
  EXPECT_NE(r.find("\r\n" + Cols({{9, "233.86"}, {73, "233.86"}}, 78) + "\r\n"), std::string::npos);
  EXPECT_NE(r.find("PAGE #:  2"), std::string::npos);
}

TEST_F(InvoiceReportsTest, ALongStatementRepeatsItsHeadingAndTheNextStartsAtPage1) {
  Fixture f(t.st);
  for (int k = 0; k < 22; ++k)
    f.Invoice(3000 + k, Day(12, 24), "C004", "CH", {{"02B2NAILS", 1, 10, 0}});
  t.Run(CUSTFINST, "C004{Enter}C005{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  std::vector<std::string> pages;
  const std::string& r = printed[0];
  for (size_t at = 0, ff; (ff = r.find('\f', at)) != std::string::npos; at = ff + 1)
    pages.push_back(r.substr(at, ff - at));
  // C004 on two pages, then the grand totals page; each page holds its
  // customer's heading once.
  ASSERT_EQ(pages.size(), 3u);
  auto count = [](const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(pages[0], "Customer Code & Name:C004"), 1u);
  EXPECT_EQ(count(pages[1], "Customer Code & Name:C004"), 1u);
  EXPECT_NE(pages[0].find("Page #:  1"), std::string::npos);
  EXPECT_NE(pages[1].find("Page #:  2"), std::string::npos);
  EXPECT_NE(pages[2].find("GRAND  TOTALS :"), std::string::npos);
  EXPECT_NE(pages[2].find("Page #:  1"), std::string::npos);
  // 21 invoices on page 1 (the line counter reaches 58 after the 21st),
  // 1008 and the rest on page 2.
  EXPECT_EQ(count(pages[0], "12/24/26       10.63"), 20u);
  EXPECT_EQ(count(pages[1], "12/24/26       10.63"), 2u);
  EXPECT_NE(pages[1].find("TOTALS    :"), std::string::npos);
}

TEST_F(InvoiceReportsTest, AnInvoicePaidOnlyOutsideTheDatesIsStillListed) {
  // 1011 of 12/20 is paid by a check of 12/24, after the range: it is
  // listed once with nothing received, and its amount is in the total.
  Fixture f(t.st);
  f.Invoice(1011, Day(12, 20), "C005", "CH", {{"02B2NAILS", 1, 20, 0}});
  f.Receipt(9, Day(12, 24), 1011, 21.25, "K", "3131");
  t.Run(INVLSTDT, "12/01/26{Enter}12/23/26{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(Holds("\r\n" +
                    Cols({{4, "1011"}, {12, "12/20/26"}, {22, "Eve Ellis"}, {53, "21.25"}}, 77) +
                    "\r\n"));
  EXPECT_FALSE(Holds("3131"));
  EXPECT_TRUE(Holds(Cols({{25, "INVOICE AMOUNT     :"}, {54, "260.81"}}, 59) + "\r\n"));
  EXPECT_TRUE(Holds(Cols({{25, "AMOUNT RECEIVED    :"}, {55, "81.63"}}, 59) + "\r\n"));
}

TEST_F(InvoiceReportsTest, ShippingBeyondItsColumnPrintsInFull) {
  // The shipping column holds 9999.99; larger amounts and totals take the
  // blank columns to their left instead of printing as #######.
  Fixture f(t.st);
  f.Invoice(1012, Day(12, 20), "C005", "CH", {{"02B2NAILS", 1, 20, 0}}, 12345.67);
  f.Invoice(1013, Day(12, 21), "C005", "CH", {{"02B2NAILS", 1, 20, 0}}, 99999.99);
  t.Run(INVLSTCD, "C005{Enter}C005{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(Holds(Cols({{4, "1012"},
                          {10, "12/20/26"},
                          {19, "PO-1012"},
                          {40, "NET 30"},
                          {59, "12345.67"},
                          {72, "12366.92"}},
                         79)));
  EXPECT_TRUE(Holds(Cols({{4, "1013"},
                          {10, "12/21/26"},
                          {19, "PO-1013"},
                          {40, "NET 30"},
                          {59, "99999.99"},
                          {71, "100021.24"}},
                         79)));
  EXPECT_TRUE(Holds(Cols({{43, "T O T A L S  :"}, {58, "112345.66"}, {72, "112388.16"}}, 80)));
  EXPECT_TRUE(Holds(
      Cols({{28, "TOTALS OF ALL THE INVOICES  :"}, {58, "112345.66"}, {72, "112388.16"}}, 80)));
  EXPECT_FALSE(Holds("##"));
}

TEST_F(InvoiceReportsTest, TotalsPastTheirColumnsPrintInFull) {
  // Eleven invoices of 9,999,899.00 dated today: the invoice and due
  // totals need 12 columns and take the blank ones before their 11.
  Fixture f(t.st);
  for (int k = 0; k < 11; ++k)
    f.Invoice(3000 + k, Day(12, 24), "C005", "", {{"02B2NAILS", 99999.99, 99.999, 0}});
  t.Run(CUSTFINST, "C005{Enter}C005{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(Holds("\r\n" +
                    Cols({{5, "TOTALS    :"}, {17, "109998889.00"}, {56, "109998889.00"}}, 80) +
                    "\r\n"));
  EXPECT_TRUE(Holds("\r\n" +
                    Cols({{1, "GRAND  TOTALS :"}, {17, "109998889.00"}, {56, "109998889.00"}}, 80) +
                    "\r\n"));
  EXPECT_FALSE(Holds("##"));
}

TEST_F(InvoiceReportsTest, TheListByNumberHoldsInvoicesWithoutLines) {
  // 1014 has no lines (shipping alone): listed with its figures and in the
  // grand totals. A line of 1015, whose invoice is not on file, stands
  // under a heading of its number alone.
  Fixture f(t.st);
  f.Invoice(1014, Day(12, 22), "C005", "CH", {}, 7);
  t.st.INI = INIRecord();
  t.st.INI.INVNO = 1015;
  t.st.INI.ITMCDGRP = "01A1SAW";
  ASSERT_TRUE(t.st.INI.QTY.set(1));
  ASSERT_TRUE(t.st.INI.RATE.set(2));
  ASSERT_TRUE(t.st.INVITM.add());
  t.Run(INVLSTNO, "1014{Enter}1015{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  std::vector<std::string> l = Lines();
  const std::string heading =
      Cols({{7, "1014"}, {18, "12/22/26"}, {32, "C005"}, {48, "Eve Ellis"}}, 77);
  auto at = std::find(l.begin(), l.end(), heading);
  ASSERT_NE(at, l.end());
  // No item lines: the item heading, two blank lines, then the totals.
  EXPECT_EQ(at[4], "");
  EXPECT_EQ(at[5], Cols({{67, "----------"}}, 76));
  EXPECT_EQ(at[8], Cols({{39, "Add Shipping & Handling :"}, {73, "7.00"}}, 76));
  EXPECT_EQ(at[10], Cols({{39, "Invoice Amount          :"}, {73, "7.00"}}, 76));
  auto orphan = std::find(l.begin(), l.end(), Cols({{7, "1015"}}, 77));
  ASSERT_NE(orphan, l.end());
  EXPECT_EQ(
      orphan[5],
      Cols({{1, "01A1SAW"}, {22, "Hand saw"}, {49, "1.00"}, {59, "2.000"}, {73, "2.00"}}, 76));
  EXPECT_TRUE(
      Holds(Cols({{23, "\xBA"}, {25, "Shipping & Handling  :"}, {54, "7.00"}, {59, "\xBA"}}, 59)));
  EXPECT_TRUE(
      Holds(Cols({{23, "\xBA"}, {25, "Invoice Amount       :"}, {54, "7.00"}, {59, "\xBA"}}, 59)));
}

TEST_F(InvoiceReportsTest, AnInvoiceNotOnFileAndATaxCodeGoneLeaveBlanks) {
  // 1006's tax code goes: its rate is 0, the whole amount less shipping is
  // the tax base and the tax 0.
  t.st.TAX.CD = "CH";
  ASSERT_TRUE(t.st.TAXMST.get(TAX_KEY));
  ASSERT_TRUE(t.st.TAXMST.remove());
  t.Run(INVLSTNO, "1006{Enter}1006{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(Holds(Cols({{39, "Add Tax @"}, {49, " 0.0000"}, {56, "%      :"}}, 76) + "\r\n"));
  EXPECT_TRUE(Holds(Cols({{39, "Sub Totals              :"}, {72, "40.00"}}, 76)));
}

TEST_F(InvoiceReportsTest, AReceiptFiledUnderAnotherCustomerStillCounts) {
  // A receipt of 1006 (C003) filed under C001: read alongside in customer
  // order it is met among C001's receipts; 1006's receipts are then looked
  // up by its number.
  Fixture f(t.st);
  f.Receipt(9, Day(12, 23), 1006, 2.5, "C");
  t.st.REC.CSTCD = "C001";
  ASSERT_TRUE(t.st.RECD.change());
  t.Run(ARCSTCD, "C001{Enter}C005{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(
      Holds("\r\n" +
            Cols({{6, "1006"}, {17, "12/23/26"}, {35, "42.50"}, {64, "2.50"}, {75, "40.00"}}, 79) +
            "\r\n"));
  // C001's invoices as before.
  EXPECT_TRUE(Holds(
      "\r\n" +
      Cols({{6, "1001"}, {17, "11/09/26"}, {34, "108.75"}, {64, "8.75"}, {74, "100.00"}}, 79) +
      "\r\n"));
  EXPECT_TRUE(Holds(Cols(
      {{3, "G R A N D   T O T A L :"}, {34, "197.47"}, {50, "7.07"}, {63, "22.25"}, {74, "168.15"}},
      79)));
}

TEST_F(InvoiceReportsTest, AWriteErrorIsShownAndNothingIsRouted) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::filesystem::create_symlink("/dev/full", t.st.report_dir.path() / "device.prn");
  t.Run(CUSTFINST, "C001{Enter}C005{Enter}{dump}{Esc}");
  EXPECT_TRUE(printed.empty());
  EXPECT_NE(t.snapshots.str().find("No space left on device"), std::string::npos);
  EXPECT_TRUE(NoReportFile());
}

TEST_F(InvoiceReportsTest, ACodeStoredInLowerCaseLiesWithinTheRange) {
  // An invoice whose customer code was stored in lower case (imported
  // data): the key orders it with C003, and the end of every range
  // compares codes upper-cased, so it is listed and what follows too.
  Fixture f(t.st);
  f.Invoice(1010, Day(12, 22), "c003", "CH", {{"02B2NAILS", 1, 20, 0}});
  t.Run(INVLSTCD, "C001{Enter}C004{Enter}{Esc}");
  t.Run(ARCSTCD, "C001{Enter}C003{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 2u);
  // Its own group, under the customer found by the key.
  EXPECT_NE(printed[0].find(
                Cols({{1, "Cust Code & Customer Name:"}, {28, "c003"}, {37, "Cid Cole"}}, 66)),
            std::string::npos);
  EXPECT_NE(printed[0].find(Cols({{4, "1010"},
                                  {10, "12/22/26"},
                                  {19, "PO-1010"},
                                  {40, "NET 30"},
                                  {63, "0.00"},
                                  {75, "21.25"}},
                                 79)),
            std::string::npos);
  EXPECT_NE(printed[0].find("Customer Name: C004"), std::string::npos);
  EXPECT_NE(
      printed[1].find(Cols({{6, "1010"}, {17, "12/22/26"}, {35, "21.25"}, {75, "21.25"}}, 79)),
      std::string::npos);
  // Typed in lower case, the end code is taken upper-cased.
  printed.clear();
  t.Run(ARCSTCD, "c001{Enter}c002{Enter}{Esc}");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(Holds("Customer Code & Name: C002"));
  EXPECT_FALSE(Holds("C003"));
}

}  // namespace
}  // namespace inv
