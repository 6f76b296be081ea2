// The invoice saves that write several records, each all or nothing in one
// write transaction (inside invoicing; the forms call them). Counters and
// the tests that guard a save are read inside the transaction, so that two
// stations never issue one number twice and never act on a stale test.
#pragma once

#include <cstdint>
#include <string_view>

#include "invoicing/money.h"
#include "station/station.h"

namespace inv {

// The company setup's one record.
inline constexpr int64_t kSetupRecord = 1;

// Reads the company setup record into PRM; a missing record leaves PRM
// cleared (every counter 0). false only for a failure other than "not
// found" (the station's last error tells which).
bool ReadSetup(Station& st);
// Writes PRM back as the setup record, creating record 1 when there is
// none. Inside the caller's transaction.
bool WriteSetup(Station& st);

// Inside the transaction of a new header, after the header was added: the
// counter of invoice numbers takes the new invoice's number
// (PRM:INVNO := INV:INVNO); with `keep_higher` only when that raises it.
// false on a failed read or write.
bool TakeInvoiceNumber(Station& st, bool keep_higher = false);

// The payment taken with the new invoice `inv_recno` (REC:CHK_CASH "C",
// "K" or "G", or blank for none), in one transaction: with a payment, the
// receipt numbered PRM:RECDNO + 1, the counter, and the invoice's amount
// paid raised by the amount received; always the invoice's cheque number
// ("CASH" for cash, "CHARGE" for a charge, the cheque number for a cheque,
// blank without payment). INV then holds the invoice as stored. 0, or the
// error code of the failed step (nothing written then).
int RecordPaymentTaken(Station& st, int64_t inv_recno);

// Why DeleteInvoice wrote nothing although the data could be read.
enum class DeleteRefusal {
  kNone,
  kNotLastNumber,  // another station issued a newer invoice meanwhile
  kHasReceipts,    // receipts refer to the invoice
  kHasReturn,      // a sales return refers to the invoice
};

// Inside the transaction of an invoice's delete (number in `invno`, its
// header deleted already): only while the invoice still holds the last
// number issued (a fresh read of the setup) and no receipt or sales return
// refers to it, deletes all its lines and steps PRM:INVNO back. Returns 0
// (done, or `refusal` set and nothing written here: the caller rolls back)
// or the error code of a failed step.
int DeleteInvoiceRest(Station& st, int32_t invno, DeleteRefusal& refusal);
// The message line's text for a refusal.
std::string_view RefusalText(DeleteRefusal r);

// The sum of the unrounded line amounts of invoice `invno` as stored,
// read along INI:INVNOKEY into `total`, without touching the station's
// line file or its buffer. 0, or the error code of a failed read.
int StoredLinesTotal(Database& db, int32_t invno, double& total);

// Inside a transaction: stores the totals' amount (rounded to the cent) as
// INV:INVAMT of invoice `inv_recno`, re-read so that only this field
// changes (not written when it holds that amount already). When the
// invoice as re-read has another shipping and handling than the totals
// (another station changed it), the amount is worked out with the stored
// one, so that the stored amount always goes with the stored shipping. kInvalidData when it does
// not fit the invoice amount (ten places with two decimals); nothing is written then. The INV
// buffer holds the invoice as stored afterwards (unchanged on failure).
int WriteInvoiceAmount(Station& st, int64_t inv_recno, const InvoiceTotals& totals);

}  // namespace inv
