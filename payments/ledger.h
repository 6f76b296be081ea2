// The records a receipt or a return moves besides its own: the invoice's
// paid and returned amounts, the document counters of the company setup and
// a return's items. Each function runs inside the caller's open write
// transaction (REQUIRES: st.db.in_transaction()), reads what it changes
// afresh there, and returns 0 or the record manager's error code; on an
// error the caller rolls the whole save back.
//
// They use the station's INV, PRM and SLI buffers as scratch: after a call
// those hold the records as written (or as last read).
#pragma once

#include <cstdint>

#include "invoicing/invoice_saves.h"
#include "station/station.h"

namespace inv {

// The customer with code `code` as stored, or a blank record when there is
// none (the name shown beside a code is then blank). The CST buffer is left
// as it was.
CSTRecord LookUpCustomer(Station& st, const Text<6>& code);

// Which counter of the company setup record.
enum class Counter { kReceipt, kReturn };

// The invoice `invno` into INV (read on INV:NOKEY). 35 when there is none;
// with a customer given, also 35 when the invoice is another customer's.
int ReadInvoice(Station& st, int32_t invno, const Text<6>* customer = nullptr);

// INV:AMTPAID of invoice `invno` changed by `units` hundredths. 35 when the
// invoice is gone (nothing written), 13 when the amount would not fit.
int AddToAmountPaid(Station& st, int32_t invno, int64_t units);

// INV:AMTRET of invoice `invno` set to `amount`. A missing invoice is no
// error (a return's invoice may have been deleted): 0, nothing written.
int SetAmountReturned(Station& st, int32_t invno, const Decimal<9, 2>& amount);

// The counter's value in the setup record as stored now (0 when there is
// no setup record). Leaves the setup in PRM (ReadSetup of invoicing).
int32_t CounterNow(Station& st, Counter c);
// The counter set to `number`, the number a document was just added
// under (the setup record is created when there is none, as the invoice
// form's counter does).
int SetCounter(Station& st, Counter c, int32_t number);
// The counter raised to `number` when it is lower: a document written
// again under its old number (a change whose record another station
// deleted meanwhile) never lowers it.
int RaiseCounter(Station& st, Counter c, int32_t number);
// The number given back: when the counter equals `number` (the document
// deleted was the last one issued) it goes down by one.
int GiveBackCounter(Station& st, Counter c, int32_t number);

// The receipt number the next receipt of a payment takes: the counter + 1,
// or the first number after it that no receipt has (a receipt typed with a
// number above the counter's earlier).
int32_t NextFreeReceiptNumber(Station& st);

// The items of return `srno` copied from the lines of invoice `invno`
// (quantity, rate and discount as invoiced), in the order of INI:INVNOKEY.
int CopyInvoiceLines(Station& st, int32_t invno, int32_t srno);
// Moves every item of return `from` to return `to` (a return whose number
// was changed keeps its items).
int RenumberReturnItems(Station& st, int32_t from, int32_t to);
// Deletes every item of return `srno`.
int DeleteReturnItems(Station& st, int32_t srno);
// True when return `srno` has an item.
bool ReturnHasItems(Station& st, int32_t srno);

// The sum of the line amounts of return `srno`'s items, unrounded (read
// along SLI:KEY).
double ReturnItemsSum(Station& st, int32_t srno);
// TAX:TAXRATE of tax code `code`, 0 when the code is not on file. Leaves
// the tax code in TAX (blank when not on file).
double TaxRateOf(Station& st, const Text<2>& code);

// Stores `amount` as SRE:SREAMT of the return with record number `recno`
// and as INV:AMTRET of its invoice, in one write transaction of its own
// when either differs (REQUIRES: no transaction open; when both hold it
// already, nothing is locked or written). Leaves the stored return in SRE. 0 when
// both hold the amount now (also when nothing needed writing, or the return
// is gone), else the error, with nothing written.
int RecordReturnAmount(Station& st, int64_t recno, const Decimal<9, 2>& amount);

}  // namespace inv
