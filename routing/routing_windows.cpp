#include "routing/routing_windows.h"

#include <vector>

#include "data/record_manager.h"
#include "routing/routing.h"
#include "ui/headless.h"
#include "ui/keys.h"

namespace inv {

namespace {
bool (*g_esc_check)(Station&) = nullptr;
}

namespace {

// Lines of at most `width` characters: a longer line breaks at its last
// blank that leaves a piece of at most `width`, else (a path, say) after
// `width` characters.
std::vector<std::string> Wrapped(std::initializer_list<std::string> lines, size_t width) {
  std::vector<std::string> out;
  for (std::string_view rest : lines) {
    while (rest.size() > width) {
      size_t blank = rest.rfind(' ', width);
      if (blank == std::string_view::npos || blank == 0) {
        out.emplace_back(rest.substr(0, width));
        rest.remove_prefix(width);
      } else {
        out.emplace_back(rest.substr(0, blank));
        rest.remove_prefix(blank + 1);
      }
    }
    out.emplace_back(rest);
  }
  return out;
}

}  // namespace

void ErrorNotice(ui::Console& console, std::initializer_list<std::string> lines) {
  // Room for the frame, a blank row above and below the text and the
  // last row's prompt.
  std::vector<std::string> text = Wrapped(lines, 56);
  if (text.size() > 19) text.resize(19);
  int rows = static_cast<int>(text.size()) + 5;
  ui::Window w(console, rows, 62, 0, 0, ui::kStopColour);
  w.frame(ui::Frame::kDouble);
  w.text(1, 28, " Error ");
  int r = 3;
  for (const std::string& line : text) w.text(r++, 4, line);
  w.text(rows - 1, 18, "Press any key to continue...");
  console.hide_cursor();
  console.get_key();
}

bool NotReadyWindow::ask(PortState reason, std::string_view detail, std::string_view where) {
  if (!w_) {
    w_.emplace(st_.console, 10, 39, 9, 22, 0x4F, "PRNT_ERR");
    ui::Window& w = *w_;
    w.frame(ui::Frame::kDouble);
    std::string port = port_;
    for (char& c : port) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    w.text(2, 9, "PRINTER", 0x4E);
    w.text(2, 17, "(" + port + ")", 0x4E);
    w.text(2, 24, "NOT", 0x4E);
    w.text(2, 28, "READY", 0x4E);
    w.text(4, 6, "Select Action:");
    w.text(4, 27, "or");
    w.text(8, 4, "F1", 0x4E);
    w.text(8, 7, "Help");
    w.text(8, 27, "ESC", 0x4E);
    w.text(8, 31, "Cancel");
    w.empty(1, 1);
    w.menu({{4, 21, "Retry", "Attempt to print the report"},
            {4, 30, "Cancel", "Cancel the report and quit"}},
           0x70, 0, 6, 8);
  }
  ui::Window& w = *w_;
  w.blank(3, 2, 3, 38);
  w.text(3, 2, ui::Centre(PortStateText(reason), 37));
  // A reason wider than the window, with no place to show, goes on in the
  // place's row, broken at a blank ("No printer for port LPT1: see
  // ports.conf", a line of ports.conf that cannot be read).
  std::string_view rest;
  if (detail.size() > 37 && where.empty()) {
    size_t cut = detail.rfind(' ', 37);
    if (cut == std::string_view::npos || cut == 0) cut = 37;
    rest = detail.substr(cut);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    detail = detail.substr(0, cut);
    where = rest.substr(0, 37);
  }
  w.blank(7, 2, 7, 38);
  w.text(7, 2, ui::Centre(detail.substr(0, 37), 37));
  // The end of a long path says more than its start.
  if (where.size() > 37) where = where.substr(where.size() - 37);
  w.blank(9, 2, 9, 38);
  w.text(9, 2, ui::Centre(where, 37));
  w.select(2);
  for (;;) {
    w.accept();
    if (w.field() == 1) {
      if (w.key() == ui::kEsc) return false;
      w.select(2);
      continue;
    }
    return w.choice() == 1;
  }
}

std::string ControlStrings::operator()(int code) {
  if (missing_) return "";
  auto it = known_.find(code);
  if (it != known_.end()) return it->second;
  // One look whether the definition is there: when it is not, GETCTLSTR's
  // stop window is shown once and every marker of the print is blank.
  st_.PRN.ID = st_.CurrentPrinter.str();
  if (!st_.QV5PNTR.get(PRN_PNTR_KEY)) missing_ = true;
  return known_.emplace(code, GETCTLSTR(st_, code)).first->second;
}

bool EscPressed(Station& st) {
  if (g_esc_check) return g_esc_check(st);
  // A key script's keys are all waiting from the start and belong to the
  // screens after the copy: the copy does not take them.
  if (dynamic_cast<ui::HeadlessBackend*>(&st.console.backend())) return false;
  while (st.console.peek_key() != ui::kNoKey)
    if (st.console.get_key() == ui::kEsc) return true;
  return false;
}

void SetEscCheckForTesting(bool (*check)(Station&)) { g_esc_check = check; }

}  // namespace inv
