// INVFRM, the invoice header form: the header's fields and checks, the
// look-ups of salesperson, tax code and customers, and the saves. After a
// written header the form calls the line items (INVITMTBL); for a new
// invoice it then records the payment taken there.
#include <memory>
#include <utility>

#include "invoicing/invoice_lines.h"
#include "invoicing/invoice_saves.h"
#include "invoicing/invoicing.h"
#include "masters/masters.h"
#include "ui/form.h"

namespace inv {

namespace {

using ui::Picture;

// Field numbers of the form, in cursor order.
enum InvoiceField : int {
  kHiddenField = 1,
  kInvoiceNoField = 2,
  kDateField = 3,
  kPurchaseOrderField = 4,
  kSalespersonField = 5,
  kShipViaField = 6,
  kShipHandField = 7,
  kTaxCodeField = 8,
  kDepositField = 9,
  kChequeField = 10,
  kCustCodeField = 11,
  kShipCodeField = 12,
  kRemarksField = 13,
  kTermsField = 14,
  kCompletionField = 15,
  kDeleteField = 16,
};

constexpr std::string_view kNumberCannotChange = "INVOICE NO CANNOT BE CHANGED";
constexpr std::string_view kAmountTooLarge = "INVOICE AMOUNT TOO LARGE";

// The display-only fields beside the codes, refreshed on every pass.
struct LookedUp {
  Text<20> salesperson;
  Text<20> tax_area;
  double tax_rate = 0;
  Text<30> customer;
  Text<30> ship_to;
};

void InvoicePrintout(Station& st) { CallPrintout(st, st.printouts.INVPRT, "Invoice printout"); }
void PackingSlip(Station& st) { CallPrintout(st, st.printouts.PCKSLP, "Packing slip"); }
void ShipToLabel(Station& st) { CallPrintout(st, st.printouts.BILLTO, "Ship-to label"); }

class InvoiceForm : public UpdateForm {
 public:
  InvoiceForm(Station& st, FormDef def, std::unique_ptr<LookedUp> shown)
      : UpdateForm(st.console, st.INVOICE, st.RecordAction, st.StatusMessage, std::move(def)),
        st_(st),
        shown_(std::move(shown)) {}

  void open_invoice() {
    st_.NewInvoicePending = false;
    if (action() == kAdd) {
      st_.INV.DATE = st_.console.today();
      st_.NewInvoicePending = true;
    }
    open();
    if (action() == kAdd) {
      ReadSetup(st_);
      st_.INV.INVNO = st_.PRM.INVNO + 1;
    }
    show_all();
    stored_number_ = st_.INV.INVNO;
  }

 protected:
  // Every pass: the names and the rate beside the codes, from keyed
  // look-ups of the codes on the screen. A code not on file shows blanks.
  void start_pass() override {
    window().update();
    LookedUp& s = *shown_;
    st_.SLM.CD = st_.INV.SALEPERSON;
    if (!st_.SLSMST.get(SLM_KEY)) st_.SLSMST.clear();
    s.salesperson = st_.SLM.NM;
    st_.TAX.CD = st_.INV.TAXCD;
    if (!st_.TAXMST.get(TAX_KEY)) st_.TAXMST.clear();
    s.tax_area = st_.TAX.COUNTYNM;
    s.tax_rate = st_.TAX.TAXRATE;
    st_.CST.CD = st_.INV.SHPCD;
    if (!st_.CSTMST.get(CST_KEY)) st_.CSTMST.clear();
    s.ship_to = st_.CST.NAME;
    st_.CST.CD = st_.INV.CSTCD;
    if (!st_.CSTMST.get(CST_KEY)) st_.CSTMST.clear();
    s.customer = st_.CST.NAME;
  }

