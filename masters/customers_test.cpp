// The customer table and form through the headless console: the page in
// key order, locate, change, delete, the empty-file cycle, look-ups, the
// duplicate check, Ctrl-Enter runs and two stations on one customer.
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

// A row of the customer table (screen rows 6 to 21).
std::string TableRow(const std::string& code, const std::string& name,
                     const std::string& company = "", const std::string& work = "",
                     const std::string& home = "") {
  // The table's left edge is screen column 3, so a table column moves right by 2: the code from 3
  // to 5, the home telephone from 63 to 65. The right bar is at 3 + 77 - 1 = 79. Values are cut to
  // the widths of the table's pictures.
  return ScreenRow({{3, kBar},
                    {5, code},
                    {13, name.substr(0, 15)},
                    {29, company.substr(0, 20)},
                    {50, work.substr(0, 13)},
                    {65, home.substr(0, 13)},
                    {79, kBar}});
}
const std::string kEmptyTableRow = ScreenRow({{3, kBar}, {79, kBar}});

// The customer form alone on the screen: its status line (screen row 5)
// and the colour of the table's selection bar.
std::string FormStatusRow(std::string_view message) {
  // The form's left edge is column 8, so status column 19 lands on 26 and the right bar on 8 + 66
  // - 1 = 73. The message is centred in 30 positions.
  return ScreenRow({{8, kDoubleBar}, {26, ui::Centre(message, 30)}, {73, kDoubleBar}});
}
constexpr uint8_t kTableBar = 0x71;

class CustomerTest : public ::testing::Test {
 protected:
  // Clears the shared record first, so that nothing of the customer before it gets into the new
  // one. CST is left holding the added customer.
  int64_t AddCustomer(const std::string& code, const std::string& name) {
    CSTRecord& c = a.st.CST;
    c = CSTRecord();
    c.CD = code;
    c.NAME = name;
    EXPECT_TRUE(a.st.CSTMST.add());
    return a.st.CSTMST.record_number();
  }
  // Reads the record back through station a and so overwrites a.st.CST; a test that still needs
  // the old contents must copy them first. EXPECT is used because ASSERT cannot stand in a
  // function that returns a value.
  CSTRecord Stored(int64_t recno) {
    EXPECT_TRUE(a.st.CSTMST.get_number(recno));
    return a.st.CST;
  }
  int64_t Count() { return a.st.CSTMST.count(); }

  // Declared before the station, so the directory is made first and removed last, after the
  // station that works in it is gone.
  testkit::TempDir dir;
  TestStation a{dir.path()};
};

