// Sales returns: SLSRTNTBL, the list of returns, and SLSRTNFRM, the form
// for one return header. A new return takes the lines of its invoice as
// its items when it is saved; every saved add or change opens the return's
// item list (return_items.cpp).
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

// An invoice has at most one return (SRE:INVKEY is unique).
constexpr std::string_view kInvoiceHasReturn = "INVOICE ALREADY HAS A RETURN";
constexpr std::string_view kInvoiceNotOnFile = "INVOICE NOT ON FILE";

enum ReturnField : int {
  kFirstField = 1,
  kNumberField = 2,
  kDateField = 3,
  kInvoiceField = 4,
  kTaxField = 5,
  kChequeField = 6,
  kCustomerField = 7,
  kRemarksField = 8,
  kSaveField = 9,
  kDeleteField = 10,
};

void ReturnPrintout(Station& st) { CallPrintout(st, st.printouts.SLSRTNPRT, "Sales return print"); }

// What the return form shows beside its fields: the customer's name (the
// tax code's county comes from TAX, which the item list reads the rate
// from).
struct ReturnView {
  CSTRecord customer;
};

FormDef ReturnFormDef(Station& st, ReturnView& view) {
  SRERecord& s = st.SRE;
  FormDef d;
  d.rows = 8;
  d.cols = 68;
  d.top = 1;
  d.left = 6;
  d.attr = 0x3F;
  d.frame = ui::Frame::kSingle;
  d.texts = {
      {2, 2, "Sales Return No:"}, {2, 52, "Date :"},          {3, 2, "Inv. No.       :"},
      {3, 29, "Tax Code   :"},    {4, 2, "Cheque Number  :"}, {5, 2, "Customer Code  :"},
      {6, 2, "Customer Name  :"}, {7, 2, "Remarks        :"},
  };
  d.input_attr = 0x70;
  d.status_row = 1;
  d.status_col = 21;
  d.fields = {
      FormField::Empty(1, 2),
      FormField::Entry(2, 19, ui::Bind(s.SRNO), Picture::Number(6, 0), "SRESRNO"),
      FormField::Entry(2, 59, ui::Bind(s.DT), Picture::DatePic(), "SREDT"),
      FormField::Entry(3, 19, ui::Bind(s.INVNO), Picture::Number(6, 0), "SREINVNO"),
      FormField::Entry(3, 44, ui::Bind(s.TAXCD), Picture::Upper(2), "SRETAXCD"),
      FormField::Entry(4, 18, ui::Bind(s.CHQNO), Picture::Text(6), "SRECHKNO"),
      FormField::Entry(5, 18, ui::Bind(s.CSTCD), Picture::Upper(6), "SRECSTCD"),
      FormField::Entry(7, 18, ui::Bind(s.REMARK), Picture::Text(50), "SREREMAR"),
      FormField::Empty(1, 66),
      FormField::KeyWait(1, 66),
  };
  d.shows = {
      {3, 47, ui::Bind(st.TAX.COUNTYNM), Picture::Text(20)},
      {6, 18, ui::Bind(view.customer.NAME), Picture::Text(30)},
  };
  d.save_field = kSaveField;
  d.delete_field = kDeleteField;
  d.code_field = kNumberField;
  d.keys = {ui::kF2};
  return d;
}

class ReturnForm : private ReturnView, public UpdateForm {
 public:
  explicit ReturnForm(Station& st)
      : UpdateForm(st.console, st.SRETURN, st.RecordAction, st.StatusMessage,
                   ReturnFormDef(st, *this)),
        st_(st) {}

  void start() {
    SRERecord& s = st_.SRE;
    adding_ = action() == kAdd;
    if (adding_) s.DT = st_.console.today();
    open();
    if (adding_) {
      s.SRNO = CounterNow(st_, Counter::kReturn) + 1;
      show_all();
    }
  }

 protected:
  Check check(int field, int) override {
    SRERecord& s = st_.SRE;
    switch (field) {
      case kNumberField:
        return code_check(kNumberField, s.SRNO == 0, SRE_KEY);
      case kInvoiceField:
        return check_invoice();
      case kTaxField:
        return check_tax();
      case kCustomerField:
        return check_customer();
      default:
        return Check::kNext;
    }
  }

  void on_key(int key) override {
    if (key == ui::kF2) {
      take_screen();
      ReturnPrintout(st_);
    }
  }

