// Tax codes: TAXTBL, the tax code table, and TAXFRM, the form for one tax
// code.
#include <memory>

#include "masters/master_forms.h"
#include "masters/masters.h"
#include "ui/browse.h"
#include "ui/form.h"

namespace inv {

namespace {

using ui::Picture;

void TaxCodeList(Station& st) { CallPrintout(st, st.printouts.TAXPRT, "Tax code list"); }

class TaxForm : public UpdateForm {
 public:
  TaxForm(Station& st, FormDef def)
      : UpdateForm(st.console, st.TAXMST, st.RecordAction, st.StatusMessage, std::move(def)),
        st_(st) {}

 protected:
  // Unlike the salesperson form, this one tells code_check whether the code is blank, so a blank
  // tax code can be treated apart from a duplicate. The typed code is already in TAX, where
  // TAX_KEY takes it from.
  Check check(int field, int) override {
    if (field != 2) return Check::kNext;
    return code_check(2, st_.TAX.CD.blank(), TAX_KEY);
  }

  void on_key(int key) override {
    if (key == ui::kF2) TaxCodeList(st_);
  }

 private:
  Station& st_;
};

// Binds the entries to the station's TAX buffer. The rate uses the same Number(7, 4) picture here
// and in the table, so change both together.
FormDef TaxFormDef(Station& st) {
  TAXRecord& t = st.TAX;
  FormDef d;
  d.rows = 6;
  d.cols = 40;
  d.top = 10;
  d.left = 21;
  d.attr = 0x5F;
  d.frame = ui::Frame::kSingle;
  d.texts = {
      {1, 5, "["},
      {1, 36, "]"},
      {3, 5, "Tax Code   :"},
      {4, 5, "County Name:"},
      {5, 5, "Tax Rate   :"},
  };
  d.input_attr = 0x31;
  // Status text starts just inside the "[" in column 5; with the "]" in column 36 it has columns 6
  // to 35, 30 in all.
  d.status_row = 1;
  d.status_col = 6;
  d.fields = {
      FormField::Empty(2, 36),
      FormField::Entry(3, 18, ui::Bind(t.CD), Picture::Upper(2), "TAXCD"),
      FormField::Entry(4, 18, ui::Bind(t.COUNTYNM), Picture::Text(20), "TAXCNTNM"),
      FormField::Entry(5, 18, ui::Bind(t.TAXRATE), Picture::Number(7, 4), "TAXRATE"),
      FormField::Empty(5, 22),
      FormField::KeyWait(5, 22),
  };
  // Counted from 1 in d.fields: 5 is the Empty after the rate, 6 the KeyWait, 2 the code that
  // check tests.
  d.save_field = 5;
  d.delete_field = 6;
  d.code_field = 2;
  d.keys = {ui::kF2};
  return d;
}

ui::BrowseDef TaxTableDef(Station& st) {
  TAXRecord& t = st.TAX;
  ui::BrowseDef d;
  d.rows = 21;
  d.cols = 42;
  d.top = 4;
  d.left = 20;
  d.attr = 0x31;
  d.help_id = "TAXTBL";
  d.frame = ui::Frame::kDouble;
  d.separators = {4};
  d.texts = {
      {2, 13, "T A X   M A S T E R"},
      {3, 4, "Tax Code   County Name       Tax Rate"},
      {20, 4, "Ins-Add Ent-Edit  F2-Print Del-Delete"},
  };
  // Fourteen rows from row 5 end at row 18, between the separator on row 4 and the key line on row
  // 20.
  d.page_row = 5;
  d.page_rows = 14;
  d.page_col = 3;
  d.page_width = 38;
  d.columns = {
      {6, ui::Bind(t.CD), Picture::Text(2)},
      {11, ui::Bind(t.COUNTYNM), Picture::Text(20)},
      {33, ui::Bind(t.TAXRATE), Picture::Number(7, 4)},
  };
  d.empty_row = 2;
  d.empty_col = 2;
  d.key = TAX_KEY;
  // Both callbacks hold the station by reference, so it must outlive the table that uses this
  // definition.
  d.keys = {{ui::kF2, [&st] { TaxCodeList(st); }}};
  d.form = [&st] { TAXFRM(st); };
  return d;
}

}  // namespace

// Returns the form opened but not run; the caller owns it and decides when its passes happen.
std::unique_ptr<UpdateForm> OpenTaxForm(Station& st) {
  auto form = std::make_unique<TaxForm>(st, TaxFormDef(st));
  form->open();
  return form;
}

void TAXFRM(Station& st) { OpenTaxForm(st)->run(); }

void TAXTBL(Station& st) {
  ui::BrowseTable table(st.console, st.TAXMST, st.RecordAction, TaxTableDef(st));
  table.run();
}

}  // namespace inv
