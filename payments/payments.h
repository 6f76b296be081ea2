// Payments and returns: amounts received against a customer's invoices
// (RECTBL, RECFRM and its continuation window), the picker of a customer's
// unpaid invoices (INVCSTTBL), and sales returns with their items
// (SLSRTNTBL, SLSRTNFRM, SLSRTNITMTBL, SLSRTNITMFRM). The main menu's
// "Amount Received" and "Sales Return" items call RECTBL and SLSRTNTBL.
//
// Every save that writes several records (a receipt and its invoice's paid
// amount and the receipt counter; a return, its items, its invoice's
// returned amount and the return counter) is one write transaction: it is
// written whole or not at all, also when the program is killed meanwhile.
// After every save an invoice's INV:AMTPAID is the sum of its receipts and
// its INV:AMTRET the SRE:SREAMT of its return.
#pragma once

#include <memory>

#include "station/station.h"
#include "ui/form.h"

namespace inv {

// The receipt list on REC:KEY; an empty file opens the add form at once.
void RECTBL(Station& st);
// One receipt: RecordAction 1 (REC cleared by the caller), 2 or 3 (the
// stored receipt in REC). Returns RecordAction 0 when it wrote (also when
// a spread payment was left in its continuation window after the first
// receipt was written), else as it came.
void RECFRM(Station& st);

// The unpaid invoices of customer REC:CSTCD, to choose one. Called with
// RecordAction 4. Enter on a row returns RecordAction 0 with the invoice,
// freshly read, in INV; Esc and Ctrl-Esc return 4; a customer without an
// unpaid invoice gets the no-pending message and returns 1.
void INVCSTTBL(Station& st);

// The sales return list on SRE:KEY; an empty file opens the add form.
void SLSRTNTBL(Station& st);
// One return header: RecordAction 1, 2 or 3 as for RECFRM. A saved add or
// change opens the return's item list.
void SLSRTNFRM(Station& st);
// The items of the return in SRE (its tax code in TAX), with the totals
// block; keeps SRE:SREAMT and the invoice's INV:AMTRET.
void SLSRTNITMTBL(Station& st);
// One return item: RecordAction 1, 2 or 3; SLI:SRNO is set from SRE.
void SLSRTNITMFRM(Station& st);

// The forms as objects, opened on the station's buffers and RecordAction as
// the procedures above open them, so that tests can drive them pass by pass
// and let another station act in between.
std::unique_ptr<UpdateForm> OpenReceiptForm(Station& st);
std::unique_ptr<UpdateForm> OpenReturnForm(Station& st);
std::unique_ptr<UpdateForm> OpenReturnItemForm(Station& st);

}  // namespace inv