  void start_pass() override {
    (void)TaxRateOf(st_, st_.SRE.TAXCD);
    customer = LookUpCustomer(st_, st_.SRE.CSTCD);
  }

  // The records a return moves besides its header, in the save's
  // transaction.
  SaveStep within_save() override {
    switch (action()) {
      case kAdd:
        return save_addition();
      case kChange:
        return save_change();
      case kDelete:
        return save_deletion();
      default:
        return SaveStep::Go();
    }
  }

  // Another station added a return with this number, or for this
  // invoice, since they were checked: back to that field, nothing written.
  SaveStep before_record_write() override {
    if (action() == kDelete) return SaveStep::Go();
    if (key_taken(SRE_KEY))
      return SaveStep::Refuse(std::string(kCreatesDuplicateKey), kNumberField);
    if (key_taken(SRE_INVKEY))
      return SaveStep::Refuse(std::string(kInvoiceHasReturn), kInvoiceField);
    return SaveStep::Go();
  }

  void save_ended(bool written) override {
    if (!written) (void)ReadSetup(st_);
  }

  // A saved add or change opens the return's items.
  bool save() override {
    const bool deleting = action() == kDelete;
    if (write(true) != SaveResult::kWritten) return false;
    if (!deleting) {
      st_.RecordAction = kChange;
      SLSRTNITMTBL(st_);
    }
    st_.RecordAction = kDone;
    return true;
  }

 private:
  // The invoice must be on file and have no other return; its customer and
  // tax code become the return's.
  Check check_invoice() {
    SRERecord& s = st_.SRE;
    if (const int err = ReadInvoice(st_, s.INVNO); err != kOk) {
      // A beep alone leaves the operator guessing why the number is refused.
      message(err == kRecordNotFound ? std::string(kInvoiceNotOnFile) : ErrorText(err));
      beep();
      select(kInvoiceField);
      return Check::kNewPass;
    }
    if (key_taken(SRE_INVKEY)) {
      message(kInvoiceHasReturn);
      beep();
      select(kInvoiceField);
      return Check::kNewPass;
    }
    s.CSTCD = st_.INV.CSTCD.str();
    s.TAXCD = st_.INV.TAXCD.str();
    show_all();
    return Check::kNext;
  }

  Check check_tax() {
    SRERecord& s = st_.SRE;
    st_.TAX = TAXRecord();
    st_.TAX.CD = s.TAXCD.str();
    if (!s.TAXCD.blank() && st_.TAXMST.get(TAX_KEY)) return Check::kNext;
    const int16_t action = st_.RecordAction;
    st_.RecordAction = kLookup;
    TAXTBL(st_);
    const bool chosen = st_.RecordAction == kDone;
    st_.RecordAction = action;
    if (chosen) s.TAXCD = st_.TAX.CD.str();
    show_all();
    if (!chosen) select(kTaxField);
    return chosen ? Check::kNext : Check::kStay;
  }

  Check check_customer() {
    SRERecord& s = st_.SRE;
    st_.CST = CSTRecord();
    st_.CST.CD = s.CSTCD.str();
    if (!s.CSTCD.blank() && st_.CSTMST.get(CST_KEY)) return Check::kNext;
    const int16_t action = st_.RecordAction;
    st_.RecordAction = kLookup;
    CSTTBL(st_);
    const bool chosen = st_.RecordAction == kDone;
    st_.RecordAction = action;
    if (chosen) s.CSTCD = st_.CST.CD.str();
    show_all();
    if (!chosen) select(kCustomerField);
    return chosen ? Check::kNext : Check::kStay;
  }

  static SaveStep Result(int err) { return err == kOk ? SaveStep::Go() : SaveStep::Stop(err); }

