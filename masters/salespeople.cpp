// Salespeople: SLSTBL, the salesperson table, and SLSFRM, the form for one
// salesperson. A blank salesperson code is a code like any other: it may be
// used once.
#include <memory>

#include "masters/master_forms.h"
#include "masters/masters.h"
#include "ui/browse.h"
#include "ui/form.h"

namespace inv {

namespace {

using ui::Picture;

// Shared by F2 in the form and F2 in the table, so both keys print the same list.
void SalespersonList(Station& st) { CallPrintout(st, st.printouts.SLSPRT, "Salesperson list"); }

class SalespersonForm : public UpdateForm {
 public:
  SalespersonForm(Station& st, FormDef def)
      : UpdateForm(st.console, st.SLSMST, st.RecordAction, st.StatusMessage, std::move(def)),
        st_(st) {}

 protected:
  // Field numbers are 1-based places in d.fields, so 2 is the code. The code goes straight to
  // key_taken with no test for blank: a second blank code is refused as a duplicate like "ABC"
  // entered twice, and select(2) with kNewPass puts the cursor back on it.
  Check check(int field, int) override {
    if (field != 2) return Check::kNext;
    if (key_taken(SLM_KEY)) {
      message(kCreatesDuplicateKey);
      beep();
      select(2);
      return Check::kNewPass;
    }
    return Check::kNext;
  }

  void on_key(int key) override {
    if (key == ui::kF2) SalespersonList(st_);
  }

 private:
  Station& st_;
};

// Entries bind to the station's SLM buffer, the record the table's columns also show.
FormDef SalespersonFormDef(Station& st) {
  SLMRecord& s = st.SLM;
  FormDef d;
  d.rows = 8;
  d.cols = 43;
  d.top = 10;
  d.left = 20;
  d.attr = 0x71;
  d.frame = ui::Frame::kSingle;
  d.separators = {6};
  d.texts = {
      {7, 15, "[Esc] - Exit"},
      {3, 5, "S'man Code :"},
      {4, 5, "S'man Name :"},
      {5, 5, "Commission Rate :"},
  };
  d.status_row = 2;
  d.status_col = 8;
  // The order here sets the numbers used below and in check: 5 is the Empty after the commission,
  // 6 the KeyWait. A field inserted earlier shifts save_field, delete_field, code_field and the 2
  // in check.
  d.fields = {
      FormField::Empty(2, 38),
      FormField::Entry(3, 18, ui::Bind(s.CD), Picture::Upper(3), "SLMCD"),
      FormField::Entry(4, 18, ui::Bind(s.NM), Picture::Upper(20), "SLMNM"),
      FormField::Entry(5, 23, ui::Bind(s.COMMISSION), Picture::Number(5, 2), "SLMCOMMS"),
      FormField::Empty(5, 24),
      FormField::KeyWait(5, 24),
  };
  d.save_field = 5;
  d.delete_field = 6;
  d.code_field = 2;
  d.keys = {ui::kF2};
  return d;
}

ui::BrowseDef SalespersonTableDef(Station& st) {
  SLMRecord& s = st.SLM;
  ui::BrowseDef d;
  d.rows = 22;
  d.cols = 50;
  d.top = 1;
  d.left = 16;
  d.attr = 0x1F;
  d.help_id = "SMANTBL";
  d.frame = ui::Frame::kSingle;
  d.separators = {6};
  d.texts = {
      {2, 13, "S A L E S   P E R S O N S"},
      {4, 4, "Code  Salespersons' Name           Commission"},
      {5, 39, "Percentage"},
      {21, 2, "Ins-Add     Ent-Edit     F2-Print     Del-Delete"},
  };
  // Thirteen rows from row 7 end at row 19, below the separator on row 6 and clear of the key line
  // on row 21.
  d.page_row = 7;
  d.page_rows = 13;
  d.page_col = 3;
  d.page_width = 46;
  d.columns = {
      {4, ui::Bind(s.CD), Picture::Text(3)},
      {9, ui::Bind(s.NM), Picture::Text(20)},
      {42, ui::Bind(s.COMMISSION), Picture::Number(5, 2)},
  };
  d.empty_row = 2;
  d.empty_col = 2;
  d.key = SLM_KEY;
  d.keys = {{ui::kF2, [&st] { SalespersonList(st); }}};
  // The callback passes no action or record: SLSFRM finds both in RecordAction and SLM.
  d.form = [&st] { SLSFRM(st); };
  return d;
}

}  // namespace

// open() is called on the finished object, not in a constructor, so virtual calls reach
// SalespersonForm's overrides.
std::unique_ptr<UpdateForm> OpenSalespersonForm(Station& st) {
  auto form = std::make_unique<SalespersonForm>(st, SalespersonFormDef(st));
  form->open();
  return form;
}

// The temporary owner lives to the end of the statement, so the form is destroyed only after run()
// returns.
void SLSFRM(Station& st) { OpenSalespersonForm(st)->run(); }

void SLSTBL(Station& st) {
  ui::BrowseTable table(st.console, st.SLSMST, st.RecordAction, SalespersonTableDef(st));
  table.run();
}

}  // namespace inv
