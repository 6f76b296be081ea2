// The item table and form: the page in key order, the 12-character locator,
// the look-up used by invoice and return lines, and the code checks.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "data/pg_storage.h"
#include "data/sqlite_storage.h"
#include "masters/master_forms.h"
#include "masters/masters.h"
#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"

namespace inv {
namespace {

using testkit::kBar;
using testkit::ScreenRow;
using testkit::TestStation;

// A row of the item table (screen rows 8 to 19).
std::string ItemRow(const std::string& code, const std::string& name, const std::string& rate) {
  // Screen columns are table columns plus 10: the code 3 becomes 13, the rate 51 becomes 61. The
  // rate is passed as shown, padded on the left to eight characters.
  return ScreenRow({{11, kBar}, {13, code}, {34, name}, {61, rate}, {70, kBar}});
}
const std::string kEmptyItemRow = ScreenRow({{11, kBar}, {70, kBar}});
constexpr uint8_t kTableBar = 0x71;

// The item form's status line (screen row 11) over the item table.
std::string ItemStatusRow(std::string_view message) {
  // The form covers columns 18 to 63 (18 + 46 - 1), so the table's own side bars at 11 and 70
  // still show on the same row.
  return ScreenRow(
      {{11, kBar}, {18, "\xB3"}, {27, ui::Centre(message, 30)}, {63, "\xB3"}, {70, kBar}});
}

class ItemTest : public ::testing::Test {
 protected:
  // Clears ITM first so that no value of the item before it is carried over, and leaves the new
  // item in it.
  int64_t AddItem(const std::string& code, const std::string& name, double rate) {
    ITMRecord& i = a.st.ITM;
    i = ITMRecord();
    i.CDGRP = code;
    i.DESC1 = name;
    EXPECT_TRUE(i.RATE.set(rate));
    EXPECT_TRUE(a.st.ITMMST.add());
    return a.st.ITMMST.record_number();
  }
  int64_t Count() { return a.st.ITMMST.count(); }