  // Inside the header's save: the invoice amount from its lines as stored
  // and the shipping and tax code now saved, so that the stored invoice
  // matches its lines also before the line table's first pass.
  SaveStep amount_follows_lines() {
    double lines = 0;
    if (int e = StoredLinesTotal(st_.db, st_.INV.INVNO, lines); e != kOk) return SaveStep::Stop(e);
    st_.TAX.CD = st_.INV.TAXCD;
    if (!st_.TAXMST.get(TAX_KEY)) st_.TAXMST.clear();
    const InvoiceTotals totals = ComputeInvoiceTotals(lines, st_.INV.SHIPHAND, st_.TAX.TAXRATE);
    const int e = WriteInvoiceAmount(st_, file().record_number(), totals);
    if (e == kInvalidData) return SaveStep::Refuse(std::string(kAmountTooLarge), kShipHandField);
    if (e != kOk) return SaveStep::Stop(e);
    return SaveStep::Go();
  }

  Check check(int field, int key) override {
    switch (field) {
      case kInvoiceNoField:
        return check_number();
      case kSalespersonField:
        return look_up_salesperson();
      case kTaxCodeField:
        return look_up_tax();
      case kDepositField:
        // A new invoice takes its cheque number from the payment.
        if (action() == kAdd) select(kCustCodeField);
        return Check::kNext;
      case kCustCodeField:
        return look_up_customer();
      case kShipCodeField:
        if (st_.INV.SHPCD.blank()) return Check::kNext;
        return look_up_ship_to();
      default:
        (void)key;
        return Check::kNext;
    }
  }

  void on_key(int key) override {
    if (key == ui::kF2) InvoicePrintout(st_);
    if (key == ui::kF3) PackingSlip(st_);
    if (key == ui::kF4) ShipToLabel(st_);
  }

  void on_abandon() override { left_with_ctrl_esc_ = window().key() == ui::kCtrlEsc; }

  // The header is written (in its transaction); then the line items, and
  // for a new invoice the payment taken there.
  bool save() override {
    request_ = action();
    if (write(true) != SaveResult::kWritten) return false;
    if (request_ == kDelete) return true;
    const int64_t recno = saved_recno();
    const bool new_invoice = request_ == kAdd;
    st_.TAX.CD = st_.INV.TAXCD;
    if (!st_.TAXMST.get(TAX_KEY)) st_.TAXMST.clear();
    st_.NewInvoicePending = new_invoice;
    st_.RecordAction = kChange;
    const int key = RunLineItems(st_);
    st_.RecordAction = kDone;
    left_with_ctrl_esc_ = key == ui::kCtrlEsc;
    if (new_invoice) {
      int e = RecordPaymentTaken(st_, recno);
      if (e != kOk) ui::StopWindow(console(), ErrorText(e));
    }
    return true;
  }

  // Inside the save's transaction, after the header's own write: a new
  // invoice takes its number in the counter; a delete takes its lines and
  // steps the counter back, or is refused.
  SaveStep within_save() override {
    if (action() != kDelete) {
      SaveStep amount = amount_follows_lines();
      if (amount.kind != SaveStep::kGo) return amount;
    }
    if (action() == kAdd) {
      // A change whose invoice vanished meanwhile is added again: the
      // counter then only rises, so that it never proposes a number in use.
      const bool keep_higher = request_ != kAdd;
      if (!TakeInvoiceNumber(st_, keep_higher)) return SaveStep::Stop(st_.db.last_error());
      return SaveStep::Go();
    }
    if (action() == kDelete) {
      DeleteRefusal refusal;
      int e = DeleteInvoiceRest(st_, stored_number_, refusal);
      if (e != kOk) return SaveStep::Stop(e);
      if (refusal != DeleteRefusal::kNone)
        return SaveStep::Refuse(std::string(RefusalText(refusal)), kDeleteField);
    }
    return SaveStep::Go();
  }

 public:
  bool left_with_ctrl_esc() const { return left_with_ctrl_esc_; }

