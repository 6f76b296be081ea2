// The printer and port configuration: GET_FILENAME and FILEVALID (the disk
// destination's file name), UPDCNFG (the set-up form), VUPNTR and VUPORT
// (the pick lists), and the first contents of the printer and port files.
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "data/record_manager.h"
#include "routing/printing.h"
#include "routing/routing.h"
#include "ui/browse.h"
#include "ui/form.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace inv {

namespace {

using ui::Picture;

constexpr uint8_t kWindowColour = 0x1F;
constexpr uint8_t kKeyColour = 0x1E;
constexpr uint8_t kInputColour = 0x70;
// The set-up is a single record at this fixed number; the form saves to it and GET_FILENAME
// rereads it from there.
constexpr int64_t kConfigRecord = 1;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes from 0x80 up can be in a plain char.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Refuses blanks, control characters, DEL and the listed punctuation; bytes from 0x80 up pass. The
// dot is on the list, so callers must take off the extension's own dot first.
bool Forbidden(unsigned char c) {
  static constexpr std::string_view kChars = "\"*+,./:;<=>?[\\]|";
  return c <= ' ' || c == 0x7F || kChars.find(static_cast<char>(c)) != std::string_view::npos;
}

// True when `typed` names the report file: its own name as typed, or its
// path in the station's report directory.
bool IsReportFile(Station& st, const std::string& typed, const std::string& expanded) {
  std::string report = st.ReportFileName.str();
  // A leading '+' on the stored name is not part of the file's name and is dropped before
  // comparing.
  if (!report.empty() && report.front() == '+') report.erase(0, 1);
  if (Lower(TrimRight(typed)) == Lower(report)) return true;
  std::error_code ec;
  std::filesystem::path own = ReportFilePath(st, report);
  // Comparing paths works even when neither file exists yet; equivalent() also catches another
  // path or a link to the same file. With ec given, a missing file yields false instead of an
  // exception.
  return std::filesystem::path(expanded) == own || std::filesystem::equivalent(expanded, own, ec);
}

}  // namespace

// Checks a name without opening or creating the file, so an existing file is no error. On success
// the result is the absolute path; on a refusal the reason is in *error and the result is the name
// as far as it was worked out.
std::string FILEVALID(std::string_view name, int* error) {
  *error = kOk;
  std::string given = TrimRight(std::string(name.substr(0, 79)));
  if (given.empty()) {
    *error = kPathNotFound;
    return given;
  }
  std::error_code ec;
  // Makes the path absolute against the current directory and resolves "." and ".." by text alone,
  // so later comparisons see one form of it.
  std::filesystem::path full = std::filesystem::absolute(given, ec).lexically_normal();
  if (ec) {
    *error = kPathNotFound;
    return given;
  }
  std::filesystem::path dir = full.parent_path();
  if (!std::filesystem::is_directory(dir, ec)) {
    *error = kPathNotFound;
    return full.string();
  }
  std::string file = full.filename().string();
  // Splits at the last dot: "sales.txt" gives "sales" and ".txt", while "a.b.txt" gives the stem
  // "a.b", which is refused for its inner dot.
  size_t dot = file.rfind('.');
  std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : file.substr(dot);
  // The extension's length includes its dot, so 4 allows three characters after it. A path ending
  // in a separator has no file name and fails on the empty stem.
  bool bad = stem.empty() || stem.size() > 8 || ext.size() > 4;
  for (unsigned char c : stem) bad = bad || Forbidden(c);
  // Starts at 1 to pass over the extension's own dot, which Forbidden would refuse.
  for (size_t i = 1; i < ext.size(); ++i)
    bad = bad || Forbidden(static_cast<unsigned char>(ext[i]));
  if (bad) *error = kInvalidFilename;
  return full.string();
}

