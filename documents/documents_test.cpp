// The documents on one small fixture. The reviewed documents are compared
// byte for byte with documents/testdata (INVOICE_UPDATE_GOLDEN=1 rewrites
// them, to be reviewed again column by column before they are committed);
// the invoice's paging is checked as a table of cases on whole pages.
#include "documents/documents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "invoicing/money.h"
#include "reports/frame.h"
#include "seed/seed.h"
#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"

namespace inv {
namespace {

using testkit::ReadFile;

// A report line with texts at their columns, as long as its last text.
std::string Cols(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string line;
  for (const auto& [col, text] : parts) {
    size_t at = static_cast<size_t>(col - 1);
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
  }
  return line;
}

// The lines of a document: split at CR LF, form feeds and lone CRs kept
// where they stand.
std::vector<std::string> Lines(const std::string& doc) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t k; (k = doc.find("\r\n", at)) != std::string::npos; at = k + 2)
    out.push_back(doc.substr(at, k - at));
  out.push_back(doc.substr(at));
  return out;
}

// The pages of a document: the text before each form feed.
std::vector<std::string> Pages(const std::string& doc) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t k; (k = doc.find('\f', at)) != std::string::npos; at = k + 1)
    out.push_back(doc.substr(at, k - at));
  return out;
}

int CountOf(const std::string& s, char c) {
  return static_cast<int>(std::count(s.begin(), s.end(), c));
}

void AddCustomer(Station& st, const char* cd, const char* name, const char* company,
                 const char* city, const char* zip) {
  st.CST = CSTRecord();
  st.CST.CD = cd;
  st.CST.NAME = name;
  st.CST.CONM = company;
  st.CST.ADD1 = std::string("1 ") + name + " Street";
  st.CST.ADD2 = "Suite 4";
  st.CST.CITY = city;
  st.CST.STATE = "IL";
  st.CST.ZIP = zip;
  st.CST.WRKPHONE = "217-555-0199";
  ASSERT_TRUE(st.CSTMST.add());
}

void AddItem(Station& st, const char* code, const char* desc, double rate) {
  st.ITM = ITMRecord();
  st.ITM.CDGRP = code;
  st.ITM.DESC1 = desc;
  st.ITM.UNIT = "EA";
  ASSERT_TRUE(st.ITM.RATE.set(rate));
  ASSERT_TRUE(st.ITMMST.add());
}

struct TestLine {
  const char* code;
  double qty, rate, disc;
  const char* note = "";
};

// Adds invoice `no` of customer C001 shipped to C002 with its lines, its
// amount stored as the line table stores it.
void AddInvoice(Station& st, int32_t no, const std::vector<TestLine>& lines, double shiphand,
                double paid, double deposit, double returned) {
  double sub = 0;
  for (const TestLine& l : lines) {
    st.INI = INIRecord();
    st.INI.INVNO = no;
    st.INI.ITMCDGRP = l.code;
    ASSERT_TRUE(st.INI.QTY.set(l.qty));
    ASSERT_TRUE(st.INI.RATE.set(l.rate));
    ASSERT_TRUE(st.INI.DISC.set(l.disc));
    st.INI.NOTE = l.note;
    ASSERT_TRUE(st.INVITM.add());
    sub += LineAmount(st.INI);
  }
  st.INV = INVRecord();
  st.INV.INVNO = no;
  st.INV.DATE = *DateFromYmd(2026, 12, 21);
  st.INV.CSTCD = "C001";
  st.INV.SHPCD = "C002";
  st.INV.SALEPERSON = "AB";
  st.INV.CSTPURNO = "PO-7731";
  st.INV.SHPVIA = "UPS Ground";
  st.INV.TERMS = "Net 30";
  st.INV.TAXCD = "SP";
  st.INV.CHQNO = "1042";
  st.INV.REMARKS = "Deliver to the back door";
  ASSERT_TRUE(st.INV.SHIPHAND.set(shiphand));
  ASSERT_TRUE(st.INV.AMTPAID.set(paid));
  ASSERT_TRUE(st.INV.DEPOSIT.set(deposit));
  ASSERT_TRUE(st.INV.AMTRET.set(returned));
  // An amount too wide to store stays 0 (the amounts test prints one).
  static_cast<void>(StoreInvoiceAmount(sub, shiphand, 8.75, st.INV.INVAMT));
  ASSERT_TRUE(st.INVOICE.add());
}

