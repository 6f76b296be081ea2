// Receipts: RECTBL, the list of receipts, and RECFRM, the form for one
// receipt with its continuation window that spreads the rest of a payment
// over further invoices of the customer.
#include <algorithm>
#include <memory>
#include <string>

#include "invoicing/money.h"
#include "masters/masters.h"
#include "payments/ledger.h"
#include "payments/payments.h"
#include "ui/browse.h"
#include "ui/form.h"

namespace inv {

namespace {

using ui::Picture;

constexpr std::string_view kInvoiceAlreadyPaid = "Invoice Aleady Paid For";
constexpr std::string_view kBalanceTooHigh = "Bal Entered > Amt Pending";

// The receipt form's fields.
enum ReceiptField : int {
  kFirstField = 1,
  kNumberField = 2,
  kAmountField = 3,
  kDateField = 4,
  kModeField = 5,
  kChequeField = 6,
  kCustomerField = 7,
  kInvoiceField = 8,
  kPaidField = 9,
  kSaveField = 10,
  kDeleteField = 11,
};

// The continuation window's fields.
enum ContinuationField : int {
  kMoreFirstField = 1,
  kMoreInvoiceField = 2,
  kMorePaidField = 3,
  kMoreSaveField = 4,
  kMoreDeleteField = 5,
};

// What is left of an invoice to pay, in hundredths.
int64_t Balance(const INVRecord& inv) {
  Decimal<10, 2> balance;
  return balance.set(InvoiceBalance(inv)) ? balance.units : 0;
}

// The Amount Paid proposed for an invoice: its balance, but not more than
// `most` (what is left of the payment) and never below 0 (an invoice paid
// past its balance by its return has nothing to take).
int64_t Proposed(const INVRecord& inv, int64_t most) {
  return std::max<int64_t>(0, std::min(Balance(inv), most));
}

// The unpaid-invoice picker for REC:CSTCD: true with the chosen invoice in
// INV, false when nothing was chosen. RecordAction is as before the call.
bool PickInvoice(Station& st) {
  const int16_t action = st.RecordAction;
  st.RecordAction = kLookup;
  INVCSTTBL(st);
  const bool chosen = st.RecordAction == kDone;
  st.RecordAction = action;
  return chosen;
}

// The receipt's invoice as the save needs it: on file and of the receipt's
// customer.
bool InvoiceFits(Station& st, const RECRecord& r) {
  return ReadInvoice(st, r.INVNO, &r.CSTCD) == kOk;
}

// The records a new receipt moves besides its own, inside the save's
// transaction: its amount paid onto its invoice, which must be on file and
// the receipt's customer's (else the save is refused with the cursor on
// `invoice_field`), and the receipt counter to its number (for a receipt
// written again under its old number, only raised).
SaveStep PostAddition(Station& st, const RECRecord& r, int invoice_field, bool again = false) {
  if (!InvoiceFits(st, r)) return SaveStep::Refuse(ErrorText(kRecordNotFound), invoice_field);
  if (int err = AddToAmountPaid(st, r.INVNO, r.AMTRECD.units); err != kOk)
    return SaveStep::Stop(err);
  int err = again ? RaiseCounter(st, Counter::kReceipt, r.RECDNO)
                  : SetCounter(st, Counter::kReceipt, r.RECDNO);
  return err == kOk ? SaveStep::Go() : SaveStep::Stop(err);
}

// Takes `units` off the paid amount of invoice `invno`; an invoice deleted
// meanwhile has nothing to take off.
SaveStep TakeOff(Station& st, int32_t invno, int64_t units) {
  int err = AddToAmountPaid(st, invno, -units);
  if (err != kOk && err != kRecordNotFound) return SaveStep::Stop(err);
  return SaveStep::Go();
}

FormDef ContinuationDef(RECRecord& r) {
  FormDef d;
  d.rows = 3;
  d.cols = 55;
  d.attr = 0x3F;
  d.frame = ui::Frame::kSingle;
  d.texts = {{2, 3, "Invoice No.  :"}, {2, 29, "Amount Paid :"}};
  d.input_attr = 0x70;
  d.fields = {
      FormField::Empty(2, 2),
      FormField::Entry(2, 18, ui::Bind(r.INVNO), Picture::Number(6, 0), "RECINVNO"),
      FormField::Entry(2, 43, ui::Bind(r.AMTRECD), Picture::Number(10, 2), "RECAMTRE"),
      FormField::Empty(2, 54),
      FormField::KeyWait(2, 54),
  };
  d.save_field = kMoreSaveField;
  d.delete_field = kMoreDeleteField;
  d.code_field = kMoreInvoiceField;
  d.ctrl_enter_runs_later_checks = false;
  d.esc_on_first_field_leaves = false;
  return d;
}

// One further receipt of a spread payment: the invoice and the part of the
// payment applied to it; the rest comes from the payment's first receipt.
// It takes the next free receipt number when it is written.
class ContinuationForm : public UpdateForm {
 public:
  ContinuationForm(Station& st, const RECRecord& header, int64_t rest)
      : UpdateForm(st.console, st.RECD, st.RecordAction, st.StatusMessage, ContinuationDef(st.REC)),
        st_(st),
        header_(header),
        rest_(rest) {}