// Returns the expanded path of the accepted file, or an empty string when the operator leaves, so
// the caller must test for empty before using it.
std::string GET_FILENAME(Station& st) {
  // RecordAction belongs to the caller (a change form printing its record
  // saves with it afterwards): the set-up form borrows it, and every way out
  // gives the caller's value back.
  struct KeepAction {
    Station& st;
    int16_t action = st.RecordAction;
    ~KeepAction() { st.RecordAction = action; }
  } keep{st};
  Text<78> name;
  std::string expanded;
  ui::Window w(st.console, 6, 51, 15, 11, kWindowColour, "GET_CPY2");
  w.frame(ui::Frame::kSingle);
  w.text(2, 3, "File Name  :");
  w.text(4, 3, "F1", kKeyColour);
  w.text(4, 6, "Help");
  w.text(4, 40, "ESC", kKeyColour);
  w.text(4, 44, "Quit");
  w.text(4, 14, "Press ENTER to Continue");
  // Fields are numbered in the order they are added: 1 this one, 2 the name, 3 the wait for ENTER,
  // 4 the last empty one. The select calls and the switch below depend on these numbers.
  w.empty(1, 1);
  // The entry shows 34 of the name's characters, as many as the window
  // holds.
  w.entry(2, 17, ui::Bind(name.view()), Picture::Text(34), "", kInputColour);
  w.keywait(4, 37);
  w.empty(4, 37);
  w.alert(ui::kCtrlEnter);
  w.alert(ui::kCtrlEsc);
  w.alert(ui::kF4);
  // Why a name was refused, on the row under the entry (a beep alone
  // leaves the operator guessing).
  auto say = [&](std::string_view why) {
    w.blank(3, 2, 3, 50);
    w.text(3, 2, ui::Centre(why, 49), kKeyColour);
  };
  // The name check: true when the name is good; it is then shown
  // expanded (when that fits the entry).
  auto name_ok = [&] {
    std::string typed = name.str();
    int err = kOk;
    std::string full = FILEVALID(typed, &err);
    bool own = err == kOk && IsReportFile(st, typed, full);
    if (err != kOk || own) {
      st.console.beep();
      if (own)
        say("That is the report file's own name");
      else if (!TrimRight(typed).empty())
        say(ErrorText(err));
      w.select(2);
      return false;
    }
    say("");
    // The full path is kept here because the entry may be too narrow to show it. This value, not
    // the entry's text, is what the function returns.
    expanded = full;
    if (full.size() <= 34) {
      name = full;
      w.display(2);
    }
    return true;
  };
  for (;;) {
    w.accept();
    int key = w.key();
    if (key == ui::kCtrlEsc) return "";
    if (key == ui::kF4) {
      // Remembered so that the operator comes back to the same field after the set-up form.
      int field = w.field();
      st.RecordAction = kChange;
      UPDCNFG(st);
      // The buffer holds the set-up as stored, not edits left unsaved.
      if (!st.QV5CNFG.get_number(kConfigRecord)) st.QV5CNFG.clear();
      w.select(field);
      continue;
    }
    if (key == ui::kCtrlEnter) {
      // Ctrl-Enter can arrive while the name is still being typed, so the entry's text is brought
      // into `name` before the check reads it.
      w.update();
      if (!name_ok()) continue;
      return expanded;
    }
    switch (w.field()) {
      case 1:
        if (key == ui::kEsc) return "";
        break;
      case 2:
        // The result is not needed: a refusal has already selected the entry again, and a good
        // name lets the window go on to the next field.
        name_ok();
        break;
      case 3:
        if (key != ui::kEnter) {
          st.console.beep();
          w.select(3);
        }
        break;
      default:
        // Field 4 is reached only past the name entry, so `expanded` holds the path from the last
        // good check.
        return expanded;
    }
  }
}

