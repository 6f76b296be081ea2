// The invoice lists: by number with their lines, by customer, by date with
// their receipts, and the menu that offers them.
#include <string>

#include "invoicing/money.h"
#include "reports/frame.h"
#include "reports/invoice_report_parts.h"
#include "reports/invoice_reports.h"
#include "reports/report.h"
#include "ui/window.h"

namespace inv {

using reports::Block;
using reports::Build;
using reports::BuildReport;
using reports::CompareCodes;
using reports::Dashes;
using reports::Dat;
using reports::Find;
using reports::Layout;
using reports::Line;
using reports::Money;
using reports::Num;
using reports::PageNo;
using reports::Str;
using reports::Txt;
using reports::Widening;

namespace {

// The company name and town at the top of every list.
Line CompanyName(PRMRecord& p) { return {Str(1, 30, p.CONM)}; }
Line CompanyTown(PRMRecord& p) {
  return {Str(1, 15, p.CITY), Str(17, 2, p.STATE), Str(20, 10, p.ZIP)};
}

// A row of the double-line box of the grand totals (columns 23 to 59),
// in the PC character set.
std::string BoxRow(char left, char fill, char right) {
  return std::string(1, left) + std::string(35, fill) + std::string(1, right);
}

}  // namespace

void INVLSTNO(Station& st) {
  int32_t start = 0, end = 0;
  if (!reports::AskInvoiceNumbers(st, start, end)) return;

  PRMRecord& p = st.PRM;
  INVRecord& i = st.INV;
  INIRecord& l = st.INI;
  // The invoice being listed (st.INV runs one invoice ahead).
  INVRecord shown;
  int32_t number = 0;
  Text<20> item_name;
  double extension = 0, subtotal = 0;
  Money tax, ship, amount, g_tax, g_ship, g_amount;
  Layout page;
  page.page_length = 49;
  page.header = {
      {{},
       {},
       CompanyName(p),
       CompanyTown(p),
       {},
       {Txt(28, "L I S T   O F   I N V O I C E S")},
       {},
       {Txt(30, "FROM :"), Num(37, 6, 0, start, true), Txt(45, "TO :"), Num(50, 6, 0, end, true)},
       {Dashes(1, 80)},
       {Txt(1, "|  Invoice No  |   Date   |    Cust Code   |            Customer Name          |")},
       {Dashes(1, 80)},
       {}},
      ""};
  page.footer = {{{}, {Txt(36, "Page #:"), PageNo(44, 3)}}, "\f"};
  Block heading = {
      {{},
       {Num(5, 6, 0, number, true), Dat(18, shown.DATE), Str(32, 6, shown.CSTCD),
        Str(48, 30, st.CST.NAME)},
       {},
       {Txt(1, "|-----Item Code ----|---- Item Name -----|- Quantity -|--Rate--|----Ext. Amt---|")},
       {},
       {}},
      ""};
  Block item = {{{Str(1, 20, l.ITMCDGRP), Str(22, 20, item_name), Num(45, 8, 2, l.QTY, true),
                  Num(56, 8, 3, l.RATE), Num(67, 10, 2, extension, true)},
                 {}},
                ""};
  Block totals = {{{Txt(67, "----------")},
                   {Txt(39, "Sub Totals              :"), Num(68, 9, 2, subtotal, true)},
                   {Txt(39, "Add Tax @"), Num(49, 7, 4, st.TAX.TAXRATE), Txt(56, "%      :"),
                    Num(68, 9, 2, tax, true)},
                   {Txt(39, "Add Shipping & Handling :"), Num(68, 9, 2, ship, true)},
                   {Txt(67, "----------")},
                   {Txt(39, "Invoice Amount          :"), Num(67, 10, 2, amount, true)},
                   {Txt(67, "==========")},
                   {}},
                  ""};
  Block grand = {{{},
                  {},
                  {},
                  {Txt(23, BoxRow('\xC9', '\xCD', '\xBB'))},
                  {Txt(23, "\xBA"), Txt(36, "T O T A L S"), Txt(59, "\xBA")},
                  {Txt(23, BoxRow('\xC7', '\xC4', '\xB6'))},
                  {Txt(23, "\xBA"), Txt(25, "Tax                  :"),
                   Widening(Num(49, 9, 2, g_tax, true)), Txt(59, "\xBA")},
                  {Txt(23, "\xBA"), Txt(25, "Shipping & Handling  :"),
                   Widening(Num(49, 9, 2, g_ship, true)), Txt(59, "\xBA")},
                  {Txt(23, "\xBA"), Txt(25, "Invoice Amount       :"),
                   Widening(Num(48, 10, 2, g_amount, true)), Txt(59, "\xBA")},
                  {Txt(23, BoxRow('\xC8', '\xCD', '\xBC'))},
                  {}},
                 ""};

  BuildReport(st, page, [&](Build& b) {
    reports::ReadCompany(b, st);
    // The invoice's figures: the tax is worked back from its stored amount.
    auto finish = [&] {
      double rate = st.TAX.TAXRATE;
      double base = reports::Cents((shown.INVAMT - shown.SHIPHAND) / (1 + rate / 100)) / 100.0;
      tax.units = reports::Cents(rate / 100 * base);
      ship.units = shown.SHIPHAND.units;
      amount.units = shown.INVAMT.units;
      b.print(totals);
      g_tax.units += tax.units;
      g_ship.units += ship.units;
      g_amount.units += amount.units;
    };
    // The invoices and their lines are read side by side in number order:
    // every invoice of the range is listed, with its lines or none, and
    // lines whose invoice is not on file under a blank heading.
    st.INVOICE.clear();
    i.INVNO = start;
    st.INVOICE.set_at(INV_NOKEY);
    bool have_invoice = b.read(st.INVOICE) && i.INVNO <= end;
    st.INVITM.clear();
    l.INVNO = start;
    st.INVITM.set_at(INI_INVNOKEY);
    bool have_line = b.read(st.INVITM) && l.INVNO <= end;
    while (have_invoice || have_line) {
      number = have_invoice && (!have_line || i.INVNO <= l.INVNO) ? i.INVNO : l.INVNO;
      if (have_invoice && i.INVNO == number) {
        shown = i;
        have_invoice = b.read(st.INVOICE) && i.INVNO <= end;
      } else {
        shown = INVRecord();
      }
      st.CST.CD = shown.CSTCD.raw();
      Find(b, st.CSTMST, CST_KEY);
      st.TAX.CD = shown.TAXCD.raw();
      Find(b, st.TAXMST, TAX_KEY);
      b.print(heading);
      subtotal = 0;
      while (have_line && l.INVNO == number) {
        st.ITM.CDGRP = l.ITMCDGRP.raw();
        Find(b, st.ITMMST, ITM_KEY);
        item_name = st.ITM.DESC1.raw().substr(0, 20);
        // The line's amount after its discount, as the invoice counts it
        // and prints it, so that the sub total, tax and shipping make up
        // the invoice amount.
        extension = LineAmount(l);
        subtotal += extension;
        b.print(item);
        have_line = b.read(st.INVITM) && l.INVNO <= end;
      }
      finish();
    }
    if (b.cancelled() || b.read_error()) return false;
    b.print(grand);
    return true;
  });
}

void INVLSTCD(Station& st) {
  Text<6> start, end;
  reports::CodeWindow w{74, 3,         "Give Starting Customer Code",
                        31, 41,        "and Ending Customer Code",
                        66, "CSTSTCD", "CSTENDCD"};
  if (!reports::AskCustomerCodes(st, w, start, end)) return;

  PRMRecord& p = st.PRM;
  INVRecord& i = st.INV;
  Text<6> code;
  Money c_ship, c_amount, g_ship, g_amount;
  Layout page;
  page.page_length = 49;
  page.header = {
      {{},
       CompanyName(p),
       CompanyTown(p),
       {},
       {},
       {Txt(23, "CUSTOMER-WISE  LIST  OF  INVOICES")},
       {},
       {Dashes(1, 80)},
       {Txt(1, "| Invoice| Date  |   P U R C H A S E  |   T E R M S    |  Shipping   | Invoice |")},
       {Txt(1, "| Number |       |    Order  Number   |                |  Handling   | Amount  |")},
       {Dashes(1, 80)},
       {}},
      ""};
  page.footer = {{{}, {Txt(36, "Page #:"), PageNo(44, 3)}}, "\f"};
  Block heading = {
      {{Txt(1, "Cust Code & Customer Name:"), Str(28, 6, code), Str(37, 30, st.CST.NAME)}, {}, {}},
      ""};
  // The shipping column is 7 wide (9999.99) from column 60; a larger
  // amount (an invoice's may reach 99999.99, the totals more) takes the
  // blank columns to its left instead of printing as #######: the fields
  // below end at column 66 like the column and print the same bytes for
  // every amount that fits it.
  Block line = {{{Num(2, 6, 0, i.INVNO, true), Dat(10, i.DATE), Str(19, 20, i.CSTPURNO),
                  Str(40, 15, i.TERMS), Num(59, 8, 2, i.SHIPHAND), Num(70, 10, 2, i.INVAMT, true)},
                 {}},
                ""};
  const std::string rule = "-------   -----------";
  Block customer_totals = {{{Txt(60, rule)},
                            {Txt(43, "T O T A L S  :"), Widening(Num(57, 10, 2, c_ship)),
                             Widening(Num(70, 11, 2, c_amount, true))},
                            {Txt(60, rule)},
                            {}},
                           ""};
  Block grand = {{{Txt(60, rule)},
                  {Txt(28, "TOTALS OF ALL THE INVOICES  :"), Widening(Num(57, 10, 2, g_ship)),
                   Widening(Num(70, 11, 2, g_amount, true))},
                  {Txt(60, rule)},
                  {}},
                 ""};

  BuildReport(st, page, [&](Build& b) {
    reports::ReadCompany(b, st);
    // The end of the range compares codes as the key orders them.
    auto within = [&] { return CompareCodes(i.CSTCD.raw(), end.raw()) <= 0; };
    st.INVOICE.clear();
    i.CSTCD = start.raw();
    st.INVOICE.set_at(INV_CSTKEY);
    bool more = b.read(st.INVOICE) && within();
    while (more) {
      code = i.CSTCD.raw();
      st.CST.CD = code.raw();
      Find(b, st.CSTMST, CST_KEY);
      b.print(heading);
      c_ship.units = c_amount.units = 0;
      do {
        b.print(line);
        c_ship.units += i.SHIPHAND.units;
        c_amount.units += i.INVAMT.units;
        more = b.read(st.INVOICE) && within();
      } while (more && i.CSTCD == code);
      if (b.cancelled() || b.read_error()) return false;
      b.print(customer_totals);
      g_ship.units += c_ship.units;
      g_amount.units += c_amount.units;
    }
    if (b.cancelled() || b.read_error()) return false;
    b.print(grand);
    return true;
  });
}

void INVLSTDT(Station& st) {
  Date start, end;
  reports::DateWindow w{58,       2,       "Give Starting Date:", 22, 31, "And Ending Date:", 48,
                        "STDATE", "ENDATE"};
  if (!reports::AskDates(st, w, start, end)) return;

  PRMRecord& p = st.PRM;
  INVRecord& i = st.INV;
  Text<25> name;
  Text<6> mode;
  Money received, t_amount, t_received;
  Layout page;
  page.page_length = 47;
  page.header = {
      {{},
       CompanyName(p),
       CompanyTown(p),
       {},
       {},
       {Txt(25, "L I S T    O F    I N V O I C E S")},
       {Txt(27, "From :"), Dat(34, start), Txt(44, "To :"), Dat(49, end)},
       {},
       {Dashes(1, 80)},
       {Txt(1, "| Invoice | D A T E |    C U S T O M E R     |   Invoice  |   Amount | Mode/   |")},
       {Txt(1, "|   No#   |         |        N A M E         |   Amount   |    Paid  | Check # |")},
       {Dashes(1, 80)},
       {},
       {}},
      ""};
  page.footer = {{{Txt(36, "Page #:"), PageNo(44, 3)}, {}, {}}, "\f"};
  Block line = {{{Num(2, 6, 0, i.INVNO, true), Dat(12, i.DATE), Str(22, 25, name),
                  Num(48, 10, 2, i.INVAMT, true), Num(60, 10, 2, received, true), Str(72, 6, mode)},
                 {}},
                ""};
  Block summary = {
      {{},
       {},
       {Txt(1, "|-------------------------- T O T A L S    S U M M A R Y ----------------------|")},
       {},
       {Txt(25, "INVOICE AMOUNT     :"), Widening(Num(50, 10, 2, t_amount, true))},
       {Txt(25, "AMOUNT RECEIVED    :"), Widening(Num(50, 10, 2, t_received, true))},
       {Txt(1, "|------------------------------------------------------------------------------|")},
       {}},
      ""};

  BuildReport(st, page, [&](Build& b) {
    RECRecord& r = st.REC;
    reports::ReadCompany(b, st);
    b.print(reports::BlankLine());
    st.INVOICE.clear();
    i.DATE = start;
    st.INVOICE.set_at(INV_DATEKEY);
    while (b.read(st.INVOICE) && i.DATE.day <= end.day) {
      st.CST.CD = i.CSTCD.raw();
      Find(b, st.CSTMST, CST_KEY);
      name = st.CST.NAME.raw().substr(0, 25);
      // An invoice of the range is always listed: with each of its
      // receipts of the range, or once with nothing received when it has
      // none there (unpaid, or paid only before or after the range), so
      // that every amount in the invoice total stands on a line.
      bool listed = false;
      if (i.AMTPAID.units != 0) {
        const int32_t invno = i.INVNO;
        r.INVNO = invno;
        st.RECD.set_at(REC_RECKEY1);
        while (b.read(st.RECD) && r.INVNO == invno) {
          if (r.DT.day < start.day || r.DT.day > end.day) continue;
          received.units = r.AMTRECD.units;
          mode = reports::ModeText(r);
          b.print(line);
          listed = true;
          t_received.units += r.AMTRECD.units;
        }
      }
      if (!listed) {
        received.units = 0;
        mode = "";
        b.print(line);
      }
      t_amount.units += i.INVAMT.units;
    }
    if (b.cancelled() || b.read_error()) return false;
    b.print(reports::BlankLine());
    b.print(summary);
    return true;
  });
}

void INVLSTMNU(Station& st) {
  ui::Window w(st.console, 9, 20, 6, 24, 0x70, "INVPRMNU");
  w.frame(ui::Frame::kSingle);
  w.text(2, 3, "Print Invoice By");
  w.menu({{4, 3, "Invoice Numbers", ""}, {6, 3, "Customer Codes", ""}, {8, 3, "Dates", ""}}, 0x1F);
  w.set_help(1, "INVPRMNU");
  for (;;) {
    w.accept();
    if (w.key() == ui::kEsc || w.key() == ui::kCtrlEsc) return;
    if (w.choice() == 1) INVLSTNO(st);
    if (w.choice() == 2) INVLSTCD(st);
    if (w.choice() == 3) INVLSTDT(st);
  }
}

}  // namespace inv
