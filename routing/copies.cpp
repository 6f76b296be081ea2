// GET_CPY, PRINTR_READY and GETCTLSTR: copies, printer readiness and the
// printer's control strings.
#include <string>

#include "data/record_manager.h"
#include "routing/ports.h"
#include "routing/routing.h"
#include "routing/routing_windows.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace inv {

namespace {

constexpr const char* kDefaultPrinter = "EPSON FX SERIES";
constexpr const char* kDefaultPort = "LPT1";

}  // namespace

// Sets the current printer and port from configuration record 1. LASTPNTR names the slot, and any
// value but A, B or C, a blank included, means slot D. If the record cannot be read, the present
// values stay.
void UseConfiguredPrinter(Station& st) {
  if (st.QV5CNFG.get_number(1)) {
    const CFGRecord& c = st.CFG;
    std::string slot = c.LASTPNTR.str();
    const Text<20>& printer = slot == "A"   ? c.PNTRA
                              : slot == "B" ? c.PNTRB
                              : slot == "C" ? c.PNTRC
                                            : c.PNTRD;
    const Text<4>& port = slot == "A"   ? c.PORTA
                          : slot == "B" ? c.PORTB
                          : slot == "C" ? c.PORTC
                                        : c.PORTD;
    st.CurrentPrinter = printer.str();
    st.CurrentPort = port.str();
  }
  // Printer and port are defaulted separately. A slot with a printer but no port keeps its printer
  // and gets LPT1.
  if (st.CurrentPrinter.blank()) st.CurrentPrinter = kDefaultPrinter;
  if (st.CurrentPort.blank()) st.CurrentPort = kDefaultPort;
}

// Returns 1 to 9, or 0 when the user leaves. The printer and port are set even then, since that
// happens before the window opens.
int GET_CPY(Station& st) {
  UseConfiguredPrinter(st);
  int32_t copies = 1;
  ui::Window w(st.console, 6, 52, 15, 12, 0x1F, "GET_CPY2");
  w.frame(ui::Frame::kSingle);
  w.text(2, 11, "How Many Copies?");
  w.text(2, 34, "(1 to 9)");
  w.text(4, 4, "F1", 0x1E);
  w.text(4, 7, "Help");
  w.text(4, 40, "ESC", 0x1E);
  w.text(4, 44, "Quit");
  w.text(4, 14, "Press ENTER to Continue");
  w.empty(1, 1);
  w.entry(2, 29, ui::Bind(copies), ui::Picture::Number(1, 0), "", 0x70);
  w.keywait(4, 37);
  w.empty(4, 37);
  w.alert(ui::kCtrlEnter);
  w.alert(ui::kCtrlEsc);
  auto valid = [&] { return copies >= 1 && copies <= 9; };
  for (;;) {
    w.accept();
    int key = w.key();
    if (key == ui::kCtrlEsc) return 0;
    if (key == ui::kCtrlEnter) {
      // Ctrl-Enter can arrive while the number is still being typed, so the entry is stored in
      // copies before it is checked.
      w.update();
      if (!valid()) {
        st.console.beep();
        w.select(2);
        continue;
      }
      return copies;
    }
    // Fields count in the order they were added: 1 is the empty field before the entry, which Esc
    // on the number falls back to, 2 the entry, 3 the pause. The empty field 4 is reached by Enter
    // at the pause and returns the number.
    switch (w.field()) {
      case 1:
        if (key == ui::kEsc) return 0;
        break;
      case 2:
        if (!valid()) {
          st.console.beep();
          w.select(2);
        }
        break;
      case 3:
        // Enter goes on, Esc goes back to the copies, other keys beep.
        if (key == ui::kEsc) {
          w.select(2);
        } else if (key != ui::kEnter) {
          st.console.beep();
          w.select(3);
        }
        break;
      default:
        return copies;
    }
  }
}

std::unique_ptr<Printer> ReadyPrinter(Station& st) {
  std::string port = st.CurrentPort.str();
  // The window lives outside the loop, so retries reuse it. The printer is looked up afresh on
  // each try, and null means the user cancelled.
  NotReadyWindow window(st, port);
  for (;;) {
    std::string detail;
    std::unique_ptr<Printer> printer = PrinterForPort(st.db.dir(), port);
    PortState s = printer->status(&detail);
    if (s == PortState::kReady) return printer;
    if (!window.ask(s, detail, printer->where())) return nullptr;
  }
}

bool PRINTR_READY(Station& st) { return ReadyPrinter(st) != nullptr; }

std::string GETCTLSTR(Station& st, int code) {
  st.PRN.ID = st.CurrentPrinter.str();
  if (!st.QV5PNTR.get(PRN_PNTR_KEY)) {
    // The error text is fetched before the record is cleared. If the user goes on after the
    // message, the blank record yields an empty string.
    std::string text = st.db.error_text();
    st.QV5PNTR.clear();
    ui::StopWindow(st.console, text);
  }
  // Codes run from 1 to 35 and the table from 0 to 34, so code 35 reads entry 34.
  if (code < 1 || code > 35) return "";
  std::string s(st.PRN.Control(code - 1).raw());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace inv