namespace {

// Fields of the set-up form: 1 leading, then printer and port of slots A
// to D (2 to 9), the accept pause, the save, the delete confirmation.
constexpr int kFirstSlotField = 2;
// Follows from the slots: 2 + 4 x 2 = 10. These numbers must change together with the order in
// which ConfigFormDef adds its fields.
constexpr int kPauseField = 10;
constexpr int kSaveField = 11;

// Points into the configuration record, so assigning through a slot changes the record that will
// be saved.
struct Slot {
  Text<20>* printer;
  Text<4>* port;
};

class ConfigForm : public UpdateForm {
 public:
  ConfigForm(Station& st, FormDef def)
      : UpdateForm(st.console, st.QV5CNFG, st.RecordAction, st.StatusMessage, std::move(def)),
        st_(st) {}

 protected:
  // Checks a field as it is completed. A refused value selects the field again and returns
  // kNewPass; kNext lets the form go on.
  Check check(int field, int key) override {
    if (field == kPauseField) {
      if (key == ui::kEnter || key == ui::kCtrlEnter) return Check::kNext;
      beep();
      select(kPauseField);
      return Check::kNewPass;
    }
    if (field < kFirstSlotField || field >= kPauseField) return Check::kNext;
    // Slot fields come in pairs: field 7 gives (7 - 2) / 2 = 2, slot C, and the remainder 1 makes
    // it the port.
    int slot = (field - kFirstSlotField) / 2;
    bool is_printer = (field - kFirstSlotField) % 2 == 0;
    Slot s = Slots()[slot];
    if (is_printer) {
      // Slots B to D may stay empty, slot A may not. An emptied printer takes its port with it,
      // and the port field is skipped: from field 4 the form goes to 6.
      if (slot > 0 && s.printer->blank()) {
        *s.port = "";
        show_all();
        select(slot == 3 ? kPauseField : field + 2);
        return Check::kNext;
      }
      st_.PRN.ID = s.printer->str();
      // The pick list opens only when the typed name is not on file. Either way st_.PRN then holds
      // a stored printer, and its name is copied back into the slot.
      if (!st_.QV5PNTR.get(PRN_PNTR_KEY) && !Pick(VUPNTR)) {
        select(field);
        return Check::kNewPass;
      }
      *s.printer = st_.PRN.ID.str();
      window().display(field);
      return Check::kNext;
    }
    if (slot > 0 && s.printer->blank()) return Check::kNext;
    st_.POR.NAME = s.port->str();
    // Ports follow the same rule as printers: a stored name or one picked from the list, otherwise
    // the field is asked again.
    if (!st_.QV5PORT.get(POR_PORT_KEY) && !Pick(VUPORT)) {
      select(field);
      return Check::kNewPass;
    }
    *s.port = st_.POR.NAME.str();
    window().display(field);
    return Check::kNext;
  }

 private:
  std::array<Slot, 4> Slots() {
    CFGRecord& c = st_.CFG;
    return {Slot{&c.PNTRA, &c.PORTA}, Slot{&c.PNTRB, &c.PORTB}, Slot{&c.PNTRC, &c.PORTC},
            Slot{&c.PNTRD, &c.PORTD}};
  }

  // A pick list in choose mode; the form's own request is kept.
  bool Pick(void (*list)(Station&)) {
    // The list and this form share RecordAction. It is lent to the list for the request and the
    // answer, where 0 means a row was chosen, and must be put back or the form would lose its own
    // add or change request.
    int16_t mine = st_.RecordAction;
    st_.RecordAction = kLookup;
    list(st_);
    bool chosen = st_.RecordAction == 0;
    st_.RecordAction = mine;
    return chosen;
  }