// `n` lines of one item; those whose index (0-based) is in `notes` carry a
// note.
std::vector<TestLine> ManyLines(int n, std::vector<int> notes = {}) {
  std::vector<TestLine> v;
  for (int k = 0; k < n; ++k) {
    bool note = std::find(notes.begin(), notes.end(), k) != notes.end();
    v.push_back({"01A1HAMMER", 1.0 + k % 3, 12.5, k % 4 == 0 ? 5.0 : 0.0,
                 note ? "Handle wrapped in blue" : ""});
  }
  return v;
}

// The company: heading lines 1, 2, 3 and 5 (4 blank), footer lines 1, 3
// and 4 among 1 to 6 (F = 11) and 8 among 7 to 9; two customers (the first
// with a ZIP+4), one salesperson, three items (one with a long name), a
// tax code of 8.75 %.
void Fixture(Station& st) {
  st.PRM = PRMRecord();
  st.PRM.CONM = "Bright Tools Ltd";
  st.PRM.ADD1 = "12 Mill Road";
  st.PRM.CITY = "Springfield";
  st.PRM.STATE = "IL";
  st.PRM.ZIP = "62701";
  st.PRM.HEADER1 = "Bright Tools Ltd";
  st.PRM.HEADER2 = "12 Mill Road";
  st.PRM.HEADER3 = "Springfield   IL 62701";
  st.PRM.HEADER5 = "Phone 217-555-0100";
  st.PRM.FOOTER1 = "Goods remain our property until paid in full.";
  st.PRM.FOOTER3 = "A finance charge of 1.5% a month applies after 30 days.";
  st.PRM.FOOTER4 = "Thank you for your business.";
  st.PRM.FOOTER8 = "Authorised signature ____________________";
  ASSERT_TRUE(st.PRMMST.add_as(1));
  AddCustomer(st, "C001", "Ann Archer", "Archer & Daughters Hardware Co", "Springfield",
              "627011234");
  AddCustomer(st, "C002", "Bob Baker", "Baker Supply", "Peoria", "61602");
  st.SLM = SLMRecord();
  st.SLM.CD = "AB";
  st.SLM.NM = "Alice Brown";
  ASSERT_TRUE(st.SLSMST.add());
  st.TAX = TAXRecord();
  st.TAX.CD = "SP";
  st.TAX.COUNTYNM = "Sangamon";
  st.TAX.TAXRATE = 8.75;
  ASSERT_TRUE(st.TAXMST.add());
  AddItem(st, "01A1HAMMER", "Claw hammer 16 oz", 12.5);
  AddItem(st, "01A1SAW", "Hand saw", 19.995);
  AddItem(st, "02B2NAILS", "Nails 2 inch box of 500 pieces", 3.25);
}

class DocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.st.ReportFileName = "device.prn";
    Fixture(t.st);
    reports::SetFinishedReportObserver(
        [this](const std::filesystem::path& p) { printed.push_back(ReadFile(p)); });
  }
  void TearDown() override { reports::SetFinishedReportObserver(nullptr); }

  // Prints invoice `no` with `procedure`, leaving the destination menu.
  std::string Print(void (*procedure)(Station&), int32_t no) {
    t.st.INV = INVRecord();
    t.st.INV.INVNO = no;
    EXPECT_TRUE(t.st.INVOICE.get(INV_NOKEY));
    printed.clear();
    EXPECT_TRUE(t.Run(procedure, "{Esc}"));
    EXPECT_EQ(printed.size(), 1u);
    return printed.empty() ? "" : printed[0];
  }

  // Compares `doc` with documents/testdata/<name>.
  void ExpectDocument(const std::string& doc, const std::string& name) {
    std::filesystem::path golden = testkit::SourceDir() / "documents" / "testdata" / name;
    if (std::getenv("INVOICE_UPDATE_GOLDEN")) {
      std::ofstream(golden, std::ios::binary) << doc;
      return;
    }
    EXPECT_EQ(doc, ReadFile(golden)) << name;
  }

  testkit::TempDir dir;
  testkit::TestStation t{dir.path()};
  std::vector<std::string> printed;
};

