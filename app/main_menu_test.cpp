// The main menu: its screen, the items and their numbers, the exit
// confirmation, Ctrl-Enter, the clock, and the backup hand-over.
#include "app/main_menu.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "tests/support/app_test_support.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace inv {
namespace {

using testkit::App;
using testkit::RowText;

// An 80-column row with texts at their columns.
std::string Row(std::initializer_list<std::pair<int, std::string>> pieces) {
  // Work is done in CP437, where a character is one byte and a byte offset is a column less one.
  // In UTF-8 "═" takes three bytes and would push the later pieces to the right.
  std::string row(ui::kCols, ' ');
  for (const auto& [col, text] : pieces) {
    std::string pc = Utf8ToCp437(text);
    row.replace(col - 1, pc.size(), pc);
  }
  return Cp437ToUtf8(row);
}

// Takes a string and not a char, because the box characters are several bytes long in UTF-8.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// True when one of the grid's rows holds `text`.
bool Holds(const ui::Grid& g, const std::string& text) {
  // Rows are searched one at a time, so a text that wraps from one row to the next is not found.
  for (int r = 1; r <= ui::kRows; ++r)
    if (RowText(g, r).find(text) != std::string::npos) return true;
  return false;
}

// The menu screen on 12/22/26 at 09:05.
std::vector<std::string> ExpectedMenuRows() {
  // One entry for each of the 25 screen rows, so that row r is at index r - 1; blank rows have to
  // stay in the list.
  return {
      Row({{24, "╔" + Repeat("═", 33) + "╗"}}),
      Row({{24, "║"}, {28, "T O R V E N   I N V O I C E"}, {58, "║"}}),
      Row({{24, "╚" + Repeat("═", 33) + "╝"}}),
      Row({}),
      Row({}),
      Row({{32, "M A I N     M E N U"}}),
      Row({{10, "TRANSACTIONS"}, {58, "REPORTS - LISTS"}}),
      Row({}),
      Row({{9, "Invoice"}, {32, "┌" + Repeat("─", 17) + "┐"}, {58, "Price List"}}),
      Row({{9, "Sales Return"},
           {32, "│"},
           {35, "DATE:"},
           {41, "12/22/26"},
           {50, "│"},
           {58, "Mailing List"}}),
      Row({{9, "Amount Received"},
           {32, "│"},
           {35, "TIME:"},
           {41, "09:05AM"},
           {50, "│"},
           {58, "Invoice List"}}),
      Row({{32, "└" + Repeat("─", 17) + "┘"}}),
      Row({}),
      Row({{35, "MASTER  FILES"}}),
      Row({}),
      Row({{7, "FILE  MAINTENANCE"}, {35, "Company Setup"}, {57, "REPORTS-STATEMENTS"}}),
      Row({{35, "Tax Rates"}}),
      Row({{35, "Salespeople"}, {58, "Tax Report"}}),
      Row({{9, "BackUp Restore"}, {35, "Customers"}, {58, "Daily Report"}}),
      Row({{35, "Items"}, {58, "Customer Statement"}}),
      Row({}),
      Row({}),
      Row({}),
      Row({{5, "F1"},
           {8, "= Help.  ("},
           {19, "←"},
           {21, "↑"},
           {23, "↓"},
           {25, "→"},
           {27, ")  To Choose.   <"},
           {44, "Enter"},
           {49, "> To activate.  <"},
           {66, "Esc"},
           {69, "> To Exit."}}),
      Row({}),
  };
}

// A station with its files open and the clock fixed at 12/22/26 09:05.
struct MenuApp : App {
  MenuApp() {
    // MAIN reads the company file as its first step, so the files must be open before Run.
    EXPECT_EQ(st.open_all(), kOk);
    // With a set date and time the screen can be compared exactly, whatever day the test runs on.
    console.fix_today(*DateFromYmd(2026, 12, 22));
    console.fix_now(9 * 60 + 5);
  }

