/*
 * Carries out the invoice writes that touch several records: numbering, payment, deletion and the
 * stored amount. The functions work through the station's shared record buffers, where a read
 * replaces the contents, so values still needed are copied out first. RecordPaymentTaken opens and
 * commits its own transaction; the other writing functions run inside the caller's, which has to
 * roll back when one fails or refuses.
 */
#include "invoicing/invoice_saves.h"

#include "invoicing/money.h"

namespace inv {

bool ReadSetup(Station& st) {
  if (st.PRMMST.get_number(kSetupRecord)) return true;
  if (st.db.last_error() != kRecordNotFound) return false;
  st.PRMMST.clear();
  return true;
}

bool WriteSetup(Station& st) {
  // The read below overwrites PRM with the stored record, so the new values are set aside and put
  // back before the write.
  PRMRecord wanted = st.PRM;
  if (st.PRMMST.get_number(kSetupRecord)) {
    st.PRM = wanted;
    return st.PRMMST.change();
  }
  if (st.db.last_error() != kRecordNotFound) return false;
  st.PRM = wanted;
  return st.PRMMST.add_as(kSetupRecord);
}

bool TakeInvoiceNumber(Station& st, bool keep_higher) {
  if (!ReadSetup(st)) return false;
  // With the counter at 120, invoice 118 leaves it alone here; without keep_higher it would drop
  // to 118.
  if (keep_higher && st.PRM.INVNO >= st.INV.INVNO) return true;
  st.PRM.INVNO = st.INV.INVNO;
  return WriteSetup(st);
}

namespace {

// The cheque number the invoice keeps for a payment mode.
Text<6> ChequeNumberFor(const RECRecord& r) {
  if (r.CHK_CASH == "C") return Text<6>("CASH");
  if (r.CHK_CASH == "G") return Text<6>("CHARGE");
  return r.CHQNO;
}

// A failed step that left no error code still yields a nonzero result, so callers cannot take it
// for kOk.
int Failed(Station& st) {
  int e = st.db.last_error();
  return e == kOk ? kOtherError : e;
}

}  // namespace

int RecordPaymentTaken(Station& st, int64_t inv_recno) {
  Transaction tx = st.db.transaction();
  if (!tx.active()) return Failed(st);
  const RECRecord payment = st.REC;
  const bool paid = !payment.CHK_CASH.blank();
  if (!st.INVOICE.get_number(inv_recno)) return Failed(st);
  if (paid) {
    if (!ReadSetup(st)) return Failed(st);
    st.REC = payment;
    // A counter of 41 gives receipt 42 and is stored as 42; a later failure returns before the
    // commit, so neither is kept.
    st.REC.RECDNO = st.PRM.RECDNO + 1;
    st.PRM.RECDNO = st.REC.RECDNO;
    if (!WriteSetup(st)) return Failed(st);
    st.REC.DT = st.INV.DATE;
    st.REC.CSTCD = st.INV.CSTCD;
    st.REC.INVNO = st.INV.INVNO;
    if (!st.REC.CHQAMT.set_units(st.REC.AMTRECD.units)) return kInvalidData;
    if (!st.RECD.add()) return Failed(st);
    // Raised rather than set, so that the amount paid stays the sum of the
    // invoice's receipts even when another station recorded one already.
    if (!st.INV.AMTPAID.set_units(st.INV.AMTPAID.units + payment.AMTRECD.units))
      return kInvalidData;
  }
  st.INV.CHQNO = ChequeNumberFor(payment);
  if (!st.INVOICE.change()) return Failed(st);
  if (!tx.commit()) return Failed(st);
  return kOk;
}

std::string_view RefusalText(DeleteRefusal r) {
  switch (r) {
    case DeleteRefusal::kNotLastNumber:
      return "A NEWER INVOICE WAS ISSUED";
    case DeleteRefusal::kHasReceipts:
      return "DELETE ITS RECEIPTS FIRST";
    case DeleteRefusal::kHasReturn:
      return "DELETE ITS SALES RETURN FIRST";
    case DeleteRefusal::kNone:
      break;
  }
  return "";
}

int DeleteInvoiceRest(Station& st, int32_t invno, DeleteRefusal& refusal) {
  refusal = DeleteRefusal::kNone;
  if (!ReadSetup(st)) return Failed(st);
  if (st.PRM.INVNO != invno) {
    refusal = DeleteRefusal::kNotLastNumber;
    return kOk;
  }
  st.REC.INVNO = invno;
  if (st.RECD.get(REC_RECKEY1)) {
    refusal = DeleteRefusal::kHasReceipts;
    return kOk;
  }
  // Only "not found" proves there are no receipts; another read error must stop the delete.
  if (st.db.last_error() != kRecordNotFound) return Failed(st);
  st.SRE.INVNO = invno;
  if (st.SRETURN.get(SRE_INVKEY)) {
    refusal = DeleteRefusal::kHasReturn;
    return kOk;
  }
  if (st.db.last_error() != kRecordNotFound) return Failed(st);

  // A missing setup reads as counter 0 and was refused above for a positive number, so change()
  // has a record to update.
  st.PRM.INVNO = invno - 1;
  if (!st.PRMMST.change()) return Failed(st);
  st.INI.INVNO = invno;
  st.INVITM.set_at(INI_INVNOKEY);
  while (st.INVITM.next() && st.INI.INVNO == invno) {
    if (!st.INVITM.remove()) return Failed(st);
  }
  // Running off the end of the file is a normal finish when this invoice's lines come last.
  int e = st.db.last_error();
  st.INVITM.clear();
  if (e != kOk && e != kRecordNotAvailable) return e;
  return kOk;
}

int StoredLinesTotal(Database& db, int32_t invno, double& total) {
  // A reader of its own, so that the station's line file keeps its buffer,
  // its position and its record number.
  INIRecord line;
  RecordFile<INIRecord> lines(db, line);
  total = 0;
  if (int e = lines.open(); e != kOk) return e;
  line.INVNO = invno;
  lines.set_at(INI_INVNOKEY);
  while (lines.next() && line.INVNO == invno) total += LineAmount(line);
  int e = db.last_error();
  if (e == kRecordNotAvailable) e = kOk;
  // Clears the end-of-file code so that later checks of the last error don't see it; a real
  // failure is already in e.
  db.set_error(kOk);
  return e;
}

int WriteInvoiceAmount(Station& st, int64_t inv_recno, const InvoiceTotals& totals) {
  const INVRecord before = st.INV;
  if (!st.INVOICE.get_number(inv_recno)) {
    int e = Failed(st);
    st.INV = before;
    return e;
  }
  // Another station may have changed the shipping since the totals were
  // worked out: the amount stored goes with the shipping stored.
  InvoiceTotals t = totals;
  // Subtotal 100, tax 8 and shipping 5 make 113; if 7.50 is now stored, the amount becomes 115.50,
  // with the tax unchanged.
  if (st.INV.SHIPHAND.value() != totals.shiphand) {
    t.shiphand = st.INV.SHIPHAND;
    t.amount = (t.subtotal + t.shiphand) + t.tax;
  }
  Decimal<9, 2> rounded;
  if (!StoreInvoiceAmount(t, rounded)) {
    st.INV = before;
    return kInvalidData;
  }
  // The line table calls this on every pass, so an unchanged amount costs no write.
  if (st.INV.INVAMT == rounded) return kOk;
  st.INV.INVAMT = rounded;
  if (!st.INVOICE.change()) {
    int e = Failed(st);
    st.INV = before;
    return e;
  }
  return kOk;
}

}  // namespace inv
