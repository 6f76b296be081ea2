// The packing slip and the ship-to label. Both page through the report
// mechanism itself: its header and footer blocks on every page.
#include <string>
#include <vector>

#include "documents/document_support.h"
#include "documents/documents.h"
#include "reports/frame.h"
#include "reports/report.h"
#include "ui/picture.h"

namespace inv {

using reports::Block;
using reports::Build;
using reports::Dashes;
using reports::Dat;
using reports::Line;
using reports::Num;
using reports::Str;
using reports::Txt;

namespace documents {

// Shared by the invoice, the slip, the label and the sales return, so a ZIP is formatted the same
// way on all four.
Text<10> PrintedZip(const CSTRecord& c) { return Text<10>(ui::ZipText(c.ZIP.raw())); }

}  // namespace documents

namespace {

// Counts body lines only, and an item takes one line, so an invoice of 45 items fills pages of 20,
// 20 and 5. With the slip's 29 header and 13 footer lines a full page is 62 lines; adding a line
// to either block means lowering this number.
constexpr int kSlipItemsPerPage = 20;
constexpr int kLabelBodyLines = 51;

// A company heading line of the slip: centred, or a blank line.
Line HeadingLine(const Text<75>& t) {
  // The blank line holds the place of an empty heading, so the header keeps its height whatever
  // the company has filled in.
  if (t.blank()) return {};
  return {Txt(4, documents::CentredHeading(t))};
}

// A company footer line at column 5, or a blank line.
Line FooterLine(const Text<75>& t) {
  if (t.blank()) return {};
  return {Txt(5, t.str())};
}

// Holds the values that the slip's blocks refer to while printing, so it has to outlive the
// report.
struct SlipDoc {
  INVRecord inv;
  PRMRecord company;
  CSTRecord bill, ship;
  Text<10> bill_zip, ship_zip;
  Text<20> salesperson;
  Text<25> item_name;
};

// Call this only once the company record is read: its headings and footers become fixed text here,
// whereas the customer and invoice fields refer to the members of `d`.
reports::Layout SlipLayout(const SlipDoc& d) {
  const INVRecord& v = d.inv;
  const PRMRecord& p = d.company;
  reports::Layout l;
  l.page_length = kSlipItemsPerPage;
  l.header.lines = {
      {},
      HeadingLine(p.HEADER1),
      HeadingLine(p.HEADER2),
      HeadingLine(p.HEADER3),
      HeadingLine(p.HEADER4),
      HeadingLine(p.HEADER5),
      {},
      {Dashes(28, 26)},
      {Txt(27, "|  Invoice No  :"), Num(44, 6, 0, v.INVNO, true), Txt(54, "|")},
      {Txt(27, "|  Invoice Date:"), Dat(44, v.DATE), Txt(54, "|")},
      {Dashes(28, 26)},
      {},
      {Txt(1, "Bill To:"), Txt(46, "Ship To :")},
      {Str(1, 30, d.bill.NAME), Str(46, 30, d.ship.NAME)},
      {Str(1, 30, d.bill.CONM), Str(46, 30, d.ship.CONM)},
      {Str(1, 30, d.bill.ADD1), Str(46, 30, d.ship.ADD1)},
      {Str(1, 30, d.bill.ADD2), Str(46, 30, d.ship.ADD2)},
      {Str(1, 15, d.bill.CITY), Str(17, 2, d.bill.STATE), Str(21, 10, d.bill_zip),
       Str(46, 15, d.ship.CITY), Str(62, 2, d.ship.STATE), Str(65, 10, d.ship_zip)},
      {Str(1, 15, d.bill.WRKPHONE), Str(46, 15, d.ship.WRKPHONE)},
      {Txt(46, "P.O# :"), Str(53, 20, v.CSTPURNO)},
      {},
      {Txt(1, "Salesperson:"), Str(14, 20, d.salesperson)},
      {Txt(1, "Ship Via   :"), Str(14, 15, v.SHPVIA), Txt(46, "Terms         :"),
       Str(62, 10, v.TERMS)},
      {},
      {},
      {Dashes(10, 61)},
      {Txt(9, "|      Item Code      |        Item Name         |    Qty.    |")},
      {Dashes(10, 61)},
      {},
  };
  l.footer.lines = {
      {Dashes(3, 77)},
      {},
      FooterLine(p.FOOTER1),
      FooterLine(p.FOOTER2),
      FooterLine(p.FOOTER3),
      FooterLine(p.FOOTER4),
      FooterLine(p.FOOTER5),
      FooterLine(p.FOOTER6),
      {},
      {Dashes(3, 77)},
      {},
      {Txt(5, "Date Received :______________             Signature:______________________")},
      {},
  };
  // The form feed follows the last footer line, so the next page starts on a new sheet.
  l.footer.tail = "\f";
  return l;
}

}  // namespace

void PCKSLP(Station& st) {
  documents::KeptBuffers kept(st);
  SlipDoc d;
  d.inv = st.INV;
  reports::Layout layout;  // filled once the company record is read
  INIRecord& ini = st.INI;
  // Built once, before any line is read: each print takes the values then in st.INI and
  // d.item_name.
  Block item = {{{Str(11, 2, ini.PC()), Str(13, 2, ini.SC()), Str(15, 16, ini.ITMCD()),
                  Str(33, 25, d.item_name), Num(60, 8, 2, ini.QTY, true)}},
                ""};
  reports::BuildReport(st, layout, [&](Build& b) {
    d.company = documents::CompanyOf(st, b);
    d.bill = documents::CustomerOf(st, b, d.inv.CSTCD.raw());
    d.ship = documents::CustomerOf(st, b, d.inv.SHPCD.raw());
    d.bill_zip = documents::PrintedZip(d.bill);
    d.ship_zip = documents::PrintedZip(d.ship);
    d.salesperson = documents::SalespersonOf(st, b, d.inv.SALEPERSON.raw());
    // Has to come before b.open(), since the layout handed to BuildReport is still empty until
    // here.
    layout = SlipLayout(d);
    // Clearing the buffer leaves only the invoice number in the key, so the reading starts at the
    // front of this invoice's lines.
    st.INI = INIRecord();
    st.INI.INVNO = d.inv.INVNO;
    st.INVITM.set_at(INI_INVNOKEY);
    b.open();
    // Lines come in invoice number order: for invoice 120 the first line of 121 ends the loop, as
    // does a read that fails.
    while (b.read(st.INVITM) && st.INI.INVNO == d.inv.INVNO) {
      d.item_name = documents::ItemNameOf(st, b, st.INI.ITMCDGRP.raw());
      b.print(item);
    }
    // The loop also ends on a cancel or a read error, so these are told apart from a normal end
    // here.
    return !b.cancelled() && b.read_error() == 0;
  });
}

void BILLTO(Station& st) {
  documents::KeptBuffers kept(st);
  INVRecord inv = st.INV;
  CSTRecord c;
  Text<10> zip;
  reports::Layout l;
  l.page_length = kLabelBodyLines;
  // The customer and ZIP are still blank at this point; the fields refer to `c` and `zip`, which
  // the build fills before opening the report.
  l.header.lines = {
      {Txt(29, "Packing Slip # :"), Num(46, 6, 0, inv.INVNO, true)},
      {Txt(29, "Packing Date   :"), Dat(46, inv.DATE)},
      {},
      {Txt(26, "Ship To:")},
      {Str(26, 30, c.NAME)},
      {Str(26, 30, c.ADD1)},
      {Str(26, 30, c.ADD2)},
      {Str(26, 15, c.CITY), Str(42, 2, c.STATE), Str(46, 10, zip)},
      {},
  };
  reports::BuildReport(st, l, [&](Build& b) {
    c = documents::CustomerOf(st, b, inv.CSTCD.raw());
    zip = documents::PrintedZip(c);
    // No body line is printed: the whole label is the page header.
    b.open();
    return b.read_error() == 0;
  });
}

// The invoice form's F2, F3 and F4 keys reach the first three printouts through these entries.
void AddDocuments(Printouts& p) {
  p.INVPRT = INVPRT;
  p.PCKSLP = PCKSLP;
  p.BILLTO = BILLTO;
  p.SLSRTNPRT = SLSRTNPRT;
}

}  // namespace inv
