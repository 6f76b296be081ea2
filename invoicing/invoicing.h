// Invoicing: the invoice tables, the invoice form, its line items with the
// totals, and the payment taken with a new invoice. Every procedure takes
// the station and works through its buffers (INV, INI, REC, PRM, and the
// masters' buffers for the look-ups), RecordAction and StatusMessage.
//
//   INVTBL     the invoice list from the main menu: asks for the order,
//              then lists by number itself or calls INVNMTBL (by customer).
//   INVFRM     one invoice header: add, change or delete as RecordAction
//              asks; after a written header it calls INVITMTBL.
//   INVITMTBL  the lines of the invoice in the INV buffer, the totals, and
//              for a new invoice the payment taken (left in REC).
//   INVITMFRM  one line of the invoice in the INV buffer.
//
// The saves that write several records are each one write transaction, so
// that another station never sees half of one: a new header with the
// invoice-number counter; the payment taken with its receipt, the receipt
// counter and the invoice's amount paid and cheque number; a delete with
// its lines and the counter stepped back.
#pragma once

#include <memory>

#include "station/station.h"
#include "ui/browse.h"
#include "ui/form.h"

namespace inv {

// The invoice list, by number or by customer code as the operator chooses.
void INVTBL(Station& st);
// The invoice list in customer-code order; called by INVTBL.
void INVNMTBL(Station& st);
// The invoice form, called with RecordAction 1 (INV cleared), 2 or 3 (the
// invoice read into INV). Returns with RecordAction 0 when it wrote;
// otherwise RecordAction is unchanged.
void INVFRM(Station& st);
// The line items of the invoice in INV, with the TAX buffer holding the
// invoice's tax code. Writes INV:INVAMT after every key; for a new invoice
// (NewInvoicePending) leaves the payment taken in REC:CHK_CASH, REC:CHQNO
// and REC:AMTRECD (blank, blank, 0 when none).
void INVITMTBL(Station& st);
// One line of the invoice in INV, called with RecordAction 1 (INI
// cleared), 2 or 3 (the line read into INI); RecordAction 0 when it wrote.
void INVITMFRM(Station& st);

// One of the two invoice tables as an object, opened (first page shown)
// with its own state, for tests and benchmarks that drive it key by key:
// order 'N' is INVTBL's table by number, 'C' INVNMTBL's by customer code.
class InvoiceTableRun {
 public:
  virtual ~InvoiceTableRun() = default;
  virtual ui::BrowseTable& table() = 0;
};
std::unique_ptr<InvoiceTableRun> OpenInvoiceTable(Station& st, char order);

// The invoice form as an object, opened on the station's INV buffer as
// INVFRM opens it (RecordAction 1, 2 or 3), for tests that drive it pass
// by pass and let another station act in between.
std::unique_ptr<UpdateForm> OpenInvoiceForm(Station& st);

}  // namespace inv