 private:
  Check check_number() {
    // Zero is no number; nor is a negative one (the counter would then
    // propose numbers below zero).
    if (st_.INV.INVNO <= 0) {
      beep();
      select(kInvoiceNoField);
      return Check::kNewPass;
    }
    // The lines, receipts and return of an invoice carry its number: it
    // stays what it was stored with.
    if (action() != kAdd && st_.INV.INVNO != stored_number_) {
      st_.INV.INVNO = stored_number_;
      show_all();
      message(kNumberCannotChange);
      select(kInvoiceNoField);
      beep();
      return Check::kNewPass;
    }
    return code_check(kInvoiceNoField, false, INV_NOKEY);
  }

  // Calls a master table as a look-up: true when a record was chosen (it
  // is then in that file's buffer).
  bool look_up(void (*table)(Station&)) {
    const int16_t saved = st_.RecordAction;
    st_.RecordAction = kLookup;
    table(st_);
    const bool chosen = st_.RecordAction == kDone;
    st_.RecordAction = saved;
    console().hide_cursor();
    return chosen;
  }

  Check look_up_salesperson() {
    st_.SLM.CD = st_.INV.SALEPERSON;
    if (st_.SLSMST.get(SLM_KEY)) return Check::kNext;
    if (!look_up(SLSTBL)) return stay(kSalespersonField);
    st_.INV.SALEPERSON = st_.SLM.CD;
    show_all();
    return Check::kNext;
  }

  Check look_up_tax() {
    st_.TAX.CD = st_.INV.TAXCD;
    if (st_.TAXMST.get(TAX_KEY)) return Check::kNext;
    if (!look_up(TAXTBL)) return stay(kTaxCodeField);
    st_.INV.TAXCD = st_.TAX.CD;
    show_all();
    return Check::kNext;
  }

  Check look_up_customer() {
    st_.CST.CD = st_.INV.CSTCD;
    if (!st_.CSTMST.get(CST_KEY)) {
      if (!look_up(CSTTBL)) return stop_run(kCustCodeField);
      st_.INV.CSTCD = st_.CST.CD;
    }
    if (action() == kAdd) st_.INV.TERMS = st_.CST.TERMS.str();  // cut to its 10
    show_all();
    take_screen();
    return Check::kNext;
  }

  Check look_up_ship_to() {
    st_.CST.CD = st_.INV.SHPCD;
    if (st_.CSTMST.get(CST_KEY)) return Check::kNext;
    if (!look_up(CSTTBL)) return stop_run(kShipCodeField);
    st_.INV.SHPCD = st_.CST.CD;
    show_all();
    return Check::kNext;
  }

  Check stay(int field) {
    select(field);
    return Check::kStay;
  }

  // An invoice names customers on file (receivables, statements, the
  // receipt and the printouts read them): a customer look-up left without
  // a choice also ends a Ctrl-Enter run on its field, so that the invoice
  // is not saved with that code. A salesperson or tax code not on file
  // only shows blanks (and a tax rate of 0); their run goes on.
  Check stop_run(int field) {
    select(field);
    return Check::kNewPass;
  }