  // Runs MAIN on `keys`. True when MAIN returned (the exit was confirmed),
  // false when the keys ran out first.
  bool Run(const std::string& keys) {
    // All keys are queued before MAIN starts. When they run out, the console throws
    // ui::ProgramExit, which is how a test that stays on the menu ends.
    backend.feed(keys);
    try {
      MAIN(st, setup);
      return true;
    } catch (const ui::ProgramExit& e) {
      EXPECT_EQ(e.status, 0);
      return false;
    }
  }

  // Every item records its number and the screen it was chosen on.
  void RecordItems() {
    // Starts at 1 because slot 0 of procedures belongs to no item.
    for (int n = 1; n <= kMenuItemCount; ++n) {
      setup.procedures[n] = [this, n](Station&) {
        ran.push_back(n);
        // The backend still holds the last screen presented, the menu with its bar, while the
        // console's own grid already shows the state after the menu closed. The two are kept apart
        // for that reason.
        chosen_on.push_back(backend.screen());
        live_during_item.push_back(console.grid());
      };
    }
  }

  // Needs at least one presented screen; on an empty list back() is undefined.
  const ui::Grid& last() const { return backend.presented.back(); }
  // True when some presented screen held `text`.
  bool Showed(const std::string& text) const {
    // Looks through the whole history, so that windows closed again before the end of the run,
    // such as messages, are found too.
    for (const ui::Grid& g : backend.presented)
      if (Holds(g, text)) return true;
    return false;
  }