  // The part of the payment the written receipt applied (0 until then).
  int64_t applied() const { return applied_; }

 protected:
  Check check(int field, int) override {
    RECRecord& r = st_.REC;
    if (field == kMoreFirstField) {
      r.INVNO = 0;
      show_all();
      return Check::kNext;
    }
    if (field == kMoreInvoiceField) {
      if (!InvoiceFits(st_, r)) {
        if (!PickInvoice(st_)) {
          select(kMoreInvoiceField);
          show_all();
          return Check::kNewPass;
        }
        r.INVNO = st_.INV.INVNO;
      }
      if (!r.AMTRECD.set_units(Proposed(st_.INV, rest_))) r.AMTRECD.units = 0;
      show_all();
      return Check::kNext;
    }
    if (field == kMorePaidField && r.AMTRECD.units > rest_ + 1) {
      for (int i = 0; i < 3; ++i) beep();
      select(kMorePaidField);
      return Check::kNewPass;
    }
    return Check::kNext;
  }

  void before_write() override {
    RECRecord& r = st_.REC;
    r.DT = header_.DT;
    r.CSTCD = header_.CSTCD;
    r.CHQAMT = header_.CHQAMT;
    r.CHQNO = header_.CHQNO;
    r.CHK_CASH = header_.CHK_CASH;
    r.RECDNO = NextFreeReceiptNumber(st_);
  }

  SaveStep within_save() override { return PostAddition(st_, st_.REC, kMoreInvoiceField); }

  void save_ended(bool written) override {
    if (written)
      applied_ = st_.REC.AMTRECD.units;
    else
      (void)ReadSetup(st_);
  }

