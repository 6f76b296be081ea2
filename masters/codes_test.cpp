// Salespeople and tax codes: their tables, the blank salesperson code that
// may be used once, upper-cased codes and names, duplicates, and two
// stations on one tax code.
#include <gtest/gtest.h>

#include "masters/master_forms.h"
#include "masters/masters.h"
#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"

namespace inv {
namespace {

using testkit::kBar;
using testkit::kDoubleBar;
using testkit::ScreenRow;
using testkit::TestStation;

// GoogleTest builds a new fixture for each test, so a test starts with its own directory and
// station, and the record counts below start from zero.
class CodesTest : public ::testing::Test {
 protected:
  // Declared before the station, which is built from its path. Members are destroyed in reverse
  // order, so the station is gone before the directory is.
  testkit::TempDir dir;
  TestStation a{dir.path()};
};

// ---------------------------------------------------------------- salespeople

std::string SalespersonRow(const std::string& code, const std::string& name,
                           const std::string& rate) {
  // Each piece is a 1-based screen column and its text. Rates are passed with their leading blank,
  // as in " 5.00", because the entry is five wide and right-aligned.
  return ScreenRow({{16, kBar}, {19, code}, {24, name}, {57, rate}, {65, kBar}});
}
// The salesperson form alone on the screen: its status line, screen row 11.
std::string SalespersonStatusRow(std::string_view message) {
  return ScreenRow({{20, kBar}, {27, ui::Centre(message, 30)}, {62, kBar}});
}

TEST_F(CodesTest, SalespeopleTableShowsTheAddedPeopleInCodeOrderInCapitals) {
  // The first keys need no {Ins}: an empty table goes straight to adding. The second person is
  // saved by {Ctrl-Enter} from the name, so no rate is typed for it. False is expected because the
  // keys run out with the table still open.
  EXPECT_FALSE(a.Run(SLSTBL,
                     "JD{Enter}jane doe{Enter}5{Enter}"
                     "{Ins}ab{Enter}al bo{Ctrl-Enter}"
                     "{Ins}{Enter}house{Enter}0{Enter}"));
  EXPECT_EQ(a.st.SLSMST.count(), 3);
  EXPECT_EQ(a.Row(2), ScreenRow({{16, kBar}, {28, "S A L E S   P E R S O N S"}, {65, kBar}}));
  EXPECT_EQ(
      a.Row(4),
      ScreenRow({{16, kBar}, {19, "Code  Salespersons' Name           Commission"}, {65, kBar}}));
  EXPECT_EQ(a.Row(5), ScreenRow({{16, kBar}, {54, "Percentage"}, {65, kBar}}));
  // Entered last but listed first, since a blank code sorts before AB and JD.
  EXPECT_EQ(a.Row(7), SalespersonRow("", "HOUSE", " 0.00"));
  EXPECT_EQ(a.Row(8), SalespersonRow("AB", "AL BO", " 0.00"));
  EXPECT_EQ(a.Row(9), SalespersonRow("JD", "JANE DOE", " 5.00"));
  // An empty row right after the third person shows that nothing else was listed.
  EXPECT_EQ(a.Row(10), ScreenRow({{16, kBar}, {65, kBar}}));
  EXPECT_EQ(a.Row(21), ScreenRow({{16, kBar},
                                  {17, "Ins-Add     Ent-Edit     F2-Print     Del-Delete"},
                                  {65, kBar}}));
  SLMRecord& s = a.st.SLM;
  // Only the key is set before the lookup. s refers to the station's own record buffer, so the
  // name and rate checked below are those that get() read into it.
  s.CD = "JD";
  ASSERT_TRUE(a.st.SLSMST.get(SLM_KEY));
  EXPECT_EQ(s.NM.str(), "JANE DOE");
  EXPECT_EQ(s.COMMISSION, 5.0);
}

TEST_F(CodesTest, BlankSalespersonCodeIsAcceptedOnceAlsoInACtrlEnterRun) {
  a.st.SLM = SLMRecord();
  a.st.RecordAction = kAdd;
  EXPECT_TRUE(a.Run(SLSFRM, "{Enter}first{Ctrl-Enter}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  ASSERT_EQ(a.st.SLSMST.count(), 1);

  // {Enter} tests the code as the cursor leaves it, {Ctrl-Enter} on the way to saving. Both must
  // stop at the code.
  for (const char* keys : {"{Enter}", "{Ctrl-Enter}"}) {
    SCOPED_TRACE(keys);
    a.st.SLM = SLMRecord();
    a.st.RecordAction = kAdd;
    // Beeps add up over the station's life, so the count before the keys is kept and only the
    // difference is checked.
    int beeps = a.Beeps();
    auto form = OpenSalespersonForm(a.st);
    EXPECT_FALSE(a.Run(*form, keys));
    EXPECT_EQ(a.Row(11), SalespersonStatusRow("CREATES DUPLICATE KEY"));
    EXPECT_EQ(a.Beeps(), beeps + 1);
    EXPECT_EQ(a.console.cursor_row(), 12);  // on the code
    EXPECT_EQ(a.console.cursor_col(), 37);
    EXPECT_EQ(a.st.SLSMST.count(), 1);
    // A refused save leaves the add pending; a finished one would have set kDone, as above.
    EXPECT_EQ(a.st.RecordAction, kAdd);
  }
}

TEST_F(CodesTest, SalespersonKeepingItsOwnCodeIsNoDuplicate) {
  a.st.SLM = SLMRecord();
  a.st.SLM.CD = "AB";
  ASSERT_TRUE(a.st.SLSMST.add());
  // The record number identifies this record whatever its code becomes, so it can be read back
  // after the form has run.
  int64_t n = a.st.SLSMST.record_number();
  a.st.SLM = SLMRecord();
  a.st.SLM.CD = "CD";
  ASSERT_TRUE(a.st.SLSMST.add());
  // The second add left CD in the buffer. Reading AB back makes it the record that the form
  // changes.
  ASSERT_TRUE(a.st.SLSMST.get_number(n));
  a.st.RecordAction = kChange;
  // The typed ab becomes AB, the key this record already has, so the duplicate test must not count
  // the record itself.
  EXPECT_TRUE(a.Run(SLSFRM, "ab{Enter}new name{Ctrl-Enter}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  ASSERT_TRUE(a.st.SLSMST.get_number(n));
  EXPECT_EQ(a.st.SLM.NM.str(), "NEW NAME");
  // Taking the other one's code is refused.
  a.st.RecordAction = kChange;
  auto form = OpenSalespersonForm(a.st);
  EXPECT_FALSE(a.Run(*form, "cd{Ctrl-Enter}"));
  EXPECT_EQ(a.Row(11), SalespersonStatusRow("CREATES DUPLICATE KEY"));
  // Read again from the table, so that the stored code is checked and not the cd just typed.
  ASSERT_TRUE(a.st.SLSMST.get_number(n));
  EXPECT_EQ(a.st.SLM.CD.str(), "AB");
}

// ------------------------------------------------------------------ tax codes

std::string TaxRow(const std::string& code, const std::string& county, const std::string& rate) {
  return ScreenRow({{20, kDoubleBar}, {25, code}, {30, county}, {52, rate}, {61, kDoubleBar}});
}
// The tax form alone on the screen: its top line holds the status.
std::string TaxStatusRow(std::string_view message) {
  // Later pieces overwrite earlier ones: the line fills columns 21 to 60, then the brackets at 25
  // and 56 enclose the 30 columns of the message.
  return ScreenRow({{21, "\xDA" + std::string(38, '\xC4') + "\xBF"},
                    {25, "["},
                    {26, ui::Centre(message, 30)},
                    {56, "]"}});
}

TEST_F(CodesTest, TaxTableShowsTheAddedCodesInOrder) {
  // Codes are upper-cased but county names keep their case, unlike the salespeople's names. ZZ is
  // saved without a rate and so shows zero.
  EXPECT_FALSE(a.Run(TAXTBL,
                     "n1{Enter}North County{Enter}7.25{Enter}"
                     "{Ins}a1{Enter}Avon{Enter}6.5{Ctrl-Enter}"
                     "{Ins}ZZ{Enter}Zero{Ctrl-Enter}"));
  EXPECT_EQ(a.st.TAXMST.count(), 3);
  EXPECT_EQ(a.Row(4), ScreenRow({{20, "\xC9" + std::string(40, '\xCD') + "\xBB"}}));
  EXPECT_EQ(a.Row(5), ScreenRow({{20, kDoubleBar}, {32, "T A X   M A S T E R"}, {61, kDoubleBar}}));
  EXPECT_EQ(a.Row(6), ScreenRow({{20, kDoubleBar},
                                 {23, "Tax Code   County Name       Tax Rate"},
                                 {61, kDoubleBar}}));
  EXPECT_EQ(a.Row(7), ScreenRow({{20, "\xC7" + std::string(40, '\xC4') + "\xB6"}}));
  EXPECT_EQ(a.Row(8), TaxRow("A1", "Avon", " 6.5000"));
  EXPECT_EQ(a.Row(9), TaxRow("N1", "North County", " 7.2500"));
  EXPECT_EQ(a.Row(10), TaxRow("ZZ", "Zero", " 0.0000"));
  EXPECT_EQ(a.Row(11), ScreenRow({{20, kDoubleBar}, {61, kDoubleBar}}));
  EXPECT_EQ(a.Row(23), ScreenRow({{20, kDoubleBar},
                                  {23, "Ins-Add Ent-Edit  F2-Print Del-Delete"},
                                  {61, kDoubleBar}}));
}

TEST_F(CodesTest, TaxCodeIsUpperCasedAndADuplicateRefused) {
  a.st.TAX = TAXRecord();
  a.st.RecordAction = kAdd;
  EXPECT_TRUE(a.Run(TAXFRM, "a1{Enter}Avon{Enter}6{Ctrl-Enter}"));
  // Cleared so that the values checked below can only come from the table. The lookup by a1 must
  // find the record stored as A1.
  a.st.TAX = TAXRecord();
  a.st.TAX.CD = "a1";
  ASSERT_TRUE(a.st.TAXMST.get(TAX_KEY));
  EXPECT_EQ(a.st.TAX.CD.str(), "A1");
  EXPECT_EQ(a.st.TAX.TAXRATE, 6.0);

  // The lower-case a1 is refused too, so the comparison has to use the upper-cased code.
  for (const char* keys : {"A1{Enter}", "a1{Ctrl-Enter}"}) {
    SCOPED_TRACE(keys);
    a.st.TAX = TAXRecord();
    a.st.RecordAction = kAdd;
    auto form = OpenTaxForm(a.st);
    EXPECT_FALSE(a.Run(*form, keys));
    EXPECT_EQ(a.Row(10), TaxStatusRow("CREATES DUPLICATE KEY"));
    EXPECT_EQ(a.st.TAXMST.count(), 1);
  }
  // A blank code beeps and stays on the code.
  a.st.TAX = TAXRecord();
  a.st.RecordAction = kAdd;
  int beeps = a.Beeps();
  auto form = OpenTaxForm(a.st);
  // Each of the two keys is refused once at the blank code, hence two beeps.
  EXPECT_FALSE(a.Run(*form, "{Enter}{Ctrl-Enter}"));
  EXPECT_EQ(a.Beeps(), beeps + 2);
  EXPECT_EQ(a.console.cursor_row(), 12);
  EXPECT_EQ(a.console.cursor_col(), 38);
  EXPECT_EQ(a.st.TAXMST.count(), 1);
}

TEST_F(CodesTest, TwoStationsChangeOneTaxRateTheSecondSeesTheFirstsRate) {
  a.st.TAX = TAXRecord();
  a.st.TAX.CD = "N1";
  a.st.TAX.TAXRATE = 7;
  ASSERT_TRUE(a.st.TAXMST.add());
  int64_t n = a.st.TAXMST.record_number();
  // A second station on the same directory shares the tables but has its own buffer, form and
  // screen.
  TestStation b(dir.path());

  ASSERT_TRUE(a.st.TAXMST.get_number(n));
  a.st.RecordAction = kChange;
  auto form_a = OpenTaxForm(a.st);
  // The keys end before a save, so form_a stays open with 8 typed over the 7 it read.
  EXPECT_FALSE(a.Run(*form_a, "{Enter}{Enter}8"));

  ASSERT_TRUE(b.st.TAXMST.get_number(n));
  b.st.RecordAction = kChange;
  // Station b stores 7.5, which makes the copy that form_a read out of date.
  EXPECT_TRUE(b.Run(TAXFRM, "{Enter}{Enter}7.5{Ctrl-Enter}"));

  // The save finds 7.5 where form_a had read 7, so it writes nothing, drops the typed 8 and shows
  // the stored rate.
  EXPECT_FALSE(a.Run(*form_a, "{Ctrl-Enter}"));
  EXPECT_EQ(a.Row(10), TaxStatusRow("CHANGED BY ANOTHER STATION"));
  EXPECT_EQ(a.Row(14), ScreenRow({{21, kBar}, {25, "Tax Rate   :"}, {38, " 7.5000"}, {60, kBar}}));
  EXPECT_EQ(a.Attr(14, 38), 0x31);
  ASSERT_TRUE(a.st.TAXMST.get_number(n));
  EXPECT_EQ(a.st.TAX.TAXRATE, 7.5);

  // The form now starts from 7.5, which matches the table, so the same change goes through. The
  // rate has gone from 7 to 7.5 to 8.
  EXPECT_TRUE(a.Run(*form_a, "{Enter}{Enter}8{Ctrl-Enter}"));
  // Read through station b to show that the new rate reached the shared table and not just the
  // buffer of a.
  ASSERT_TRUE(b.st.TAXMST.get_number(n));
  EXPECT_EQ(b.st.TAX.TAXRATE, 8.0);
}

TEST_F(CodesTest, PrintKeysOfTheCodeTablesShowTheirNotices) {
  // Each table gets one record first, since an empty one would open on adding instead of the list.
  a.st.TAX = TAXRecord();
  a.st.TAX.CD = "N1";
  ASSERT_TRUE(a.st.TAXMST.add());
  a.st.SLM = SLMRecord();
  ASSERT_TRUE(a.st.SLSMST.add());
  // {dump} copies the screen at that moment, so a notice is caught even though later keys replace
  // it.
  EXPECT_FALSE(a.Run(TAXTBL, "{F2}{dump}{Esc}{Enter}{F2}{dump}{Esc}"));
  EXPECT_FALSE(a.Run(SLSTBL, "{F2}{dump}{Esc}"));
  std::string shots = a.snapshots.str();
  size_t first = shots.find("Tax code list is not available yet");
  ASSERT_NE(first, std::string::npos);
  // Searching from first + 1 skips the first match, so the notice must appear in the dumps at
  // least twice.
  EXPECT_NE(shots.find("Tax code list is not available yet", first + 1), std::string::npos);
  EXPECT_NE(shots.find("Salesperson list is not available yet"), std::string::npos);
}

}  // namespace
}  // namespace inv
