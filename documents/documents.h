// The printed documents: the invoice, the packing slip, the ship-to label
// and the sales return. The screens call them through the station's table
// of printouts (st.printouts.INVPRT and the others); AddDocuments fills the
// table in. Each builds its whole document into the report file through the
// report mechanism (reports/frame.h, reports/report.h) and hands it to the
// destination menu (routing/printing.h); none of them writes a data file.
//
// What the caller passes: the document's record in its buffer.
// - INVPRT, PCKSLP, BILLTO print the invoice in st.INV as it stands when
//   called (the invoice form takes its screen values into st.INV before
//   calling; the tables read the invoice under the bar into it). The lines
//   are those on file under INV:INVNO, the customers, salesperson, items
//   and tax code those on file at that moment.
// - SLSRTNPRT prints the return in st.SRE as it stands when called: the
//   return form takes the values on its screen into st.SRE at every pass
//   (before the return is saved too), so F2 there prints what the screen
//   shows. The return's items are those on file under SRE:SRNO (none yet
//   for a return that was never saved), the company lines those in st.PRM.
//
// Every buffer a document reads through (CST, ITM, SLM, TAX, PRM, INI, SLI)
// holds again what the caller had in it when the document returns, and the
// document's own buffer (INV, SRE) is never changed, so the calling screen
// carries on as it was.
//
// Outcomes, the same for all four (reports/frame.h):
// - built: the destination menu runs; the report file is gone afterwards;
// - Esc while building (at the keyboard, not under a key script): the
//   half-built file is deleted, nothing is routed;
// - the report file cannot be written, or the data cannot be read: a window
//   says so, nothing is routed.
// A customer, salesperson, item or tax code that is not on file prints as
// blanks (rate 0). An amount too wide for its column prints as the
// overflow mark, its whole width in '#', never as a cut number.
#pragma once

#include "data/records.h"
#include "station/station.h"

namespace inv {

// The invoice: company heading, bill-to and ship-to, order particulars,
// the lines with their notes, page sub totals and continuation pages, the
// totals with tax, shipping, the amount received and the balance due, the
// note on goods returned, and the company footer on every page.
//
// Figures: each extension is the line's amount (invoicing/money.h) shown to
// the cent; the page sub totals, the total, the tax and the invoice amount
// are the line table's own figures (ComputeInvoiceTotals over the unrounded
// line amounts), each shown to the cent, so the printed invoice amount is
// the one the line table stores in INV:INVAMT. The stored amount itself is
// not read: an invoice whose lines changed since it was stored prints the
// amount of its lines.
void INVPRT(Station& st);
// The packing slip: heading, addresses and order particulars on every page,
// 20 item lines a page with their quantities, the footer with the lines for
// the receiver's date and signature.
void PCKSLP(Station& st);
// The one-page ship-to label of the invoice's (bill-to) customer.
void BILLTO(Station& st);
// The sales return: company and customer on every page, the returned items
// at their rates without discount, sub total, tax and return amount.
void SLSRTNPRT(Station& st);

// Fills the document entries of the table of printouts.
void AddDocuments(Printouts& p);

// ---- The invoice's page arithmetic -----------------------------------------

// Every invoice page is 62 lines: heading, items, and a footer that ends on
// line 62. The footer holds a rule, one blank line, FOOTER7 to FOOTER9 and
// a 3-line page-number block (8 lines), plus each non-blank line among
// FOOTER1 to FOOTER6.
struct InvoicePaging {
  int footer_size = 8;   // F
  int footer_line = 54;  // 62 - F: lines on a page before its footer
  // 62 - F - 11 (11: the totals block). Once a line ends at or below it,
  // the page breaks before the next line.
  int item_limit = 43;
};
inline constexpr int kInvoicePageLines = 62;
inline constexpr int kInvoiceTotalsLines = 11;
InvoicePaging InvoicePagingOf(const PRMRecord& company);

}  // namespace inv