 private:
  Station& st_;
  RECRecord header_;
  int64_t rest_;
  int64_t applied_ = 0;
};

// What the receipt form shows beside its fields: the customer's name.
struct ReceiptView {
  CSTRecord customer;
};

FormDef ReceiptFormDef(Station& st, ReceiptView& view) {
  RECRecord& r = st.REC;
  FormDef d;
  d.rows = 11;
  d.cols = 58;
  d.top = 1;
  d.left = 12;
  d.attr = 0x3F;
  d.frame = ui::Frame::kSingle;
  d.texts = {
      {3, 4, "Receipt No   :"},
      {3, 33, "Amount  :"},
      {4, 4, "Date         :"},
      {5, 4, "Payment Mode :"},
      {5, 23, "C - Cash  K - checK  G - charGe"},
      {6, 4, "Cheque No.   :"},
      {7, 4, "Cust Code    : ["},
      {7, 26, "]"},
      {8, 4, "Invoice No.  :"},
      {8, 30, "Amount Paid :"},
      {10, 10, "[Esc] - Exit"},
      {10, 36, "[Enter] - Accept"},
  };
  d.input_attr = 0x70;
  d.status_row = 2;
  d.status_col = 14;
  d.fields = {
      FormField::Empty(2, 50),
      FormField::Entry(3, 19, ui::Bind(r.RECDNO), Picture::Number(6, 0), "RECRECDN"),
      FormField::Entry(3, 44, ui::Bind(r.CHQAMT), Picture::Number(10, 2), "RECCKAMT"),
      FormField::Entry(4, 19, ui::Bind(r.DT), Picture::DatePic(), "RECDT"),
      FormField::Entry(5, 19, ui::Bind(r.CHK_CASH), Picture::Upper(1), "RECCHK_C"),
      FormField::Entry(6, 19, ui::Bind(r.CHQNO), Picture::Text(6), "RECCHKNO"),
      FormField::Entry(7, 20, ui::Bind(r.CSTCD), Picture::Upper(6), "RECCSTCD"),
      FormField::Entry(8, 19, ui::Bind(r.INVNO), Picture::Number(6, 0), "RECINVNO"),
      FormField::Entry(8, 44, ui::Bind(r.AMTRECD), Picture::Number(10, 2), "RECAMTRE"),
      FormField::Empty(9, 56),
      FormField::KeyWait(9, 56),
  };
  d.shows = {{7, 28, ui::Bind(view.customer.NAME), Picture::Text(30)}};
  d.save_field = kSaveField;
  d.delete_field = kDeleteField;
  d.code_field = kNumberField;
  return d;
}

class ReceiptForm : private ReceiptView, public UpdateForm {
 public:
  explicit ReceiptForm(Station& st)
      : UpdateForm(st.console, st.RECD, st.RecordAction, st.StatusMessage,
                   ReceiptFormDef(st, *this)),
        st_(st) {}

  // Opening: the amount and record at open, today's date and the next
  // number for an add.
  void start() {
    RECRecord& r = st_.REC;
    adding_ = action() == kAdd;
    if (adding_) r.DT = st_.console.today();
    open();
    if (adding_) {
      r.RECDNO = CounterNow(st_, Counter::kReceipt) + 1;
      show_all();
    }
  }

 protected:
  Check check(int field, int key) override {
    RECRecord& r = st_.REC;
    switch (field) {
      case kNumberField:
        return code_check(kNumberField, r.RECDNO == 0, REC_KEY);
      case kAmountField:
        if (adding_) payment_total_ = r.CHQAMT.units;
        return Check::kNext;
      case kModeField:
        return check_mode();
      case kCustomerField:
        return check_customer();
      case kInvoiceField:
        return check_invoice();
      case kPaidField:
        return check_paid();
      default:
        (void)key;
        return Check::kNext;
    }
  }

  void start_pass() override { customer = LookUpCustomer(st_, st_.REC.CSTCD); }

  // The invoices' paid amounts and the counter, in the save's transaction.
  SaveStep within_save() override {
    switch (action()) {
      case kAdd:
        return PostAddition(st_, st_.REC, kInvoiceField, !adding_);
      case kChange:
        return post_change();
      case kDelete:
        return post_deletion();
      default:
        return SaveStep::Go();
    }
  }

  // Another station added a receipt with this number since it was
  // checked: back to the number, nothing written.
  SaveStep before_record_write() override {
    if (action() != kDelete && key_taken(REC_KEY))
      return SaveStep::Refuse(std::string(kCreatesDuplicateKey), kNumberField);
    return SaveStep::Go();
  }

  void save_ended(bool written) override {
    if (!written) (void)ReadSetup(st_);  // the setup as stored, not as the rolled-back save left it
  }

  // A new receipt's first write is followed by the rest of its payment.
  bool save() override {
    const bool added = action() == kAdd;
    if (write(true) != SaveResult::kWritten) return false;
    if (added && adding_) spread();
    st_.RecordAction = kDone;
    return true;
  }

