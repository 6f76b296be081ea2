// Inside invoicing: the pieces of the line items that the invoice form and
// the tests use beside INVITMTBL and INVITMFRM.
#pragma once

#include <cstdint>
#include <memory>

#include "station/station.h"
#include "ui/form.h"

namespace inv {

// The record number of invoice `invno` in INVOICE.DAT, 0 when there is
// none. The INV buffer is left as it was.
int64_t InvoiceRecordNumber(Station& st, int32_t invno);

// The payment window of a new invoice: presets REC from INV (cheque number,
// the invoice amount less the deposit, no mode) and asks. true with the
// payment in REC:CHK_CASH, REC:CHQNO and REC:AMTRECD; false (REC's three
// fields blank, blank, 0) when the operator left with Esc or Ctrl-Esc.
// `last_key`, when given, receives the key that closed the window.
bool AskPaymentTaken(Station& st, int* last_key = nullptr);

// The line form as an object, opened on the station's INI buffer as
// INVITMFRM opens it; `tax_rate` is the invoice's tax rate in percent.
std::unique_ptr<UpdateForm> OpenLineForm(Station& st, double tax_rate);

// Runs the invoice form on the INV buffer as INVFRM does: true when it was
// left with Ctrl-Esc, from the header or from its line items or payment
// window (the add sequence of the invoice tables ends there).
bool RunInvoiceForm(Station& st);

// Runs the line items of the invoice in INV as INVITMTBL does. Returns the
// key that closed the last window (Ctrl-Esc ends the add sequence of the
// invoice tables).
int RunLineItems(Station& st);

}  // namespace inv
