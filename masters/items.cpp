// The item master: ITMTBL, the item table (also the item look-up of the
// invoice and return lines), and ITMFRM, the form for one item.
#include <memory>

#include "masters/master_forms.h"
#include "masters/masters.h"
#include "ui/browse.h"
#include "ui/form.h"

namespace inv {

namespace {

using ui::Picture;

void ItemLabels(Station& st) { CallPrintout(st, st.printouts.ITMLABELREP, "Item labels"); }

// Works as the customer form does, on ITM and ITMMST, but has no on_key: the labels are printed
// from the table only.
class ItemForm : public UpdateForm {
 public:
  ItemForm(Station& st, FormDef def)
      : UpdateForm(st.console, st.ITMMST, st.RecordAction, st.StatusMessage, std::move(def)),
        st_(st) {}

 protected:
  // Only the item code, field 2, is tested. Its own code passes when an item is changed; that of
  // another item is refused.
  Check check(int field, int) override {
    if (field != 2) return Check::kNext;
    return code_check(2, st_.ITM.CDGRP.blank(), ITM_KEY);
  }

 private:
  Station& st_;
};

// Placed by hand over the item table: with the top at 10, form row 2 is screen row 11, and the
// table's first two rows, 8 and 9, stay in view.
FormDef ItemFormDef(Station& st) {
  ITMRecord& i = st.ITM;
  FormDef d;
  d.rows = 7;
  d.cols = 46;
  d.top = 10;
  d.left = 18;
  d.attr = 0x71;
  d.frame = ui::Frame::kSingle;
  d.texts = {
      {3, 6, "Item Code  :"},
      {4, 6, "Item Name  :"},
      {5, 6, "Unit       :"},
      {6, 6, "Sale Rate  :"},
  };
  d.input_attr = 0x70;
  d.status_row = 2;
  d.status_col = 10;
  d.fields = {
      FormField::Empty(2, 1),
      FormField::Entry(3, 19, ui::Bind(i.CDGRP), Picture::Upper(20), "ITMCDGRP"),
      FormField::Entry(4, 19, ui::Bind(i.DESC1), Picture::Text(25), "ITMDESC"),
      FormField::Entry(5, 19, ui::Bind(i.UNIT), Picture::Text(2), "ITMUNIT"),
      FormField::Entry(6, 19, ui::Bind(i.RATE), Picture::Number(8, 3), "ITMRATE"),
      FormField::Empty(2, 3),
      FormField::KeyWait(2, 3),
  };
  // The Empty and KeyWait after the four entries. Enter on the rate, field 5, goes on to 6 and
  // saves.
  d.save_field = 6;
  d.delete_field = 7;
  d.code_field = 2;
  return d;
}

ui::BrowseDef ItemTableDef(Station& st) {
  ITMRecord& i = st.ITM;
  ui::BrowseDef d;
  d.rows = 20;
  d.cols = 60;
  d.top = 3;
  d.left = 11;
  d.attr = 0x1F;
  d.help_id = "ITMTBL";
  d.frame = ui::Frame::kSingle;
  d.separators = {5};
  d.texts = {
      {2, 18, "I T E M S   -   T A B L E"},
      {3, 5, "Enter Item Code  :"},
      {3, 37, "to locate Item"},
      {4, 3, "Item Code"},
      {4, 24, "Item Name"},
      {4, 51, "Sale Rate"},
      {19, 3, "Ins-Add      F2-Prt Labels      Ent-Edit     Del-Delete"},
  };
  d.page_row = 6;
  d.page_rows = 12;
  d.page_col = 2;
  // Columns 2 to 59, all the room between the side lines of the 60-column frame.
  d.page_width = 58;
  d.columns = {
      {3, ui::Bind(i.CDGRP), Picture::Text(20)},
      {24, ui::Bind(i.DESC1), Picture::Text(25)},
      {51, ui::Bind(i.RATE), Picture::Number(8, 3)},
  };
  d.empty_row = 3;
  d.empty_col = 24;
  d.key = ITM_KEY;
  // Takes 12 characters although a code can have 20, so codes alike in their first 12 are told
  // apart with the bar.
  d.locator = ui::BrowseLocator{3, 24, 12, [&i](const std::string& text) { i.CDGRP = text; }};
  d.keys = {{ui::kF2, [&st] { ItemLabels(st); }}};
  // The form finds its record in ITM and its task in RecordAction, both shared through the
  // station.
  d.form = [&st] { ITMFRM(st); };
  return d;
}

}  // namespace

std::unique_ptr<UpdateForm> OpenItemForm(Station& st) {
  auto form = std::make_unique<ItemForm>(st, ItemFormDef(st));
  form->open();
  return form;
}

// The form is destroyed at the end of this statement, after run() has returned.
void ITMFRM(Station& st) { OpenItemForm(st)->run(); }

void ITMTBL(Station& st) {
  ui::BrowseTable table(st.console, st.ITMMST, st.RecordAction, ItemTableDef(st));
  table.run();
}

}  // namespace inv
