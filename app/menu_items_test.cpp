// The program's wiring of the main menu (StandardMenu): each of the fifteen
// items opens its own screen. An item not built yet says so by its name.
// When an item is wired, its line in the table below names a text that
// only its screen shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_menu.h"
#include "tests/support/app_test_support.h"

namespace inv {
namespace {

using testkit::App;
using testkit::RowText;

struct ItemScreen {
  int item;
  std::string shows;  // a text of the item's own screen
};

const std::vector<ItemScreen>& ItemScreens() {
  static const std::vector<ItemScreen> screens = {
      {kInvoiceItem, "Table of Invoice in sequence of Invoice Number or Customer Code"},
      {kPriceListItem, "Give Starting Item Code :"},
      {kSalesReturnItem, "Sales Return No:"},
      {kMailingListItem, "By Customer Type"},
      {kAmountReceivedItem, "Receipt No   :"},
      {kInvoiceListItem, "Print Invoice By"},
      {kCompanySetupItem, "C O P A N Y    S E T U P    F O R M"},
      {kTaxRatesItem, "T A X   M A S T E R"},
      {kSalespeopleItem, "S A L E S   P E R S O N S"},
      {kTaxReportItem, "Give Starting Date"},
      {kBackupItem, "The backup program cannot be started:"},
      {kCustomersItem, "[ C U S T O M E R S'   T A B L E ]"},
      {kDailyReportItem, "Enter Date for daily report :"},
      {kItemsItem, "I T E M S   -   T A B L E"},
      {kCustomerStatementItem, "Give Starting Customer Code"},
  };
  return screens;
}

// The texts of every screen shown from the menu's first screen on.
std::vector<std::string> ShownRows(const testkit::RecordingBackend& b) {
  std::vector<std::string> rows;
  for (const ui::Grid& g : b.presented)
    for (int r = 1; r <= ui::kRows; ++r) rows.push_back(RowText(g, r));
  return rows;
}

bool AnyHolds(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& r : rows)
    if (r.find(text) != std::string::npos) return true;
  return false;
}

TEST(MenuItemsTest, EachItemOpensItsOwnScreen) {
  ASSERT_EQ(ItemScreens().size(), static_cast<size_t>(kMenuItemCount));
  for (const ItemScreen& s : ItemScreens()) {
    SCOPED_TRACE(s.item);
    App app;
    ASSERT_EQ(app.st.open_all(), kOk);
    // One record in each master file, so that its table shows a page
    // rather than opening its add form.
    for (FileBase* f :
         {static_cast<FileBase*>(&app.st.CSTMST), static_cast<FileBase*>(&app.st.ITMMST),
          static_cast<FileBase*>(&app.st.SLSMST), static_cast<FileBase*>(&app.st.TAXMST)}) {
      f->clear();
      ASSERT_TRUE(f->add());
    }
    MenuSetup setup = StandardMenu("/nonexistent/backup-program");
    setup.first_choice = s.item;
    app.backend.feed("{Enter}");
    try {
      MAIN(app.st, setup);
      ADD_FAILURE() << "the menu ended";
    } catch (const ui::ProgramExit&) {
    }
    const std::vector<std::string> rows = ShownRows(app.backend);
    EXPECT_TRUE(AnyHolds(rows, s.shows)) << s.shows;
    for (const ItemScreen& other : ItemScreens()) {
      if (other.item != s.item) {
        EXPECT_FALSE(AnyHolds(rows, other.shows)) << other.shows;
      }
    }
  }
}

}  // namespace
}  // namespace inv
