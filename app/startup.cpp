// Start-up: the wait window, the data files, the routing configuration.
#include "app/startup.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "routing/routing.h"
#include "ui/window.h"

namespace inv {

namespace {

constexpr uint8_t kPlainColour = 0x07;    // light grey on black
constexpr uint8_t kReverseColour = 0x70;  // black on light grey
constexpr int kMessageRow = 25;

// Runs the stop window for good: Enter shows it again, so the program
// cannot go past a routing file it could not open. Esc there ends the
// program (ui::ProgramExit).
[[noreturn]] void StopHere(ui::Console& console, const std::string& message) {
  for (;;) ui::StopWindow(console, message);
}

// Shows `message` centred on the bottom row in reverse video while `work`
// runs, then blanks the row.
template <class Work>
int WithMessage(ui::Console& console, std::string_view message, Work&& work) {
  console.set_colour(kReverseColour);
  console.put(kMessageRow, 1, ui::Centre(message, ui::kCols), kReverseColour);
  console.refresh();
  int rc = work();
  console.set_colour(kPlainColour);
  console.blank(kMessageRow, 1, kMessageRow, ui::kCols, kPlainColour);
  console.refresh();
  return rc;
}

// The files that do not exist yet are created (the printer and port lists
// with their first contents), and the routing configuration gets its
// record 1, in one write transaction: stations
// starting at the same moment on an empty directory wait for each other as
// for any write, and a station that finds what another made goes on.
// Failures are left for the opens that follow to report.
void CreateMissingFiles(Station& st) {
  bool missing = false;
  for (FileBase* f : st.files()) missing = missing || f->open() == kFileNotFound;
  if (!missing && st.QV5CNFG.get_number(1)) return;
  Transaction tx = st.db.transaction();
  if (!tx.active()) return;
  bool made_printers = false, made_ports = false;
  for (FileBase* f : st.files()) {
    if (f->open() == kFileNotFound) {
      if (f->create() != kOk) return;
      made_printers = made_printers || f == &st.QV5PNTR;
      made_ports = made_ports || f == &st.QV5PORT;
    }
    f->close();
  }
  // The printer and port lists get their first contents when they are
  // made; the program never writes them otherwise.
  if (made_printers && (st.QV5PNTR.open() != kOk || FillPrinterDefinitions(st) != kOk)) return;
  st.QV5PNTR.close();
  if (made_ports && (st.QV5PORT.open() != kOk || FillPorts(st) != kOk)) return;
  st.QV5PORT.close();
  if (st.QV5CNFG.open() == kOk && !st.QV5CNFG.get_number(1) &&
      st.db.last_error() == kRecordNotFound) {
    st.QV5CNFG.clear();
    if (!st.QV5CNFG.add_as(1)) return;
  }
  st.QV5CNFG.close();
  // A commit that fails rolls back; the opens that follow then say why.
  if (!tx.commit()) return;
}

// An application file: created empty when it does not exist; a schema that
// lacks a key index or a column is mended with the rebuild message. Other
// errors are left for the first operation on the file to report, and so is
// a rebuild that fails (records sharing a unique key's value are reported
// in the stop window, and the file is not written until it is mended).
void OpenApplicationFile(ui::Console& console, FileBase& file) {
  int rc = file.open();
  if (rc == kFileNotFound) {
    file.create();
    file.close();
    file.open();
  } else if (rc == kKeyFileMustBeRebuilt) {
    const std::string table = file.def().table;
    rc = WithMessage(console, "REBUILDING KEY FILES FOR " + table, [&] {
      file.close();
      int r = file.rebuild_keys();
      file.close();
      int opened = file.open();
      return r != kOk ? r : opened;
    });
    if (rc != kOk) ui::StopWindow(console, table + ": " + ErrorText(rc));
  }
}

// A routing file: open() checks small files only, so the check is made
// here whatever the size; damaged keys are rebuilt with a message on the
// bottom row, a missing file is created, any other failure stops.
void OpenRoutingFile(ui::Console& console, FileBase& file, std::string_view rebuild_message,
                     std::string_view prefix) {
  int rc = file.open();
  if (rc == kOk) rc = file.quick_check();
  if (rc == kOk) return;
  if (rc == kKeyFileMustBeRebuilt) {
    rc = WithMessage(console, rebuild_message, [&] {
      file.close();
      int r = file.rebuild_keys();
      file.close();
      if (r == kOk) r = file.open();
      if (r == kOk) r = file.quick_check();
      return r;
    });
  } else if (rc == kFileNotFound) {
    // When the file cannot be made, the reason is the create's error, not
    // the "not found" of the open after it.
    int created = file.create();
    file.close();
    rc = created != kOk ? created : file.open();
  }
  if (rc != kOk) StopHere(console, std::string(prefix) + ErrorText(rc));
}

// Record 1 of the routing configuration, added blank when it is missing;
// the slot named by CFG:LASTPNTR gives the current printer and port.
void ReadConfiguration(Station& st) {
  if (!st.QV5CNFG.get_number(1)) {
    int err = st.db.last_error();
    if (err != kRecordNotFound) StopHere(st.console, "QV5CNFG: " + ErrorText(err));
    st.QV5CNFG.clear();
    // Record 1 exactly, also when other records are there; another station
    // may have added it meanwhile.
    bool added = st.QV5CNFG.add_as(1);
    if (!added && st.db.last_error() != kDuplicateKey)
      StopHere(st.console, "QV5CNFG: " + st.db.error_text());
    if (!st.QV5CNFG.get_number(1)) StopHere(st.console, "QV5CNFG: " + st.db.error_text());
    if (!added) {
      ReadConfiguration(st);
      return;
    }
    st.CurrentPrinter = "";
    st.CurrentPort = "";
    return;
  }
  const CFGRecord& cfg = st.CFG;
  std::string slot = cfg.LASTPNTR.str();
  if (slot == "A") {
    st.CurrentPrinter = cfg.PNTRA.str();
    st.CurrentPort = cfg.PORTA.str();
  } else if (slot == "B") {
    st.CurrentPrinter = cfg.PNTRB.str();
    st.CurrentPort = cfg.PORTB.str();
  } else if (slot == "C") {
    st.CurrentPrinter = cfg.PNTRC.str();
    st.CurrentPort = cfg.PORTC.str();
  } else {
    st.CurrentPrinter = cfg.PNTRD.str();
    st.CurrentPort = cfg.PORTD.str();
  }
}

}  // namespace

std::filesystem::path HelpFilePath() {
  const char* env = std::getenv("INVOICE_HELP");
  if (env != nullptr && *env != '\0') return env;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "INVOICE.HLP";
  return exe.parent_path() / "INVOICE.HLP";
}

void INVOICE(Station& st, const MenuSetup& menu) {
  ui::Console& console = st.console;
  st.ReportFileName = "device.prn";
  st.printouts = menu.printouts;

  uint8_t screens_colour = console.colour();
  console.set_colour(kPlainColour);
  console.blank(1, 1, ui::kRows, ui::kCols, kPlainColour);
  console.set_colour(screens_colour);

  {
    ui::Window wait(console, 3, 39, 5, 22, 0x1B);
    wait.frame(ui::Frame::kSingle);
    wait.paint(2, 4, 2, 37, 0x31);
    wait.text(2, 7, "Wait... Checking Data Files", 0x31);
    console.hide_cursor();
    console.refresh();

    console.set_help_file(HelpFilePath());
    st.db.set_timing(60);

    FileBase* application_files[] = {&st.PRMMST,  &st.TAXMST, &st.SLSMST,  &st.CSTMST,  &st.ITMMST,
                                     &st.INVOICE, &st.INVITM, &st.SRETURN, &st.SRETITM, &st.RECD};
    CreateMissingFiles(st);
    for (FileBase* f : application_files) OpenApplicationFile(console, *f);

    OpenRoutingFile(console, st.QV5CNFG, "REBUILDING KEY FILES FOR QV5CNFG", "QV5CNFG: ");
    ReadConfiguration(st);
    OpenRoutingFile(console, st.QV5PNTR, "REBUILDING KEY FILES FOR QV5PNTR", "QV5PNTR: ");
    OpenRoutingFile(console, st.QV5PORT, "REBUILDING KEY FILES FOR QV5PORT", "QV5PORT: ");
  }

  MAIN(st, menu);
}

}  // namespace inv