// ---- The reviewed documents ------------------------------------------------------

TEST_F(DocumentsTest, OnePageInvoiceHasNoPageText) {
  AddInvoice(t.st, 1001,
             {{"01A1HAMMER", 2, 12.5, 0, "Handle wrapped in blue"},
              {"01A1SAW", 1, 19.995, 10},
              {"02B2NAILS", 3, 3.25, 0},
              {"99ZZNOSUCHITEM", 1, 4, 0}},
             5, 20, 10, 0);
  std::string doc = Print(INVPRT, 1001);
  ExpectDocument(doc, "invoice_one_page.txt");
  ASSERT_EQ(Pages(doc).size(), 1u);
  EXPECT_EQ(CountOf(Pages(doc)[0], '\n'), 62);
  EXPECT_EQ(doc.find("Page#"), std::string::npos);
}

TEST_F(DocumentsTest, ThreePageInvoiceWithNotes) {
  // F = 11: 40 is the item limit and 51 the footer line. Page 1 starts its
  // items after 29 heading lines, the next pages after 7.
  AddInvoice(t.st, 1002, ManyLines(50, {0, 3, 12, 20, 33, 40}), 12.5, 0, 0, 0);
  std::string doc = Print(INVPRT, 1002);
  ExpectDocument(doc, "invoice_three_pages.txt");
  std::vector<std::string> pages = Pages(doc);
  ASSERT_EQ(pages.size(), 3u);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(CountOf(pages[p], '\n'), 62) << p;
    EXPECT_NE(pages[p].find(Cols({{37, "Page# " + std::to_string(p + 1)}}) + "\r\n"),
              std::string::npos)
        << p;
  }
  EXPECT_EQ(CountOf(doc, '\f'), 3);
}

TEST_F(DocumentsTest, NotesPrintWholeUpToTheirFullWidth) {
  // The note line runs from column 2 to 80: "[ Note : " and the note's 70
  // characters always fit; the closing " ]" is squeezed to "]" for a note
  // of 69 characters and left off for one of 70.
  const std::string n66(66, 'a');
  const std::string n69 = std::string(68, 'b') + "Z";
  const std::string n70 = std::string(69, 'c') + "Y";
  AddInvoice(t.st, 1500,
             {{"01A1HAMMER", 1, 12.5, 0, "Short note"},
              {"01A1HAMMER", 1, 12.5, 0, n66.c_str()},
              {"01A1HAMMER", 1, 12.5, 0, n69.c_str()},
              {"01A1HAMMER", 1, 12.5, 0, n70.c_str()}},
             0, 0, 0, 0);
  std::vector<std::string> lines = Lines(Print(INVPRT, 1500));
  ASSERT_GT(lines.size(), 37u);
  // 29 heading lines, then each item line followed by its note line.
  EXPECT_EQ(lines[30], Cols({{2, "[ Note : Short note ]" + std::string(58, ' ')}}));
  EXPECT_EQ(lines[32], Cols({{2, "[ Note : " + n66 + " ]" + std::string(2, ' ')}}));
  EXPECT_EQ(lines[34], Cols({{2, "[ Note : " + n69 + "]"}}));
  EXPECT_EQ(lines[36], Cols({{2, "[ Note : " + n70}}));
}

