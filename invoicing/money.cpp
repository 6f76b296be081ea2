#include "invoicing/money.h"

#include <cmath>

namespace inv {

namespace {

// Stores v rounded to the cent when the result shows in `width` characters
// with two decimals ("-" included).
bool StoreWithin(double v, int width, Decimal<9, 2>& out) {
  if (!std::isfinite(v)) return false;
  const int64_t units = RoundHalfAway(v, 2);
  int64_t limit = 1;  // 10^(digits the width leaves for the integer part)
  for (int k = 0; k < width - 3 - (units < 0 ? 1 : 0); ++k) limit *= 10;
  if (units >= limit * 100 || units <= -limit * 100) return false;
  return out.set_units(units);
}

}  // namespace

double LineAmount(double qty, double rate, double disc) {
  return qty * rate - qty * rate * disc / 100.0;
}

double LineAmount(const INIRecord& line) { return LineAmount(line.QTY, line.RATE, line.DISC); }

double LineAmount(const SLIRecord& line) { return LineAmount(line.QTY, line.RATE, line.DISC); }

InvoiceTotals ComputeInvoiceTotals(double subtotal, double shiphand, double taxrate) {
  InvoiceTotals t;
  t.subtotal = subtotal;
  t.tax = subtotal * taxrate / 100.0;
  t.shiphand = shiphand;
  // The tax is worked out again rather than taken from t.tax, in the order
  // the table adds: (S + shipping) first, then the tax.
  t.amount = (subtotal + shiphand) + subtotal * taxrate / 100.0;
  return t;
}

bool StoreInvoiceAmount(const InvoiceTotals& totals, Decimal<9, 2>& invamt) {
  return StoreWithin(totals.amount, kInvoiceAmountWidth, invamt);
}

bool StoreInvoiceAmount(double subtotal, double shiphand, double taxrate, Decimal<9, 2>& invamt) {
  return StoreInvoiceAmount(ComputeInvoiceTotals(subtotal, shiphand, taxrate), invamt);
}

ReturnTotals ComputeReturnTotals(double subtotal, double taxrate) {
  ReturnTotals t;
  t.subtotal = RoundToCents(subtotal);
  t.tax = RoundToCents(t.subtotal * taxrate / 100.0);
  t.net = t.subtotal + t.tax;
  return t;
}

bool StoreReturnAmount(const ReturnTotals& totals, Decimal<9, 2>& sreamt) {
  return StoreWithin(totals.net, kReturnAmountWidth, sreamt);
}

bool StoreReturnAmount(double subtotal, double taxrate, Decimal<9, 2>& sreamt) {
  return StoreReturnAmount(ComputeReturnTotals(subtotal, taxrate), sreamt);
}

double InvoiceBalance(const INVRecord& inv) {
  return inv.INVAMT - inv.AMTPAID - inv.AMTRET - inv.DEPOSIT;
}

double RoundToCents(double v) { return static_cast<double>(RoundHalfAway(v, 2)) / 100.0; }

}  // namespace inv
