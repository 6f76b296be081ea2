// Windows shared by the routing procedures.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "routing/ports.h"
#include "station/station.h"
#include "ui/console.h"
#include "ui/window.h"

namespace inv {

// A centred window, white on red, framed, titled "Error", showing `lines`
// (a line longer than 56 characters wrapped onto the next rows) and "Press
// any key to continue..."; waits for one key and closes. For errors of a destination or of the
// report file.
void ErrorNotice(ui::Console& console, std::initializer_list<std::string> lines);

// The printer-not-ready window: 10 x 39 at row 9, column 22, "PRINTER
// (port) NOT READY", the reason and the system's message, and the menu
// Retry or Cancel. Opened at the first ask() and kept open until the
// object goes.
class NotReadyWindow {
 public:
  NotReadyWindow(Station& st, std::string port) : st_(st), port_(std::move(port)) {}
  // Shows the reason, the system's message and where the printer is; true
  // for Retry, false for Cancel or Esc.
  bool ask(PortState reason, std::string_view detail, std::string_view where);

 private:
  Station& st_;
  std::string port_;
  std::optional<ui::Window> w_;
};

// PRINTR_READY that hands over the printer it found ready (nullptr when
// the operator cancelled): the print goes through the printer that was
// asked, so a device keeps the connection its status check opened.
std::unique_ptr<Printer> ReadyPrinter(Station& st);

// The printer and port of the slot CFG:LASTPNTR names ("A", "B", "C", any
// other value D) become CurrentPrinter and CurrentPort, read afresh so that
// a set-up saved on any station counts at the next print; a blank printer
// or port is "EPSON FX SERIES" or "LPT1".
void UseConfiguredPrinter(Station& st);

// The control strings of a print, each read once (GETCTLSTR) and then
// kept; a missing printer definition stops once (GETCTLSTR's stop window),
// not at every marker or every code, and leaves every marker blank.
class ControlStrings {
 public:
  explicit ControlStrings(Station& st) : st_(st) {}
  std::string operator()(int code);

 private:
  Station& st_;
  std::map<int, std::string> known_;
  bool missing_ = false;
};

// True when a key is waiting and it is Esc; other waiting keys are taken
// and dropped. The copies' keyboard check; tests may replace it. With the
// headless console (key scripts) it is always false: every key of a script
// is waiting from the start, and they are meant for the screens after the
// copy.
bool EscPressed(Station& st);
void SetEscCheckForTesting(bool (*check)(Station&));

}  // namespace inv
