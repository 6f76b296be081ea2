// The items of a sales return: SLSRTNITMTBL, the eight-row list of the
// return's items with the totals block under it, and SLSRTNITMFRM, the form
// for one item. The list keeps the return's net amount SRE:SREAMT, and
// with it the invoice's INV:AMTRET, up to date after every key.
#include <memory>
#include <string>

#include "invoicing/money.h"
#include "masters/masters.h"
#include "payments/ledger.h"
#include "payments/payments.h"
#include "ui/browse.h"
#include "ui/form.h"
#include "ui/memory_list.h"

namespace inv {

namespace {

using ui::Picture;

enum ItemField : int {
  kFirstField = 1,
  kCodeField = 2,
  kQuantityField = 3,
  kRateField = 4,
  kDiscountField = 5,
  kSaveField = 6,
  kDeleteField = 7,
};

constexpr std::string_view kReturnDeleted = "RETURN DELETED MEANWHILE";
constexpr std::string_view kReturnTooLarge = "RETURN AMOUNT TOO LARGE";

// The item code shows its first 12 characters.
constexpr size_t kCodeShown = 12;

void ReturnPrintout(Station& st) { CallPrintout(st, st.printouts.SLSRTNPRT, "Sales return print"); }

// What the item form shows and edits beside the record: the code as
// shown, the item's name.
struct ItemFormView {
  Text<kCodeShown> code;
  ITMRecord item;
};

// The item with code `code`, blank when not on file; ITM is left as it was.
ITMRecord LookUpItem(Station& st, const Text<20>& code) {
  ITMRecord keep = st.ITM;
  st.ITM = ITMRecord();
  st.ITM.CDGRP = code.str();
  ITMRecord found;
  if (!code.blank() && st.ITMMST.get(ITM_KEY)) found = st.ITM;
  st.ITM = keep;
  return found;
}

FormDef ItemFormDef(ItemFormView& view, SLIRecord& l) {
  FormDef d;
  d.rows = 5;
  d.cols = 80;
  d.attr = 0x3F;
  d.frame = ui::Frame::kSingle;
  d.texts = {
      {2, 4, "Item Code      Item name               Quantity          Rate    Discount"},
      {4, 76, "%"},
  };
  d.input_attr = 0x70;
  d.status_row = 1;
  d.status_col = 25;
  d.fields = {
      FormField::Empty(3, 2),
      FormField::Entry(4, 4, ui::Bind(view.code), Picture::Upper(12), "SLIITMCD"),
      FormField::Entry(4, 44, ui::Bind(l.QTY), Picture::Number(8, 2), "SLIQTY"),
      FormField::Entry(4, 58, ui::Bind(l.RATE), Picture::Number(8, 3), "SLIRATE"),
      FormField::Entry(4, 71, ui::Bind(l.DISC), Picture::Number(5, 2), "INIDISC"),
      FormField::Empty(3, 78),
      FormField::KeyWait(3, 78),
  };
  d.shows = {{4, 17, ui::Bind(view.item.DESC1), Picture::Text(25)}};
  d.save_field = kSaveField;
  d.delete_field = kDeleteField;
  d.code_field = kCodeField;
  d.keys = {ui::kF2};
  return d;
}

class ReturnItemForm : private ItemFormView, public UpdateForm {
 public:
  explicit ReturnItemForm(Station& st)
      : UpdateForm(st.console, st.SRETITM, st.RecordAction, st.StatusMessage,
                   ItemFormDef(*this, st.SLI)),
        st_(st) {}

  void start() {
    st_.SLI.SRNO = st_.SRE.SRNO;
    open();
    // A change waits on the quantity at once, past the first field whose
    // completion would have set the status: it is set here.
    if (action() == kChange) {
      message(kRecordWillBeChanged);
      select(kQuantityField);
    }
  }

 protected:
  // The code field shows the first 12 characters of the code; a longer
  // code stays whole unless those characters are retyped.
  void record_to_screen() override {
    code = std::string(st_.SLI.ITMCDGRP.raw().substr(0, kCodeShown));
  }
  void screen_to_record() override {
    if (code.raw() != st_.SLI.ITMCDGRP.raw().substr(0, kCodeShown)) st_.SLI.ITMCDGRP = code.str();
  }
  void start_pass() override { item = LookUpItem(st_, st_.SLI.ITMCDGRP); }

