// The reports of the invoices, receipts and sales returns: receivables by
// invoice number and by customer, the customer statements with their
// finance charge, the tax report, the daily report and the three invoice
// lists. Each takes the station and returns nothing; its output goes to the
// destination menu (routing/printing.h).
//
// Every one of them: Esc in its range window returns with nothing written;
// Esc while building stops and deletes the half-built file; a write error
// or a read error of the data is shown and nothing is routed
// (reports/frame.h). None writes a record.
//
// Money is added in whole cents, exactly; an invoice's balance counts the
// deposit as paid everywhere (invoicing/money.h).
#pragma once

#include "station/station.h"

namespace inv {

// The invoices not fully settled over a range of invoice numbers, with
// their deposits, returns and receipts (F5 in the invoice table in number
// order).
void ARINVNO(Station& st);
// The same grouped by customer over a range of customer codes (F5 in the
// invoice table in customer order). The paid column holds the receipts and
// the deposit.
void ARCSTCD(Station& st);
// One statement per customer over a range of customer codes, each starting
// on a page of its own numbered from 1, with a finance charge on what is
// due that grows with the age of the invoice (never below 0).
void CUSTFINST(Station& st);
// Per tax code, the taxable sales of a date range from the invoice lines,
// the returns of the range from the return lines, their tax and the
// differences; a code with sales or returns in the range is printed.
void TAXREP(Station& st);
// One day's invoices with their receipts, and the day's receipts grouped by
// cash, charge and check.
void DAILYREP(Station& st);
// The choice of invoice list: by number with the lines, by customer, by
// date with the receipts; the chosen list runs and the choice comes back
// until Esc.
void INVLSTMNU(Station& st);
void INVLSTNO(Station& st);
void INVLSTCD(Station& st);
void INVLSTDT(Station& st);

// Fills the report entries of the table of printouts (ARINVNO, ARCSTCD).
void AddInvoiceReports(Printouts& p);

}  // namespace inv