  // A new return: the counter set to its number, its invoice's lines as
  // its items (unless it has items already), their net amount stored in
  // the return and as its invoice's returned amount.
  SaveStep save_addition() {
    SRERecord& s = st_.SRE;  // as just added
    if (ReadInvoice(st_, s.INVNO) != kOk)
      return SaveStep::Refuse(ErrorText(kRecordNotFound), kInvoiceField);
    // A return written again under its old number (a change whose return
    // another station deleted meanwhile) only raises the counter.
    int err = adding_ ? SetCounter(st_, Counter::kReturn, s.SRNO)
                      : RaiseCounter(st_, Counter::kReturn, s.SRNO);
    if (err != kOk) return SaveStep::Stop(err);
    if (!ReturnHasItems(st_, s.SRNO)) {
      if (int e = CopyInvoiceLines(st_, s.INVNO, s.SRNO); e != kOk) return SaveStep::Stop(e);
    }
    const double rate = TaxRateOf(st_, s.TAXCD);
    if (!StoreReturnAmount(ComputeReturnTotals(ReturnItemsSum(st_, s.SRNO), rate), s.SREAMT))
      return SaveStep::Stop(kInvalidData);
    if (!st_.SRETURN.change()) return SaveStep::Stop(st_.db.last_error());
    return Result(SetAmountReturned(st_, s.INVNO, s.SREAMT));
  }

  // A changed return: a new number takes its items along; when it names
  // another invoice, the returned amount moves from the old invoice to the
  // new one.
  SaveStep save_change() {
    const SRERecord& s = st_.SRE;  // as written
    const SRERecord before = stored_copy();
    if (before.SRNO != s.SRNO) {
      if (int err = RenumberReturnItems(st_, before.SRNO, s.SRNO); err != kOk)
        return SaveStep::Stop(err);
    }
    if (before.INVNO != s.INVNO) {
      if (ReadInvoice(st_, s.INVNO) != kOk)
        return SaveStep::Refuse(ErrorText(kRecordNotFound), kInvoiceField);
      if (int err = SetAmountReturned(st_, before.INVNO, Decimal<9, 2>()); err != kOk)
        return SaveStep::Stop(err);
    }
    return Result(SetAmountReturned(st_, s.INVNO, s.SREAMT));
  }

  // A deleted return: its items go, its invoice's returned amount is
  // cleared, and the last number issued is given back.
  SaveStep save_deletion() {
    const SRERecord& s = st_.SRE;  // as it was stored
    if (int err = DeleteReturnItems(st_, s.SRNO); err != kOk) return SaveStep::Stop(err);
    if (int err = SetAmountReturned(st_, s.INVNO, Decimal<9, 2>()); err != kOk)
      return SaveStep::Stop(err);
    return Result(GiveBackCounter(st_, Counter::kReturn, s.SRNO));
  }

  // The return as the form showed it when it opened (or as another station
  // had stored it when the save last found it changed).
  SRERecord stored_copy() {
    const SRERecord now = st_.SRE;
    restore_copy();
    const SRERecord before = st_.SRE;
    st_.SRE = now;
    return before;
  }

  Station& st_;
  bool adding_ = false;
};

ui::BrowseDef ReturnTableDef(Station& st, CSTRecord& name) {
  SRERecord& s = st.SRE;
  ui::BrowseDef d;
  d.rows = 22;
  d.cols = 51;
  d.attr = 0x1F;
  d.help_id = "SRETTBL";
  d.frame = ui::Frame::kSingle;
  d.texts = {
      {1, 14, "S A L E S   R E T U R N S"},
      {2, 3, "S R No    Date    Customer Name"},
      {21, 2, "Ins-Add     Ent-Edit      F2-Print     Del-Delete"},
  };
  d.page_row = 4;
  d.page_rows = 16;
  d.page_col = 2;
  d.page_width = 49;
  d.columns = {
      {3, ui::Bind(s.SRNO), Picture::Number(6, 0)},
      {11, ui::Bind(s.DT), Picture::DatePic()},
      {20, ui::Bind(name.NAME), Picture::Text(30)},
  };
  d.key = SRE_KEY;
  d.unreadable = [&st](int error) { st.StatusMessage = ErrorText(error); };
  d.row = [&st, &name] { name = LookUpCustomer(st, st.SRE.CSTCD); };
  d.keys = {{ui::kF2, [&st] { ReturnPrintout(st); }}};
  d.form = [&st] { SLSRTNFRM(st); };
  return d;
}

}  // namespace

std::unique_ptr<UpdateForm> OpenReturnForm(Station& st) {
  auto form = std::make_unique<ReturnForm>(st);
  form->start();
  return form;
}

void SLSRTNFRM(Station& st) { OpenReturnForm(st)->run(); }

void SLSRTNTBL(Station& st) {
  CSTRecord name;
  ui::BrowseTable table(st.console, st.SRETURN, st.RecordAction, ReturnTableDef(st, name));
  table.run();
}

}  // namespace inv