 private:
  // A change takes the stored receipt's amount off the invoice it named
  // and puts the new amount on the invoice it names now (the same one, or
  // another of the customer's).
  SaveStep post_change() {
    const RECRecord r = st_.REC;  // as written
    const RECRecord before = stored_copy();
    if (!InvoiceFits(st_, r)) return SaveStep::Refuse(ErrorText(kRecordNotFound), kInvoiceField);
    if (SaveStep s = TakeOff(st_, before.INVNO, before.AMTRECD.units); s.kind != SaveStep::kGo)
      return s;
    int err = AddToAmountPaid(st_, r.INVNO, r.AMTRECD.units);
    return err == kOk ? SaveStep::Go() : SaveStep::Stop(err);
  }

  // A delete takes the stored amount off its invoice and gives the number
  // back when it was the last one issued.
  SaveStep post_deletion() {
    const RECRecord r = st_.REC;  // as it was stored
    if (SaveStep s = TakeOff(st_, r.INVNO, r.AMTRECD.units); s.kind != SaveStep::kGo) return s;
    int err = GiveBackCounter(st_, Counter::kReceipt, r.RECDNO);
    return err == kOk ? SaveStep::Go() : SaveStep::Stop(err);
  }

  // The receipt as the form showed it when it opened (or as another
  // station had stored it when the save last found it changed).
  RECRecord stored_copy() {
    const RECRecord now = st_.REC;
    restore_copy();
    const RECRecord before = st_.REC;
    st_.REC = now;
    return before;
  }

  // The continuation window, again and again while the parts applied
  // differ from the payment; Ctrl-Esc in it ends the payment. The payment
  // and its first part are taken as the first receipt was written (the
  // same as the checks of the Amount and the Amount Paid saw them, unless
  // the operator changed one and moved on without completing it).
  void spread() {
    const RECRecord header = st_.REC;
    payment_total_ = header.CHQAMT.units;
    applied_total_ = header.AMTRECD.units;
    while (applied_total_ != payment_total_) {
      st_.REC = header;
      st_.REC.RECDNO = CounterNow(st_, Counter::kReceipt) + 1;
      st_.REC.INVNO = 0;
      st_.REC.AMTRECD.units = 0;
      st_.RecordAction = kAdd;
      ContinuationForm more(st_, header, payment_total_ - applied_total_);
      more.open();
      more.run();
      if (!more.written()) return;
      applied_total_ += more.applied();
    }
  }

  Check check_mode() {
    const std::string mode = st_.REC.CHK_CASH.str();
    if (mode == "C") {
      select(kCustomerField);
      return Check::kNext;
    }
    if (mode == "K" || mode == "G") {
      select(kChequeField);
      return Check::kNext;
    }
    beep();
    beep();
    select(kModeField);
    return Check::kNewPass;
  }

  Check check_customer() {
    RECRecord& r = st_.REC;
    st_.CST = CSTRecord();
    st_.CST.CD = r.CSTCD.str();
    if (!r.CSTCD.blank() && st_.CSTMST.get(CST_KEY)) return Check::kNext;
    const int16_t action = st_.RecordAction;
    st_.RecordAction = kLookup;
    CSTTBL(st_);
    const bool chosen = st_.RecordAction == kDone;
    st_.RecordAction = action;
    if (chosen) r.CSTCD = st_.CST.CD.str();
    show_all();
    if (!chosen) {
      select(kCustomerField);
      return Check::kNewPass;
    }
    return Check::kNext;
  }

