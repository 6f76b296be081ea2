// The money arithmetic of invoices and sales returns: line amounts, the
// line table's totals and the amounts stored from them. Every figure is
// worked out in doubles from the decimal fields, as the screens and the
// printed documents do; only storing into a decimal field rounds, to the
// nearest cent with an exact half away from zero (RoundHalfAway). Dividing
// by 100 (percentages) is the only division, so none can be by zero.
//
// The line tables, the invoice and return printouts, the reports and the
// data generator all take their figures from here, so the stored amounts
// and the shown ones agree wherever they appear.
#pragma once

#include <cstdint>

#include "data/fields.h"
#include "data/records.h"

namespace inv {

// The amount of one line: quantity x rate less the discount in percent,
// qty x rate - qty x rate x disc / 100, unrounded. A sub total adds these
// unrounded amounts; a list shows each one rounded to the cent.
double LineAmount(double qty, double rate, double disc);
double LineAmount(const INIRecord& line);
double LineAmount(const SLIRecord& line);

// The invoice line table's totals from the sub total S (the unrounded sum
// of the invoice's line amounts), the shipping and handling and the tax
// code's rate in percent (0 when the code is not on file). Each figure is
// unrounded; the table shows each rounded to the cent, and the stored
// amount is the unrounded amount rounded once, so the three shown parts may
// differ from the shown amount by a cent.
struct InvoiceTotals {
  double subtotal = 0;  // S
  double tax = 0;       // S x rate / 100
  double shiphand = 0;  // INV:SHIPHAND
  double amount = 0;    // (S + shipping) + S x rate / 100
};
InvoiceTotals ComputeInvoiceTotals(double subtotal, double shiphand, double taxrate);

// Widest invoice amount the table shows and stores: 10 characters with two
// decimals (9999999.99, -999999.99).
inline constexpr int kInvoiceAmountWidth = 10;

// INV:INVAMT := the amount rounded to the cent. false, and `invamt` left as
// it was, when the rounded amount does not fit kInvoiceAmountWidth (or is
// not a number).
[[nodiscard]] bool StoreInvoiceAmount(const InvoiceTotals& totals, Decimal<9, 2>& invamt);
// The same from the sub total, shipping and rate in one step.
[[nodiscard]] bool StoreInvoiceAmount(double subtotal, double shiphand, double taxrate,
                                      Decimal<9, 2>& invamt);

// The sales return item table's totals. Unlike the invoice's, each part is
// taken as shown: the sub total is S rounded to the cent, the tax is that
// shown sub total x rate / 100 rounded to the cent, and the net amount is
// their sum.
struct ReturnTotals {
  double subtotal = 0;  // S rounded to the cent
  double tax = 0;       // subtotal x rate / 100, rounded to the cent
  double net = 0;       // subtotal + tax
};
ReturnTotals ComputeReturnTotals(double subtotal, double taxrate);

// Widest return amount the item table shows and stores: 9 characters with
// two decimals (999999.99, -99999.99).
inline constexpr int kReturnAmountWidth = 9;

// SRE:SREAMT := the net amount as shown. false, and `sreamt` left as it
// was, when it does not fit kReturnAmountWidth (or is not a number).
[[nodiscard]] bool StoreReturnAmount(const ReturnTotals& totals, Decimal<9, 2>& sreamt);
[[nodiscard]] bool StoreReturnAmount(double subtotal, double taxrate, Decimal<9, 2>& sreamt);

// What an invoice still owes: INV:INVAMT - INV:AMTPAID - INV:AMTRET -
// INV:DEPOSIT (the deposit counts as paid). Negative when overpaid.
double InvoiceBalance(const INVRecord& inv);

// A value rounded to the cent and read back, as a field shown with two
// decimals gives it.
double RoundToCents(double v);

}  // namespace inv
