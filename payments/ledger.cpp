/*
 * Moves the amounts, counters and items that go with a receipt or return, through the station's
 * shared record buffers. Writers read the stored record into its buffer, change the one field and
 * write it back, skipping the write in several places when the value already stands. Errors come
 * back as codes for the caller to roll back on; RecordReturnAmount alone opens its own
 * transaction. Walks along a key clear the buffer, set the leading number, position with set_at
 * and stop at the first record of another number.
 */
#include "payments/ledger.h"

#include <vector>

#include "invoicing/money.h"

namespace inv {

namespace {

// Keeps a failed call from being reported as success: if the record manager has no error recorded,
// the result is kOtherError, not 0.
int Failed(Station& st) {
  int err = st.db.last_error();
  return err == kOk ? kOtherError : err;
}

// Compares all six characters with a-z folded to capitals, so "acme" on an invoice matches "ACME"
// on a receipt.
bool SameCode(const Text<6>& a, const Text<6>& b) {
  for (size_t i = 0; i < 6; ++i) {
    char x = a.c[i], y = b.c[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Returns a reference into PRM, so callers both read and assign through it; ReadSetup must have
// filled PRM first.
int32_t& CounterField(PRMRecord& p, Counter c) {
  return c == Counter::kReceipt ? p.RECDNO : p.SRNO;
}

}  // namespace

// The search needs the code in CST, so the whole buffer is saved and put back. A blank code is
// never searched for.
CSTRecord LookUpCustomer(Station& st, const Text<6>& code) {
  CSTRecord keep = st.CST;
  st.CST = CSTRecord();
  st.CST.CD = code.str();
  CSTRecord found;
  if (!code.blank() && st.CSTMST.get(CST_KEY)) found = st.CST;
  st.CST = keep;
  return found;
}

int ReadInvoice(Station& st, int32_t invno, const Text<6>* customer) {
  st.INV = INVRecord();
  st.INV.INVNO = invno;
  // Number 0 is refused without a read, so last_error, which would belong to an earlier call, is
  // not used for it.
  if (invno == 0 || !st.INVOICE.get(INV_NOKEY)) {
    int err = st.db.last_error();
    return invno == 0 || err == kOk ? kRecordNotFound : err;
  }
  // On a mismatch INV still holds the other customer's invoice, so use it only after kOk.
  if (customer && !SameCode(st.INV.CSTCD, *customer)) return kRecordNotFound;
  return kOk;
}

int AddToAmountPaid(Station& st, int32_t invno, int64_t units) {
  if (int err = ReadInvoice(st, invno); err != kOk) return err;
  // Negative units take an amount off: 3000 stored and -1000 gives 2000. A sum that does not fit
  // returns before change().
  if (!st.INV.AMTPAID.set_units(st.INV.AMTPAID.units + units)) return kInvalidData;
  return st.INVOICE.change() ? kOk : Failed(st);
}

int SetAmountReturned(Station& st, int32_t invno, const Decimal<9, 2>& amount) {
  int err = ReadInvoice(st, invno);
  if (err == kRecordNotFound) return kOk;
  if (err != kOk) return err;
  if (st.INV.AMTRET == amount) return kOk;
  st.INV.AMTRET = amount;
  return st.INVOICE.change() ? kOk : Failed(st);
}

int32_t CounterNow(Station& st, Counter c) {
  if (!ReadSetup(st)) return 0;
  return CounterField(st.PRM, c);
}

int SetCounter(Station& st, Counter c, int32_t number) {
  if (!ReadSetup(st)) return Failed(st);
  if (CounterField(st.PRM, c) == number) return kOk;
  CounterField(st.PRM, c) = number;
  return WriteSetup(st) ? kOk : Failed(st);
}

// With the counter at 12, number 9 leaves it alone and 15 sets it to 15.
int RaiseCounter(Station& st, Counter c, int32_t number) {
  if (!ReadSetup(st)) return Failed(st);
  if (CounterField(st.PRM, c) >= number) return kOk;
  return SetCounter(st, c, number);
}

// Counter 7 and number 7 give 6, so 7 is issued again; number 5 leaves 7, and the gap stays.
int GiveBackCounter(Station& st, Counter c, int32_t number) {
  if (!ReadSetup(st)) return Failed(st);
  if (CounterField(st.PRM, c) != number) return kOk;
  CounterField(st.PRM, c) = number - 1;
  return WriteSetup(st) ? kOk : Failed(st);
}

// With the counter at 7 and receipts 8 and 9 on file, the result is 10. REC is restored because
// the caller is filling it for the receipt about to be written.
int32_t NextFreeReceiptNumber(Station& st) {
  int32_t n = CounterNow(st, Counter::kReceipt) + 1;
  RECRecord keep = st.REC;
  for (;;) {
    st.REC.RECDNO = n;
    if (!st.RECD.get(REC_KEY)) break;
    ++n;
  }
  st.REC = keep;
  return n;
}

int CopyInvoiceLines(Station& st, int32_t invno, int32_t srno) {
  std::vector<INIRecord> lines;
  st.INI = INIRecord();
  st.INI.INVNO = invno;
  st.INVITM.set_at(INI_INVNOKEY);
  while (st.INVITM.next() && st.INI.INVNO == invno) lines.push_back(st.INI);
  // Running off the end of the file sets kRecordNotAvailable, the normal end when this invoice's
  // lines are last.
  if (int err = st.db.last_error(); err != kOk && err != kRecordNotAvailable) return err;
  for (const INIRecord& line : lines) {
    // Cleared for each line, so fields not copied below stay blank.
    st.SLI = SLIRecord();
    st.SLI.SRNO = srno;
    st.SLI.ITMCDGRP = line.ITMCDGRP;
    st.SLI.QTY = line.QTY;
    st.SLI.RATE = line.RATE;
    st.SLI.DISC = line.DISC;
    if (!st.SRETITM.add()) return Failed(st);
  }
  return kOk;
}

namespace {

// The record numbers of return `srno`'s items, along SLI:KEY.
int ItemsOf(Station& st, int32_t srno, std::vector<int64_t>& items) {
  st.SLI = SLIRecord();
  st.SLI.SRNO = srno;
  st.SRETITM.set_at(SLI_KEY);
  while (st.SRETITM.next() && st.SLI.SRNO == srno) items.push_back(st.SRETITM.record_number());
  int err = st.db.last_error();
  return err == kRecordNotAvailable ? kOk : err;
}

}  // namespace

// Record numbers are gathered before any change, because SRNO leads SLI_KEY: altering it during
// the walk would move items along the key being read.
int RenumberReturnItems(Station& st, int32_t from, int32_t to) {
  std::vector<int64_t> items;
  if (int err = ItemsOf(st, from, items); err != kOk) return err;
  for (int64_t n : items) {
    if (!st.SRETITM.get_number(n)) return Failed(st);
    st.SLI.SRNO = to;
    if (!st.SRETITM.change()) return Failed(st);
  }
  return kOk;
}

int DeleteReturnItems(Station& st, int32_t srno) {
  std::vector<int64_t> items;
  if (int err = ItemsOf(st, srno, items); err != kOk) return err;
  for (int64_t n : items) {
    // The item must be fetched first, as remove() acts on the record just read; a failed fetch
    // skips it.
    if (!st.SRETITM.get_number(n) || !st.SRETITM.remove()) return Failed(st);
  }
  return kOk;
}

// Puts SLI back afterwards, whereas ReturnItemsSum leaves it blank.
bool ReturnHasItems(Station& st, int32_t srno) {
  SLIRecord keep = st.SLI;
  st.SLI = SLIRecord();
  st.SLI.SRNO = srno;
  bool found = st.SRETITM.get(SLI_KEY);
  st.SLI = keep;
  return found;
}

double ReturnItemsSum(Station& st, int32_t srno) {
  double sum = 0;
  st.SLI = SLIRecord();
  st.SLI.SRNO = srno;
  st.SRETITM.set_at(SLI_KEY);
  while (st.SRETITM.next() && st.SLI.SRNO == srno) sum += LineAmount(st.SLI);
  st.SLI = SLIRecord();
  return sum;
}

double TaxRateOf(Station& st, const Text<2>& code) {
  st.TAX = TAXRecord();
  st.TAX.CD = code.str();
  // Clearing TAX also removes the code set for the search, so the rate returned is 0.
  if (code.blank() || !st.TAXMST.get(TAX_KEY)) st.TAX = TAXRecord();
  return st.TAX.TAXRATE;
}

int RecordReturnAmount(Station& st, int64_t recno, const Decimal<9, 2>& amount) {
  // Most keys change nothing: a plain read says so without taking the
  // write lock.
  if (st.SRETURN.get_number(recno) && st.SRE.SREAMT == amount) {
    // The return already holds the amount; its invoice must agree too, and a missing invoice
    // counts as agreeing.
    const int err = ReadInvoice(st, st.SRE.INVNO);
    if (err == kRecordNotFound || (err == kOk && st.INV.AMTRET == amount)) return kOk;
  }
  Transaction tx = st.db.transaction();
  if (!tx.active()) return Failed(st);
  // Read again under the lock, since another station may have changed or deleted the return after
  // the plain read.
  if (!st.SRETURN.get_number(recno)) {
    int err = st.db.last_error();
    return err == kRecordNotFound ? kOk : Failed(st);
  }
  if (!(st.SRE.SREAMT == amount)) {
    st.SRE.SREAMT = amount;
    if (!st.SRETURN.change()) return Failed(st);
  }
  // Runs even when the return needed no change, as the invoice alone may differ. An error here
  // leaves before commit, so the return's new amount is not kept either.
  if (int err = SetAmountReturned(st, st.SRE.INVNO, amount); err != kOk) return err;
  return tx.commit() ? kOk : Failed(st);
}

}  // namespace inv