  Check check(int field, int) override {
    if (field != kCodeField) return Check::kNext;
    screen_to_record();  // the code as typed, into the record
    SLIRecord& l = st_.SLI;
    st_.ITM = ITMRecord();
    st_.ITM.CDGRP = l.ITMCDGRP.str();
    if (!l.ITMCDGRP.blank() && st_.ITMMST.get(ITM_KEY)) return Check::kNext;
    const int16_t action = st_.RecordAction;
    st_.RecordAction = kLookup;
    ITMTBL(st_);
    const bool chosen = st_.RecordAction == kDone;
    st_.RecordAction = action;
    if (chosen) l.ITMCDGRP = st_.ITM.CDGRP.str();
    show_all();
    if (!chosen) select(kCodeField);
    return chosen ? Check::kNext : Check::kStay;
  }

  void on_key(int key) override {
    if (key == ui::kF2) ReturnPrintout(st_);
  }

  // An item is written only while its return is on file: another station
  // may have deleted the return (and its items) meanwhile.
  SaveStep before_record_write() override {
    if (action() == kDelete) return SaveStep::Go();
    const SRERecord keep = st_.SRE;
    st_.SRE = SRERecord();
    st_.SRE.SRNO = st_.SLI.SRNO;
    const bool found = st_.SRETURN.get(SRE_KEY);
    const int err = st_.db.last_error();
    st_.SRE = keep;
    if (found) return SaveStep::Go();
    if (err != kRecordNotFound) return SaveStep::Stop(err);
    return SaveStep::Refuse(std::string(kReturnDeleted));
  }

  // Inside the item's transaction, after its write: a return whose net
  // amount no longer fits its field is refused here, so that no item is
  // stored that the return's amount cannot follow.
  SaveStep within_save() override {
    if (action() == kDelete) return SaveStep::Go();
    const SLIRecord line = st_.SLI;
    const int64_t recno = st_.SRETITM.record_number();
    const double sum = ReturnItemsSum(st_, line.SRNO);
    st_.SLI = line;
    if (!st_.SRETITM.get_number(recno)) return SaveStep::Stop(st_.db.last_error());
    st_.SLI = line;
    Decimal<9, 2> net;
    if (!StoreReturnAmount(ComputeReturnTotals(sum, st_.TAX.TAXRATE), net))
      return SaveStep::Refuse(std::string(kReturnTooLarge), kQuantityField);
    return SaveStep::Go();
  }

