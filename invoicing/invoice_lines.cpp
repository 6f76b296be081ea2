// INVITMTBL, the line items of one invoice with the totals, INVITMFRM, the
// form for one line, and the payment window of a new invoice.
#include "invoicing/invoice_lines.h"

#include <memory>
#include <utility>

#include "invoicing/invoice_saves.h"
#include "invoicing/invoicing.h"
#include "invoicing/money.h"
#include "masters/masters.h"
#include "ui/browse.h"
#include "ui/form.h"

namespace inv {

namespace {

using ui::Picture;

constexpr std::string_view kAmountTooLarge = "INVOICE AMOUNT TOO LARGE";
constexpr std::string_view kInvoiceGone = "INVOICE DELETED MEANWHILE";
constexpr std::string_view kAmountAboveBalance = "Amt is > (Inv Amt - Deposit)";

void InvoicePrintout(Station& st) { CallPrintout(st, st.printouts.INVPRT, "Invoice printout"); }
void PackingSlip(Station& st) { CallPrintout(st, st.printouts.PCKSLP, "Packing slip"); }
void ShipToLabel(Station& st) { CallPrintout(st, st.printouts.BILLTO, "Ship-to label"); }

// ------------------------------------------------------------ line form

enum LineField : int {
  kLineHidden = 1,
  kItemCodeField = 2,
  kQuantityField = 3,
  kRateField = 4,
  kDiscountField = 5,
  kNoteField = 6,
  kLineCompletion = 7,
  kLineDelete = 8,
};

class LineForm : public UpdateForm {
 public:
  LineForm(Station& st, FormDef def, double tax_rate)
      : UpdateForm(st.console, st.INVITM, st.RecordAction, st.StatusMessage, std::move(def)),
        st_(st),
        tax_rate_(tax_rate) {}

  void open_line() {
    open();
    st_.INI.INVNO = st_.INV.INVNO;
    show_all();
  }

 protected:
  // Every pass: the item's name beside its code.
  void start_pass() override {
    window().update();
    st_.ITM.CDGRP = st_.INI.ITMCDGRP;
    if (!st_.ITMMST.get(ITM_KEY)) st_.ITMMST.clear();
  }

  Check check(int field, int) override {
    if (field != kItemCodeField) return Check::kNext;
    st_.ITM.CDGRP = st_.INI.ITMCDGRP;
    if (!st_.ITMMST.get(ITM_KEY)) {
      const int16_t saved = st_.RecordAction;
      st_.RecordAction = kLookup;
      ITMTBL(st_);
      const bool chosen = st_.RecordAction == kDone;
      st_.RecordAction = saved;
      console().hide_cursor();
      // Left without a choice: the cursor is back on the code, and a
      // Ctrl-Enter run ends there, so that no line is saved for an item
      // not on file.
      if (!chosen) {
        select(kItemCodeField);
        return Check::kNewPass;
      }
      st_.INI.ITMCDGRP = st_.ITM.CDGRP;
    }
    // A changed line keeps its rate when its item changes.
    if (action() == kAdd) st_.INI.RATE = st_.ITM.RATE;
    show_all();
    return Check::kNext;
  }

  void on_key(int key) override {
    if (key == ui::kF2) InvoicePrintout(st_);
    if (key == ui::kF3) PackingSlip(st_);
    if (key == ui::kF4) ShipToLabel(st_);
  }

  // Inside the line's transaction, after the line's own write: the invoice
  // amount follows its lines, so that a stored invoice always matches them.
  // An amount that does not fit is refused.
  SaveStep within_save() override {
    const int32_t invno = st_.INI.INVNO;
    double lines = 0;
    if (int e = StoredLinesTotal(st_.db, invno, lines); e != kOk) return SaveStep::Stop(e);
    const INVRecord inv = st_.INV;
    const int64_t recno = InvoiceRecordNumber(st_, invno);
    // Another station deleted the invoice meanwhile: no line without it.
    if (recno == 0) return SaveStep::Refuse(std::string(kInvoiceGone), kItemCodeField);
    const auto totals = ComputeInvoiceTotals(lines, st_.INV.SHIPHAND, tax_rate_);
    const int e = WriteInvoiceAmount(st_, recno, totals);
    if (e == kInvalidData) {
      st_.INV = inv;
      return SaveStep::Refuse(std::string(kAmountTooLarge), kQuantityField);
    }
    if (e != kOk) return SaveStep::Stop(e);
    return SaveStep::Go();
  }

