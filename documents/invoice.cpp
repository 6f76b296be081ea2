// The invoice printout. Unlike the lists, the invoice does its own paging
// on a layout of 62 lines a page with empty page header and footer: it
// counts the lines of the page in the report's line counter, breaks the
// page with a sub total and "Continued on the Next Page...", pads it so its
// footer ends on line 62, and starts the next page (the mechanism's page
// counter) with a short continuation heading.
#include <cstdio>
#include <string>
#include <vector>

#include "documents/document_support.h"
#include "documents/documents.h"
#include "invoicing/money.h"
#include "reports/frame.h"
#include "reports/report.h"

namespace inv {

using reports::Block;
using reports::Build;
using reports::Dashes;
using reports::Dat;
using reports::Line;
using reports::Num;
using reports::Str;
using reports::Txt;

InvoicePaging InvoicePagingOf(const PRMRecord& p) {
  int f = 8;
  for (const Text<75>* t : {&p.FOOTER1, &p.FOOTER2, &p.FOOTER3, &p.FOOTER4, &p.FOOTER5, &p.FOOTER6})
    if (!t->blank()) ++f;
  InvoicePaging g;
  g.footer_size = f;
  g.footer_line = kInvoicePageLines - f;
  g.item_limit = kInvoicePageLines - f - kInvoiceTotalsLines;
  return g;
}

namespace {

const std::string kItemHeads =
    "|      Item Code    |       Item Name       |   Qty.  |   Rate | Disc| Ext Amt.|";

// A line's note as printed from column 2 to the end of the line: the
// whole of the note's 70 characters always fits after "[ Note : "; the
// closing bracket is squeezed, then left off, for the longest notes
// rather than cutting the note's own text.
constexpr int kNoteWidth = 79;
std::string NoteText(const std::string& note) {
  std::string s = "[ Note : " + note + " ]";
  if (s.size() > static_cast<size_t>(kNoteWidth)) s = "[ Note : " + note + "]";
  return s;
}

// The return note of the totals block, from the amount returned and the
// balance due (which a total return brings to 0).
std::string ReturnNote(double returned, double& balance_due) {
  if (RoundToCents(returned) == 0) return "";
  std::string amount = reports::FormatNumber(returned, 0, 2, false);
  int64_t cents = RoundHalfAway(balance_due, 2);
  if (cents < 0) {
    balance_due = 0;
    return "[ TOTAL SALE RETURNED. NO DUES. ]";
  }
  if (cents > 0) return "[ SALE RETURNED. AMOUNT = " + amount + " ]";
  return "[ SALE RETURNED = " + amount + "  NO DUES. ]";
}

// Everything the invoice prints besides the record buffers it links to.
struct InvoiceDoc {
  INVRecord inv;  // the invoice as called
  PRMRecord company;
  CSTRecord bill, ship;
  Text<10> bill_zip, ship_zip;
  Text<20> salesperson;
  Text<25> item_name;
  Text<kNoteWidth> note;
  double extension = 0;  // the current line's amount, unrounded
  double page_sub = 0;   // this page's line amounts, unrounded
  double lines = 0;      // every line amount, unrounded
  double taxrate = 0, tax = 0, total = 0, amount = 0, received = 0, balance = 0;
  Text<44> return_note;
  InvoicePaging paging;

