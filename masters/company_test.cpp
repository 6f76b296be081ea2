// The company setup form and its header and footer form: first use with
// the default lines, later use, the finance rate brought to a whole number,
// and two stations on the one setup record.
#include <gtest/gtest.h>

#include "masters/master_forms.h"
#include "masters/masters.h"
#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"

namespace inv {
namespace {

using testkit::kBar;
using testkit::ScreenRow;
using testkit::TestStation;

const std::string kShadow = "\xB0";

// Rows of the company form (window at screen row 4, column 12).
std::string CompanyStatusRow(std::string_view message) {
  return ScreenRow({{12, "\xDA" + std::string(53, '\xC4') + "\xBF"},
                    {24, "["},
                    {26, ui::Centre(message, 30)},
                    {57, "]"}});
}
std::string CompanyRow(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string row(80, ' ');
  row.replace(11, 1, kBar);
  row.replace(65, 1, kBar);
  row.replace(66, 1, kShadow);
  for (const auto& [col, text] : parts) row.replace(col - 1, text.size(), text);
  return Cp437ToUtf8(row);
}
// A line of the header and footer form (window at screen row 2).
std::string LineRow(int col, const std::string& text) {
  return ScreenRow({{1, kBar}, {col, text}, {80, kBar}});
}

// The company particulars typed field by field up to the last sale return
// number, whose Enter opens the header and footer form.
const char* kParticulars =
    "Torven Ltd{Enter}1 Main St{Enter}Springfield{Enter}IL{Enter}62701{Enter}555-1234{Enter}"
    "2.5{Enter}100{Enter}200{Enter}300{Enter}";

class CompanyTest : public ::testing::Test {
 protected:
  int64_t Count() { return a.st.PRMMST.count(); }
  PRMRecord Stored() {
    PRMRecord keep = a.st.PRM;
    EXPECT_TRUE(a.st.PRMMST.get_number(1));
    PRMRecord stored = a.st.PRM;
    a.st.PRM = keep;
    return stored;
  }
  // Creates the setup with the company name only.
  void FirstSetup(const char* name) {
    EXPECT_TRUE(a.Run(PRMFRM, std::string(name) + "{Ctrl-Enter}{Ctrl-Enter}"));
    ASSERT_EQ(Count(), 1);
  }