  testkit::TempDir dir;
  TestStation a{dir.path()};
};

TEST_F(ItemTest, AddThreeSeeThemInKeyOrderLocateChangeAndDelete) {
  // The empty file starts in the add form, so the first item needs no Ins. AB01 is saved by a
  // plain Enter on the rate, the last entry; the others by Ctrl-Enter. ZZ99 gets no rate and shows
  // 0.000.
  EXPECT_FALSE(a.Run(ITMTBL,
                     "pc01widget{Enter}Widget{Enter}EA{Enter}12.5{Ctrl-Enter}"
                     "{Ins}AB01{Enter}Bolt{Enter}{Enter}0.125{Enter}"
                     "{Ins}ZZ99{Enter}Zip tie{Ctrl-Enter}"));
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(a.Row(4), ScreenRow({{11, kBar}, {28, "I T E M S   -   T A B L E"}, {70, kBar}}));
  EXPECT_EQ(
      a.Row(6),
      ScreenRow({{11, kBar}, {13, "Item Code"}, {34, "Item Name"}, {61, "Sale Rate"}, {70, kBar}}));
  EXPECT_EQ(a.Row(8), ItemRow("AB01", "Bolt", "   0.125"));
  EXPECT_EQ(a.Row(9), ItemRow("PC01WIDGET", "Widget", "  12.500"));
  EXPECT_EQ(a.Row(10), ItemRow("ZZ99", "Zip tie", "   0.000"));
  for (int r = 11; r <= 19; ++r) EXPECT_EQ(a.Row(r), kEmptyItemRow) << r;
  EXPECT_EQ(a.Row(21), ScreenRow({{11, kBar},
                                  {13, "Ins-Add      F2-Prt Labels      Ent-Edit     Del-Delete"},
                                  {70, kBar}}));

  a.st.RecordAction = 0;
  // "pc" moves the bar to PC01WIDGET; the first Enter opens the form and the second passes the
  // code.
  EXPECT_FALSE(a.Run(ITMTBL, "pc{Enter}{Enter}Big widget{Ctrl-Enter}"));
  EXPECT_EQ(a.Row(9), ItemRow("PC01WIDGET", "Big widget", "  12.500"));
  EXPECT_EQ(a.Attr(9, 13), kTableBar);

  a.st.RecordAction = 0;
  // Down goes from AB01 to PC01WIDGET, which is deleted, and ZZ99 moves up to row 9.
  EXPECT_FALSE(a.Run(ITMTBL, "{Down}{Del}{Enter}"));
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(a.Row(9), ItemRow("ZZ99", "Zip tie", "   0.000"));
  EXPECT_EQ(a.Row(10), kEmptyItemRow);
}

TEST_F(ItemTest, LocatorKeepsTwelveCharacters) {
  AddItem("ABCDEFGHIJKL", "Twelve", 1);
  AddItem("ABCDEFGHIJKLZ", "Thirteen", 1);
  AddItem("ABCDEFGHIJKM", "Next", 1);
  // Were the M kept, the text would sort after ABCDEFGHIJKL and before ABCDEFGHIJKLZ, and the bar
  // would be on row 9.
  EXPECT_FALSE(a.Run(ITMTBL, "ABCDEFGHIJKLMNOP"));
  EXPECT_EQ(a.Row(5), ScreenRow({{11, kBar},
                                 {15, "Enter Item Code  :"},
                                 {34, "ABCDEFGHIJKL"},
                                 {47, "to locate Item"},
                                 {70, kBar}}));
  EXPECT_EQ(a.Attr(8, 13), kTableBar);  // ABCDEFGHIJKL itself
}

TEST_F(ItemTest, LookUpOpensAtTheNearestFollowingCode) {
  AddItem("A100", "First", 1);
  AddItem("B200", "Second", 2);
  AddItem("C300", "Third", 3);
  a.st.ITM = ITMRecord();
  a.st.ITM.CDGRP = "b1";  // not on file: the next code is B200
  a.st.RecordAction = kLookup;
  EXPECT_TRUE(a.Run(ITMTBL, "{Enter}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(a.st.ITM.CDGRP.str(), "B200");
  // The rate is held in thousandths: 2 is 2000 units.
  EXPECT_EQ(a.st.ITM.RATE.units, 2000);

  // This code lies behind the last item; Esc still leaves the look-up and the action stays
  // kLookup.
  a.st.ITM.CDGRP = "Z";
  a.st.RecordAction = kLookup;
  EXPECT_TRUE(a.Run(ITMTBL, "{Esc}"));
  EXPECT_EQ(a.st.RecordAction, kLookup);
}

TEST_F(ItemTest, ChangingTheCodeToAnotherItemsIsRefusedItsOwnPasses) {
  AddItem("A100", "First", 1);
  AddItem("B200", "Second", 2);
  int beeps = a.Beeps();
  // The first Enter opens A100, the item under the bar; typing b200 over its code is then refused
  // with one beep.
  EXPECT_FALSE(a.Run(ITMTBL, "{Enter}b200{Enter}"));
  EXPECT_EQ(a.Row(11), ItemStatusRow("CREATES DUPLICATE KEY"));
  EXPECT_EQ(a.Beeps(), beeps + 1);
  a.st.RecordAction = 0;
  EXPECT_FALSE(a.Run(ITMTBL, "{Enter}a100{Enter}Renamed{Ctrl-Enter}"));
  // A100 was the first item added to the new file, so its record number is 1.
  ASSERT_TRUE(a.st.ITMMST.get_number(1));
  EXPECT_EQ(a.st.ITM.DESC1.str(), "Renamed");
  EXPECT_EQ(Count(), 2);
}

// A rate wider than its picture, written by another tool, shows as the
// overflow mark and stays as it is while the other fields are saved, with
// Enter through the rate as with Ctrl-Enter.
TEST_F(ItemTest, ARateTooWideToShowDoesNotStopSavingTheOtherFields) {
  // 12345.678 needs nine characters and the picture has eight.
  AddItem("A100", "First", 12345.678);
  AddItem("B200", "Second", 99999.5);
  int beeps = a.Beeps();
  // After the name the Enters pass the unit and then the rate itself, which must neither beep nor
  // replace the stored value by what is shown.
  EXPECT_FALSE(a.Run(ITMTBL, "{Enter}{Enter}Renamed{Enter}{Enter}{dump}{Enter}"));
  // Row 8 belongs to the table; the form starts at row 10 and leaves it in view.
  EXPECT_NE(a.Dumped(0, 8).find("########"), std::string::npos) << a.Dumped(0, 8);
  a.st.RecordAction = 0;
  EXPECT_FALSE(a.Run(ITMTBL, "{Down}{Enter}{Enter}Other{Ctrl-Enter}"));
  EXPECT_EQ(a.Beeps(), beeps);
  ASSERT_TRUE(a.st.ITMMST.get_number(1));
  EXPECT_EQ(a.st.ITM.DESC1.str(), "Renamed");
  // The full value in thousandths, untouched by the save.
  EXPECT_EQ(a.st.ITM.RATE.units, 12345678);
  ASSERT_TRUE(a.st.ITMMST.get_number(2));
  EXPECT_EQ(a.st.ITM.DESC1.str(), "Other");
  EXPECT_EQ(a.st.ITM.RATE.units, 99999500);
}

TEST_F(ItemTest, EmptyFileGoesToTheFormAndEscLeaves) {
  // One Esc leaves the form and the table behind it.
  EXPECT_TRUE(a.Run(ITMTBL, "{Esc}"));
  EXPECT_EQ(a.st.RecordAction, kAdd);
  EXPECT_EQ(Count(), 0);
}

TEST_F(ItemTest, LabelKeyShowsItsNoticeAndTheTableGoesOn) {
  AddItem("A100", "First", 1);
  // Enter closes the notice and the table is shown again.
  EXPECT_FALSE(a.Run(ITMTBL, "{F2}{dump}{Enter}"));
  EXPECT_NE(a.snapshots.str().find("Item labels is not available yet"), std::string::npos);
  EXPECT_EQ(a.Row(8), ItemRow("A100", "First", "   1.000"));
}

TEST_F(ItemTest, ItemWithARateTooWideForItsFieldIsShownAndReportedWhenOpened) {
  AddItem("A100", "First", 1);
  AddItem("B200", "Second", 2);
  AddItem("C300", "Third", 3);
  if (testkit::OnPostgres()) {
    // Another tool (psql) writes 12 digits into RATE (6.3).
    Database other(testkit::TestSource(dir.path()));
    // The cast is valid only in this branch, where the test runs on Postgres.
    ASSERT_EQ(static_cast<PgStorage&>(other.backend())
                  .exec("UPDATE ITMMST SET RATE = 123456789012 WHERE CDGRP = 'B200'"),
              kOk);
  } else {
    // Another tool writes 12 digits into RATE (6.3).
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() / kDatabaseFileName).c_str(), &raw), SQLITE_OK);
    // Written directly with SQL, so the value goes past the station's own record handling.
    ASSERT_EQ(sqlite3_exec(raw, "UPDATE ITMMST SET RATE = 123456789012 WHERE CDGRP = 'B200'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  // Three dumps: the table, the report after Enter on B200, and the form after the next Enter.
  EXPECT_FALSE(a.Run(ITMTBL, "{dump}{Down}{Enter}{dump}{Enter}{dump}"));
  EXPECT_EQ(a.Dumped(0, 8), ItemRow("A100", "First", "   1.000"));
  EXPECT_EQ(a.Dumped(0, 9), ItemRow("B200", "Second", "########"));
  // The item after the bad one is still listed, so one such rate does not end the page.
  EXPECT_EQ(a.Dumped(0, 10), ItemRow("C300", "Third", "   3.000"));
  bool reported = false;
  // Looks through the whole screen, so the test does not depend on the row where the report
  // appears.
  for (int r = 1; r <= ui::kRows; ++r)
    reported = reported || a.Dumped(1, r).find("'INVALID DATA'") != std::string::npos;
  EXPECT_TRUE(reported);
  // Enter goes on into the form, on the record as stored.
  EXPECT_EQ(a.Dumped(2, 11), ItemStatusRow("Record will be Changed"));
  EXPECT_EQ(a.st.ITM.CDGRP.str(), "B200");
  // All 12 digits are still in the record after the report.
  EXPECT_EQ(a.st.ITM.RATE.units, 123456789012);
}

}  // namespace
}  // namespace inv