 private:
  Station& st_;
  double tax_rate_;
};

FormDef LineFormDef(Station& st) {
  INIRecord& l = st.INI;
  FormDef d;
  d.rows = 8;
  d.cols = 80;
  d.attr = 0x1F;
  d.frame = ui::Frame::kSingle;
  d.texts = {
      {2, 63, "Quantity"}, {3, 4, "Item Code"}, {3, 30, "Item Name/Serial No"},
      {3, 58, "Sold"},     {3, 67, "Rate"},     {3, 75, "Disc."},
      {7, 3, "NOTE:"},
  };
  d.input_attr = 0x70;
  d.status_row = 1;
  d.status_col = 27;
  d.fields = {
      FormField::Empty(5, 52),
      FormField::Entry(5, 4, ui::Bind(l.ITMCDGRP), Picture::Upper(20), "INIITMCD"),
      FormField::Entry(5, 56, ui::Bind(l.QTY), Picture::Number(8, 2), "INIQTY"),
      FormField::Entry(5, 65, ui::Bind(l.RATE), Picture::Number(8, 3), "INIRATE"),
      FormField::Entry(5, 75, ui::Bind(l.DISC), Picture::Number(5, 2), "INIDISC"),
      FormField::Entry(7, 9, ui::Bind(l.NOTE), Picture::Text(70), ""),
      FormField::Empty(7, 79),
      FormField::KeyWait(6, 36),
  };
  d.save_field = kLineCompletion;
  d.delete_field = kLineDelete;
  d.code_field = kItemCodeField;
  d.keys = {ui::kF2, ui::kF3, ui::kF4};
  d.shows = {{5, 30, ui::Bind(st.ITM.DESC1), Picture::Text(25)}};
  return d;
}

// ------------------------------------------------------- payment window

enum PaymentField : int {
  kPaymentHidden = 1,
  kModeField = 2,
  kChequeNoField = 3,
  kAmountField = 4,
  kPaymentCompletion = 5,
};

class PaymentWindow : public UpdateForm {
 public:
  PaymentWindow(Station& st, FormDef def)
      : UpdateForm(st.console, st.RECD, no_action_, status_, std::move(def)), st_(st) {}

  // Runs the window: true when a payment was entered (REC holds it).
  bool ask() {
    st_.REC.CHQNO = st_.INV.CHQNO;
    (void)st_.REC.AMTRECD.set_units(st_.INV.INVAMT.units - st_.INV.DEPOSIT.units);
    st_.REC.CHK_CASH = "";
    open();
    run();
    last_key_ = window_key_;
    return completed_;
  }
  int last_key() const { return last_key_; }

 protected:
  Check check(int field, int key) override {
    window_key_ = key;
    // The message of a refused amount stands until a field is completed.
    window().text(2, 12, std::string(kAmountAboveBalance.size(), ' '));
    switch (field) {
      case kModeField:
        if (st_.REC.CHK_CASH == "C") {
          select(kAmountField);
          return Check::kNext;
        }
        if (st_.REC.CHK_CASH == "K" || st_.REC.CHK_CASH == "G") return Check::kNext;
        beep();
        beep();
        select(kModeField);
        return Check::kNewPass;
      case kAmountField:
        if (st_.REC.AMTRECD.units > st_.INV.INVAMT.units - st_.INV.DEPOSIT.units) {
          beep();
          window().text(2, 12, kAmountAboveBalance);
          select(kAmountField);
          return Check::kNewPass;
        }
        return Check::kNext;
      default:
        return Check::kNext;
    }
  }

  bool save() override {
    completed_ = true;
    end(false);
    return true;
  }

  void on_abandon() override { window_key_ = window().key(); }

