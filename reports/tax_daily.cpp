// The tax report and the daily report.
#include <string>

#include "invoicing/money.h"
#include "reports/frame.h"
#include "reports/invoice_report_parts.h"
#include "reports/invoice_reports.h"
#include "reports/report.h"
#include "ui/picture.h"

namespace inv {

using reports::Block;
using reports::Build;
using reports::BuildReport;
using reports::CompareCodes;
using reports::Dashes;
using reports::Dat;
using reports::Find;
using reports::Layout;
using reports::Money;
using reports::Num;
using reports::PageNo;
using reports::Str;
using reports::Txt;
using reports::Widening;

// ---- Tax report ------------------------------------------------------------------

void TAXREP(Station& st) {
  // Nothing is read or printed unless AskDates succeeds. The two dates then serve both as the
  // period printed in the header and as inclusive bounds for the invoice and the return passes.
  Date start, end;
  reports::DateWindow w{54,       2,       "Give Starting Date", 21, 30, "And Ending Date", 46,
                        "STDATE", "ENDATE"};
  if (!reports::AskDates(st, w, start, end)) return;

  TAXRecord& t = st.TAX;
  // The blocks below link to these sums by address, so the sums must outlive the BuildReport call.
  // Each printing shows whatever they hold at that moment: the first row is for the tax code in
  // hand, the second for the whole report.
  Money sales, tax, ret, ret_tax, diff, tax_diff;
  Money g_sales, g_tax, g_ret, g_ret_tax, g_diff, g_tax_diff;
  Layout page;
  // A code block takes five lines, so ten codes fill a page exactly (10 x 5 = 50) and the eleventh
  // starts the next one. The seven-line summary moves to a new page whole when fewer than seven
  // lines are left.
  page.page_length = 50;
  page.header = {
      {{},
       {Txt(32, "T A X    R E P O R T")},
       {},
       {Txt(26, "FROM :"), Dat(33, start), Txt(43, "TO :"), Dat(48, end)},
       {Dashes(1, 79)},
       {Txt(1, "|  Tax   |      C O U N T Y      |  Tax   |   T O T A L    |     T O T A L    |")},
       {Txt(1, "|  Code  |        N A M E        |  Rate  | Taxable Sales  |     Tax Amount   |")},
       {Dashes(1, 79)},
       {}},
      ""};
  page.footer = {{{}, {Txt(36, "Page #"), PageNo(43, 3)}, {}}, "\f"};
  // A sum of zero prints as blanks. The first line's sales figure covers columns 47 to 56 and the
  // rate ends at column 41, so a large figure can widen back to column 43, 14 characters in all,
  // before it turns into #s.
  Block code_block = {{{Str(5, 2, t.CD), Str(12, 20, t.COUNTYNM), Num(35, 7, 4, t.TAXRATE),
                        Widening(Num(47, 10, 2, sales, true)), Widening(Num(65, 10, 2, tax, true))},
                       {Txt(12, "Less: Sales Return"), Widening(Num(47, 10, 2, ret, true)),
                        Widening(Num(65, 10, 2, ret_tax, true))},
                       {Txt(47, "----------        ----------")},
                       {Txt(12, "Difference"), Widening(Num(47, 10, 2, diff, true)),
                        Widening(Num(65, 10, 2, tax_diff, true))},
                       {}},
                      ""};
  Block totals = {
      {{},
       {Txt(1, "|------------------------T O T A L S    S U M M A R Y--------------------------|")},
       {},
       {Txt(5, "GRAND TOTAL OF INVOICES         :"), Widening(Num(47, 10, 2, g_sales, true)),
        Widening(Num(65, 10, 2, g_tax, true))},
       {Txt(5, "GRAND TOTAL OF SALES RETURNS    :"), Widening(Num(47, 10, 2, g_ret, true)),
        Widening(Num(65, 10, 2, g_ret_tax, true))},
       {Txt(5, "FINAL AMOUNT                    :"), Widening(Num(47, 10, 2, g_diff, true)),
        Widening(Num(65, 10, 2, g_tax_diff, true))},
       {Txt(1,
            "|------------------------------------------------------------------------------|")}},
      ""};

  BuildReport(st, page, [&](Build& b) {
    INVRecord& i = st.INV;
    SRERecord& s = st.SRE;
    // Lines are added in doubles, the sum kept to the cent after each line.
    auto add_line = [](Money& sum, double amount) {
      // A fraction of a cent is not carried to the next line: three amounts of 0.004 leave the sum
      // at 0.00, where converting their total of 0.012 once would give 0.01.
      sum.units = reports::Cents(sum.value() + amount);
    };
    st.TAXMST.set(TAX_KEY);
    while (b.read(st.TAXMST)) {
      const Text<2> cd = t.CD;
      sales.units = ret.units = 0;
      // Clearing first keeps values of the invoice read last out of the starting position. The
      // code and start date are then loaded before set_at, which positions by them.
      st.INVOICE.clear();
      i.TAXCD = cd.raw();
      i.DATE = start;
      st.INVOICE.set_at(INV_TAXKEY);
      // The loop relies on the key's order, code first and then date: the first invoice of another
      // code or after the end date stops it, and later ones are not looked at.
      while (b.read(st.INVOICE) && CompareCodes(i.TAXCD.raw(), cd.raw()) == 0 &&
             i.DATE.day <= end.day) {
        const int32_t invno = i.INVNO;
        st.INI.INVNO = invno;
        // The item pass runs until a line of another invoice turns up. That read has already
        // replaced st.INI, so the number is compared with the copy in invno.
        st.INVITM.set_at(INI_INVNOKEY);
        while (b.read(st.INVITM) && st.INI.INVNO == invno) add_line(sales, LineAmount(st.INI));
      }
      // Returns go through the same steps as invoices, by their own code and date key, and add up
      // in ret.
      st.SRETURN.clear();
      s.TAXCD = cd.raw();
      s.DT = start;
      st.SRETURN.set_at(SRE_TAXKEY);
      while (b.read(st.SRETURN) && CompareCodes(s.TAXCD.raw(), cd.raw()) == 0 &&
             s.DT.day <= end.day) {
        const int32_t srno = s.SRNO;
        st.SLI.SRNO = srno;
        st.SRETITM.set_at(SLI_KEY);
        while (b.read(st.SRETITM) && st.SLI.SRNO == srno) add_line(ret, LineAmount(st.SLI));
      }
      // A read gives false at the end of the data but also on a cancel or an error. Without this
      // test a code whose reading was cut short would print as if its sums were complete.
      if (b.cancelled() || b.read_error()) return false;
      // A code with returns but no sales is printed too: its returns lower
      // the tax owed.
      if (sales.units == 0 && ret.units == 0) continue;
      // The rate is a percentage applied once to the code's whole sum, not invoice by invoice:
      // sales of 200.00 at 8.25 give 16.50.
      tax.units = reports::Cents(sales.value() * t.TAXRATE / 100.0);
      ret_tax.units = reports::Cents(ret.value() * t.TAXRATE / 100.0);
      // Differences are taken between whole cents already rounded, so each printed column
      // subtracts exactly. They go negative when returns exceed sales.
      diff.units = sales.units - ret.units;
      tax_diff.units = tax.units - ret_tax.units;
      b.print(code_block);
      // The grand totals add the rounded figures just printed, so they agree with the sum of the
      // code blocks.
      g_sales.units += sales.units;
      g_tax.units += tax.units;
      g_ret.units += ret.units;
      g_ret_tax.units += ret_tax.units;
    }
    if (b.cancelled() || b.read_error()) return false;
    g_diff.units = g_sales.units - g_ret.units;
    g_tax_diff.units = g_tax.units - g_ret_tax.units;
    b.print(totals);
    return true;
  });
}

// ---- Daily report --------------------------------------------------------------------

namespace {

struct PaymentGroup {
  char code;
  const char* name;
};
// The table's order is the order of the payment lists. A receipt with a code not in it appears in
// no list, though it still counts in the summary if its invoice is of the day.
constexpr PaymentGroup kGroups[] = {{'C', "CASH"}, {'G', "CHARGE"}, {'K', "CHECK"}};

}  // namespace

// Prints two views of one date: first the invoices of that day with their receipts and a summary,
// then the receipts dated that day, grouped by payment mode.
void DAILYREP(Station& st) {
  // The date offered is yesterday's, one less than today's day number.
  Date day{st.console.today().day - 1};
  {
    reports::RangeDef range;
    range.rows = 3;
    range.cols = 42;
    range.texts = {{2, 4, "Enter Date for daily report :"}};
    range.start = {2, 33, ui::Bind(day), ui::Picture::DatePic(), "DAILYDT", {}};
    range.single = true;
    if (!reports::AskRange(st, range)) return;
  }

  INVRecord& i = st.INV;
  PRMRecord& p = st.PRM;
  // These buffers are linked into the blocks, so each must be filled before the block that shows
  // it is printed.
  Text<25> name;
  Text<6> mode;
  Text<10> group;
  Money received, t_amount, t_deposit, t_received, g_total;
  Layout page;
  page.page_length = 49;
  page.header = {
      {{},
       {Str(1, 30, p.CONM)},
       {Str(1, 15, p.CITY), Str(17, 2, p.STATE), Str(20, 10, p.ZIP)},
       {},
       {Txt(1, "--------------------  LIST  OF  INVOICES  ON ["), Dat(48, day),
        Txt(57, "] ----------------------")},
       {},
       {Txt(5, "INVOICE    |                         | INVOICE |    AMOUNT PAID     | MODE /")},
       {Txt(1, "NUMBER-|-DATE--|-----CUSTOMER  NAME------|-AMOUNT--|-DEPOSIT-|-RECEIVED-|-CHECK#")},
       {},
       {Dashes(1, 79)}},
      ""};
  page.footer = {{{}, {Txt(36, "Page #:"), PageNo(44, 3)}, {}}, "\f"};
  Block invoice_line = {{{},
                         {Num(1, 6, 0, i.INVNO, true), Dat(8, i.DATE), Str(17, 25, name),
                          Num(43, 10, 2, i.INVAMT, true), Num(53, 10, 2, i.DEPOSIT, true),
                          Num(64, 10, 2, received, true), Str(75, 6, mode)}},
                        ""};
  Block summary = {
      {{Txt(1, "------------------------[ T O T A L S   S U M M A R Y ]-------------------------")},
       {},
       {Txt(1, "---------[ INVOICE AMOUNT ]---[ INVOICE DEPOSITS ]---[ AMOUNT RECEIVED ]--------")},
       {},
       {Widening(Num(14, 10, 2, t_amount, true)), Widening(Num(36, 10, 2, t_deposit, true)),
        Widening(Num(58, 10, 2, t_received, true))},
       {}},
      ""};
  Block group_heading = {
      {{},
       {Txt(1, "------------------LIST OF PAYMENTS -"), Str(38, 10, group), Txt(49, "ON ["),
        Dat(54, day), Txt(63, "]-----------------")},
       {},
       {Txt(1, "|-INV NO-|-DATE -|-------CUSTOMER NAME------|--INV AMT--|-AMOUNT PAID-|-CHECK#-|")},
       {}},
      ""};
  Block payment_line = {
      {{Num(1, 6, 0, i.INVNO, true), Dat(10, i.DATE), Str(19, 25, name), Num(46, 10, 2, i.INVAMT),
        Num(59, 10, 2, st.REC.AMTRECD), Str(73, 6, st.REC.CHQNO)},
       {}},
      ""};
  Block group_total = {{{},
                        {Txt(19, "TOTALS OF ALL PAYMENTS -{"), Str(44, 10, group), Txt(54, "} : ["),
                         Widening(Num(59, 10, 2, g_total)), Txt(70, "]")},
                        {}},
                       ""};

  BuildReport(st, page, [&](Build& b) {
    RECRecord& r = st.REC;
    // Comes before any block is printed, because the header's company fields link to st.PRM and
    // are read when a header is printed.
    reports::ReadCompany(b, st);
    // Works from the customer code in st.INV, so the wanted invoice must already be in that
    // buffer.
    auto customer_name = [&] {
      st.CST.CD = i.CSTCD.raw();
      Find(b, st.CSTMST, CST_KEY);
      name = st.CST.NAME.raw().substr(0, 25);
    };
    st.INVOICE.clear();
    i.DATE = day;
    st.INVOICE.set_at(INV_DATEKEY);
    while (b.read(st.INVOICE) && i.DATE.day <= day.day) {
      customer_name();
      const int32_t invno = i.INVNO;
      // An invoice with nothing paid has no receipts to look up; it gets one line, with its own
      // check number in the mode column.
      if (i.AMTPAID.units == 0) {
        received.units = 0;
        mode = i.CHQNO.raw();
        b.print(invoice_line);
      } else {
        bool any = false;
        r.INVNO = invno;
        st.RECD.set_at(REC_RECKEY1);
        while (b.read(st.RECD) && r.INVNO == invno) {
          any = true;
          received.units = r.AMTRECD.units;
          mode = reports::ModeText(r);
          b.print(invoice_line);
          // Receipts of the invoice count whatever their date, so this total can differ from the
          // payment lists below, which go by receipt date.
          t_received.units += r.AMTRECD.units;
        }
        // An invoice marked as paid but without a receipt still gets its line, so none of the
        // day's invoices is left out.
        if (!any) {
          received.units = 0;
          mode = "";
          b.print(invoice_line);
        }
      }
      // Added once per invoice, outside the receipt loop: an invoice of 300.00 paid by receipts of
      // 100.00 and 200.00 prints two lines but adds 300.00 here.
      t_amount.units += i.INVAMT.units;
      t_deposit.units += i.DEPOSIT.units;
    }
    if (b.cancelled() || b.read_error()) return false;
    b.print(summary);

    // The day's receipts of each mode, read by date and mode.
    for (const PaymentGroup& pg : kGroups) {
      st.RECD.clear();
      r.DT = day;
      r.CHK_CASH.c[0] = pg.code;
      st.RECD.set_at(REC_RECKEY3);
      bool printed = false;
      g_total.units = 0;
      group = pg.name;
      while (b.read(st.RECD) && r.DT.day == day.day && r.CHK_CASH.c[0] == pg.code) {
        // The heading waits for the first receipt, so a mode without any prints neither heading
        // nor total.
        if (!printed) b.print(group_heading);
        printed = true;
        // This reuses the invoice file and its buffer, which is possible because the invoice pass
        // is over. The invoice must be found before customer_name takes the customer code from it.
        st.INV.INVNO = r.INVNO;
        Find(b, st.INVOICE, INV_NOKEY);
        customer_name();
        g_total.units += r.AMTRECD.units;
        b.print(payment_line);
      }
      if (b.cancelled() || b.read_error()) return false;
      if (printed) b.print(group_total);
    }
    return true;
  });
}

}  // namespace inv
