// The customer master: CSTTBL, the customer table, and CSTFRM, the form
// for one customer.
#include <memory>

#include "masters/master_forms.h"
#include "masters/masters.h"
#include "ui/browse.h"
#include "ui/form.h"

namespace inv {

namespace {

using ui::Picture;

void CustomerList(Station& st) { CallPrintout(st, st.printouts.CSTPRT, "Customer list"); }
void CustomerMailingLabels(Station& st) {
  CallPrintout(st, st.printouts.CSTMAILMNU, "Mailing labels");
}

// Ties UpdateForm to the customer record and its table. RecordAction says on entry whether to add,
// change or delete; it turns to kDone once that has been carried out and keeps its value when the
// user leaves with Esc.
class CustomerForm : public UpdateForm {
 public:
  CustomerForm(Station& st, FormDef def)
      : UpdateForm(st.console, st.CSTMST, st.RecordAction, st.StatusMessage, std::move(def)),
        st_(st) {}

 protected:
  // Fields count from 1 in the order of d.fields, so 2 is the customer code. A blank code or one
  // that another customer has is refused there; the other fields pass without a test here.
  Check check(int field, int) override {
    if (field != 2) return Check::kNext;
    return code_check(2, st_.CST.CD.blank(), CST_KEY);
  }

  // Handles the keys that the form definition lists in d.keys, so the two must be changed
  // together.
  void on_key(int key) override {
    if (key == ui::kF2) CustomerList(st_);
    if (key == ui::kF3) CustomerMailingLabels(st_);
  }