TEST_F(DocumentsTest, ReturnNotesAndBalanceDue) {
  // 2 x 12.50 = 25.00, tax 2.19, amount 27.19. A balance of 0 is blank.
  const std::string kBlank11(11, ' ');
  struct Case {
    double paid, deposit, returned;
    std::string line;
  } cases[] = {
      {27.19, 0, 0, Cols({{48, "Balance Due     :"}, {70, kBlank11}})},
      {10, 5, 0, Cols({{48, "Balance Due     :"}, {70, "      12.19"}})},
      {30, 0, 0, Cols({{48, "Balance Due     :"}, {70, "      -2.81"}})},
      {10, 0, 25,
       Cols({{4, "[ TOTAL SALE RETURNED. NO DUES. ]"}, {48, "Balance Due     :"}, {70, kBlank11}})},
      {10, 0, 5.5,
       Cols({{4, "[ SALE RETURNED. AMOUNT = 5.50 ]"},
             {48, "Balance Due     :"},
             {70, "      11.69"}})},
      {20, 2.19, 5,
       Cols(
           {{4, "[ SALE RETURNED = 5.00  NO DUES. ]"}, {48, "Balance Due     :"}, {70, kBlank11}})},
  };
  int32_t no = 2000;
  for (const Case& c : cases) {
    AddInvoice(t.st, ++no, {{"01A1HAMMER", 2, 12.5, 0}}, 0, c.paid, c.deposit, c.returned);
    std::vector<std::string> lines = Lines(Print(INVPRT, no));
    ASSERT_GT(lines.size(), 41u);
    // 29 heading lines, one item line, then the totals: line 10 of them.
    EXPECT_EQ(lines[39], c.line) << no;
    EXPECT_EQ(lines[36], Cols({{39, "Invoice Amount           :"}, {71, "     27.19"}})) << no;
  }
}

TEST_F(DocumentsTest, PackingSlipAndLabel) {
  AddInvoice(t.st, 1001,
             {{"01A1HAMMER", 2, 12.5, 0, "not on the slip"},
              {"01A1SAW", 0, 19.995, 0},
              {"99ZZNOSUCHITEM", 1.5, 4, 0}},
             0, 0, 0, 0);
  ExpectDocument(Print(PCKSLP, 1001), "packing_slip.txt");
  // The label is the invoice customer's (C001), not the ship-to's (C002).
  ExpectDocument(Print(BILLTO, 1001), "label.txt");
}

TEST_F(DocumentsTest, PackingSlipOf21LinesHasTwoWholePages) {
  AddInvoice(t.st, 1003, ManyLines(21), 0, 0, 0, 0);
  std::string doc = Print(PCKSLP, 1003);
  std::vector<std::string> pages = Pages(doc);
  ASSERT_EQ(pages.size(), 2u);
  for (const std::string& p : pages) {
    EXPECT_EQ(CountOf(p, '\n'), 62);
    EXPECT_NE(p.find("|  Invoice No  :   1003"), std::string::npos);
    EXPECT_NE(p.find("Signature:"), std::string::npos);
  }
  EXPECT_EQ(CountOf(pages[0], '\n') - CountOf(pages[1], '\n'), 0);
  // 20 items on page 1, one on page 2.
  auto items = [](const std::string& p) {
    int n = 0;
    for (const std::string& l : Lines(p))
      if (l.find("01A1HAMMER") != std::string::npos) ++n;
    return n;
  };
  EXPECT_EQ(items(pages[0]), 20);
  EXPECT_EQ(items(pages[1]), 1);
}

void AddReturn(Station& st, int32_t no, const std::vector<TestLine>& lines, const char* tax) {
  double sub = 0;
  for (const TestLine& l : lines) {
    st.SLI = SLIRecord();
    st.SLI.SRNO = no;
    st.SLI.ITMCDGRP = l.code;
    ASSERT_TRUE(st.SLI.QTY.set(l.qty));
    ASSERT_TRUE(st.SLI.RATE.set(l.rate));
    ASSERT_TRUE(st.SLI.DISC.set(l.disc));
    ASSERT_TRUE(st.SRETITM.add());
    sub += LineAmount(st.SLI);
  }
  st.SRE = SRERecord();
  st.SRE.SRNO = no;
  st.SRE.DT = *DateFromYmd(2026, 12, 23);
  st.SRE.CSTCD = "C001";
  st.SRE.TAXCD = tax;
  st.SRE.INVNO = no;
  ASSERT_TRUE(StoreReturnAmount(sub, std::string(tax) == "SP" ? 8.75 : 0, st.SRE.SREAMT));
  ASSERT_TRUE(st.SRETURN.add());
}