// The keys never leave the table, so each Run returns false and the screen can be examined as it
// stands. The customers go in as B2, A1, C3 to show that the rows follow the code and not the
// order of entry.
TEST_F(CustomerTest, AddThreeLocateChangeAndDeleteInTheTable) {
  // The empty file goes straight to the add form.
  EXPECT_FALSE(a.Run(CSTTBL,
                     "B2{Enter}{Enter}Bob Brown{Enter}Brown Ltd{Ctrl-Enter}"
                     "{Ins}a1{Enter}{Enter}Ann Archer{Ctrl-Enter}"
                     "{Ins}C3{Enter}{Enter}Cy Cole{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
                     "{Enter}555-0101{Ctrl-Enter}"));
  EXPECT_EQ(Count(), 3);
  // 75 line characters and two corners make the table's 77 columns.
  EXPECT_EQ(a.Row(1), ScreenRow({{3, "\xDA" + std::string(75, '\xC4') + "\xBF"},
                                 {23, "[ C U S T O M E R S'   T A B L E ]"}}));
  EXPECT_EQ(a.Row(4), ScreenRow({{3, kBar},
                                 {4,
                                  "Cust Code Customer Name      Company Name     Work Tel. No."
                                  "  Home Tel. No."},
                                 {79, kBar}}));
  // Typed as a1; the form's Upper picture stored it in capitals.
  EXPECT_EQ(a.Row(6), TableRow("A1", "Ann Archer"));
  EXPECT_EQ(a.Row(7), TableRow("B2", "Bob Brown", "Brown Ltd"));
  EXPECT_EQ(a.Row(8), TableRow("C3", "Cy Cole", "", "555-0101"));
  for (int r = 9; r <= 21; ++r) EXPECT_EQ(a.Row(r), kEmptyTableRow) << r;
  EXPECT_EQ(a.Row(23), ScreenRow({{3, kBar},
                                  {6,
                                   "Ins-Add      Ent-Edit       F2-Print       F3-Mail Labl"
                                   "      Del-Delete"},
                                  {79, kBar}}));

  // Locate "b": the bar on B2, the locator showing the typed text.
  a.st.RecordAction = 0;
  // The lower-case letter finds B2, so the search pays no attention to case.
  EXPECT_FALSE(a.Run(CSTTBL, "b"));
  EXPECT_EQ(a.Attr(7, 5), kTableBar);
  EXPECT_NE(a.Attr(6, 5), kTableBar);
  EXPECT_EQ(a.Row(3),
            ScreenRow({{3, kBar}, {20, "Locate for Customer Code"}, {46, "b"}, {79, kBar}}));

  // Change B2's name from the table.
  a.st.RecordAction = 0;
  // The first Enter after the b opens the form, the next two pass the code and the type, and the
  // name typed there replaces the old one.
  EXPECT_FALSE(a.Run(CSTTBL, "b{Enter}{Enter}{Enter}Bea Brown{Ctrl-Enter}"));
  EXPECT_EQ(a.Row(7), TableRow("B2", "Bea Brown", "Brown Ltd"));
  EXPECT_EQ(a.Attr(7, 5), kTableBar);

  // Delete A1: the rows move up.
  a.st.RecordAction = 0;
  // A new run starts with the bar on the first row, so Del meets A1 although the run before ended
  // on B2. Enter confirms.
  EXPECT_FALSE(a.Run(CSTTBL, "{Del}{Enter}"));
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(a.Row(6), TableRow("B2", "Bea Brown", "Brown Ltd"));
  EXPECT_EQ(a.Row(7), TableRow("C3", "Cy Cole", "", "555-0101"));
  EXPECT_EQ(a.Row(8), kEmptyTableRow);
}

// Enter confirms the delete, the file is then empty and the add form comes up by itself. One Esc
// leaves both form and table, with RecordAction still at kAdd.
TEST_F(CustomerTest, DeletingTheLastCustomerOpensTheAddFormAndEscLeaves) {
  AddCustomer("ONLY", "Only One");
  EXPECT_TRUE(a.Run(CSTTBL, "{Del}{Enter}{Esc}"));
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(a.st.RecordAction, kAdd);
}