 private:
  Station& st_;
};

// Positions count from the form's own corner. No top or left is set and the box comes out centred:
// the code at 4, 21 appears on screen row 7, column 28.
FormDef CustomerFormDef(Station& st) {
  CSTRecord& c = st.CST;
  FormDef d;
  d.rows = 18;
  d.cols = 66;
  d.attr = 0x3F;
  d.frame = ui::Frame::kDouble;
  d.separators = {3};
  d.boxes = {{14, 3, 17, 64, ui::Frame::kSingle, 0x1B}};
  d.texts = {
      {14, 28, "R E M A R K S", 0x1B}, {4, 3, "Customer  Code :"},
      {4, 34, "Customer Type :"},      {5, 3, "Customer  Name :"},
      {6, 3, "Company   Name :"},      {7, 3, "Address line 1 :"},
      {8, 3, "Address line 2 :"},      {9, 3, "City           :"},
      {10, 3, "State          :"},     {10, 33, "Zip :"},
      {11, 3, "Work Phone     :"},     {12, 3, "Home Phone     :"},
      {13, 3, "Terms          :"},
  };
  d.input_attr = 0x70;
  d.status_row = 2;
  d.status_col = 19;
  // List order is entry order and gives the field numbers: code 2, zip 10, second remark 15. A
  // field inserted here shifts the numbers of those after it.
  d.fields = {
      FormField::Empty(2, 49),
      FormField::Entry(4, 21, ui::Bind(c.CD), Picture::Upper(6), "CSTCD"),
      FormField::Entry(4, 49, ui::Bind(c.TYPE), Picture::Text(4), "CSTTYPE"),
      FormField::Entry(5, 21, ui::Bind(c.NAME), Picture::Text(30), "CSTNAME"),
      FormField::Entry(6, 21, ui::Bind(c.CONM), Picture::Text(35), "CSTCONM"),
      FormField::Entry(7, 21, ui::Bind(c.ADD1), Picture::Text(30), "CSTADD1"),
      FormField::Entry(8, 21, ui::Bind(c.ADD2), Picture::Text(30), "CSTADD2"),
      FormField::Entry(9, 21, ui::Bind(c.CITY), Picture::Text(15), "CSTCITY"),
      FormField::Entry(10, 21, ui::Bind(c.STATE), Picture::Text(2), "CSTSTATE"),
      FormField::Entry(10, 39, ui::Bind(c.ZIP), Picture::Pattern(ui::kZipPattern), "CSTZIP"),
      FormField::Entry(11, 21, ui::Bind(c.WRKPHONE), Picture::Text(15), "CSTWRKPN"),
      FormField::Entry(12, 21, ui::Bind(c.HOMEPHONE), Picture::Text(15), "CSTHOMEP"),
      FormField::Entry(13, 21, ui::Bind(c.TERMS), Picture::Text(15), "CSTTERMS"),
      FormField::Entry(15, 4, ui::Bind(c.REMARKS1), Picture::Text(60), "CSTREM1", 0x1F),
      FormField::Entry(16, 4, ui::Bind(c.REMARKS2), Picture::Text(60), "CSTREM2", 0x1F),
      FormField::Empty(16, 64),
      FormField::KeyWait(16, 64),
  };
  // Field 16, the Empty after the remarks, is where a finished entry is saved; 17, the KeyWait, is
  // where a delete is confirmed.
  d.save_field = 16;
  d.delete_field = 17;
  d.code_field = 2;
  d.keys = {ui::kF2, ui::kF3};
  return d;
}

}  // namespace

// Shows the form but handles no keys yet; the caller does that with run(), which can be called
// again on a form that is still open.
std::unique_ptr<UpdateForm> OpenCustomerForm(Station& st) {
  auto form = std::make_unique<CustomerForm>(st, CustomerFormDef(st));
  form->open();
  return form;
}

// The temporary pointer lives to the end of the statement, so the form exists until run() returns.
void CSTFRM(Station& st) { OpenCustomerForm(st)->run(); }

ui::BrowseDef CustomerTableDef(Station& st) {
  CSTRecord& c = st.CST;
  ui::BrowseDef d;
  d.rows = 24;
  d.cols = 77;
  d.top = 1;
  d.left = 3;
  d.attr = 0x1F;
  d.help_id = "CSTTBL";
  d.frame = ui::Frame::kSingle;
  d.separators = {5};
  d.texts = {
      {1, 21, "[ C U S T O M E R S'   T A B L E ]"},
      {3, 18, "Locate for Customer Code"},
      {4, 2, "Cust Code Customer Name      Company Name     Work Tel. No.  Home Tel. No."},
      {23, 4, "Ins-Add      Ent-Edit       F2-Print       F3-Mail Labl      Del-Delete"},
  };
  d.page_row = 6;
  d.page_rows = 16;
  // The home telephone runs to column 75, so the rows scroll as far.
  d.page_col = 3;
  // 3 + 73 - 1 = 75, the same end as the last column: 63 + 13 - 1.
  d.page_width = 73;
  // Some pictures are narrower than those of the form: the table shows 15 characters of a name
  // that can have 30.
  d.columns = {
      {3, ui::Bind(c.CD), Picture::Text(6)},          {11, ui::Bind(c.NAME), Picture::Text(15)},
      {27, ui::Bind(c.CONM), Picture::Text(20)},      {48, ui::Bind(c.WRKPHONE), Picture::Text(13)},
      {63, ui::Bind(c.HOMEPHONE), Picture::Text(13)},
  };
  d.empty_row = 3;
  d.empty_col = 44;
  d.key = CST_KEY;
  // Typed text goes into the code of the shared record, ready for a search by CST_KEY. Since c
  // refers to st.CST, the lambda stays valid after this function returns, as long as the station
  // lives.
  d.locator = ui::BrowseLocator{3, 44, 6, [&c](const std::string& text) { c.CD = text; }};
  d.keys = {{ui::kF2, [&st] { CustomerList(st); }},
            {ui::kF3, [&st] { CustomerMailingLabels(st); }}};
  d.form = [&st] { CSTFRM(st); };
  return d;
}

void CSTTBL(Station& st) {
  ui::BrowseTable table(st.console, st.CSTMST, st.RecordAction, CustomerTableDef(st));
  table.run();
}

}  // namespace inv