TEST_F(DocumentsTest, SalesReturn) {
  // The discount of the first line is applied (18.00, not 20.00), so the
  // printed amount is the one credited.
  AddReturn(t.st, 7, {{"01A1HAMMER", 2, 10, 10}, {"02B2NAILS", 1, 3.25, 0}}, "SP");
  AddReturn(t.st, 8, {{"01A1SAW", 1, 1, 0}}, "SP");
  t.st.SRE = SRERecord();
  t.st.SRE.SRNO = 7;
  ASSERT_TRUE(t.st.SRETURN.get(SRE_KEY));
  ASSERT_TRUE(t.Run(SLSRTNPRT, "{Esc}"));
  ASSERT_EQ(printed.size(), 1u);
  ExpectDocument(printed[0], "sales_return.txt");
  // The amount credited, as the expected file prints it.
  EXPECT_EQ(t.st.SRE.SREAMT.units, 2311);
}

TEST_F(DocumentsTest, SalesReturnWithoutItemsOrTaxCodeAndOverTwoPages) {
  // Not saved yet: the form's values in the buffer, no items on file.
  t.st.SRE = SRERecord();
  t.st.SRE.SRNO = 9;
  t.st.SRE.DT = *DateFromYmd(2026, 12, 24);
  t.st.SRE.CSTCD = "C002";
  t.st.SRE.TAXCD = "XX";
  ASSERT_TRUE(t.Run(SLSRTNPRT, "{Esc}"));
  ASSERT_EQ(printed.size(), 1u);
  std::vector<std::string> lines = Lines(printed[0]);
  EXPECT_EQ(lines[0], Cols({{1, "Bright Tools Ltd"}, {53, "Sales Return No:"}, {69, "     9"}}));
  EXPECT_EQ(lines[5].substr(0, 9), "Bob Baker");
  EXPECT_EQ(lines[12], Cols({{68, "------------"}}));  // no item heading
  EXPECT_EQ(lines[13], Cols({{16, "Sub Total"}, {69, "     0.00"}}));
  EXPECT_EQ(lines[15], Cols({{16, "Add: Tax @"}, {27, " 0.0000"}, {34, "%"}, {69, "     0.00"}}));

  // 45 items: 44 on page 1 below the item heading, one on page 2 under
  // the repeated header (without the item heading).
  std::vector<TestLine> many(45, {"01A1HAMMER", 1, 1, 0});
  AddReturn(t.st, 10, many, "SP");
  printed.clear();
  ASSERT_TRUE(t.Run(SLSRTNPRT, "{Esc}"));
  ASSERT_EQ(printed.size(), 1u);
  std::vector<std::string> pages = Pages(printed[0]);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(CountOf(pages[0], '\n'), 60);  // 12 header lines and 48 body lines
  EXPECT_EQ(CountOf(pages[1], '\n'), 60);
  std::vector<std::string> second = Lines(pages[1]);
  EXPECT_EQ(second[0], Cols({{1, "Bright Tools Ltd"}, {53, "Sales Return No:"}, {69, "    10"}}));
  EXPECT_EQ(second[12].substr(0, 12), " 01A1HAMMER ");
  EXPECT_EQ(second[13], Cols({{68, "------------"}}));
}

// ---- The invoice's paging ----------------------------------------------------------

TEST(InvoicePaging, FooterSizeItemLimitAndFooterLine) {
  for (int n = 0; n <= 6; ++n) {
    PRMRecord p;
    Text<75>* f[] = {&p.FOOTER1, &p.FOOTER2, &p.FOOTER3, &p.FOOTER4, &p.FOOTER5, &p.FOOTER6};
    // The non-blank ones spread over both groups; 7 to 9 never count.
    for (int k = 0; k < n; ++k) *f[(k * 5) % 6] = "x";
    p.FOOTER7 = p.FOOTER8 = p.FOOTER9 = "y";
    InvoicePaging g = InvoicePagingOf(p);
    EXPECT_EQ(g.footer_size, 8 + n) << n;
    EXPECT_EQ(g.item_limit, 43 - n) << n;
    EXPECT_EQ(g.footer_line, 54 - n) << n;
  }
}

