#include "routing/routing_windows.h"

#include <algorithm>

#include "ui/window.h"

namespace inv {

void ErrorNotice(ui::Console& console, std::initializer_list<std::string> lines) {
  int rows = static_cast<int>(lines.size()) + 5;
  ui::Window w(console, rows, 62, 0, 0, ui::kStopColour);
  w.frame(ui::Frame::kDouble);
  w.text(1, 28, " Error ");
  int r = 3;
  for (const std::string& line : lines) w.text(r++, 4, line.substr(0, 56));
  w.text(rows - 1, 18, "Press any key to continue...");
  console.hide_cursor();
  console.get_key();
}

}  // namespace inv
