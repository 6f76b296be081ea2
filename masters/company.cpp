// The company setup: PRMFRM, the form for the single setup record (record
// number 1 of PRMMST, which has no key), and the header and footer form
// that opens from it.
//
// The saved copy is the setup as this station last read it (at start-up,
// or when a form last issued a number), not as the form read it on
// opening: the first save after another station changed the setup reports
// "CHANGED BY ANOTHER STATION" once and shows the other station's values.
#include <memory>
#include <string>

#include "masters/master_forms.h"
#include "masters/masters.h"
#include "ui/form.h"

namespace inv {

namespace {

using ui::Picture;

constexpr int64_t kSetupRecord = 1;

FormDef HeaderFooterFormDef(PRMRecord& p) {
  FormDef d;
  d.rows = 22;
  d.cols = 80;
  d.top = 2;
  d.left = 1;
  d.attr = 0x5F;
  d.frame = ui::Frame::kSingle;
  d.separators = {9};
  d.texts = {
      {1, 29, "[ INVOICE   HEADER ]"},
      {9, 29, "[ INVOICE   FOOTER ]"},
      {21, 3, "[Enetr]- Change.  [Ctrl-Enter] - Accept Default and Exit.   [Esc]- To Exit."},
  };
  d.input_attr = 0x3F;
  Text<75>* headers[] = {&p.HEADER1, &p.HEADER2, &p.HEADER3, &p.HEADER4, &p.HEADER5};
  Text<75>* footers[] = {&p.FOOTER1, &p.FOOTER2, &p.FOOTER3, &p.FOOTER4, &p.FOOTER5,
                         &p.FOOTER6, &p.FOOTER7, &p.FOOTER8, &p.FOOTER9};
  d.fields.push_back(FormField::Empty(2, 58));
  for (int i = 0; i < 5; ++i)
    d.fields.push_back(FormField::Entry(3 + i, 4, ui::Bind(*headers[i]), Picture::Text(75), ""));
  for (int i = 0; i < 9; ++i)
    d.fields.push_back(FormField::Entry(11 + i, 3, ui::Bind(*footers[i]), Picture::Text(75), ""));
  d.fields.push_back(FormField::Empty(20, 61));
  d.save_field = 16;
  d.code_field = 2;
  return d;
}

// The header and footer form: its save writes the setup through the
// company form, which then stays open on the setup as stored.
class HeaderFooterForm : public UpdateForm {
 public:
  HeaderFooterForm(Station& st, UpdateForm& company)
      : UpdateForm(st.console, st.PRMMST, st.RecordAction, st.StatusMessage,
                   HeaderFooterFormDef(st.PRM)),
        company_(company) {}

  bool changed_meanwhile() const { return changed_meanwhile_; }

 protected:
  bool save() override {
    switch (company_.write(false)) {
      case SaveResult::kWritten:
        end(true);
        return true;
      case SaveResult::kChanged:
        changed_meanwhile_ = true;
        end(false);
        return true;
      case SaveResult::kFailed:
      case SaveResult::kRefused:
        break;
    }
    select(2);
    return false;
  }

 private:
  UpdateForm& company_;
  bool changed_meanwhile_ = false;
};

// The finance rate's entry: 5 wide with 2 decimals, so whole rates from -9
// to 99 show in it.
const ui::Picture kFinRatePicture = ui::Picture::Number(5, 2);

// Whether a whole finance rate shows in its entry.
bool FinRateShows(int64_t whole) {
  Decimal<10, 2> v;
  return v.set(static_cast<double>(whole)) && !kFinRatePicture.Overflows(ui::Bind(v));
}

// What the company form shows that the record holds otherwise: the finance
// rate, kept as a whole number, is entered with two decimals. Wide enough
// for any stored rate, so that one written by another tool shows as the
// overflow mark instead of a wrong number. A base of the form, so that it
// exists before the form's screen is declared on it.
struct CompanyScreenValues {
  Decimal<10, 2> fin_rate;
};

FormDef CompanyFormDef(Station& st, Decimal<10, 2>& fin_rate);

class CompanyForm : private CompanyScreenValues, public UpdateForm {
 public:
  explicit CompanyForm(Station& st)
      : UpdateForm(st.console, st.PRMMST, st.RecordAction, st.StatusMessage,
                   CompanyFormDef(st, fin_rate)),
        st_(st),
        opened_(st.PRM) {}

  // The opening steps: the station's setup becomes the saved copy, then
  // record 1 is read; without one the form adds it.
  void start() {
    take_copy();
    PRMRecord& p = st_.PRM;
    if (st_.PRMMST.get_number(kSetupRecord)) {
      action() = kChange;
    } else {
      action() = kAdd;
      p.CONM = "";
      p.ADD1 = "";
      p.CITY = "";
      p.STATE = "";
      p.ZIP = "";
      p.PHONENO = "";
      p.INVNO = 0;
      p.RECDNO = 0;
      p.SRNO = 0;
      p.FIN_RATE = 0;
    }
    opened_.take();
    open(false);
  }