  std::vector<Block> headings;
  Block first_heading, continuation, item, note_line, page_break, totals;
};

void BuildLayout(InvoiceDoc& d, INIRecord& ini) {
  const INVRecord& v = d.inv;
  for (int k = 0; k < 5; ++k) {
    const Text<75>* h[] = {&d.company.HEADER1, &d.company.HEADER2, &d.company.HEADER3,
                           &d.company.HEADER4, &d.company.HEADER5};
    if (h[k]->blank()) continue;
    Block b;
    if (k == 0) b.lines.push_back({});
    b.lines.push_back({Txt(4, documents::CentredHeading(*h[k]))});
    d.headings.push_back(std::move(b));
  }
  const std::vector<Line> heads = {{Dashes(1, 80)}, {Txt(1, kItemHeads)}, {Dashes(1, 80)}, {}};
  d.first_heading.lines = {
      {},
      {Dashes(29, 26)},
      {Txt(28, "|  Invoice No  :"), Num(45, 6, 0, v.INVNO, true), Txt(55, "|")},
      {Txt(28, "|  Invoice Date:"), Dat(45, v.DATE), Txt(55, "|")},
      {Dashes(29, 26)},
      {},
      {Txt(4, "Bill To:"), Txt(46, "Ship To :")},
      {Str(4, 30, d.bill.NAME), Str(46, 30, d.ship.NAME)},
      {Str(4, 30, d.bill.CONM), Str(46, 30, d.ship.CONM)},
      {Str(4, 30, d.bill.ADD1), Str(46, 30, d.ship.ADD1)},
      {Str(4, 30, d.bill.ADD2), Str(46, 30, d.ship.ADD2)},
      {Str(4, 15, d.bill.CITY), Str(20, 2, d.bill.STATE), Str(23, 10, d.bill_zip),
       Str(46, 15, d.ship.CITY), Str(62, 2, d.ship.STATE), Str(65, 10, d.ship_zip)},
      {Str(4, 15, d.bill.WRKPHONE), Str(46, 15, d.ship.WRKPHONE)},
      {},
      {Txt(4, "Prchs Ord # :"), Str(18, 20, v.CSTPURNO)},
      {Txt(4, "Check No.   :"), Str(18, 6, v.CHQNO)},
      {Txt(4, "Salesperson :"), Str(18, 20, d.salesperson), Txt(52, "Terms       :"),
       Str(66, 10, v.TERMS)},
      {Txt(4, "Ship Via    :"), Str(18, 15, v.SHPVIA), Txt(52, "Deposit     :"),
       Num(66, 10, 2, v.DEPOSIT)},
      {Txt(4, "Remarks     :"), Str(18, 60, v.REMARKS)},
      {},
  };
  d.first_heading.lines.insert(d.first_heading.lines.end(), heads.begin(), heads.end());
  d.continuation.lines = {{},
                          {Txt(4, "Invoice No  :"), Num(18, 6, 0, v.INVNO, true),
                           Txt(57, "Invoice Date:"), Dat(71, v.DATE)},
                          {}};
  d.continuation.lines.insert(d.continuation.lines.end(), heads.begin(), heads.end());
  d.item.lines = {{Str(1, 2, ini.PC()), Str(3, 2, ini.SC()), Str(5, 16, ini.ITMCD()),
                   Str(22, 25, d.item_name), Num(47, 8, 2, ini.QTY, true), Num(56, 8, 3, ini.RATE),
                   Num(65, 5, 2, ini.DISC), Num(71, 10, 2, d.extension, true)}};
  d.note_line.lines = {{Str(2, kNoteWidth, d.note)}};
  d.page_break.lines = {{},
                        {Txt(51, "Sub Total    :"), Num(71, 10, 2, d.page_sub, true)},
                        {Dashes(71, 10)},
                        {},
                        {Txt(51, "Continued on the Next Page...")}};
  d.totals.lines = {
      {Dashes(69, 12)},
      {Txt(55, "Total    :"), Num(71, 10, 2, d.total, true)},
      {Dashes(69, 12)},
      {Txt(39, "Add Tax @"), Num(49, 7, 4, d.taxrate), Txt(56, "%       :"), Num(72, 9, 2, d.tax)},
      {Txt(39, "Add Shipping & Handling  :"), Num(72, 9, 2, v.SHIPHAND)},
      {Dashes(69, 12)},
      {Txt(39, "Invoice Amount           :"), Num(71, 10, 2, d.amount, true)},
      {Txt(39, "Minus Amount Received    :"), Num(71, 10, 2, d.received, true)},
      {Dashes(69, 12)},
      // The note is 40 characters wide on paper; the longest one (an amount
      // of nine digits) runs on into the blanks before "Balance Due".
      {Str(4, 44, d.return_note), Txt(48, "Balance Due     :"), Num(70, 11, 2, d.balance, true)},
      {Txt(69, std::string(12, '='))},
  };
}

// The footer of the current page: the company's footer lines and the page
// text (blank on a one-page invoice), ended by a form feed.
Block Footer(const PRMRecord& p, const std::string& page_text) {
  Block b;
  b.lines.push_back({Dashes(5, 75)});
  auto some = [&b](const Text<75>& t) {
    if (!t.blank()) b.lines.push_back({Txt(5, t.str())});
  };
  auto always = [&b](const Text<75>& t) {
    b.lines.push_back(t.blank() ? Line{} : Line{Txt(5, t.str())});
  };
  some(p.FOOTER1);
  some(p.FOOTER2);
  some(p.FOOTER3);
  b.lines.push_back({});
  some(p.FOOTER4);
  some(p.FOOTER5);
  some(p.FOOTER6);
  always(p.FOOTER7);
  always(p.FOOTER8);
  always(p.FOOTER9);
  b.lines.push_back({});
  b.lines.push_back({});
  b.lines.push_back(page_text.empty() ? Line{} : Line{Txt(37, page_text)});
  b.tail = "\f";
  return b;
}

std::string PageText(int page) { return "Page# " + std::to_string(page); }

// Blank lines until the page's line counter reaches `line`.
void PadTo(Build& b, int line) {
  int n = line - b.report().line;
  if (n > 0) b.print(Block{std::vector<Line>(static_cast<size_t>(n)), ""});
}

// Reads the next line of the invoice into st.INI, with its item name and
// amount. false at the end of the invoice's lines (or of the build).
bool NextLine(Station& st, Build& b, InvoiceDoc& d) {
  if (!b.read(st.INVITM) || st.INI.INVNO != d.inv.INVNO) return false;
  d.item_name = documents::ItemNameOf(st, b, st.INI.ITMCDGRP.raw());
  d.extension = LineAmount(st.INI);
  return true;
}

// Ends the page before the next line (or the totals): the page's sub
// total, "Continued", the footer on line 62, then the continuation heading
// at the top of the next page.
void BreakPage(Build& b, InvoiceDoc& d) {
  reports::Report& r = b.report();
  b.print(d.page_break);
  d.page_sub = 0;
  PadTo(b, d.paging.footer_line);
  b.print(Footer(d.company, PageText(r.page)));
  r.print_footer();
  r.print_header();
  r.line = 0;
  b.print(d.continuation);
}

bool PrintInvoice(Station& st, Build& b, InvoiceDoc& d) {
  reports::Report& r = b.report();
  d.company = documents::CompanyOf(st, b);
  d.paging = InvoicePagingOf(d.company);
  d.bill = documents::CustomerOf(st, b, d.inv.CSTCD.raw());
  d.ship = documents::CustomerOf(st, b, d.inv.SHPCD.raw());
  d.bill_zip = documents::PrintedZip(d.bill);
  d.ship_zip = documents::PrintedZip(d.ship);
  d.salesperson = documents::SalespersonOf(st, b, d.inv.SALEPERSON.raw());
  BuildLayout(d, st.INI);

  st.INI = INIRecord();
  st.INI.INVNO = d.inv.INVNO;
  st.INVITM.set_at(INI_INVNOKEY);
  bool more = NextLine(st, b, d);

  b.open();
  r.line = 0;
  for (const Block& h : d.headings) b.print(h);
  b.print(d.first_heading);
  while (more) {
    b.print(d.item);
    if (!st.INI.NOTE.blank()) {
      d.note = NoteText(st.INI.NOTE.str());
      b.print(d.note_line);
    }
    d.page_sub += d.extension;
    d.lines += d.extension;
    more = NextLine(st, b, d);
    if (more && r.line >= d.paging.item_limit) BreakPage(b, d);
  }
  if (b.cancelled() || b.read_error() != 0) return false;

  // Totals that would run into the footer (the last line has a note and
  // ends one line below the item limit) go onto a page of their own, so
  // that every page still ends with its footer.
  if (r.line + kInvoiceTotalsLines > d.paging.footer_line) BreakPage(b, d);

  d.taxrate = documents::TaxRateOf(st, b, d.inv.TAXCD.raw());
  InvoiceTotals t = ComputeInvoiceTotals(d.lines, d.inv.SHIPHAND, d.taxrate);
  d.total = RoundToCents(t.subtotal);
  d.tax = RoundToCents(t.tax);
  d.amount = RoundToCents(t.amount);
  d.received = RoundToCents(d.inv.AMTPAID + d.inv.DEPOSIT);
  d.balance = RoundToCents(d.amount - d.received - d.inv.AMTRET);
  d.return_note = ReturnNote(d.inv.AMTRET, d.balance);
  b.print(d.totals);
  PadTo(b, d.paging.footer_line);
  b.print(Footer(d.company, r.page == 1 ? "" : PageText(r.page)));
  return b.read_error() == 0;
}

}  // namespace

void INVPRT(Station& st) {
  documents::KeptBuffers kept(st);
  reports::Layout layout;
  layout.page_length = kInvoicePageLines;
  InvoiceDoc d;
  d.inv = st.INV;
  reports::BuildReport(st, layout, [&](Build& b) { return PrintInvoice(st, b, d); });
}

}  // namespace inv
