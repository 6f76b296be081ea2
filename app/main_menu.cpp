// The main menu, its clock, the exit window and the backup hand-over.
#include "app/main_menu.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "ui/keys.h"
#include "ui/window.h"

namespace inv {

namespace {

using ui::Frame;

// Field numbers follow the order in which ConfirmExit adds its fields: empty 1, answer 2, empty 3.
// Adding a field before these shifts the numbers.
constexpr int kExitAnswerField = 2;
constexpr int kExitDoneField = 3;

// Fixed texts of the menu screen, drawn in the screen's colour; the areas
// painted afterwards give the ones inside them their colour.
struct ScreenText {
  int row;
  int col;
  std::string_view text;
};

// Row 2 later takes the panel colour and row 16 the block colour, while "MASTER  FILES" on row 14
// keeps the screen colour, since the middle block starts at row 15.
constexpr ScreenText kMenuTexts[] = {
    {2, 28, "T O R V E N   I N V O I C E"},
    {6, 32, "M A I N     M E N U"},
    {7, 10, "TRANSACTIONS"},
    {7, 58, "REPORTS - LISTS"},
    {10, 35, "DATE:"},
    {11, 35, "TIME:"},
    {14, 35, "MASTER  FILES"},
    {16, 7, "FILE  MAINTENANCE"},
    {16, 57, "REPORTS-STATEMENTS"},
};

// The key legend of row 24: the key names and the arrows stand out.
struct LegendPiece {
  int col;
  std::string_view text;
  bool key;
};

constexpr LegendPiece kLegend[] = {
    {5, "F1", true},     {8, "= Help.  (", false},
    {19, "\x1B", true},  // the PC arrows: left, up, down, right
    {21, "\x18", true},  {23, "\x19", true},
    {25, "\x1A", true},  {27, ")  To Choose.   <", false},
    {44, "Enter", true}, {49, "> To activate.  <", false},
    {66, "Esc", true},   {69, "> To Exit.", false},
};

constexpr int kLegendRow = 24;

struct Area {
  int r1, c1, r2, c2;
};

// The item blocks, and the shadows of the two outer ones (one row below and
// one column to the right).
constexpr Area kBlocks[] = {{8, 5, 21, 26}, {8, 55, 21, 76}, {15, 32, 21, 50}};
constexpr Area kShadows[] = {{22, 6, 22, 27}, {9, 27, 21, 27}, {22, 56, 22, 77}, {9, 77, 21, 77}};

constexpr int kDateRow = 10;
constexpr int kTimeRow = 11;
// The eight characters of the date fill columns 41 to 48, the last column of the painted panel;
// the time takes seven.
constexpr int kClockCol = 41;

std::string Trimmed(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

// The menu screen with its two fields: 1 the empty field that Esc backs
// into, 2 the menu.
class MenuScreen {
 public:
  explicit MenuScreen(ui::Console& console)
      : w_(console, ui::kRows, ui::kCols, 1, 1, kMenuColour, "MAINMENU") {
    w_.box(1, 24, 3, 58, Frame::kDouble);
    // Texts go down before the paints, which recolour the cells and keep the characters already
    // there.
    for (const ScreenText& t : kMenuTexts) w_.text(t.row, t.col, t.text);
    w_.paint(2, 27, 2, 55, kMenuPanelColour);
    w_.box(9, 32, 12, 50, Frame::kSingle);
    w_.paint(10, 34, 11, 48, kMenuPanelColour);
    for (const Area& a : kBlocks) w_.paint(a.r1, a.c1, a.r2, a.c2, kMenuBlockColour);
    for (const Area& a : kShadows) w_.paint(a.r1, a.c1, a.r2, a.c2, kMenuShadowColour);
    for (const LegendPiece& p : kLegend)
      w_.text(kLegendRow, p.col, p.text, p.key ? kMenuKeyColour : kMenuColour);

    w_.empty(1, 1);
    // Filled in the order of MenuEntries(), so that choice() n stands for entry n - 1.
    std::vector<ui::MenuItem> items;
    for (const MenuEntry& e : MenuEntries())
      items.push_back({e.row, e.col, std::string(e.text), ""});
    w_.menu(std::move(items), kMenuBarColour, kMenuBlockColour);
  }

  ui::Window& window() { return w_; }

 private:
  ui::Window w_;
};

// What the menu cycle ended with: an item to run, or the confirmed exit.
constexpr int kExitConfirmed = 0;

int RunMenuCycle(ui::Console& console, ui::Window& w) {
  for (;;) {
    // The clock stays installed while the exit window is open; it writes on rows 10 and 11, and
    // that window covers rows 13 to 16.
    console.set_idle([&console] { TIMEDATE(console); });
    w.clear_alerts();
    w.alert(ui::kCtrlEsc);
    w.alert(ui::kCtrlEnter);
    w.select(2);
    w.accept();
    // Esc on the menu backs into the empty field 1 and is recognised there, while Ctrl-Esc is an
    // alert key and counts from either field.
    bool wants_exit = w.key() == ui::kCtrlEsc || (w.field() == 1 && w.key() == ui::kEsc);
    if (wants_exit) {
      if (ConfirmExit(console)) return kExitConfirmed;
      console.hide_cursor();
      continue;
    }
    // Tested before the choice, because the window can still be on field 2 with an item under the
    // bar.
    if (w.key() == ui::kCtrlEnter) continue;  // chooses nothing
    if (w.field() == 2 && w.choice() >= 1 && w.choice() <= kMenuItemCount) return w.choice();
  }
}

void RunItem(Station& st, const MenuSetup& setup, int item) {
  // The two tables are indexed differently: item 11 is procedures[11] but MenuEntries()[10]. Slot
  // 0 of procedures is not used.
  const MenuProcedure& proc = setup.procedures[item];
  if (proc) {
    proc(st);
  } else {
    ui::NotAvailableWindow(st.console, Trimmed(MenuEntries()[item - 1].text));
  }
}

bool IsExecutableFile(const std::filesystem::path& p) {
  // stat follows symbolic links, so a link to a program passes. The regular-file test keeps out
  // directories, whose execute bit means something else.
  struct stat sb {};
  return ::stat(p.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

}  // namespace

const std::array<MenuEntry, kMenuItemCount>& MenuEntries() {
  // The position in this list is the item's number and must agree with enum MenuItem: "BackUp
  // Restore " at index 10 is kBackupItem, 11. The order is row by row, left to right.
  static const std::array<MenuEntry, kMenuItemCount> entries{{
      {9, 9, "Invoice"},
      {9, 58, "Price List"},
      {10, 9, "Sales Return"},
      {10, 58, "Mailing List"},
      {11, 9, "Amount Received"},
      {11, 58, "Invoice List"},
      {16, 35, "Company Setup"},
      {17, 35, "Tax Rates"},
      {18, 35, "Salespeople"},
      {18, 58, "Tax Report"},
      {19, 9, "BackUp Restore "},
      {19, 35, "Customers"},
      {19, 58, "Daily Report"},
      {20, 35, "Items"},
      {20, 58, "Customer Statement"},
  }};
  return entries;
}

std::string ClockText(int minutes) {
  // Brings any count into 0 to 1439, negative ones too: -1 becomes 1439, "11:59PM", and 1440
  // becomes 0, "12:00AM".
  minutes = ((minutes % 1440) + 1440) % 1440;
  int hour = minutes / 60;
  int minute = minutes % 60;
  // Hours 0 and 12 both show as 12; 13 shows as 01.
  int shown = hour % 12 == 0 ? 12 : hour % 12;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d%s", shown, minute, hour < 12 ? "AM" : "PM");
  return buf;
}

void TIMEDATE(ui::Console& console) {
  // Drawn in the colour already there (the clock panel's).
  console.put(kDateRow, kClockCol, FormatDate(console.today()),
              console.grid().at(kDateRow, kClockCol).attr);
  console.put(kTimeRow, kClockCol, ClockText(console.minutes_now()),
              console.grid().at(kTimeRow, kClockCol).attr);
}

bool ConfirmExit(ui::Console& console) {
  // Starts as "N", so that Enter alone keeps the program running.
  Text<1> answer("N");
  ui::Window w(console, 4, 45, 13, 19, 0x4F);
  w.frame(Frame::kDouble);
  w.text(2, 4, "Caution ! You are about to exit program");
  w.text(3, 4, "Do You Really Want To Quit?  Enter");
  w.text(3, 39, "Y/N", 0xCF);
  w.empty(3, 43);
  w.entry(3, 43, ui::Bind(answer), ui::Picture::Text(1), "", 0x71);
  w.empty(3, 43);
  w.empty(3, 43);
  w.select(kExitAnswerField);
  // Only the answer followed by Enter ends the window; Esc backs into the
  // empty field before it and comes straight back to the answer.
  do {
    w.accept();
  } while (w.field() != kExitDoneField);
  w.update();
  std::string a = answer.str();
  return !a.empty() && (a[0] == 'Y' || a[0] == 'y');
}

void MessageWindow(ui::Console& console, const std::vector<std::string>& lines) {
  constexpr std::string_view kPrompt = "Press any key to continue";
  size_t widest = kPrompt.size();
  for (const std::string& l : lines) widest = std::max(widest, l.size());
  // Three columns of margin on each side, up to the full screen width. The 25 characters of the
  // prompt make the narrowest window 31 columns wide.
  int width = std::min<int>(static_cast<int>(widest) + 6, ui::kCols);
  // Two frame rows, a blank row and the prompt come on top of the lines: one line gives five rows,
  // with the text on row 2 and the prompt on row 4.
  int rows = static_cast<int>(lines.size()) + 4;
  ui::Window w(console, rows, width, 0, 0, ui::kNoticeColour);
  w.frame(Frame::kSingle);
  for (size_t i = 0; i < lines.size(); ++i)
    w.text(static_cast<int>(i) + 2, 2, ui::Centre(lines[i], width - 2));
  w.text(rows - 1, 2, ui::Centre(kPrompt, width - 2));
  console.hide_cursor();
  console.get_key();
}

void MAIN(Station& st, const MenuSetup& setup) {
  ui::Console& console = st.console;
  // Loads the company record, number 1, into st.PRM; without one the record is cleared, so no
  // earlier contents stay behind.
  if (!st.PRMMST.get_number(1)) st.PRMMST.clear();
  // An item number out of range is moved to the nearest end: 0 selects item 1, 99 item 15.
  int choice = std::clamp(setup.first_choice, 1, kMenuItemCount);
  std::string notice = setup.notice;
  for (;;) {
    int item;
    {
      // Lives in its own block so that the menu window is closed before RunItem opens any screen.
      MenuScreen screen(console);
      ui::Window& w = screen.window();
      w.set_choice(choice);
      console.hide_cursor();
      // Draws the clock at once, so that the first screen, and a notice over it, do not wait for
      // the idle procedure.
      TIMEDATE(console);
      if (!notice.empty()) {
        MessageWindow(console, {notice});
        notice.clear();
      }
      item = RunMenuCycle(console, w);
      // Must come before the item runs: TIMEDATE writes to fixed cells and would put the date and
      // time over the item's screen.
      console.clear_idle();
      if (item == kExitConfirmed) return;
    }
    // The menu is built anew after each item, and this puts the bar back on the item just run.
    choice = item;
    RunItem(st, setup, item);
  }
}

std::optional<std::filesystem::path> FindProgram(const std::string& name, std::string* why) {
  namespace fs = std::filesystem;
  // *why is written on failure and left alone on success.
  if (name.empty()) {
    *why = "no backup program is set";
    return std::nullopt;
  }
  std::error_code ec;
  if (name.find('/') != std::string::npos) {
    // Made absolute because StartBackupProgram changes the directory before execv, where a
    // relative path would point elsewhere.
    fs::path p = fs::absolute(name, ec);
    if (!ec && IsExecutableFile(p)) return p;
    *why = "\"" + name + "\" is not an executable file";
    return std::nullopt;
  }
  const char* env = std::getenv("PATH");
  std::string path = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = path.find(':', start);
    // An empty entry means the working directory: "/a::/b" is searched as "/a", "." and "/b", and
    // a trailing colon adds "." at the end.
    std::string dir =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    if (IsExecutableFile(candidate)) {
      fs::path p = fs::absolute(candidate, ec);
      if (!ec) return p;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  *why = "\"" + name + "\" was not found on the PATH";
  return std::nullopt;
}

void BackupRestore(Station& st, const std::string& backup_program) {
  ui::Console& console = st.console;
  // The backup program copies data directories; a database on a server is
  // backed up there (docs/postgresql.md).
  if (!st.db.database_uri().empty()) {
    MessageWindow(console,
                  {"The data is kept on the database server:", "back it up there with pg_dump."});
    return;
  }
  std::string why;
  std::optional<std::filesystem::path> program = FindProgram(backup_program, &why);
  if (!program) {
    MessageWindow(console, {"The backup program cannot be started:", why});
    return;
  }
  std::error_code ec;
  // The hand-over both changes into this directory and passes it as an argument; a relative path
  // would be resolved a second time from inside it.
  std::filesystem::path dir = std::filesystem::absolute(st.db.dir(), ec);
  if (ec) dir = st.db.dir();

  ui::Window w(console, ui::kRows, ui::kCols, 1, 1, 0x1B);
  w.blank(9, 27, 11, 58, 0x71);
  w.box(9, 27, 11, 58, Frame::kSingle, 0x71);
  w.text(10, 28, "Wait... Processing The Choice.", 0x71);
  const std::string shade(1, '\xB0');  // the light shade character
  // The shadow lies one row down and one column right of the box, on row 12 from column 28 to 59
  // and in column 59 beside rows 10 and 11.
  w.text(12, 28, std::string(32, '\xB0'));
  for (int r = 10; r <= 11; ++r) w.text(r, 59, shade);
  console.hide_cursor();
  // No key is awaited here, so the window has to be sent to the terminal before the throw closes
  // it.
  console.refresh();
  throw BackupHandOver{*program, backup_program, dir};
}

std::string StartBackupProgram(const BackupHandOver& h) {
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  // A successful execv replaces the process without running its exit steps, and output still held
  // in the buffers would be lost.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  if (::chdir(h.data_dir.c_str()) != 0)
    return "cannot enter the data directory: " + std::string(std::strerror(errno));
  // execv takes pointers to writable characters, so both strings are local copies that outlive the
  // call.
  std::string arg0 = h.name;
  std::string arg1 = h.data_dir.string();
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  ::execv(h.program.c_str(), argv);
  // execv returns on failure alone. Its errno is saved first, because the chdir back may overwrite
  // it.
  int err = errno;
  if (!here.empty()) {
    [[maybe_unused]] int rc = ::chdir(here.c_str());
  }
  return "\"" + h.name + "\" could not be started: " + std::strerror(err);
}

}  // namespace inv