 private:
  Station& st_;
  int16_t no_action_ = kDone;
  Text<30> status_;
  bool completed_ = false;
  int window_key_ = 0;
  int last_key_ = 0;
};

FormDef PaymentWindowDef(Station& st) {
  RECRecord& r = st.REC;
  FormDef d;
  d.rows = 8;
  d.cols = 50;
  d.top = 14;
  d.left = 16;
  d.attr = 0x4F;
  d.frame = ui::Frame::kDouble;
  d.texts = {
      {3, 3, "Payment mode :"},
      {3, 20, "C - Cash K - Check G - Charge"},
      {4, 6, "Check No."},
      {5, 3, "Amount Received"},
      {7, 6, "[<Esc> - Record Invoice with No Payment]"},
  };
  d.input_attr = 0x70;
  d.fields = {
      FormField::Empty(3, 10),
      FormField::Entry(3, 18, ui::Bind(r.CHK_CASH), Picture::Upper(1), "PAYMODE"),
      FormField::Entry(4, 23, ui::Bind(r.CHQNO), Picture::Text(6), "PAYCHQNO"),
      FormField::Entry(5, 23, ui::Bind(r.AMTRECD), Picture::Number(10, 2), "PAYAMT"),
      FormField::Empty(5, 44),
  };
  d.save_field = kPaymentCompletion;
  d.code_field = kModeField;
  return d;
}

// No payment: what REC holds when none was taken.
void ClearPayment(RECRecord& r) {
  r.CHK_CASH = "";
  r.CHQNO = "";
  r.AMTRECD.units = 0;
}

// ------------------------------------------------------------ line table

// Window rows of the totals and the columns of their values.
struct TotalLine {
  int row;
  std::string label;  // ends in a colon at column 66
  int col;
  int width;
};
const TotalLine kSubTotal{11, "S u b   T o t a l", 69, 10};
const TotalLine kTaxAmount{12, "Add: T a x   A m o u n t", 70, 9};
const TotalLine kShipping{13, "Add: S h i p p i n g   &   H a n d l i n g", 70, 9};
const TotalLine kInvoiceAmount{14, "I N V O I C E   A M O U N T", 69, 10};

ui::BrowseText LabelOf(const TotalLine& t) {
  return {t.row, 66 - static_cast<int>(t.label.size()), t.label + ":"};
}

class LineItems {
 public:
  explicit LineItems(Station& st)
      : st_(st),
        invno_(st.INV.INVNO),
        inv_recno_(InvoiceRecordNumber(st, st.INV.INVNO)),
        tax_rate_(st.TAX.TAXRATE) {}

  // Runs the table; the key that closed it.
  int run() {
    ClearPayment(st_.REC);
    st_.StatusMessage = "";  // the header form's message is not the table's
    ui::BrowseTable table(st_.console, st_.INVITM, st_.RecordAction, def());
    table_ = &table;
    table.run();
    table_ = nullptr;
    list_.empty();
    return table.last_key();
  }

 private:
  ui::BrowseDef def() {
    INIRecord& l = st_.INI;
    ui::BrowseDef d;
    d.rows = 15;
    d.cols = 80;
    d.top = 11;
    d.left = 1;
    d.attr = 0x1F;
    d.help_id = "INVITMTBL";
    d.separators = {3, 10};
    d.texts = {
        {2, 4, "Item Code"}, {2, 23, "Item Name"},    {2, 51, "Qty"},     {2, 59, "Rate"},
        {2, 64, "Disc."},    {2, 74, "Amount"},       LabelOf(kSubTotal), LabelOf(kTaxAmount),
        LabelOf(kShipping),  LabelOf(kInvoiceAmount),
    };
    d.page_row = 4;
    d.page_rows = 6;
    d.page_col = 2;
    d.page_width = 78;
    d.columns = {
        {2, ui::Bind(l.ITMCDGRP), Picture::Text(20)},
        {23, ui::Bind(item_name_), Picture::Text(23)},
        {46, ui::Bind(l.QTY), Picture::Number(8, 2)},
        {55, ui::Bind(l.RATE), Picture::Number(8, 3)},
        {64, ui::Bind(l.DISC), Picture::Number(5, 2)},
        {70, ui::Bind(amount_), Picture::Number(10, 2)},
    };
    d.empty_row = 14;
    d.empty_col = 77;
    d.list = &list_;
    d.load = [this] { load(); };
    d.list_written = [this](int16_t request) {
      const int64_t recno = st_.INVITM.record_number();
      if (request == kAdd) append(recno);
      if (request == kDelete && list_.find_record(recno) != 0) list_.remove_current();
    };
    d.row = [this] { fill_row(); };
    d.each_pass = [this] { totals_pass(); };
    d.unreadable = [this](int error) { st_.StatusMessage = ErrorText(error); };
    d.form = [this] {
      OpenLineForm(st_, tax_rate_)->run();
      // "Record will be Added" and the form's other messages were the
      // form's; the table shows only its own.
      st_.StatusMessage = "";
    };
    d.keys = {{ui::kF2, [this] { InvoicePrintout(st_); }},
              {ui::kF3, [this] { PackingSlip(st_); }},
              {ui::kF4, [this] { ShipToLabel(st_); }}};
    return d;
  }

  void append(int64_t recno) {
    int e = list_.append({{static_cast<int64_t>(invno_)}, recno});
    if (e != kOk) {
      st_.StatusMessage = ErrorText(e);
      st_.console.beep();
    }
  }

