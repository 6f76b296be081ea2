// The sales return printout: company and customer at the top of every
// page, the returned items, sub total, tax and return amount.
//
// Each line shows its amount after its discount, as the return item table
// counts it, and the sub total adds those amounts; tax and return amount
// follow the same rules (ComputeReturnTotals), so the printed return amount
// is the amount credited in SRE:SREAMT, discounts or not.
//
// Every page ends with a form feed after its padding (the page footer holds
// it): the totals are padded to the foot of their page before the form
// feed, so the next document starts at the top of a sheet.
#include <string>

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
using reports::Num;
using reports::Str;
using reports::Txt;

namespace {
constexpr int kReturnBodyLines = 48;
}  // namespace

void SLSRTNPRT(Station& st) {
  documents::KeptBuffers kept(st);
  const SRERecord sre = st.SRE;
  const PRMRecord company = st.PRM;
  CSTRecord c;
  Text<10> zip;
  Text<25> item_name;
  double extension = 0, lines = 0, taxrate = 0;
  ReturnTotals totals;

  reports::Layout l;
  l.page_length = kReturnBodyLines;
  l.header.lines = {
      {Str(1, 30, company.CONM), Txt(53, "Sales Return No:"), Num(69, 6, 0, sre.SRNO, true)},
      {Str(1, 30, company.ADD1), Txt(53, "Date           :"), Dat(69, sre.DT)},
      {Str(1, 15, company.CITY), Str(17, 2, company.STATE), Str(20, 10, company.ZIP)},
      {},
      {Txt(1, "Customer Name & Address:")},
      {Str(1, 30, c.NAME)},
      {Str(1, 30, c.ADD1)},
      {Str(1, 30, c.ADD2)},
      {Str(1, 15, c.CITY), Str(17, 2, c.STATE), Str(20, 10, zip)},
      {Str(1, 15, c.WRKPHONE)},
      {},
      {},
  };
  l.footer.tail = "\f";
  Block heads = {{{Dashes(1, 79)},
                  {Txt(1,
                       " Item Code      Item Name/Serial Number        Qty.       Rate      "
                       "Ext. Amt")},
                  {Dashes(1, 79)},
                  {}},
                 ""};
  SLIRecord& s = st.SLI;
  Block item = {{{Str(2, 12, s.ITMCDGRP), Str(16, 25, item_name), Num(45, 8, 2, s.QTY, true),
                  Num(57, 8, 3, s.RATE), Num(68, 9, 2, extension)}},
                ""};
  Block sums = {
      {{Dashes(68, 12)},
       {Txt(16, "Sub Total"), Num(69, 9, 2, totals.subtotal)},
       {Dashes(68, 12)},
       {Txt(16, "Add: Tax @"), Num(27, 7, 4, taxrate), Txt(34, "%"), Num(69, 9, 2, totals.tax)},
       {Dashes(68, 12)},
       {Txt(16, "Sales Return Amount"), Num(69, 9, 2, totals.net)},
       {Txt(68, std::string(12, '='))}},
      ""};

  reports::BuildReport(st, l, [&](Build& b) {
    c = documents::CustomerOf(st, b, sre.CSTCD.raw());
    zip = documents::PrintedZip(c);
    st.SLI = SLIRecord();
    st.SLI.SRNO = sre.SRNO;
    st.SRETITM.set_at(SLI_KEY);
    auto next = [&] {
      if (!b.read(st.SRETITM) || st.SLI.SRNO != sre.SRNO) return false;
      item_name = documents::ItemNameOf(st, b, st.SLI.ITMCDGRP.raw());
      extension = LineAmount(st.SLI);
      return true;
    };
    b.open();
    bool more = next();
    if (more) b.print(heads);
    for (; more; more = next()) {
      b.print(item);
      lines += extension;
    }
    if (b.cancelled() || b.read_error() != 0) return false;
    taxrate = documents::TaxRateOf(st, b, sre.TAXCD.raw());
    totals = ComputeReturnTotals(lines, taxrate);
    b.print(sums);
    return b.read_error() == 0;
  });
}

}  // namespace inv