  MenuSetup setup;
  std::vector<int> ran;
  std::vector<ui::Grid> chosen_on;
  std::vector<ui::Grid> live_during_item;
};

// The item the selection bar is on, 0 when it is on none or on several.
int BarredItem(const ui::Grid& g) {
  // The bar has the same colour, 0x1F, as the screen around the blocks, so the first cell of each
  // item is examined and nothing else. A screen without the cyan blocks could match at several
  // items, and the result is then 0.
  int found = 0;
  for (int n = 1; n <= kMenuItemCount; ++n) {
    const MenuEntry& e = MenuEntries()[n - 1];
    if (g.at(e.row, e.col).attr == kMenuBarColour) {
      if (found) return 0;
      found = n;
    }
  }
  return found;
}

TEST(MainMenuTest, ScreenMatchesTheLayoutRowByRow) {
  MenuApp app;
  // With no keys the run ends while the menu waits for its first one, which leaves the untouched
  // menu as the last screen.
  EXPECT_FALSE(app.Run(""));
  const ui::Grid& g = app.last();
  std::vector<std::string> expected = ExpectedMenuRows();
  for (int r = 1; r <= ui::kRows; ++r) EXPECT_EQ(RowText(g, r), expected[r - 1]) << "row " << r;

  struct Spot {
    int row, col;
    uint8_t attr;
    const char* what;
  };
  // Most spots come in pairs on either side of an edge, so an area painted one cell too wide or
  // too narrow fails. Colours are plain numbers except for the bar, so a changed constant in
  // main_menu.h shows up here as well.
  const Spot spots[] = {
      {1, 24, 0x1F, "title box"},
      {2, 26, 0x1F, "left of the title bar"},
      {2, 27, 0x71, "title bar start"},
      {2, 28, 0x71, "title"},
      {2, 55, 0x71, "title bar end"},
      {2, 56, 0x1F, "right of the title bar"},
      {6, 32, 0x1F, "MAIN MENU"},
      {7, 10, 0x1F, "TRANSACTIONS"},
      {7, 5, 0x1F, "above the left block"},
      {8, 5, 0x30, "left block top left"},
      {21, 26, 0x30, "left block bottom right"},
      {8, 55, 0x30, "right block top left"},
      {21, 76, 0x30, "right block bottom right"},
      {15, 32, 0x30, "middle block top left"},
      {21, 50, 0x30, "middle block bottom right"},
      {14, 35, 0x1F, "MASTER FILES above the middle block"},
      {16, 7, 0x30, "FILE MAINTENANCE in the block"},
      {16, 57, 0x30, "REPORTS-STATEMENTS in the block"},
      {9, 58, 0x30, "item Price List"},
      {9, 9, kMenuBarColour, "the bar on Invoice"},
      {8, 27, 0x1F, "no shadow beside the first block row"},
      {9, 27, 0x0B, "left shadow right side"},
      {21, 27, 0x0B, "left shadow right side bottom"},
      {22, 5, 0x1F, "no shadow under the block's first column"},
      {22, 6, 0x0B, "left shadow below"},
      {22, 27, 0x0B, "left shadow corner"},
      {9, 77, 0x0B, "right shadow right side"},
      {22, 56, 0x0B, "right shadow below"},
      {22, 77, 0x0B, "right shadow corner"},
      {22, 33, 0x1F, "no shadow under the middle block"},
      {9, 32, 0x1F, "clock box"},
      {10, 33, 0x1F, "inside the clock box, outside its panel"},
      {10, 34, 0x71, "clock panel"},
      {10, 41, 0x71, "date"},
      {11, 47, 0x71, "time"},
      {11, 48, 0x71, "clock panel end"},
      {11, 49, 0x1F, "after the clock panel"},
      {24, 5, 0x1B, "F1"},
      {24, 6, 0x1B, "F1"},
      {24, 8, 0x1F, "= Help."},
      {24, 19, 0x1B, "left arrow"},
      {24, 20, 0x1F, "between the arrows"},
      {24, 21, 0x1B, "up arrow"},
      {24, 23, 0x1B, "down arrow"},
      {24, 25, 0x1B, "right arrow"},
      {24, 27, 0x1F, "To Choose"},
      {24, 44, 0x1B, "Enter"},
      {24, 48, 0x1B, "Enter"},
      {24, 49, 0x1F, "To activate"},
      {24, 66, 0x1B, "Esc"},
      {24, 68, 0x1B, "Esc"},
      {24, 69, 0x1F, "To Exit"},
      {25, 1, 0x1F, "bottom row"},
  };
  for (const Spot& s : spots)
    EXPECT_EQ(g.at(s.row, s.col).attr, s.attr) << s.what << " at " << s.row << "," << s.col;
  // The arrows are compared by their raw codes, which lie below the blank and could be taken for
  // control characters on the way to the screen.
  EXPECT_EQ(g.at(24, 19).ch, 0x1B);
  EXPECT_EQ(g.at(24, 21).ch, 0x18);
  EXPECT_EQ(g.at(24, 23).ch, 0x19);
  EXPECT_EQ(g.at(24, 25).ch, 0x1A);
  EXPECT_EQ(BarredItem(g), 1);
}

TEST(MainMenuTest, ArrowKeysReachEveryItemAndEnterRunsTheItemUnderTheBar) {
  // Breadth-first over the arrow keys: from every item reached so far, each
  // arrow followed by Enter runs one item, the one the bar was on.
  const std::string arrows[] = {"{Up}", "{Down}", "{Left}", "{Right}"};
  // Item 1 needs no keys, since the bar starts there. An item enters this map when it is first
  // reached, and the search then extends its keys by one arrow: item 3, reached by "{Down}", is
  // tried next with "{Down}{Up}", "{Down}{Down}" and so on.
  std::map<int, std::string> path{{1, ""}};  // the keys that reach each item
  std::deque<int> todo{1};
  while (!todo.empty()) {
    int from = todo.front();
    todo.pop_front();
    for (const std::string& arrow : arrows) {
      std::string keys = path[from] + arrow;
      SCOPED_TRACE(keys);
      // A new program for each key sequence puts the bar back on item 1, where the stored keys
      // begin. Fifteen items with four arrows each make 60 runs.
      MenuApp app;
      app.RecordItems();
      EXPECT_FALSE(app.Run(keys + "{Enter}"));
      // Stops the test before ran[0] is read when nothing ran.
      ASSERT_EQ(app.ran.size(), 1u);
      int to = app.ran[0];
      // The number returned is the item the bar was on.
      EXPECT_EQ(BarredItem(app.chosen_on[0]), to);
      // The menu is closed while the item runs, and comes back afterwards
      // with the same item selected.
      EXPECT_EQ(RowText(app.live_during_item[0], 6), std::string(80, ' '));
      EXPECT_EQ(RowText(app.last(), 6, 32, 50), "M A I N     M E N U");
      EXPECT_EQ(BarredItem(app.last()), to);
      // Later arrivals keep the first path, which in a breadth-first search is also a shortest
      // one, and are not queued again; that ends the loop.
      if (!path.count(to)) {
        path[to] = keys;
        todo.push_back(to);
      }
    }
  }
  // Fewer would mean that some item cannot be reached with the arrows.
  EXPECT_EQ(path.size(), 15u);
}

TEST(MainMenuTest, ExitOnlyOnYes) {
  struct Case {
    const char* keys;
    bool ends;
  };
  // The answer starts as "N", so Enter alone stays in the program, as do a blank and any letter
  // other than y or Y. In the cases marked false the keys run out back on the menu.
  const Case cases[] = {
      {"{Esc}y{Enter}", true},           {"{Esc}Y{Enter}", true},
      {"{Ctrl-Esc}y{Enter}", true},      {"{Ctrl-Esc}Y{Enter}", true},
      {"{Esc}{Enter}", false},           {"{Esc}N{Enter}", false},
      {"{Esc}n{Enter}", false},          {"{Esc}x{Enter}", false},
      {"{Esc} {Enter}", false},          {"{Ctrl-Esc}{Enter}", false},
      {"{Esc}{Esc}{Esc}y{Enter}", true},  // Esc does not close the exit window
      {"{Esc}{Ctrl-Esc}y{Enter}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MenuApp app;
    app.RecordItems();
    EXPECT_EQ(app.Run(c.keys), c.ends);
    // The keys typed into the exit window must not reach the menu and start an item.
    EXPECT_TRUE(app.ran.empty());
    if (!c.ends) {
      // Back on the menu, the exit window gone.
      std::vector<std::string> expected = ExpectedMenuRows();
      // Rows 13 to 16 are the ones the exit window covered.
      for (int r = 13; r <= 16; ++r) EXPECT_EQ(RowText(app.last(), r), expected[r - 1]);
      EXPECT_EQ(BarredItem(app.last()), 1);
    }
  }
}

TEST(MainMenuTest, EscAndCtrlEscOpenTheExitWindow) {
  for (const char* key : {"{Esc}", "{Ctrl-Esc}"}) {
    SCOPED_TRACE(key);
    MenuApp app;
    EXPECT_FALSE(app.Run(key));
    const ui::Grid& g = app.last();
    // The window is 4 rows by 45 columns with its corner at row 13, column 19, so it ends at row
    // 16, column 63.
    EXPECT_EQ(RowText(g, 13, 19, 63), "╔" + Repeat("═", 43) + "╗");
    EXPECT_EQ(RowText(g, 14, 19, 63), "║  Caution ! You are about to exit program  ║");
    EXPECT_EQ(RowText(g, 15, 19, 63), "║  Do You Really Want To Quit?  Enter Y/N N ║");
    EXPECT_EQ(RowText(g, 16, 19, 63), "╚" + Repeat("═", 43) + "╝");
    for (int c = 19; c <= 63; ++c) {
      // Window column c is screen column c + 18: "Y/N" at 39 to 41 lands on 57 to 59, and the
      // answer at 43 on 61.
      uint8_t want = (c >= 57 && c <= 59) ? 0xCF : c == 61 ? 0x71 : 0x4F;
      EXPECT_EQ(g.at(15, c).attr, want) << "col " << c;
      EXPECT_EQ(g.at(13, c).attr, 0x4F);
      EXPECT_EQ(g.at(14, c).attr, 0x4F);
    }
    // The menu around the window is untouched.
    EXPECT_EQ(g.at(12, 40).attr, 0x1F);
    EXPECT_EQ(g.at(17, 40).attr, 0x30);
    EXPECT_EQ(g.at(15, 18).attr, 0x30);
    EXPECT_EQ(g.at(15, 64).attr, 0x30);
  }
}

TEST(MainMenuTest, CtrlEnterChoosesNothing) {
  MenuApp app;
  app.RecordItems();
  EXPECT_FALSE(app.Run("{Down}{Ctrl-Enter}{Ctrl-Enter}{Enter}"));
  // Nothing ran for the Ctrl-Enters, and the menu still answered Enter.
  EXPECT_EQ(app.ran, std::vector<int>{3});
  EXPECT_EQ(BarredItem(app.chosen_on[0]), 3);
}

TEST(MainMenuTest, ItemsWithoutProcedureSayTheyAreNotAvailable) {
  MenuApp app;
  // No procedure is set in this test, so Enter opens the notice for item 1 and "x" closes it.
  EXPECT_FALSE(app.Run("{Enter}x"));
  EXPECT_TRUE(app.Showed("Invoice is not available yet"));
  EXPECT_EQ(RowText(app.last(), 6, 32, 50), "M A I N     M E N U");
  EXPECT_EQ(BarredItem(app.last()), 1);
}

TEST(MainMenuTest, ClockRunsWhileTheMenuWaitsAndNeverOverAnItem) {
  MenuApp app;
  std::vector<ui::Grid> item_screens;
  // Item 3 covers the screen, moves the clock and waits for two keys. An idle procedure still
  // installed would run during those waits and write the new time over the blank window.
  app.setup.procedures[3] = [&app, &item_screens](Station& st) {
    ui::Window w(st.console, ui::kRows, ui::kCols, 1, 1, 0x07);
    st.console.fix_now(13 * 60 + 45);
    st.console.get_key();
    st.console.get_key();
    item_screens.push_back(app.backend.screen());
  };
  // Before the second key the clock moves on to 10:30.
  app.backend.before_key = [&app](int read) {
    // Reads are counted from 0, so 1 is the second key.
    if (read == 1) app.console.fix_now(10 * 60 + 30);
  };
  // The arrows end on item 3, Enter runs it, and "a" and "b" are the two keys it waits for.
  EXPECT_FALSE(app.Run("{Down}{Up}{Down}{Enter}ab"));

  const auto& shown = app.backend.presented;
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(RowText(shown[0], 11, 41, 47), "09:05AM");
  EXPECT_EQ(RowText(shown[0], 10, 41, 48), "12/22/26");
  EXPECT_EQ(RowText(shown[2], 11, 41, 47), "10:30AM");
  ASSERT_EQ(item_screens.size(), 1u);
  // Rows 10 and 11 are where TIMEDATE writes; both must still be blank.
  EXPECT_EQ(RowText(item_screens[0], 10), std::string(80, ' '));
  EXPECT_EQ(RowText(item_screens[0], 11), std::string(80, ' '));
  // Back on the menu the clock shows the time again.
  EXPECT_EQ(RowText(app.last(), 11, 41, 47), "01:45PM");
}

TEST(MainMenuTest, ClockText) {
  struct Case {
    int minutes;
    const char* text;
  };
  // The values sit at the turns of the clock: hour 0 shown as 12, the step from 59 minutes to the
  // next hour, AM to PM between 719 and 720, and the last minute of the day.
  const Case cases[] = {{0, "12:00AM"},   {59, "12:59AM"},  {60, "01:00AM"},
                        {545, "09:05AM"}, {719, "11:59AM"}, {720, "12:00PM"},
                        {779, "12:59PM"}, {780, "01:00PM"}, {1439, "11:59PM"}};
  for (const Case& c : cases) EXPECT_EQ(ClockText(c.minutes), c.text) << c.minutes;
}

TEST(MainMenuTest, MainReadsTheCompanyRecord) {
  MenuApp app;
  app.st.PRM.CONM = "Northwind Supply";
  ASSERT_TRUE(app.st.PRMMST.add());
  // Empties the record in memory, so that the name checked below can come from nowhere but MAIN's
  // read of record 1.
  app.st.PRMMST.clear();
  app.Run("");
  EXPECT_EQ(app.st.PRM.CONM.str(), "Northwind Supply");
}

// A directory with files for the backup program's look-up.
struct ProgramDir {
  // One file for each outcome: "revezaru" can be found and run, "notexec" lacks the execute bit,
  // "garbage" has the bit but no format the system can run, and "adir" is a directory.
  ProgramDir() {
    Write("revezaru", "#!/bin/sh\nexit 0\n", 0755);
    Write("notexec", "#!/bin/sh\nexit 0\n", 0644);
    Write("garbage", "this is not a program\n", 0755);
    std::filesystem::create_directory(dir.path() / "adir");
  }
  void Write(const std::string& name, const std::string& text, mode_t mode) {
    // The stream is a temporary, closed at the end of this statement, so the text is on file
    // before the mode is set. chmod gives the exact mode whatever the umask.
    std::ofstream(dir.path() / name) << text;
    ::chmod((dir.path() / name).c_str(), mode);
  }
  testkit::TempDir dir;
};

// Sets PATH for one test.
struct ScopedPath {
  explicit ScopedPath(const std::string& path) {
    const char* old = std::getenv("PATH");
    // Stays without a value when PATH was not set, so that the destructor can tell that from an
    // empty PATH and remove the variable again.
    if (old) saved = old;
    ::setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() {
    if (saved)
      ::setenv("PATH", saved->c_str(), 1);
    else
      ::unsetenv("PATH");
  }
  std::optional<std::string> saved;
};

TEST(BackupTest, FindProgramLooksOnThePathForExecutableFilesOnly) {
  ProgramDir p;
  testkit::TempDir empty;
  // The empty directory comes first, so the search has to go on past an entry without a match.
  ScopedPath path(empty.str() + ":" + p.dir.str());
  std::string why;
  EXPECT_EQ(FindProgram("revezaru", &why), p.dir.path() / "revezaru");
  // A name with a slash is taken as a path and not looked up on PATH.
  EXPECT_EQ(FindProgram(p.dir.str() + "/revezaru", &why), p.dir.path() / "revezaru");

  struct Case {
    std::string name;
    std::string why;
  };
  // The same file gives two reasons: by its bare name "notexec" is passed over during the search
  // and reported as not found, while by its full path it is reported as not executable.
  const Case cases[] = {
      {"notexec", "\"notexec\" was not found on the PATH"},
      {"adir", "\"adir\" was not found on the PATH"},
      {"missing", "\"missing\" was not found on the PATH"},
      {p.dir.str() + "/notexec", "\"" + p.dir.str() + "/notexec\" is not an executable file"},
      {"", "no backup program is set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindProgram(c.name, &why), std::nullopt);
    EXPECT_EQ(why, c.why);
  }
}

TEST(BackupTest, HandOverShowsTheProcessingWindowThenLeavesTheMenu) {
  ProgramDir p;
  ScopedPath path(p.dir.str());
  MenuApp app;
  app.setup.procedures[kBackupItem] = [](Station& st) { BackupRestore(st, "revezaru"); };
  std::optional<BackupHandOver> handover;
  // Down three times goes from item 1 through 3 and 5 to 11, the backup item.
  app.backend.feed("{Down}{Down}{Down}{Enter}");
  // MAIN is called directly because MenuApp::Run catches ui::ProgramExit and nothing else.
  try {
    MAIN(app.st, app.setup);
  } catch (const BackupHandOver& h) {
    handover = h;
  }
  ASSERT_TRUE(handover.has_value());
  EXPECT_EQ(handover->program, p.dir.path() / "revezaru");
  EXPECT_EQ(handover->name, "revezaru");
  EXPECT_EQ(handover->data_dir, std::filesystem::absolute(app.dir));

  // BackupRestore presents its window just before it throws, so that window is the last screen
  // recorded.
  const ui::Grid& g = app.last();
  // The blank at column 59 belongs to the check: the shadow starts one row below the top of the
  // box.
  EXPECT_EQ(RowText(g, 9, 27, 59), "┌" + Repeat("─", 30) + "┐ ");
  EXPECT_EQ(RowText(g, 10, 27, 59), "│Wait... Processing The Choice.│░");
  EXPECT_EQ(RowText(g, 11, 27, 59), "└" + Repeat("─", 30) + "┘░");
  EXPECT_EQ(RowText(g, 12, 27, 59), " " + Repeat("░", 32));
  // Covers each cell of the screen, so remains of the menu outside the box and its shadow would
  // fail.
  for (int r = 1; r <= ui::kRows; ++r) {
    for (int c = 1; c <= ui::kCols; ++c) {
      bool in_box = r >= 9 && r <= 11 && c >= 27 && c <= 58;
      ASSERT_EQ(g.at(r, c).attr, in_box ? 0x71 : 0x1B) << r << "," << c;
      bool shadow = (r == 12 && c >= 28 && c <= 59) || (c == 59 && r >= 10 && r <= 11);
      if (!in_box && !shadow) {
        ASSERT_EQ(g.at(r, c).ch, ' ') << r << "," << c;
      }
    }
  }
}

TEST(BackupTest, ProgramNotFoundSaysSoAndReturnsToTheMenu) {
  testkit::TempDir empty;
  ScopedPath path(empty.str());
  MenuApp app;
  app.setup.procedures[kBackupItem] = [](Station& st) { BackupRestore(st, "revezaru"); };
  // The "x" closes the message window, after which the menu is drawn again with the bar on the
  // same item.
  EXPECT_FALSE(app.Run("{Down}{Down}{Down}{Enter}x"));
  EXPECT_TRUE(app.Showed("\"revezaru\" was not found on the PATH"));
  EXPECT_EQ(BarredItem(app.last()), kBackupItem);
  EXPECT_EQ(RowText(app.last(), 6, 32, 50), "M A I N     M E N U");
}

TEST(BackupTest, FailedStartReportsWhyAndKeepsTheWorkingDirectory) {
  ProgramDir p;
  std::filesystem::path here = std::filesystem::current_path();
  // "garbage" fails in execv, after the change into "adir", so this case shows that the old
  // directory is restored. A program that could run would replace the test process itself.
  BackupHandOver h{p.dir.path() / "garbage", "garbage", p.dir.path() / "adir"};
  std::string why = StartBackupProgram(h);
  EXPECT_EQ(why, "\"garbage\" could not be started: Exec format error");
  EXPECT_EQ(std::filesystem::current_path(), here);
  h.data_dir = p.dir.path() / "no such dir";
  // Here chdir fails and execv is not reached. Searching backwards from position 0 tests for a
  // prefix, because the system's own wording follows it.
  EXPECT_EQ(StartBackupProgram(h).rfind("cannot enter the data directory: ", 0), 0u);
  EXPECT_EQ(std::filesystem::current_path(), here);
}

TEST(BackupTest, NoticeIsShownOverTheMenuOnceWithTheItemSelected) {
  MenuApp app;
  app.setup.first_choice = kBackupItem;
  app.setup.notice = "\"revezaru\" could not be started: Permission denied";
  // The one key closes the notice; the menu then waits, and the run ends with the menu as the last
  // screen.
  EXPECT_FALSE(app.Run("x"));
  EXPECT_TRUE(app.Showed(app.setup.notice));
  // Shown once: not on the menu after the key.
  EXPECT_FALSE(Holds(app.last(), app.setup.notice));
  EXPECT_EQ(BarredItem(app.last()), kBackupItem);
  EXPECT_EQ(RowText(app.last(), 6, 32, 50), "M A I N     M E N U");
}

}  // namespace
}  // namespace inv