  testkit::TempDir dir;
  TestStation a{dir.path()};
};

TEST_F(CompanyTest, FirstUseFillsTheDefaultLinesAndWritesRecordOne) {
  auto form = OpenCompanyForm(a.st);
  EXPECT_EQ(a.st.RecordAction, kAdd);
  EXPECT_FALSE(a.Run(*form, "{Enter}"));  // a blank name beeps and stays
  EXPECT_EQ(a.Beeps(), 1);
  EXPECT_EQ(a.Row(4), CompanyStatusRow("Record will be Added"));
  EXPECT_EQ(a.Row(6), CompanyRow({{23, "C O P A N Y    S E T U P    F O R M"}}));
  EXPECT_EQ(a.Row(8), CompanyRow({{14, "CO NAME :"}}));
  EXPECT_EQ(a.Row(12), CompanyRow({{14, "FINANCE RATE "}, {27, ":"}, {29, " 0.00"}}));
  EXPECT_EQ(a.Row(14), CompanyRow({{26, "LAST INVOICE #     :"}, {47, "     0"}}));
  EXPECT_EQ(a.Row(17), CompanyRow({{12, "\xC3" + std::string(53, '\xC4') + "\xB4"}}));
  EXPECT_EQ(a.Row(18), CompanyRow({{14, "[Ctrl-Enter]"},
                                   {26, "-For Header/Fooetr Form.  "},
                                   {52, "[Esc]"},
                                   {57, " - Exit."}}));
  EXPECT_EQ(a.Row(20), ScreenRow({{13, std::string(55, '\xB0')}}));
  EXPECT_EQ(a.Attr(8, 24), 0x70);

  // The header and footer form opens with the default lines; the keys go on
  // there (a form opened from a check ends with the keys).
  EXPECT_TRUE(a.Run(*form, std::string(kParticulars) + "{dump}{Ctrl-Enter}"));
  EXPECT_EQ(a.Dumped(0, 2), ScreenRow({{1, "\xDA" + std::string(78, '\xC4') + "\xBF"},
                                       {29, "[ INVOICE   HEADER ]"}}));
  EXPECT_EQ(a.Dumped(0, 4), LineRow(4, "Torven Ltd"));
  EXPECT_EQ(a.Dumped(0, 6), LineRow(4, "Springfield   IL 62701"));
  EXPECT_EQ(a.Dumped(0, 8), LineRow(4, ""));
  EXPECT_EQ(a.Dumped(0, 10), ScreenRow({{1, "\xC3" + std::string(78, '\xC4') + "\xB4"},
                                        {29, "[ INVOICE   FOOTER ]"}}));
  EXPECT_EQ(a.Dumped(0, 12),
            LineRow(3, "WARRANTY : Unless  otherwise  noted  all items carry a 90 day"));
  EXPECT_EQ(a.Dumped(0, 22), LineRow(3,
                                     "[Enetr]- Change.  [Ctrl-Enter] - Accept Default and Exit.   "
                                     "[Esc]- To Exit."));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(Count(), 1);
  PRMRecord p = Stored();
  EXPECT_EQ(p, a.st.PRM);  // the buffer holds the saved setup
  EXPECT_EQ(p.CONM.str(), "Torven Ltd");
  EXPECT_EQ(p.ZIP.str(), "62701");
  EXPECT_EQ(p.FIN_RATE, 3);
  EXPECT_EQ(p.INVNO, 100);
  EXPECT_EQ(p.RECDNO, 200);
  EXPECT_EQ(p.SRNO, 300);
  EXPECT_EQ(p.HEADER1.str(), "Torven Ltd");
  EXPECT_EQ(p.HEADER2.str(), "1 Main St");
  EXPECT_EQ(p.HEADER3.str(), "Springfield   IL 62701");
  EXPECT_EQ(p.HEADER4.str(), "555-1234");
  EXPECT_EQ(p.HEADER5.str(), "");
  EXPECT_EQ(p.FOOTER1.str(), "WARRANTY : Unless  otherwise  noted  all items carry a 90 day");
  EXPECT_EQ(p.FOOTER2.str(), "carry-in service warranty.");
  EXPECT_EQ(p.FOOTER3.str(), "");
  EXPECT_EQ(p.FOOTER4.str(), "A Finance Charge of 2% per month for balances outstanding");
  EXPECT_EQ(p.FOOTER5.str(), "over 30 days will be applied.");
  EXPECT_EQ(p.FOOTER6.str(), "");
  EXPECT_EQ(p.FOOTER7.str(), std::string(75, '-'));
  EXPECT_EQ(p.FOOTER8.str(), "");
  EXPECT_EQ(p.FOOTER9.str(),
            "Date Received : -------------                       Signature:-------------");
}

// Record numbers are not reused, so a setup whose record was deleted must
// still come back as record 1, where every reader looks for it.
TEST_F(CompanyTest, SetupWrittenAgainAfterItsRecordWasDeletedIsRecordOne) {
  FirstSetup("Old Co");
  ASSERT_TRUE(a.st.PRMMST.get_number(1));
  ASSERT_TRUE(a.st.PRMMST.remove());
  a.st.PRM = PRMRecord{};
  FirstSetup("New Co");
  EXPECT_EQ(Stored().CONM.str(), "New Co");
}

TEST_F(CompanyTest, EscInTheLinesFormReturnsAndTheParticularsAreSaved) {
  auto form = OpenCompanyForm(a.st);
  EXPECT_TRUE(a.Run(*form, std::string(kParticulars) + "{Esc}"));
  EXPECT_EQ(Count(), 1);
  PRMRecord p = Stored();
  EXPECT_EQ(p.CONM.str(), "Torven Ltd");
  EXPECT_EQ(p.SRNO, 300);
  EXPECT_EQ(p.HEADER3.str(), "Springfield   IL 62701");
}

TEST_F(CompanyTest, LaterUseShowsTheStoredLinesWithoutDefaults) {
  FirstSetup("Torven");
  ASSERT_TRUE(a.st.PRMMST.get_number(1));
  auto form = OpenCompanyForm(a.st);
  EXPECT_EQ(a.st.RecordAction, kChange);
  EXPECT_TRUE(a.Run(*form, "New Name{Ctrl-Enter}{dump}Custom header{Ctrl-Enter}"));
  EXPECT_EQ(a.Dumped(0, 4), LineRow(4, "Torven"));
  EXPECT_EQ(Count(), 1);
  PRMRecord p = Stored();
  EXPECT_EQ(p.CONM.str(), "New Name");
  EXPECT_EQ(p.HEADER1.str(), "Custom header");
}

TEST_F(CompanyTest, FinanceRateIsKeptAsAWholeNumber) {
  struct Case {
    const char* typed;
    int32_t kept;
    const char* shown;
  } cases[] = {
      {"2.5", 3, " 3.00"},    {"2.49", 2, " 2.00"},  {"0.5", 1, " 1.00"},
      {"99.49", 99, "99.00"}, {"-1.5", -2, "-2.00"}, {"-9.49", -9, "-9.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    a.st.PRM = PRMRecord();
    auto form = OpenCompanyForm(a.st);
    EXPECT_FALSE(a.Run(
        *form, std::string("X{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}") + c.typed + "{Enter}"));
    EXPECT_EQ(a.st.PRM.FIN_RATE, c.kept);
    EXPECT_EQ(a.console.row_text(12).substr(28, 5), c.shown);
    form->close();
  }
  // A rate whose whole number does not fit the entry (100, -10) is refused
  // when typed, also in a Ctrl-Enter run, and nothing is written.
  for (const char* typed : {"99.5", "-9.5", "-9.99"}) {
    SCOPED_TRACE(typed);
    a.st.PRM = PRMRecord();
    auto form = OpenCompanyForm(a.st);
    int beeps = a.Beeps();
    EXPECT_FALSE(a.Run(
        *form, std::string("X{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}") + typed + "{Enter}"));
    EXPECT_EQ(a.Beeps(), beeps + 1);
    EXPECT_EQ(a.console.cursor_row(), 12);
    EXPECT_FALSE(a.Run(*form, "{Ctrl-Enter}"));
    EXPECT_EQ(a.Beeps(), beeps + 2);
    EXPECT_EQ(a.console.cursor_row(), 12);
    EXPECT_EQ(Count(), 0);
    form->close();
  }
}

// A rate on file that the entry cannot show (written by another tool) shows
// as the overflow mark and is kept while the other particulars are saved.
TEST_F(CompanyTest, AStoredRateTooWideToShowIsKeptWhenTheOthersAreSaved) {
  for (int32_t stored : {-50, 100, 5000}) {
    SCOPED_TRACE(stored);
    FirstSetup("Torven");
    ASSERT_TRUE(a.st.PRMMST.get_number(1));
    a.st.PRM.FIN_RATE = stored;
    ASSERT_TRUE(a.st.PRMMST.change());
    int beeps = a.Beeps();
    // Enter through every field, the rate's included, up to the lines' form.
    EXPECT_TRUE(a.Run(PRMFRM,
                      "{dump}Renamed{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                      "{Enter}{Enter}{Enter}{Ctrl-Enter}"));
    EXPECT_EQ(Cp437ToUtf8(Utf8ToCp437(a.Dumped(0, 12)).substr(28, 5)), "#####");
    EXPECT_EQ(Stored().CONM.str(), "Renamed");
    EXPECT_EQ(Stored().FIN_RATE, stored);
    // Ctrl-Enter from the name.
    EXPECT_TRUE(a.Run(PRMFRM, "Again{Ctrl-Enter}{Ctrl-Enter}"));
    EXPECT_EQ(a.Beeps(), beeps);
    PRMRecord p = Stored();
    EXPECT_EQ(p.CONM.str(), "Again");
    EXPECT_EQ(p.FIN_RATE, stored);
    ASSERT_TRUE(a.st.PRMMST.get_number(1));
    ASSERT_TRUE(a.st.PRMMST.remove());
  }
}

TEST_F(CompanyTest, LeavingWithoutSavingKeepsTheSetupAsRead) {
  FirstSetup("Torven");
  ASSERT_TRUE(a.st.PRMMST.get_number(1));
  PRMRecord before = a.st.PRM;
  auto form = OpenCompanyForm(a.st);
  EXPECT_TRUE(
      a.Run(*form, "Changed{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}999{Enter}{Ctrl-Esc}"));
  EXPECT_EQ(a.st.PRM, before);
  EXPECT_EQ(Stored(), before);
}

TEST_F(CompanyTest, SecondStationSeesChangedByAnotherStationOnceThenSaves) {
  FirstSetup("Torven");
  TestStation b(dir.path());
  // Both stations read the setup at start-up.
  ASSERT_TRUE(a.st.PRMMST.get_number(1));
  ASSERT_TRUE(b.st.PRMMST.get_number(1));

  EXPECT_TRUE(b.Run(PRMFRM, "Bravo{Ctrl-Enter}{Ctrl-Enter}"));
  ASSERT_EQ(Stored().CONM.str(), "Bravo");

  auto form = OpenCompanyForm(a.st);
  int beeps = a.Beeps();
  EXPECT_FALSE(a.Run(*form, "Alpha{Ctrl-Enter}{Ctrl-Enter}"));
  EXPECT_EQ(a.Row(4), CompanyStatusRow("CHANGED BY ANOTHER STATION"));
  EXPECT_EQ(a.Row(8), CompanyRow({{14, "CO NAME :"}, {24, "Bravo"}}));
  EXPECT_EQ(a.Beeps(), beeps + 1);
  EXPECT_EQ(a.console.cursor_row(), 8);  // on the company name
  EXPECT_EQ(Stored().CONM.str(), "Bravo");

  EXPECT_TRUE(a.Run(*form, "Alpha{Ctrl-Enter}{Ctrl-Enter}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(Stored().CONM.str(), "Alpha");
  EXPECT_EQ(Count(), 1);
}

TEST_F(CompanyTest, SetupCreatedMeanwhileByAnotherStationIsNotAddedTwice) {
  TestStation b(dir.path());
  auto form = OpenCompanyForm(a.st);  // no setup yet: an add
  EXPECT_FALSE(a.Run(*form, "Alpha"));
  EXPECT_TRUE(b.Run(PRMFRM, "Bravo{Ctrl-Enter}{Ctrl-Enter}"));

  EXPECT_FALSE(a.Run(*form, "{Ctrl-Enter}{Ctrl-Enter}"));
  EXPECT_EQ(a.Row(4), CompanyStatusRow("CHANGED BY ANOTHER STATION"));
  EXPECT_EQ(a.Row(8), CompanyRow({{14, "CO NAME :"}, {24, "Bravo"}}));
  EXPECT_EQ(Count(), 1);
  EXPECT_TRUE(a.Run(*form, "Alpha{Ctrl-Enter}{Ctrl-Enter}"));
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(Stored().CONM.str(), "Alpha");
}

}  // namespace
}  // namespace inv