TEST_F(CustomerTest, LookUpReturnsTheChosenCustomerOrFourAfterEsc) {
  AddCustomer("A1", "Ann");
  AddCustomer("B1", "Ben");
  AddCustomer("B2", "Bob");
  AddCustomer("C1", "Cy");

  a.st.CST = CSTRecord();
  a.st.CST.CD = "b";
  a.st.RecordAction = kLookup;
  // The look-up opens at the first code from "b" on, which is B1; Down moves to B2 and Enter takes
  // it. The caller finds the whole record in CST, not only the code.
  EXPECT_TRUE(a.Run(CSTTBL, "{Down}{Enter}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(a.st.CST.CD.str(), "B2");
  EXPECT_EQ(a.st.CST.NAME.str(), "Bob");

  a.st.CST.CD = "B";
  a.st.RecordAction = kLookup;
  EXPECT_TRUE(a.Run(CSTTBL, "{Esc}"));
  // An unchanged kLookup tells the caller that nothing was chosen.
  EXPECT_EQ(a.st.RecordAction, kLookup);
}

TEST_F(CustomerTest, FiveCustomersFillFiveRowsAndPagingStopsOnTheFifth) {
  for (const char* c : {"A", "B", "C", "D", "E"}) AddCustomer(c, std::string("Name ") + c);
  // The page has 16 rows but only five are filled, from row 6 to row 10, so PgDn stops the bar on
  // row 10.
  EXPECT_FALSE(a.Run(CSTTBL, "{PgDn}"));
  EXPECT_EQ(a.Attr(10, 5), kTableBar);
  EXPECT_EQ(a.Row(10), TableRow("E", "Name E"));
  EXPECT_EQ(a.Row(11), kEmptyTableRow);
  // Neither key may move the bar past the last customer onto an empty row.
  EXPECT_FALSE(a.Run(CSTTBL, "{Ctrl-PgDn}{Down}"));
  EXPECT_EQ(a.Attr(10, 5), kTableBar);
  EXPECT_EQ(a.Row(10), TableRow("E", "Name E"));
}

TEST_F(CustomerTest, LocatorKeepsSixCharacters) {
  AddCustomer("ABCDEF", "Six");
  AddCustomer("ABCDEG", "Seven");
  // The g is dropped. Were it kept, "abcdefg" would sort after ABCDEF and before ABCDEG, and the
  // bar would be on row 7.
  EXPECT_FALSE(a.Run(CSTTBL, "abcdefg"));
  EXPECT_EQ(a.Row(3),
            ScreenRow({{3, kBar}, {20, "Locate for Customer Code"}, {46, "abcdef"}, {79, kBar}}));
  EXPECT_EQ(a.Attr(6, 5), kTableBar);  // ABCDEF, not past it
}

TEST_F(CustomerTest, DuplicateCodeInAnyCaseIsRefusedAndNothingWritten) {
  AddCustomer("B2", "Bob");
  // Both ways out of the code field must meet the check: Enter, which tests this one field, and
  // Ctrl-Enter, which runs on towards the save.
  for (const char* keys : {"b2{Enter}", "B2{Ctrl-Enter}"}) {
    SCOPED_TRACE(keys);
    a.st.CST = CSTRecord();
    a.st.RecordAction = kAdd;
    int beeps = a.Beeps();
    auto form = OpenCustomerForm(a.st);
    EXPECT_FALSE(a.Run(*form, keys));
    EXPECT_EQ(a.Row(5), FormStatusRow("CREATES DUPLICATE KEY"));
    EXPECT_GT(a.Beeps(), beeps);
    // Form row 4 plus 3 and form column 21 plus 7.
    EXPECT_EQ(a.console.cursor_row(), 7);  // back on the code
    EXPECT_EQ(a.console.cursor_col(), 28);
    EXPECT_EQ(Count(), 1);
    // Still kAdd: the refusal leaves the form open for another code.
    EXPECT_EQ(a.st.RecordAction, kAdd);
  }
}

// The check has to leave out the record being changed, or no customer could be saved under the
// code it already has.
TEST_F(CustomerTest, KeepingOrRetypingItsOwnCodeIsNoDuplicate) {
  int64_t n = AddCustomer("B2", "Bob");
  AddCustomer("C3", "Cy");
  for (const char* keys : {"{Enter}{Enter}Bo{Ctrl-Enter}", "b2{Enter}{Enter}Bob{Ctrl-Enter}"}) {
    // The record must be in CST before the form opens, as a change starts from what is there.
    ASSERT_TRUE(a.st.CSTMST.get_number(n));
    a.st.RecordAction = kChange;
    EXPECT_TRUE(a.Run(CSTFRM, keys)) << keys;
    EXPECT_EQ(a.st.RecordAction, kDone);
  }
  EXPECT_EQ(Stored(n).NAME.str(), "Bob");
  EXPECT_EQ(Count(), 2);
}

TEST_F(CustomerTest, BlankCodeBeepsAndStaysAlsoInACtrlEnterRun) {
  a.st.CST = CSTRecord();
  a.st.RecordAction = kAdd;
  auto form = OpenCustomerForm(a.st);
  EXPECT_FALSE(a.Run(*form, "{Enter}"));
  EXPECT_EQ(a.Beeps(), 1);
  EXPECT_EQ(a.console.cursor_row(), 7);
  // Down and Ctrl-Enter each add a beep to the first one, which makes three.
  EXPECT_FALSE(a.Run(*form, "{Down}{Ctrl-Enter}"));  // cannot get past the code
  EXPECT_EQ(a.Beeps(), 3);
  EXPECT_EQ(Count(), 0);
  // A run that passes every check saves in one key press.
  EXPECT_TRUE(a.Run(*form, "Z9{Ctrl-Enter}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(a.st.CST.CD.str(), "Z9");
  EXPECT_EQ(Stored(a.st.CSTMST.record_number()).CD.str(), "Z9");
}

TEST_F(CustomerTest, DeleteOnlyOnEnterOrCtrlEnter) {
  int64_t n = AddCustomer("B2", "Bob");
  int64_t m = AddCustomer("C3", "Cy");
  ASSERT_TRUE(a.st.CSTMST.get_number(n));
  a.st.RecordAction = kDelete;
  auto form = OpenCustomerForm(a.st);
  // Each of the three keys beeps and none of them deletes, not even Del.
  EXPECT_FALSE(a.Run(*form, "x{Del}{Down}"));
  EXPECT_EQ(a.Row(5), FormStatusRow("Press Enter to Delete"));
  EXPECT_EQ(a.Beeps(), 3);
  EXPECT_EQ(Count(), 2);
  EXPECT_TRUE(a.Run(*form, "{Ctrl-Esc}"));
  EXPECT_EQ(a.st.RecordAction, kDelete);
  EXPECT_EQ(Count(), 2);

  // Loads the customer again for a new form; RecordAction is still kDelete from the cancelled run.
  ASSERT_TRUE(a.st.CSTMST.get_number(n));
  EXPECT_TRUE(a.Run(CSTFRM, "{Esc}"));  // Esc at the confirmation leaves too
  EXPECT_EQ(a.st.RecordAction, kDelete);
  EXPECT_EQ(Count(), 2);

  // Needs no new set-up: after Esc the record is still in CST and the action still kDelete.
  EXPECT_TRUE(a.Run(CSTFRM, "{Enter}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(Count(), 1);
  EXPECT_FALSE(a.st.CSTMST.get_number(n));

  // The delete set kDone and the failed read came after it, so both the record and the action are
  // set again for the second customer.
  ASSERT_TRUE(a.st.CSTMST.get_number(m));
  a.st.RecordAction = kDelete;
  EXPECT_TRUE(a.Run(CSTFRM, "{Ctrl-Enter}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(Count(), 0);
}

TEST_F(CustomerTest, ZipIsEnteredThroughItsPatternAndKeepsItsDigits) {
  struct Case {
    const char* typed;
    const char* stored;
    const char* shown;
  } cases[] = {
      {"12345", "12345", "12345-    "},
      {"123456789", "123456789", "12345-6789"},  // ZIP+4: all nine digits are kept
      {"12345678", "12345678", "12345-678 "},
  };
  // Each zip is typed, saved and shown again. The dash belongs to the pattern and is not stored:
  // 12345678 is kept as eight digits and shown as "12345-678" with one place left blank.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    a.st.CST = CSTRecord();
    a.st.RecordAction = kAdd;
    // The code comes from the number of digits (Z5, Z9, Z8), so the three customers do not collide
    // in one file.
    std::string code = std::string("Z") + std::to_string(std::string(c.typed).size());
    // Eight Enters lead from the code, field 2, to the zip, field 10.
    std::string keys = code + "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}" + c.typed;
    int beeps = a.Beeps();
    auto form = OpenCustomerForm(a.st);
    EXPECT_FALSE(a.Run(*form, keys));
    EXPECT_FALSE(a.Run(*form, "{Enter}"));  // the zip is taken, the cursor moves on
    EXPECT_TRUE(a.Run(*form, "{Ctrl-Enter}"));
    EXPECT_EQ(a.Beeps(), beeps);
    EXPECT_EQ(a.st.CST.ZIP.str(), c.stored);
    EXPECT_EQ(Stored(a.st.CSTMST.record_number()).ZIP.str(), c.stored);
    // Shown again through the pattern.
    a.st.RecordAction = kChange;
    auto again = OpenCustomerForm(a.st);
    EXPECT_FALSE(a.Run(*again, ""));
    // Form row 10 is screen row 13. Form column 39 is screen column 46, which is index 45 in the
    // string; the pattern is ten characters wide.
    EXPECT_EQ(a.console.row_text(13).substr(45, 10), c.shown);
    again->close();
  }
}

TEST_F(CustomerTest, FieldsNotOnTheFormAreKeptAndCompared) {
  int64_t n = AddCustomer("B2", "Bob");
  CSTRecord c = Stored(n);
  ASSERT_TRUE(c.TOTSALES.set(1234.5));
  c.LASTBGHTDT = Date{80000};
  ASSERT_TRUE(c.LASTBGHTAMT.set(99.95));
  a.st.CST = c;
  ASSERT_TRUE(a.st.CSTMST.get_number(n));
  // The read has just put the stored record over CST, so the prepared copy goes in again before
  // change() writes it.
  a.st.CST = c;
  ASSERT_TRUE(a.st.CSTMST.change());

  ASSERT_TRUE(a.st.CSTMST.get_number(n));
  a.st.RecordAction = kChange;
  EXPECT_TRUE(a.Run(CSTFRM, "{Enter}{Enter}Bobby{Ctrl-Enter}"));
  CSTRecord after = Stored(n);
  EXPECT_EQ(after.NAME.str(), "Bobby");
  // These three have no field on the form, so a save must carry them over from the record as it
  // was read.
  EXPECT_EQ(after.TOTSALES, c.TOTSALES);
  EXPECT_EQ(after.LASTBGHTDT, c.LASTBGHTDT);
  EXPECT_EQ(after.LASTBGHTAMT, c.LASTBGHTAMT);

  // Another station changes only the total sales: the change is noticed.
  TestStation b(dir.path());
  ASSERT_TRUE(a.st.CSTMST.get_number(n));
  a.st.RecordAction = kChange;
  auto form = OpenCustomerForm(a.st);
  EXPECT_FALSE(a.Run(*form, "{Enter}{Enter}Rob"));
  ASSERT_TRUE(b.st.CSTMST.get_number(n));
  ASSERT_TRUE(b.st.CST.TOTSALES.set(1.0));
  ASSERT_TRUE(b.st.CSTMST.change());
  // Refused although no value shown on the form differs: the whole record is compared, not just
  // its visible part. The typed "Rob" is not written.
  EXPECT_FALSE(a.Run(*form, "{Ctrl-Enter}"));
  EXPECT_EQ(a.Row(5), FormStatusRow("CHANGED BY ANOTHER STATION"));
  EXPECT_EQ(Stored(n).NAME.str(), "Bobby");
}

TEST_F(CustomerTest, TwoStationsChangeOneCustomerTheFirstSaveWins) {
  int64_t n = AddCustomer("B2", "Bob");
  TestStation b(dir.path());

  ASSERT_TRUE(a.st.CSTMST.get_number(n));
  a.st.RecordAction = kChange;
  auto form_a = OpenCustomerForm(a.st);
  // The name is typed but not saved, so A's form now rests on a record that B is about to change.
  EXPECT_FALSE(a.Run(*form_a, "{Enter}{Enter}Alice{Enter}"));

  ASSERT_TRUE(b.st.CSTMST.get_number(n));
  b.st.RecordAction = kChange;
  EXPECT_TRUE(b.Run(CSTFRM, "{Enter}{Enter}Bertha{Ctrl-Enter}"));
  EXPECT_EQ(b.st.RecordAction, kDone);

  // A's save: refused, B's values shown, the cursor on the code.
  int beeps = a.Beeps();
  // A single beep, and Bertha takes the place of the typed Alice, so A's user sees what the other
  // station saved before typing again.
  EXPECT_FALSE(a.Run(*form_a, "{Ctrl-Enter}"));
  EXPECT_EQ(a.Row(5), FormStatusRow("CHANGED BY ANOTHER STATION"));
  EXPECT_EQ(
      a.Row(8),
      ScreenRow({{8, kDoubleBar}, {10, "Customer  Name :"}, {28, "Bertha"}, {73, kDoubleBar}}));
  EXPECT_EQ(a.Beeps(), beeps + 1);
  EXPECT_EQ(a.console.cursor_row(), 7);
  EXPECT_EQ(Stored(n).NAME.str(), "Bertha");
  EXPECT_EQ(a.st.RecordAction, kChange);

  // The next save goes through.
  EXPECT_TRUE(a.Run(*form_a, "{Enter}{Enter}Alice{Ctrl-Enter}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(Stored(n).NAME.str(), "Alice");
  EXPECT_EQ(Count(), 1);
}

TEST_F(CustomerTest, ChangeOfACustomerDeletedMeanwhileBecomesAnAdd) {
  int64_t n = AddCustomer("B2", "Bob");
  TestStation b(dir.path());

  ASSERT_TRUE(a.st.CSTMST.get_number(n));
  a.st.RecordAction = kChange;
  auto form_a = OpenCustomerForm(a.st);
  EXPECT_FALSE(a.Run(*form_a, "{Enter}{Enter}Alice{Enter}"));

  ASSERT_TRUE(b.st.CSTMST.get_number(n));
  b.st.RecordAction = kDelete;
  EXPECT_TRUE(b.Run(CSTFRM, "{Enter}"));
  EXPECT_EQ(b.st.CSTMST.count(), 0);

  // There is no record left to change, so the form writes its contents as a new customer. What was
  // typed is kept, code included.
  EXPECT_TRUE(a.Run(*form_a, "{Ctrl-Enter}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(Count(), 1);
  int64_t added = a.st.CSTMST.record_number();
  // The customer comes back under a new record number, so a number remembered from before the
  // delete no longer finds it.
  EXPECT_NE(added, n);
  EXPECT_EQ(Stored(added).NAME.str(), "Alice");
  EXPECT_EQ(Stored(added).CD.str(), "B2");
}

TEST_F(CustomerTest, FailedWriteShowsTheStopWindowAndTheFormStaysOpen) {
  TestStation b(dir.path());
  a.st.CST = CSTRecord();
  a.st.RecordAction = kAdd;
  auto form = OpenCustomerForm(a.st);
  // Enter on the code passes the duplicate check while B2 is still free. What follows shows that
  // this check alone cannot keep the code unique.
  EXPECT_FALSE(a.Run(*form, "B2{Enter}{Enter}Ann"));  // the code is free now

  b.st.CST = CSTRecord();
  b.st.RecordAction = kAdd;
  EXPECT_TRUE(b.Run(CSTFRM, "B2{Ctrl-Enter}"));  // another station takes it meanwhile

  // Ctrl-Enter goes on from the name, so the write itself meets the duplicate. That brings up the
  // stop window instead of the status line; the dump catches it and Enter closes it.
  EXPECT_FALSE(a.Run(*form, "{Ctrl-Enter}{dump}{Enter}"));
  EXPECT_NE(a.Dumped(0, 10).find("Program Stop"), std::string::npos);
  EXPECT_NE(a.Dumped(0, 12).find("'CREATES DUPLICATE KEY'"), std::string::npos);
  EXPECT_NE(a.Dumped(0, 14).find("Press Esc to quit program, Enter to continue"),
            std::string::npos);
  EXPECT_EQ(a.st.RecordAction, kAdd);  // not written
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(a.console.cursor_row(), 7);  // back on the code

  // Only the code is typed again; the name Ann is still in the form and is saved with it.
  EXPECT_TRUE(a.Run(*form, "B3{Ctrl-Enter}"));
  EXPECT_EQ(a.st.RecordAction, kDone);
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(Stored(a.st.CSTMST.record_number()).NAME.str(), "Ann");

  // Esc in the stop window ends the program, nothing written.
  a.st.CST = CSTRecord();
  a.st.RecordAction = kAdd;
  auto again = OpenCustomerForm(a.st);
  EXPECT_FALSE(a.Run(*again, "Q1{Enter}"));
  b.st.CST = CSTRecord();
  b.st.CST.CD = "Q1";
  ASSERT_TRUE(b.st.CSTMST.add());
  a.backend.feed("{Ctrl-Enter}{Esc}");
  // Replaced only if ProgramExit is thrown, so a run() that returns normally does not pass for an
  // exit.
  int status = -1;
  try {
    again->run();
  } catch (const ui::ProgramExit& e) {
    status = e.status;
  }
  EXPECT_EQ(status, ui::kStopExitStatus);
  // B2 and Q1 from station b and B3 from station a; a's own Q1 was not written.
  EXPECT_EQ(Count(), 3);
}

TEST_F(CustomerTest, RecordHeldByAnotherStationStopsTheSaveAfterTheWait) {
  int64_t n = AddCustomer("B2", "Bob");
  TestStation b(dir.path());
  a.st.db.set_timing(1);  // a tenth of a second
  ASSERT_TRUE(a.st.CSTMST.get_number(n));
  a.st.RecordAction = kChange;
  auto form = OpenCustomerForm(a.st);

  // hold() comes before the read, so that the read takes the record for station b.
  b.st.CSTMST.hold();
  ASSERT_TRUE(b.st.CSTMST.get_number(n));
  // The save waits for the record, gives up and shows the stop window; Enter closes it with the
  // form still open.
  EXPECT_FALSE(a.Run(*form, "{Enter}{Enter}Ann{Ctrl-Enter}{dump}{Enter}"));
  EXPECT_NE(a.Dumped(0, 12).find("'RECORD IS ALREADY HELD'"), std::string::npos);
  // Reading a held record still works; only the write was stopped.
  EXPECT_EQ(Stored(n).NAME.str(), "Bob");
  EXPECT_EQ(a.st.RecordAction, kChange);

  b.st.CSTMST.release();
  EXPECT_TRUE(a.Run(*form, "{Enter}{Enter}Ann{Ctrl-Enter}"));
  EXPECT_EQ(Stored(n).NAME.str(), "Ann");
}

TEST_F(CustomerTest, PrintKeysShowTheirNoticeAndCarryOnInTheSameField) {
  a.st.CST = CSTRecord();
  a.st.RecordAction = kAdd;
  auto form = OpenCustomerForm(a.st);
  // F2 is pressed in the middle of the name. After the notice, End moves behind "Kim" and y makes
  // it "Kimy", which shows that both the field and its text were kept.
  EXPECT_TRUE(a.Run(*form, "K1{Enter}{Enter}Kim{F2}{dump}{Esc}{End}y{F3}{dump}{Esc}{Ctrl-Enter}"));
  std::string shots = a.snapshots.str();
  size_t list = shots.find("Customer list is not available yet");
  EXPECT_NE(list, std::string::npos);
  // Searching on from the first notice also proves the order of the two.
  EXPECT_NE(shots.find("Mailing labels is not available yet", list), std::string::npos);
  EXPECT_EQ(a.st.CST.NAME.str(), "Kimy");
  EXPECT_EQ(Count(), 1);

  // From the table: the notice, then the page again with the bar on the
  // customer.
  EXPECT_FALSE(a.Run(CSTTBL, "{F3}"));
  EXPECT_NE(a.Row(13).find("Mailing labels is not available yet"), std::string::npos);
  a.st.RecordAction = 0;
  EXPECT_FALSE(a.Run(CSTTBL, "{F2}{Enter}"));
  EXPECT_EQ(a.Row(6), TableRow("K1", "Kimy"));
  EXPECT_EQ(a.Attr(6, 5), kTableBar);
}

}  // namespace
}  // namespace inv