  // Every line of the invoice, in INI:INVNOKEY order.
  void load() {
    list_.empty();
    st_.INI.INVNO = invno_;
    st_.INVITM.set_at(INI_INVNOKEY);
    while (st_.INVITM.next() && st_.INI.INVNO == invno_) append(st_.INVITM.record_number());
    st_.INVITM.clear();
  }

  void fill_row() {
    st_.ITM.CDGRP = st_.INI.ITMCDGRP;
    item_name_ = st_.ITMMST.get(ITM_KEY) ? st_.ITM.DESC1.str() : "";
    amount_ = LineAmount(st_.INI);
  }

  // After every key: the totals from the lines as stored, shown, and the
  // invoice amount written to the invoice.
  void totals_pass() {
    double sub = 0;
    {
      // One read transaction for all the lines rather than one per line.
      ReadSnapshot snapshot = st_.db.read_snapshot();
      for (size_t pos = 1; pos <= list_.count(); ++pos) {
        const ui::ListEntry* e = list_.at(pos);
        if (st_.INVITM.get_number(e->recno) && st_.INI.INVNO == invno_) sub += LineAmount(st_.INI);
      }
    }
    st_.INVITM.clear();
    store_amount(ComputeInvoiceTotals(sub, st_.INV.SHIPHAND, tax_rate_));
    // Shown with the shipping as stored (another station may have changed
    // it; the store re-read the invoice).
    const auto t = ComputeInvoiceTotals(sub, st_.INV.SHIPHAND, tax_rate_);
    show_total(kSubTotal, t.subtotal);
    show_total(kTaxAmount, t.tax);
    show_total(kShipping, t.shiphand);
    show_total(kInvoiceAmount, t.amount);
    // The message line sits in the top of the frame.
    ui::Window& w = *table_->window();
    if (st_.StatusMessage.blank())
      w.text(1, 26, std::string(30, '\xC4'));
    else
      w.text(1, 26, ui::Centre(st_.StatusMessage.str(), 30));
    st_.StatusMessage = "";
  }

  void show_total(const TotalLine& t, double value) {
    table_->window()->text(t.row, t.col, Picture::Number(t.width, 2).FormatNumber(value));
  }

  void store_amount(const InvoiceTotals& totals) {
    if (inv_recno_ == 0) return;
    Transaction tx = st_.db.transaction();
    int e = tx.active() ? WriteInvoiceAmount(st_, inv_recno_, totals) : st_.db.last_error();
    if (e == kOk && !tx.commit()) e = st_.db.last_error();
    if (e == kInvalidData) {
      st_.StatusMessage = kAmountTooLarge;
      st_.console.beep();
    } else if (e == kRecordNotFound) {
      // Another station deleted the invoice (and its lines) meanwhile.
      st_.StatusMessage = kInvoiceGone;
      st_.console.beep();
    } else if (e != kOk) {
      st_.StatusMessage = ErrorText(e);
      st_.console.beep();
    }
  }

  Station& st_;
  const int32_t invno_;
  const int64_t inv_recno_;
  const double tax_rate_;
  ui::MemoryList list_;
  ui::BrowseTable* table_ = nullptr;
  Text<23> item_name_;
  double amount_ = 0;
};

}  // namespace

int64_t InvoiceRecordNumber(Station& st, int32_t invno) {
  const INVRecord kept = st.INV;
  st.INV.INVNO = invno;
  int64_t recno = st.INVOICE.get(INV_NOKEY) ? st.INVOICE.record_number() : 0;
  st.INV = kept;
  return recno;
}

bool AskPaymentTaken(Station& st, int* last_key) {
  PaymentWindow w(st, PaymentWindowDef(st));
  bool paid = w.ask();
  if (!paid) ClearPayment(st.REC);
  if (last_key) *last_key = w.last_key();
  return paid;
}

std::unique_ptr<UpdateForm> OpenLineForm(Station& st, double tax_rate) {
  auto form = std::make_unique<LineForm>(st, LineFormDef(st), tax_rate);
  form->open_line();
  return form;
}

int RunLineItems(Station& st) {
  int key = LineItems(st).run();
  if (key != ui::kCtrlEsc && st.NewInvoicePending) AskPaymentTaken(st, &key);
  return key;
}

void INVITMTBL(Station& st) { RunLineItems(st); }

void INVITMFRM(Station& st) { OpenLineForm(st, st.TAX.TAXRATE)->run(); }

}  // namespace inv