class InvoicePagingTest : public DocumentsTest {};

TEST_F(InvoicePagingTest, WhereThePagesBreak) {
  struct Case {
    int footers;   // non-blank among FOOTER1 to FOOTER6
    int headings;  // non-blank among HEADER1 to HEADER5
    int lines;
    std::vector<int> notes;
    std::vector<int> per_page;  // item lines on each page
  } cases[] = {
      // F = 8, no heading: items from line 25, limit 43; next pages from 8.
      {0, 0, 19, {}, {19}},  // ends on the limit: totals on the same page
      {0, 0, 20, {}, {19, 1}},
      {0, 0, 56, {}, {19, 36, 1}},
      {0, 0, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {9}},
      {0, 0, 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 1}},
      // A last line with a note ending one below the limit: the totals go
      // onto a page of their own.
      {0, 0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 0}},
      {0, 0, 19, {18}, {19, 0}},
      {0, 0, 20, {19}, {19, 1}},
      // F = 14 and all five headings (6 lines): items from 31, limit 37.
      {6, 5, 7, {}, {7}},
      {6, 5, 8, {}, {7, 1}},
      {6, 5, 38, {}, {7, 30, 1}},
      {6, 5, 7, {6}, {7, 0}},
      // F = 9, heading 1 only (2 lines): items from 27, limit 42.
      {1, 1, 16, {}, {16}},
      {1, 1, 17, {}, {16, 1}},
  };
  int32_t no = 3000;
  for (const Case& c : cases) {
    PRMRecord p = PRMRecord();
    Text<75>* f[] = {&p.FOOTER1, &p.FOOTER2, &p.FOOTER3, &p.FOOTER4, &p.FOOTER5, &p.FOOTER6};
    Text<75>* h[] = {&p.HEADER1, &p.HEADER2, &p.HEADER3, &p.HEADER4, &p.HEADER5};
    for (int k = 0; k < c.footers; ++k) *f[k] = "Footer " + std::to_string(k + 1);
    for (int k = 0; k < c.headings; ++k) *h[k] = "Heading " + std::to_string(k + 1);
    t.st.PRM = p;
    ASSERT_TRUE(t.st.PRMMST.get_number(1));
    t.st.PRM = p;
    ASSERT_TRUE(t.st.PRMMST.change());
    AddInvoice(t.st, ++no, ManyLines(c.lines, c.notes), 0, 0, 0, 0);
    std::string doc = Print(INVPRT, no);
    std::vector<std::string> pages = Pages(doc);
    ASSERT_EQ(pages.size(), c.per_page.size()) << no;
    EXPECT_EQ(doc.substr(doc.rfind('\f')), "\f\r") << no;  // nothing after the last page
    for (size_t k = 0; k < pages.size(); ++k) {
      std::vector<std::string> l = Lines(pages[k]);
      int items = 0;
      for (const std::string& s : l)
        if (s.rfind("01A1HAMMER", 0) == 0 || s.rfind("\r01A1HAMMER", 0) == 0) ++items;
      EXPECT_EQ(items, c.per_page[k]) << no << " page " << k + 1;
      // 62 lines, the footer's rule 8 + F lines... from the end, the page
      // text on the last line.
      ASSERT_EQ(l.size(), 63u) << no << " page " << k + 1;
      EXPECT_EQ(l[62 - 8 - c.footers], Cols({{5, std::string(75, '-')}})) << no << " " << k;
      std::string page_text =
          pages.size() == 1 ? "" : Cols({{37, "Page# " + std::to_string(k + 1)}});
      EXPECT_EQ(l[61], page_text) << no << " page " << k + 1;
      bool last = k + 1 == pages.size();
      bool continued = pages[k].find("Continued on the Next Page...") != std::string::npos;
      EXPECT_EQ(continued, !last) << no << " page " << k + 1;
      EXPECT_EQ(pages[k].find("Balance Due") != std::string::npos, last) << no << " page " << k + 1;
      if (k > 0) {
        EXPECT_EQ(l[1].substr(0, 23),
                  Cols({{4, "Invoice No  :"}, {18, reports::FormatNumber(no, 6, 0, true)}}));
      }
    }
  }
}