  Station& st_;
};

FormDef ConfigFormDef(Station& st) {
  CFGRecord& c = st.CFG;
  FormDef d;
  d.rows = 14;
  d.cols = 43;
  d.attr = kWindowColour;
  d.help_id = "UPDCNFG";
  d.frame = ui::Frame::kDouble;
  d.texts = {
      {1, 14, "Setup Printer/Port"},
      {4, 10, "Printer                Port"},
      {5, 10, std::string(27, '\xC4')},
      {6, 7, "A:"},
      {7, 7, "B:"},
      {8, 7, "C:"},
      {9, 7, "D:"},
      {11, 12, "Press ENTER to accept"},
  };
  d.input_attr = kInputColour;
  d.status_row = 2;
  d.status_col = 7;
  // The order of these pushes fixes the field numbers that ConfigForm::check and the constants
  // above use.
  d.fields.push_back(FormField::Empty(2, 42));
  std::pair<Text<20>*, Text<4>*> slots[] = {
      {&c.PNTRA, &c.PORTA}, {&c.PNTRB, &c.PORTB}, {&c.PNTRC, &c.PORTC}, {&c.PNTRD, &c.PORTD}};
  int row = 6;
  for (auto [printer, port] : slots) {
    d.fields.push_back(
        FormField::Entry(row, 10, ui::Bind(*printer), Picture::Upper(20), "CFGPNTR"));
    d.fields.push_back(FormField::Entry(row, 33, ui::Bind(*port), Picture::Upper(4), "CFGPORT"));
    ++row;
  }
  d.fields.push_back(FormField::KeyWait(11, 33));
  // Two empty fields stand for the save (11) and the delete confirmation (12) named below.
  d.fields.push_back(FormField::Empty(11, 33));
  d.fields.push_back(FormField::Empty(11, 33));
  d.save_field = kSaveField;
  d.delete_field = 12;
  d.code_field = 2;
  d.fixed_recno = kConfigRecord;
  return d;
}

}  // namespace

// Returns the form opened but not yet run. With no stored set-up it starts an add on a cleared
// record, otherwise a change of the stored one, whatever RecordAction held before.
std::unique_ptr<UpdateForm> OpenConfigForm(Station& st) {
  if (!st.QV5CNFG.get_number(kConfigRecord)) {
    st.QV5CNFG.clear();
    st.RecordAction = kAdd;
  } else {
    st.RecordAction = kChange;
  }
  // The form is bound to the station's own record and counters, so the station must outlive it.
  auto form = std::make_unique<ConfigForm>(st, ConfigFormDef(st));
  form->open();
  return form;
}

void UPDCNFG(Station& st) { OpenConfigForm(st)->run(); }

// Lists the stored printers in name order. What selecting a row does depends on RecordAction,
// which the caller sets first, as Pick does with kLookup.
void VUPNTR(Station& st) {
  ui::BrowseDef d;
  d.rows = 20;
  d.cols = 35;
  d.attr = kWindowColour;
  d.help_id = "VUPNTR";
  d.separators = {4, 18};
  d.texts = {{1, 10, "Select a Printer"},
             {3, 4, "Locate:"},
             {19, 2, "F1"},
             {19, 5, "Help"},
             {19, 11, "ESC "},
             {19, 15, "Quit"},
             {19, 21, "ENTER"},
             {19, 27, "Select"}};
  d.page_row = 5;
  d.page_rows = 13;
  d.page_col = 2;
  d.page_width = 33;
  d.columns = {{8, ui::Bind(st.PRN.ID), Picture::Text(20)}};
  d.empty_row = 3;
  d.empty_col = 12;
  d.key = PRN_PNTR_KEY;
  // Typed text goes into the record's key field, from which the table can look up the nearest
  // place in the list.
  d.locator = ui::BrowseLocator{3, 12, 20, [&st](const std::string& text) { st.PRN.ID = text; }};
  ui::BrowseTable table(st.console, st.QV5PNTR, st.RecordAction, std::move(d));
  table.run();
}

