// The main menu MAIN: the full-screen menu of fifteen items with the date and
// time kept current by the idle procedure TIMEDATE, the exit confirmation,
// and the hand-over to the separate backup and restore program. Called once
// by the start-up procedure INVOICE (app/startup.h).
//
// The procedures behind the items come in a MenuSetup, so that the program
// wires the real ones (StandardMenu) and tests can put their own in.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "station/station.h"
#include "ui/console.h"

namespace inv {

constexpr int kMenuItemCount = 15;

// The items by number, in screen order (the menu's choice numbers).
enum MenuItem : int {
  kInvoiceItem = 1,
  kPriceListItem = 2,
  kSalesReturnItem = 3,
  kMailingListItem = 4,
  kAmountReceivedItem = 5,
  kInvoiceListItem = 6,
  kCompanySetupItem = 7,
  kTaxRatesItem = 8,
  kSalespeopleItem = 9,
  kTaxReportItem = 10,
  kBackupItem = 11,
  kCustomersItem = 12,
  kDailyReportItem = 13,
  kItemsItem = 14,
  kCustomerStatementItem = 15,
};

// Colours of the menu screen.
constexpr uint8_t kMenuColour = 0x1F;       // white on blue
constexpr uint8_t kMenuBlockColour = 0x30;  // the item blocks, black on cyan
constexpr uint8_t kMenuBarColour = 0x1F;    // the selection bar on an item
constexpr uint8_t kMenuPanelColour = 0x71;  // the title and the clock panel
constexpr uint8_t kMenuKeyColour = 0x1B;    // key names and arrows of the legend
constexpr uint8_t kMenuShadowColour = 0x0B;

struct MenuEntry {
  int row;
  int col;
  std::string_view text;
};

// The fifteen items, index 0 is item 1, in screen order.
const std::array<MenuEntry, kMenuItemCount>& MenuEntries();

using MenuProcedure = std::function<void(Station&)>;

struct MenuSetup {
  // procedures[n] runs for item n (1 to 15); an empty one shows that the
  // item is not available yet.
  std::array<MenuProcedure, kMenuItemCount + 1> procedures;
  // The printouts the screens call (Station::printouts), put into the
  // station by INVOICE at start.
  Printouts printouts;
  // The item selected when the menu first appears.
  int first_choice = 1;
  // When not empty, shown in a message window over the menu when it first
  // appears (a hand-over to the backup program that failed).
  std::string notice;
};

// The backup hand-over in progress. Thrown by the BackUp Restore item once
// the program has been found; main() catches it after every screen, file
// and the terminal are closed and then starts the program in its place
// (StartBackupProgram).
struct BackupHandOver {
  std::filesystem::path program;   // the resolved executable
  std::string name;                // as the operator configured it (argv[0])
  std::filesystem::path data_dir;  // absolute
};

// The items with the program's procedures: the master files, the reports
// and the backup hand-over to `backup_program` (a name looked up on PATH,
// or a path); and the table of printouts the screens call.
MenuSetup StandardMenu(const std::string& backup_program);

// Shows the menu and runs the chosen items until the operator confirms the
// exit. Returns then; ui::ProgramExit and BackupHandOver pass through.
void MAIN(Station& st, const MenuSetup& setup);

// The idle procedure of the menu: today's date as mm/dd/yy at row 10,
// column 41 and the time as hh:mmAM / hh:mmPM at row 11, column 41.
void TIMEDATE(ui::Console& console);
// "09:05AM", "12:00PM", "12:30AM" for minutes since midnight.
std::string ClockText(int minutes);

// The exit window. True when the operator answered "Y" (either case).
bool ConfirmExit(ui::Console& console);

// The BackUp Restore item: finds the program (when it cannot, says so and
// returns to the menu), shows the processing window and throws
// BackupHandOver.
void BackupRestore(Station& st, const std::string& backup_program);

// The executable a program name stands for: a name with a '/' as it stands
// (relative to the working directory), else the first match on PATH. It
// must be a regular file this user may execute. nullopt, with the reason in
// *why, when there is none.
std::optional<std::filesystem::path> FindProgram(const std::string& name, std::string* why);

// Starts the backup program in place of this one, in the data directory
// with the data directory as its one argument; never through a shell.
// Returns only when that failed, with the reason; the working directory is
// then as it was.
std::string StartBackupProgram(const BackupHandOver& h);

// A centred message window (black on light grey) with up to a few lines of
// text and "Press any key to continue"; any key closes it.
void MessageWindow(ui::Console& console, const std::vector<std::string>& lines);

}  // namespace inv