  Station& st_;
  std::unique_ptr<LookedUp> shown_;
  int32_t stored_number_ = 0;
  int16_t request_ = kDone;  // RecordAction when the save began
  bool left_with_ctrl_esc_ = false;
};

FormDef InvoiceFormDef(Station& st, LookedUp& shown) {
  INVRecord& v = st.INV;
  FormDef d;
  d.rows = 25;
  d.cols = 80;
  d.top = 1;
  d.left = 1;
  d.attr = 0x1F;
  d.frame = std::nullopt;
  d.boxes = {{1, 1, 16, 80, ui::Frame::kDouble, 0}};
  d.texts = {
      {2, 31, "I  N  V  O  I  C  E"},
      {4, 9, "Invoice No :"},
      {4, 52, "Date       :"},
      {5, 9, "Prchs Ord #:"},
      {6, 9, "Salesperson:"},
      {6, 21, "[   ]"},
      {6, 52, "Terms      :"},
      {7, 9, "Ship Via   :"},
      {7, 52, "Ship & Hand:"},
      {8, 9, "Tax Code   :"},
      {8, 21, "[  ]"},
      {8, 56, "Deposit:"},
      {9, 9, "Chq #/Cash :"},
      {10, 9, "Cust Code  :"},
      {10, 21, "[      ]"},
      {11, 9, "Ship Code  :"},
      {11, 21, "[      ]"},
      {12, 34, "R E M A R K S"},
      {15, 18, "Press  <Ctrl_Esc>   for  the invoice table"},
  };
  d.input_attr = 0x70;
  d.status_row = 1;
  d.status_col = 26;
  d.fields = {
      FormField::Empty(11, 62),
      FormField::Entry(4, 21, ui::Bind(v.INVNO), Picture::Number(6, 0), "INVINVNO"),
      FormField::Entry(4, 64, ui::Bind(v.DATE), Picture::DatePic(), "INVDATE"),
      FormField::Entry(5, 21, ui::Bind(v.CSTPURNO), Picture::Text(20), "CSTPURNO"),
      FormField::Entry(6, 22, ui::Bind(v.SALEPERSON), Picture::Upper(3), "INVSMAN"),
      FormField::Entry(7, 21, ui::Bind(v.SHPVIA), Picture::Text(15), "INVSHPVI"),
      FormField::Entry(7, 64, ui::Bind(v.SHIPHAND), Picture::Number(7, 2), "INVSHPHN"),
      FormField::Entry(8, 22, ui::Bind(v.TAXCD), Picture::Upper(2), "INVTXCD"),
      FormField::Entry(8, 64, ui::Bind(v.DEPOSIT), Picture::Number(10, 2), "INVDEPOS"),
      FormField::Entry(9, 21, ui::Bind(v.CHQNO), Picture::Text(6), "INVCHKNO"),
      FormField::Entry(10, 22, ui::Bind(v.CSTCD), Picture::Upper(6), "INVCSTCD"),
      FormField::Entry(11, 22, ui::Bind(v.SHPCD), Picture::Upper(6), "INVSHPCD"),
      FormField::Entry(13, 10, ui::Bind(v.REMARKS), Picture::Text(60), "INVREM"),
      FormField::Entry(6, 64, ui::Bind(v.TERMS), Picture::Text(10), "INVTERMS"),
      FormField::Empty(6, 75),
      FormField::KeyWait(6, 75),
  };
  d.save_field = kCompletionField;
  d.delete_field = kDeleteField;
  d.code_field = kInvoiceNoField;
  d.keys = {ui::kF2, ui::kF3, ui::kF4};
  d.shows = {
      {6, 27, ui::Bind(shown.salesperson), Picture::Text(20)},
      {8, 26, ui::Bind(shown.tax_area), Picture::Text(20)},
      {8, 47, ui::Bind(shown.tax_rate), Picture::Number(7, 4)},
      {10, 31, ui::Bind(shown.customer), Picture::Text(30)},
      {11, 31, ui::Bind(shown.ship_to), Picture::Text(30)},
  };
  d.added_text = "Invoice will be Added";
  d.changed_text = "Invoice will be Changed";
  d.delete_text = "Press Enter to Delete";
  d.duplicate_is_refused = true;
  return d;
}

}  // namespace

std::unique_ptr<UpdateForm> OpenInvoiceForm(Station& st) {
  auto shown = std::make_unique<LookedUp>();
  FormDef def = InvoiceFormDef(st, *shown);
  auto form = std::make_unique<InvoiceForm>(st, std::move(def), std::move(shown));
  form->open_invoice();
  return form;
}

bool RunInvoiceForm(Station& st) {
  auto shown = std::make_unique<LookedUp>();
  FormDef def = InvoiceFormDef(st, *shown);
  InvoiceForm form(st, std::move(def), std::move(shown));
  form.open_invoice();
  form.run();
  return form.left_with_ctrl_esc();
}

void INVFRM(Station& st) { RunInvoiceForm(st); }

}  // namespace inv