 protected:
  Check check(int field, int) override {
    PRMRecord& p = st_.PRM;
    switch (field) {
      case 2:
        if (p.CONM.blank()) {
          beep();
          select(2);
          return Check::kNewPass;
        }
        return Check::kNext;
      case 8: {
        // Whole percent, halves away from zero; the rate is shown again
        // as it is kept, so a typed rate whose whole number does not show
        // (-9.99 is -10) is refused. The rate on file passes as it is, even
        // when another tool wrote one that does not show.
        int64_t whole = RoundHalfAway(fin_rate.value(), 0);
        if (!FinRateShows(whole) && whole != p.FIN_RATE) {
          beep();
          select(8);
          return Check::kNewPass;
        }
        p.FIN_RATE = static_cast<int32_t>(whole);
        record_to_screen();
        window().display(8);
        return Check::kNext;
      }
      case 11: {
        if (action() == kAdd && !defaults_filled_) {
          FillDefaultHeaderFooter(p);
          defaults_filled_ = true;
        }
        HeaderFooterForm lines(st_, *this);
        lines.open();
        lines.run();
        if (lines.changed_meanwhile()) {
          show_all();  // drawn again now that the lines' window is gone
          return Check::kNewPass;
        }
        return Check::kNext;
      }
      default:
        return Check::kNext;
    }
  }

  // Only a rate that shows is taken; the check of field 8 refuses the others.
  void screen_to_record() override {
    int64_t whole = RoundHalfAway(fin_rate.value(), 0);
    if (FinRateShows(whole)) st_.PRM.FIN_RATE = static_cast<int32_t>(whole);
  }

  void record_to_screen() override {
    if (!fin_rate.set(static_cast<double>(st_.PRM.FIN_RATE))) fin_rate.units = 0;
  }

  // Leaving without saving: the station goes on with the setup as the form
  // read it, not with the unsaved edits.
  void on_abandon() override { opened_.give(); }

 private:
  Station& st_;
  TypedImage<PRMRecord> opened_;
  bool defaults_filled_ = false;
};

FormDef CompanyFormDef(Station& st, Decimal<10, 2>& fin_rate) {
  PRMRecord& p = st.PRM;
  FormDef d;
  d.rows = 17;
  d.cols = 56;
  d.top = 4;
  d.left = 12;
  d.attr = 0x5F;
  // The frame leaves the last row and column to the shadow.
  d.frame = std::nullopt;
  d.boxes = {{1, 1, 16, 55, ui::Frame::kSingle, 0}};
  d.texts = {
      {14, 1, "\xC3" + std::string(53, '\xC4') + "\xB4"},
      {17, 2, std::string(55, '\xB0')},
      {1, 13, "["},
      {1, 46, "]"},
      {3, 12, "C O P A N Y    S E T U P    F O R M"},
      {5, 3, "CO NAME :"},
      {6, 3, "ADDRESS :"},
      {7, 3, "CITY    :"},
      {7, 29, "STATE:"},
      {7, 39, "ZIP:"},
      {8, 3, "PHONE# "},
      {8, 11, ":"},
      {9, 3, "FINANCE RATE "},
      {9, 16, ":"},
      {11, 15, "LAST INVOICE #     :"},
      {12, 15, "LAST RECEIPT #     :"},
      {13, 15, "LAST SALE RETURN # :"},
      {15, 3, "[Ctrl-Enter]"},
      {15, 15, "-For Header/Fooetr Form.  "},
      {15, 41, "[Esc]"},
      {15, 46, " - Exit."},
  };
  for (int r = 2; r <= 16; ++r) d.texts.push_back({r, 56, "\xB0"});
  d.input_attr = 0x70;
  d.status_row = 1;
  d.status_col = 15;
  d.fields = {
      FormField::Empty(4, 45),
      FormField::Entry(5, 13, ui::Bind(p.CONM), Picture::Text(30), "COMPNM"),
      FormField::Entry(6, 13, ui::Bind(p.ADD1), Picture::Text(30), "COMPADD"),
      FormField::Entry(7, 13, ui::Bind(p.CITY), Picture::Text(15), "COMPCITY"),
      FormField::Entry(7, 36, ui::Bind(p.STATE), Picture::Text(2), "COMPST"),
      FormField::Entry(7, 44, ui::Bind(p.ZIP), Picture::Text(10), "COMPZIP"),
      FormField::Entry(8, 13, ui::Bind(p.PHONENO), Picture::Text(15), "COMPPN"),
      FormField::Entry(9, 18, ui::Bind(fin_rate), kFinRatePicture, "COMPFIN"),
      FormField::Entry(11, 36, ui::Bind(p.INVNO), Picture::Number(6, 0), "COMPINVN"),
      FormField::Entry(12, 36, ui::Bind(p.RECDNO), Picture::Number(6, 0), "COMPRECN"),
      FormField::Entry(13, 36, ui::Bind(p.SRNO), Picture::Number(6, 0), "COMPSRNO"),
      FormField::Empty(4, 48),
  };
  d.save_field = 12;
  d.code_field = 2;
  d.fixed_recno = kSetupRecord;
  return d;
}

}  // namespace

std::unique_ptr<UpdateForm> OpenCompanyForm(Station& st) {
  auto form = std::make_unique<CompanyForm>(st);
  form->start();
  return form;
}

void PRMFRM(Station& st) { OpenCompanyForm(st)->run(); }

}  // namespace inv