 private:
  Station& st_;
};

// The list's window on the screen.
constexpr int kListTop = 9, kListLeft = 1;
constexpr uint8_t kListColour = 0x1F;

// What the list shows beside its records: the item's name and the line
// amount per row, the totals block under the rows.
struct ItemListView {
  ITMRecord item;
  Decimal<9, 2> amount;
  ui::MemoryList list;
  int64_t return_recno = 0;  // the return in SRETURN
};

void PutInList(Station& st, int row, int col, const std::string& text) {
  st.console.put(kListTop + row - 1, kListLeft + col - 1, text, kListColour);
}

// The totals pass: the items of the list re-read and summed, the totals
// block shown, and the net amount stored in the return and its invoice.
void TotalsPass(Station& st, ItemListView& view) {
  double sum = 0;
  for (size_t pos = 1; pos <= view.list.count(); ++pos) {
    const ui::ListEntry* e = view.list.at(pos);
    if (e && st.SRETITM.get_number(e->recno) && st.SLI.SRNO == st.SRE.SRNO)
      sum += LineAmount(st.SLI);
  }
  st.SLI = SLIRecord();
  const double rate = st.TAX.TAXRATE;
  const ReturnTotals totals = ComputeReturnTotals(sum, rate);
  const Picture money = Picture::Number(9, 2);
  PutInList(st, 13, 70, money.FormatNumber(totals.subtotal));
  PutInList(st, 14, 53, Picture::Number(7, 4).FormatNumber(rate));
  PutInList(st, 14, 70, money.FormatNumber(totals.tax));
  PutInList(st, 15, 70, money.FormatNumber(totals.net));
  Decimal<9, 2> net;
  if (!StoreReturnAmount(totals, net)) {
    ui::StopWindow(st.console, ErrorText(kInvalidData));
  } else if (int err = RecordReturnAmount(st, view.return_recno, net); err != kOk) {
    ui::StopWindow(st.console, ErrorText(err));
  }
  st.StatusMessage = "";
}

// After the item form wrote: the list follows the add, change or delete.
// A changed item keeps its place (the list stays in the order of
// SLI:KEY, where a change does not move it); a new one goes last, as it
// does along the key.
void ItemWritten(Station& st, ui::MemoryList& list, int16_t request) {
  const int64_t recno = st.SRETITM.record_number();
  const bool listed = list.find_record(recno) != 0;
  const bool belongs = request != kDelete && st.SLI.SRNO == st.SRE.SRNO;
  if (listed && !belongs) list.remove_current();
  if (!listed && belongs) {
    int err = list.append({{static_cast<int64_t>(st.SLI.SRNO)}, recno});
    if (err != kOk) st.StatusMessage = ErrorText(err);
    list.sort(0);
  }
}

void LoadItems(Station& st, ui::MemoryList& list) {
  list.empty();
  const int32_t srno = st.SRE.SRNO;
  st.SLI = SLIRecord();
  st.SLI.SRNO = srno;
  st.SRETITM.set_at(SLI_KEY);
  while (st.SRETITM.next() && st.SLI.SRNO == srno) {
    int err = list.append({{static_cast<int64_t>(srno)}, st.SRETITM.record_number()});
    if (err != kOk) {
      st.StatusMessage = ErrorText(err);
      st.console.beep();
    }
  }
  list.sort(0);
  st.SLI = SLIRecord();
}

ui::BrowseDef ItemTableDef(Station& st, ItemListView& view) {
  SLIRecord& l = st.SLI;
  ui::BrowseDef d;
  d.rows = 16;
  d.cols = 80;
  d.top = 9;
  d.left = 1;
  d.attr = 0x1F;
  d.help_id = "SREITMTB";
  d.frame = ui::Frame::kSingle;
  d.texts = {
      {2, 7, "Item Code             Item Name              Qty.    Rate Disc.    Amount"},
      {13, 44, "S U B   T O T A L       :"},
      {14, 40, "ADD: T A X @"},
      {14, 60, "%       :"},
      {15, 42, "N E T   A M O U N T       :"},
  };
  d.page_row = 4;
  d.page_rows = 8;
  d.page_col = 2;
  d.page_width = 78;
  d.columns = {
      {2, ui::Bind(l.ITMCDGRP), Picture::Text(20)},
      {23, ui::Bind(view.item.DESC1), Picture::Text(24)},
      {47, ui::Bind(l.QTY), Picture::Number(8, 2).BlankZero()},
      {56, ui::Bind(l.RATE), Picture::Number(8, 3)},
      {65, ui::Bind(l.DISC), Picture::Number(5, 2)},
      {71, ui::Bind(view.amount), Picture::Number(9, 2)},
  };
  d.key = SLI_KEY;
  d.list = &view.list;
  d.unreadable = [&st](int error) { st.StatusMessage = ErrorText(error); };
  d.load = [&st, &view] { LoadItems(st, view.list); };
  d.list_written = [&st, &view](int16_t request) { ItemWritten(st, view.list, request); };
  d.row = [&st, &view] {
    view.item = LookUpItem(st, st.SLI.ITMCDGRP);
    if (!view.amount.set(LineAmount(st.SLI))) view.amount.units = 0;
  };
  d.each_pass = [&st, &view] { TotalsPass(st, view); };
  d.keys = {{ui::kF2, [&st] { ReturnPrintout(st); }}};
  d.form = [&st] { SLSRTNITMFRM(st); };
  return d;
}

}  // namespace

std::unique_ptr<UpdateForm> OpenReturnItemForm(Station& st) {
  auto form = std::make_unique<ReturnItemForm>(st);
  form->start();
  return form;
}

void SLSRTNITMFRM(Station& st) { OpenReturnItemForm(st)->run(); }

void SLSRTNITMTBL(Station& st) {
  ItemListView view;
  view.return_recno = st.SRETURN.record_number();
  ui::BrowseTable table(st.console, st.SRETITM, st.RecordAction, ItemTableDef(st, view));
  table.run();
  view.list.empty();
}

}  // namespace inv