// ---- Figures ---------------------------------------------------------------------------

// For every invoice the program writes (here the generator, which stores
// the amounts by the line table's rules), the printed invoice amount is
// the stored INV:INVAMT to the cent.
TEST(InvoiceAmount, PrintedAmountIsTheStoredOneForEveryGeneratedInvoice) {
  testkit::TempDir dir;
  SeedOptions o;
  o.invoices = 300;
  o.lines_per_invoice = 6;
  SeedReport r = Seed(dir.path(), o);
  ASSERT_TRUE(r.ok) << r.error;
  testkit::TestStation t{dir.path()};
  t.st.ReportFileName = "device.prn";
  std::string doc;
  reports::SetFinishedReportObserver([&](const std::filesystem::path& p) { doc = ReadFile(p); });
  t.st.INVOICE.set(INV_NOKEY);
  int checked = 0;
  while (t.st.INVOICE.next()) {
    INVRecord inv = t.st.INV;
    int64_t recno = t.st.INVOICE.record_number();
    doc.clear();
    ASSERT_TRUE(t.Run(INVPRT, "{Esc}"));
    std::string want = Cols(
        {{39, "Invoice Amount           :"}, {71, reports::FormatNumber(inv.INVAMT, 10, 2, true)}});
    EXPECT_NE(doc.find("\r\n" + want + "\r\n"), std::string::npos) << inv.INVNO;
    EXPECT_TRUE(t.st.INV == inv);
    t.st.INVOICE.set_at_record(INV_NOKEY, recno);
    ++checked;
  }
  reports::SetFinishedReportObserver(nullptr);
  EXPECT_EQ(checked, 300);
}

TEST_F(DocumentsTest, AmountsTooWideShowTheOverflowMark) {
  // 99999.99 x 999.999 = 99,999,890.00: wider than the extension's 10
  // columns and every total's.
  AddInvoice(t.st, 1004, {{"01A1HAMMER", 99999.99, 999.999, 0}}, 0, 0, 0, 0);
  std::vector<std::string> lines = Lines(Print(INVPRT, 1004));
  EXPECT_EQ(lines[29].substr(70), "##########");
  EXPECT_EQ(lines[30], Cols({{69, "------------"}}));
  EXPECT_EQ(lines[31], Cols({{55, "Total    :"}, {71, "##########"}}));
  EXPECT_EQ(lines[33].substr(71), "#########");
}

TEST_F(DocumentsTest, TheCallersBuffersAreAsTheyWere) {
  AddInvoice(t.st, 1001, {{"01A1SAW", 1, 19.995, 0, "a note"}}, 0, 0, 0, 0);
  AddReturn(t.st, 7, {{"01A1HAMMER", 2, 10, 10}}, "SP");
  t.st.INV = INVRecord();
  t.st.INV.INVNO = 1001;
  ASSERT_TRUE(t.st.INVOICE.get(INV_NOKEY));
  t.st.CST = CSTRecord();
  t.st.CST.NAME = "on the caller's screen";
  t.st.INI = INIRecord();
  t.st.INI.NOTE = "being typed";
  t.st.ITM.DESC1 = "being typed too";
  t.st.SLI.QTY.units = 123;
  t.st.PRM.CONM = "the menu's company";
  Station& st = t.st;
  const CSTRecord cst = st.CST;
  const INIRecord ini = st.INI;
  const ITMRecord itm = st.ITM;
  const SLIRecord sli = st.SLI;
  const PRMRecord prm = st.PRM;
  const INVRecord inv = st.INV;
  for (void (*doc)(Station&) : {INVPRT, PCKSLP, BILLTO, SLSRTNPRT}) {
    ASSERT_TRUE(t.Run(doc, "{Esc}"));
    EXPECT_TRUE(st.CST == cst && st.INI == ini && st.ITM == itm && st.SLI == sli && st.PRM == prm &&
                st.INV == inv);
  }
}

}  // namespace
}  // namespace inv