// The same kind of list for ports, without a locator.
void VUPORT(Station& st) {
  ui::BrowseDef d;
  d.rows = 13;
  d.cols = 23;
  d.attr = kWindowColour;
  d.help_id = "VUPORT";
  d.separators = {2, 10};
  d.texts = {{1, 5, "Select a Port"}, {11, 3, "F1"},    {11, 6, "Help"},   {11, 12, "ESC"},
             {11, 16, "Quit"},        {12, 6, "ENTER"}, {12, 12, "Select"}};
  d.page_row = 3;
  d.page_rows = 7;
  d.page_col = 2;
  d.page_width = 21;
  d.columns = {{10, ui::Bind(st.POR.NAME), Picture::Text(4)}};
  d.empty_row = 1;
  d.empty_col = 2;
  d.key = POR_PORT_KEY;
  ui::BrowseTable table(st.console, st.QV5PORT, st.RecordAction, std::move(d));
  table.run();
}

namespace {

struct PrinterDefinition {
  const char* id;
  std::map<int, std::string> controls;  // code (1 to 35) -> bytes
};

const std::vector<PrinterDefinition>& FirstPrinters() {
  // Some strings are split because a hex escape runs on over every hex digit after it: written in
  // one piece, an E following \x1B would be taken into the escape.
  static const std::vector<PrinterDefinition> printers = {
      // Text only: no control strings, every marker is dropped.
      {"PLAIN TEXT", {}},
      // ESC/P, Epson FX and compatible dot-matrix printers.
      {"EPSON FX SERIES",
       {{1, "\x1B@"},
        {2, "\x1B@"},
        {3, "\x1BP"},
        {4, "\x1BM"},
        {5, "\x0F"},
        {6, "\x12"},
        {7, "\x1BW1"},
        {8, "\x1BW0"},
        {9, "\x1BS0"},
        {10, "\x1BT"},
        {11, "\x1BS1"},
        {12, "\x1BT"},
        {13, "\x1BG"},
        {14, "\x1BH"},
        {15,
         "\x1B"
         "E"},
        {16,
         "\x1B"
         "F"},
        {17,
         "\x1B"
         "4"},
        {18,
         "\x1B"
         "5"},
        {19, "\x1Bx0"},
        {20, "\x1Bx1"},
        {21, "\x1Bx0"},
        {22, "\x1B-1"},
        {23, "\x1B-0"}}},
      // PCL 5, HP LaserJet and compatible laser printers.
      {"HP LASERJET (PCL)",
       {{1,
         "\x1B"
         "E\x1B&l0O\x1B(10U\x1B(s0p10h12v0s0b3T"},
        {2,
         "\x1B"
         "E"},
        {3, "\x1B(s10H"},
        {4, "\x1B(s12H"},
        {5, "\x1B(s16.67H"},
        {6, "\x1B(s10H"},
        {7, "\x1B(s5H"},
        {8, "\x1B(s10H"},
        {13, "\x1B(s3B"},
        {14, "\x1B(s0B"},
        {15, "\x1B(s3B"},
        {16, "\x1B(s0B"},
        {17, "\x1B(s1S"},
        {18, "\x1B(s0S"},
        {22, "\x1B&d0D"},
        {23, "\x1B&d@"}}},
  };
  return printers;
}

}  // namespace

// Adds the built-in printers one by one and stops at the first failure, returning its error code;
// those already added stay.
int FillPrinterDefinitions(Station& st) {
  for (const PrinterDefinition& p : FirstPrinters()) {
    // Cleared for each printer, so that codes it does not define stay empty instead of keeping the
    // bytes of the printer before it.
    st.QV5PNTR.clear();
    st.PRN.ID = p.id;
    // Codes count from 1 and Control from 0, so code 23 goes to Control(22).
    for (const auto& [code, bytes] : p.controls) st.PRN.Control(code - 1) = bytes;
    if (!st.QV5PNTR.add()) return st.db.last_error();
  }
  return kOk;
}

// Works like FillPrinterDefinitions, with the port name as the only value set in each record.
int FillPorts(Station& st) {
  for (const char* port : {"LPT1", "LPT2", "LPT3", "LPT4"}) {
    st.QV5PORT.clear();
    st.POR.NAME = port;
    if (!st.QV5PORT.add()) return st.db.last_error();
  }
  return kOk;
}

}  // namespace inv