  // The invoice the receipt pays. When adding, and when a change names
  // another invoice or customer than the stored receipt did, the invoice
  // must be one of the customer's: else the picker offers the unpaid
  // ones. The proposed Amount Paid is the smaller of the invoice's balance
  // and the payment, and never below 0.
  Check check_invoice() {
    RECRecord& r = st_.REC;
    if (!adding_) {
      const RECRecord before = stored_copy();
      if (r.INVNO == before.INVNO && r.CSTCD == before.CSTCD && InvoiceFits(st_, r))
        return Check::kNext;
    }
    if (!InvoiceFits(st_, r)) {
      if (!PickInvoice(st_)) {
        select(kInvoiceField);
        show_all();
        return Check::kNewPass;
      }
      r.INVNO = st_.INV.INVNO;
    }
    const INVRecord& inv = st_.INV;
    if (!r.AMTRECD.set_units(Proposed(inv, r.CHQAMT.units))) r.AMTRECD.units = 0;
    if (inv.AMTPAID.units + inv.DEPOSIT.units >= inv.INVAMT.units) {
      message(kInvoiceAlreadyPaid);
      beep();
      beep();
    }
    show_all();
    return Check::kNext;
  }

  // The amount paid may not take the invoice past its amount (returns not
  // counted). On a change the receipt's own amount at open is already in
  // the invoice's paid amount when it names the same invoice.
  Check check_paid() {
    RECRecord& r = st_.REC;
    if (adding_) applied_total_ = r.AMTRECD.units;
    if (ReadInvoice(st_, r.INVNO) != kOk) return Check::kNext;  // the save refuses it
    const INVRecord& inv = st_.INV;
    int64_t paid = inv.AMTPAID.units;
    if (!adding_) {
      const RECRecord before = stored_copy();
      if (r.INVNO == before.INVNO) paid -= before.AMTRECD.units;
    }
    if (inv.INVAMT.units < paid + r.AMTRECD.units + inv.DEPOSIT.units) {
      message(kBalanceTooHigh);
      beep();
      show_all();
      select(kPaidField);
      return Check::kNewPass;
    }
    return Check::kNext;
  }

  Station& st_;
  bool adding_ = false;
  int64_t payment_total_ = 0;
  int64_t applied_total_ = 0;
};

ui::BrowseDef ReceiptTableDef(Station& st, CSTRecord& customer) {
  RECRecord& r = st.REC;
  ui::BrowseDef d;
  d.rows = 23;
  d.cols = 61;
  d.attr = 0x1F;
  d.help_id = "RECTBL";
  d.frame = ui::Frame::kSingle;
  d.texts = {
      {2, 16, "A M O U N T   R E C E I V E D"},
      {4, 2, "Receipt#"},
      {4, 14, "Date"},
      {4, 22, "Customer Name"},
      {4, 54, "Amount"},
      {22, 4, "<Ins>-Add Receipt  <Enter>-Edit  <Del>-Delete  <Esc>-Exit"},
  };
  d.page_row = 6;
  d.page_rows = 15;
  d.page_col = 2;
  d.page_width = 59;
  d.columns = {
      {3, ui::Bind(r.RECDNO), Picture::Number(6, 0)},
      {12, ui::Bind(r.DT), Picture::DatePic()},
      {22, ui::Bind(customer.NAME), Picture::Text(30)},
      {53, ui::Bind(r.AMTRECD), Picture::Number(8, 2).BlankZero()},
  };
  d.key = REC_KEY;
  d.unreadable = [&st](int error) { st.StatusMessage = ErrorText(error); };
  d.row = [&st, &customer] { customer = LookUpCustomer(st, st.REC.CSTCD); };
  d.form = [&st] { RECFRM(st); };
  return d;
}

}  // namespace

std::unique_ptr<UpdateForm> OpenReceiptForm(Station& st) {
  auto form = std::make_unique<ReceiptForm>(st);
  form->start();
  return form;
}

void RECFRM(Station& st) { OpenReceiptForm(st)->run(); }

void RECTBL(Station& st) {
  CSTRecord customer;
  ui::BrowseTable table(st.console, st.RECD, st.RecordAction, ReceiptTableDef(st, customer));
  table.run();
}

}  // namespace inv
