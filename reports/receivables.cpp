// Receivables by invoice number and by customer, and the customer
// statements.
#include <string>

#include "reports/frame.h"
#include "reports/invoice_report_parts.h"
#include "reports/invoice_reports.h"
#include "reports/report.h"
#include "ui/picture.h"

namespace inv {

using reports::AlongInvoices;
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

namespace {

// Underlines four totals of 11 columns: printed from column 29 it covers 29-39, 43-53, 57-67 and
// 69-79, so the totals in ARCSTCD and this rule have to change together.
const std::string kTotalsRuleArc = "-----------   -----------   ----------- -----------";

}  // namespace

// ---- Receivables by invoice number -----------------------------------------

void ARINVNO(Station& st) {
  int32_t start = 0, end = 0;
  if (!reports::AskInvoiceNumbers(st, start, end)) return;

  // The blocks below point at these record fields and at the money variables instead of copying
  // them. A print shows what they hold at that moment, so a value has to be set before its block
  // is printed.
  INVRecord& i = st.INV;
  Date today = st.console.today();
  Money returned, received, balance;
  Money t_amount, t_returned, t_deposit, t_received, t_balance;
  Layout page;
  page.page_length = 52;
  page.header = {{{},
                  {Txt(9, "ACCOUNT  RECEIVABLES  BY  INVOICE  NUMBER  AS  ON ["), Dat(61, today),
                   Txt(70, "]")},
                  {},
                  {Dashes(1, 80)},
                  {Txt(5,
                       "Invoice    |   Customer    | Invoice | Return |    Amount Paid     "
                       "|Balance")},
                  {Txt(3,
                       "No.    Date  |--Code-|--Name-| Amount  | Amount |-Deposit-|-Received-|"
                       "  Due")},
                  {Dashes(1, 80)},
                  {}},
                 ""};
  page.footer = {{{}, {Txt(37, "PAGE #:"), PageNo(44, 3)}}, "\f"};
  Block detail = {{{Num(1, 6, 0, i.INVNO, true), Dat(8, i.DATE), Str(17, 6, i.CSTCD),
                    Num(32, 10, 2, i.INVAMT, true), Num(43, 9, 2, returned, true),
                    Num(52, 9, 2, i.DEPOSIT, true), Num(62, 9, 2, received, true),
                    Num(72, 9, 2, balance, true)},
                   {Str(17, 15, st.CST.NAME)}},
                  ""};
  Block eject = {{{}}, "\f"};
  // The amount ends at column 14 and the returns start at column 19, so a returns total too wide
  // for its 11 columns can spread three columns to the left and keep one blank; a longer one stays
  // #s.
  Block totals = {
      {{},
       {Txt(1,
            "------------------------[ T O T A L S    S U M M A R Y ]------------"
            "------------")},
       {},
       {Txt(1,
            "|--INVOICE AMT--|--RETURN AMT--|--DEPOSIT AMT--|--RECEIVED AMT--|--BA"
            "LANCE DUE-|")},
       {},
       {Widening(Num(4, 11, 2, t_amount, true)), Widening(Num(19, 11, 2, t_returned, true)),
        Widening(Num(35, 10, 2, t_deposit, true)), Widening(Num(51, 11, 2, t_received, true)),
        Widening(Num(68, 11, 2, t_balance, true))},
       {},
       {Dashes(1, 80)}},
      ""};

  BuildReport(st, page, [&](Build& b) {
    // Receipts and returns are read alongside the invoices, in the same
    // number order.
    AlongInvoices receipts(st.RECD, REC_RECKEY1, st.REC.INVNO,
                           [&st] { return st.REC.AMTRECD.units; });
    AlongInvoices returns(st.SRETURN, SRE_INVKEY, st.SRE.INVNO,
                          [&st] { return st.SRE.SREAMT.units; });
    receipts.start(b, start);
    returns.start(b, start);
    st.INVOICE.clear();
    i.INVNO = start;
    st.INVOICE.set_at(INV_NOKEY);
    // The number is compared after the read because the read fills i. The end of the file, the end
    // of the range, Esc and a read error all end the loop alike; the test after it picks out the
    // last two.
    while (b.read(st.INVOICE) && i.INVNO <= end) {
      // Both sums are taken before the skip below, so that receipts and returns keep step with the
      // settled invoices too.
      received.units = receipts.sum(b, i.INVNO);
      returned.units = returns.sum(b, i.INVNO);
      // Leaves out settled and overpaid invoices. With an amount of 100.00, a return of 20.00 and
      // a deposit of 30.00, receipts of 50.00 give 80.00 >= 80.00 and a skip; receipts of 49.99
      // leave a balance of 0.01 and a line.
      if (received.units + i.DEPOSIT.units >= i.INVAMT.units - returned.units) continue;
      st.CST.CD = i.CSTCD.raw();
      Find(b, st.CSTMST, CST_KEY);
      balance.units = i.INVAMT.units - received.units - returned.units - i.DEPOSIT.units;
      b.print(detail);
      // Only printed invoices are added, so the summary matches the lines above it and not the
      // whole range.
      t_amount.units += i.INVAMT.units;
      t_returned.units += returned.units;
      t_deposit.units += i.DEPOSIT.units;
      t_received.units += received.units;
      t_balance.units += balance.units;
    }
    // Without this test a list cut short would still be given totals as if it were complete.
    if (b.cancelled() || b.read_error()) return false;
    // The line counter includes the 8 header lines, so it passes 52 once 22 invoices of two lines
    // each are on the page (9 + 44 = 53).
    if (b.report().line > 52) b.print(eject);
    b.print(totals);
    return true;
  });
}

// ---- Receivables by customer -------------------------------------------------

void ARCSTCD(Station& st) {
  Text<6> start, end;
  reports::CodeWindow w{
      64, 2, "Give Starting Cst Code:", 26, 35, "And Ending Cst Code:", 56, "CSTSTCD", "CSTENDCD"};
  if (!reports::AskCustomerCodes(st, w, start, end)) return;

  INVRecord& i = st.INV;
  CSTRecord& c = st.CST;
  Date today = st.console.today();
  // A copy of the current customer's code. The read of the next invoice overwrites i.CSTCD, and
  // comparing the two shows where the customer changes.
  Text<6> code;
  Money returned, paid, balance;
  Money c_amount, c_returned, c_paid, c_balance;
  Money g_amount, g_returned, g_paid, g_balance;
  Layout page;
  page.page_length = 54;
  page.header = {
      {{},
       {Dashes(15, 52)},
       {Txt(14, "| CUSTOMER-WISE  A/C  RECEIVABLES  AS  ON"), Dat(58, today), Txt(67, "|")},
       {Dashes(15, 52)}},
      ""};
  page.footer = {{{}, {Txt(38, "Page #:"), PageNo(45, 3)}}, ""};
  Block heading = {
      {{},
       {Txt(1, "Customer Code & Name:"), Str(23, 6, code), Str(30, 30, c.NAME)},
       {Txt(10, "Work Phone :"), Str(23, 15, c.WRKPHONE)},
       {Txt(10, "Home Phone :"), Str(23, 15, c.HOMEPHONE)},
       {Dashes(1, 80)},
       {Txt(1, "|  Invoice  |    Invoice    |   Invoice   |   Amount    |   Amount  | Balance  |")},
       {Txt(1, "|           |     Date      |   Amount    |   Return    |   Paid    |   Due    |")},
       {Dashes(1, 80)},
       {}},
      ""};
  Block detail = {
      {{Num(4, 6, 0, i.INVNO, true), Dat(17, i.DATE), Num(30, 10, 2, i.INVAMT, true),
        Num(44, 10, 2, returned, true), Num(58, 10, 2, paid, true), Num(70, 10, 2, balance, true)}},
      ""};
  Block customer_totals = {
      {{},
       {Txt(29, kTotalsRuleArc)},
       {Txt(14, "T O T A L S :"), Widening(Num(29, 11, 2, c_amount, true)),
        Widening(Num(43, 11, 2, c_returned, true)), Widening(Num(57, 11, 2, c_paid, true)),
        Widening(Num(69, 11, 2, c_balance, true))},
       {Txt(29, "-----------   -----------   ----------- ----------")},
       {}},
      ""};
  Block grand_totals = {
      {{Txt(29, kTotalsRuleArc)},
       {Txt(3, "G R A N D   T O T A L :"), Widening(Num(29, 11, 2, g_amount, true)),
        Widening(Num(43, 11, 2, g_returned, true)), Widening(Num(57, 11, 2, g_paid, true)),
        Widening(Num(69, 11, 2, g_balance, true))},
       {Txt(29, kTotalsRuleArc)}},
      ""};

  BuildReport(st, page, [&](Build& b) {
    auto within = [&] { return CompareCodes(i.CSTCD.raw(), end.raw()) <= 0; };
    reports::ReceiptsAlongCustomers receipts(st);
    receipts.start(b, start.raw());
    st.INVOICE.clear();
    i.CSTCD = start.raw();
    st.INVOICE.set_at(INV_CSTKEY);
    // The result of the latest read is carried through both loops. The inner loop stops with the
    // next customer's first invoice already in the buffer, so a further read in the outer loop
    // would lose that invoice.
    bool more = b.read(st.INVOICE) && within();
    while (more) {
      code = i.CSTCD.raw();
      c.CD = code.raw();
      Find(b, st.CSTMST, CST_KEY);
      c_amount.units = c_returned.units = c_paid.units = c_balance.units = 0;
      // The heading waits for the first open invoice, so a customer whose invoices are all settled
      // does not appear in the report.
      bool heading_printed = false;
      do {
        // The deposit counts as paid, as in the receivables by number.
        paid.units = receipts.sum(b) + i.DEPOSIT.units;
        returned.units = reports::ReturnOf(b, st, i.INVNO);
        // Strictly less, so a settled invoice is passed over: 100.00 with 70.00 paid and 30.00
        // returned compares 100.00 with 100.00 and prints nothing.
        if (paid.units + returned.units < i.INVAMT.units) {
          if (!heading_printed) b.print(heading);
          heading_printed = true;
          balance.units = i.INVAMT.units - paid.units - returned.units;
          b.print(detail);
          c_amount.units += i.INVAMT.units;
          c_returned.units += returned.units;
          c_paid.units += paid.units;
          c_balance.units += balance.units;
        }
        more = b.read(st.INVOICE) && within();
      } while (more && i.CSTCD == code);
      if (b.cancelled() || b.read_error()) return false;
      g_amount.units += c_amount.units;
      g_returned.units += c_returned.units;
      g_paid.units += c_paid.units;
      g_balance.units += c_balance.units;
      // Both stay zero when none of the customer's invoices was printed, and then no totals appear
      // without a heading.
      if (c_amount.units != 0 || c_paid.units != 0) b.print(customer_totals);
    }
    // Needed besides the test in the loop: when the very first read fails, the loop is never
    // entered.
    if (b.cancelled() || b.read_error()) return false;
    b.print(grand_totals);
    return true;
  });
}

// ---- Customer statements -----------------------------------------------------------

void CUSTFINST(Station& st) {
  Date today = st.console.today();
  Text<6> start, end;
  reports::CodeWindow w{74, 3,         "Give Starting Customer Code",
                        31, 41,        "and Ending Customer Code",
                        66, "CSTSTCD", "CSTENDCD"};
  if (!reports::AskCustomerCodes(st, w, start, end)) return;

  INVRecord& i = st.INV;
  CSTRecord& c = st.CST;
  Text<6> code;
  Text<10> zip;  // the zip as printed: a ZIP+4 with its hyphen
  Money paid, due, charge;
  Money c_amount, c_paid, c_returned, c_due, c_charge;
  Money g_amount, g_paid, g_returned, g_due, g_charge;
  Layout page;
  page.page_length = 55;
  page.header = {{{},
                  {Dashes(20, 44)},
                  {Txt(19, "|  C U S T O M E R (S)    S T A T E M E N T  |")},
                  {Dashes(20, 44)}},
                 ""};
  page.footer = {{{Txt(37, "Page #:"), PageNo(44, 3)}}, "\f"};
  Block heading = {
      {{},
       {Txt(1, "Customer Code & Name:"), Str(22, 6, code), Str(29, 30, c.NAME), Txt(60, "W.Ph#:"),
        Str(66, 15, c.WRKPHONE)},
       {Str(29, 30, c.CONM), Txt(60, "H.Ph#:"), Str(66, 15, c.HOMEPHONE)},
       {Str(29, 30, c.ADD1), Txt(60, "Date:"), Dat(65, today)},
       {Str(29, 30, c.ADD2)},
       {Str(29, 15, c.CITY), Str(45, 2, c.STATE), Str(48, 10, zip)},
       {},
       {Dashes(1, 80)},
       {Txt(1, "Invoice  Invoice   Invoice     Amount        Amount       Balance    Finance")},
       {Txt(3, "No.     date     Amount       Paid         Return        due       charges")},
       {Dashes(1, 80)},
       {}},
      ""};
  Block line = {{{Num(1, 6, 0, i.INVNO, true), Dat(9, i.DATE), Num(19, 10, 2, i.INVAMT, true),
                  Num(32, 10, 2, paid, true), Num(45, 10, 2, i.AMTRET, true),
                  Num(58, 10, 2, due, true), Num(70, 9, 2, charge, true)},
                 {}},
                ""};
  const std::string rule = "-----------  -----------  -----------  -----------  -----------";
  const std::string double_rule = "===========  ===========  ===========  ===========  ===========";
  Block customer_totals = {
      {{Txt(18, rule)},
       {Txt(5, "TOTALS    :"), Widening(Num(18, 11, 2, c_amount, true)),
        Widening(Num(31, 11, 2, c_paid, true)), Widening(Num(44, 11, 2, c_returned, true)),
        Widening(Num(57, 11, 2, c_due, true)), Widening(Num(70, 11, 2, c_charge, true))},
       {Txt(18, double_rule)},
       {}},
      ""};
  Block grand_totals = {
      {{Txt(18, rule)},
       {Txt(1, "GRAND  TOTALS :"), Widening(Num(18, 11, 2, g_amount, true)),
        Widening(Num(31, 11, 2, g_paid, true)), Widening(Num(44, 11, 2, g_returned, true)),
        Widening(Num(57, 11, 2, g_due, true)), Widening(Num(70, 11, 2, g_charge, true))},
       {Txt(18, double_rule)}},
      ""};

  BuildReport(st, page, [&](Build& b) {
    reports::ReadCompany(b, st);
    const double rate = st.PRM.FIN_RATE;
    auto within = [&] { return CompareCodes(i.CSTCD.raw(), end.raw()) <= 0; };
    // A full page: its footer, and the heading again on the next page.
    auto page_check = [&] {
      // With 4 header lines, a heading of 12 and two lines per invoice, the 21st invoice on a page
      // brings the counter to 5 + 12 + 42 = 59 and turns the page; the 20th stops at 57.
      if (b.report().line >= 58) {
        // The footer takes the body count past the page length, so printing the heading starts a
        // new page with its header and prints no second footer.
        b.report().print_footer();
        b.print(heading);
      }
    };
    st.INVOICE.clear();
    i.CSTCD = start.raw();
    i.INVNO = 0;
    st.INVOICE.set_at(INV_CSTKEY);
    bool more = b.read(st.INVOICE) && within();
    while (more) {
      code = i.CSTCD.raw();
      c.CD = code.raw();
      Find(b, st.CSTMST, CST_KEY);
      zip = ui::ZipText(c.ZIP.raw());
      c_amount.units = c_paid.units = c_returned.units = c_due.units = c_charge.units = 0;
      bool heading_printed = false;
      do {
        // Payments and returns come from the invoice record itself here, while the two receivables
        // reports gather them from the receipts and returns.
        paid.units = i.AMTPAID.units + i.DEPOSIT.units;
        due.units = i.INVAMT.units - i.AMTRET.units - paid.units;
        // Settled invoices are printed as well, so each customer with an invoice in the range gets
        // a statement.
        if (!heading_printed) b.print(heading);
        heading_printed = true;
        charge.units = 0;
        // An overpaid invoice still gets its line, with a balance of 0 and no charge, but stays
        // out of the totals, so it does not reduce what is owed on other invoices. One with
        // exactly 0 due is added.
        if (due.units >= 0) {
          // Months of 30 days with their fraction; an invoice dated after
          // the statement is not charged.
          double months = (today.day - i.DATE.day) / 30.0;
          // The rate is a percentage per month, without compounding. An invoice 45 days old gives
          // 1.5 months; with a rate of 2 and 200.00 due the charge is 1.5 * 2 * 200 / 100 = 6.00.
          if (months > 0) charge.units = reports::Cents(months * rate * due.value() / 100.0);
          c_amount.units += i.INVAMT.units;
          c_paid.units += paid.units;
          c_returned.units += i.AMTRET.units;
          c_due.units += due.units;
          c_charge.units += charge.units;
        } else {
          due.units = 0;
        }
        b.print(line);
        page_check();
        more = b.read(st.INVOICE) && within();
      } while (more && i.CSTCD == code);
      if (b.cancelled() || b.read_error()) return false;
      if (c_amount.units != 0 || c_paid.units != 0) {
        b.print(customer_totals);
        page_check();
      }
      g_amount.units += c_amount.units;
      g_paid.units += c_paid.units;
      g_returned.units += c_returned.units;
      g_due.units += c_due.units;
      g_charge.units += c_charge.units;
      if (heading_printed) {
        // Closes the customer's last page while the page counter still holds its number. The
        // footer also fills the page, so the next heading begins on a new one.
        b.report().print_footer();
        // The next statement's pages are numbered from 1.
        b.report().page = 0;
      }
    }
    if (b.cancelled() || b.read_error()) return false;
    // After at least one statement these totals start a new page, numbered 1, since the last
    // statement's footer has closed its page.
    b.print(grand_totals);
    return true;
  });
}

// Sets only the two receivables entries; CUSTFINST is not entered here.
void AddInvoiceReports(Printouts& p) {
  p.ARINVNO = ARINVNO;
  p.ARCSTCD = ARCSTCD;
}

}  // namespace inv
