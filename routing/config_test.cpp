// The disk file name (FILEVALID, GET_FILENAME) and the printer set-up
// (UPDCNFG with VUPNTR and VUPORT).
#include <gtest/gtest.h>

#include <fstream>

#include "routing/printing.h"
#include "routing/routing.h"
#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"
#include "ui/console.h"
#include "ui/form.h"

namespace inv {
namespace {

using testkit::ScreenRow;
using testkit::TestStation;

TEST(FileValidTest, NamesAreCheckedAsOneTable) {
  testkit::TempDir dir;
  // The trailing slash lets each case append its name directly. The directory "sub" is really
  // made, so "sub/../a.b" passes through an existing place and "sub/" fails for its empty name,
  // not for a missing path.
  std::string d = dir.str() + "/";
  std::filesystem::create_directory(dir.path() / "sub");
  struct Case {
    std::string name;
    int error;
  } cases[] = {
      {d + "report.txt", kOk},
      {d + "REPORT", kOk},
      {d + "12345678.abc", kOk},
      {d + "sub/../a.b", kOk},
      {d + "a.", kOk},
      {d + "123456789.txt", kInvalidFilename},
      {d + "name.text", kInvalidFilename},
      {d + ".txt", kInvalidFilename},
      {d + "a b.txt", kInvalidFilename},
      {d + "ab.t t", kInvalidFilename},
      {d + "a\x01"
           "b.txt",
       kInvalidFilename},
      {d + "a.b.c", kInvalidFilename},
      {d + "sub/", kInvalidFilename},
      {"", kPathNotFound},
      {d + "nosuchdir/a.txt", kPathNotFound},
      {d + "report.txt/x", kPathNotFound},
  };
  for (const Case& c : cases) {
    // Starting from -1 makes a call that leaves err unset fail the comparison, instead of passing
    // on the result of the case before.
    int err = -1;
    FILEVALID(c.name, &err);
    EXPECT_EQ(err, c.error) << "\"" << c.name << "\"";
  }
  // Each character is tried once before and once after the dot. The names stay within eight and
  // three characters ("a+b" and "t+"), so a refusal comes from the character and not from the
  // length. The slash is not in the list because it separates directories.
  for (char c : std::string("\"*+,:;<=>?[\\]|")) {
    int err = -1;
    FILEVALID(d + "a" + c + "b.txt", &err);
    EXPECT_EQ(err, kInvalidFilename) << "in the name: " << c;
    FILEVALID(d + "ab.t" + c, &err);
    EXPECT_EQ(err, kInvalidFilename) << "in the extension: " << c;
  }
  int err = -1;
  std::filesystem::path was = std::filesystem::current_path();
  // The current directory belongs to the whole process, so it is put back before the test goes on.
  // The checks in between are EXPECTs, which do not leave the test early and skip that step.
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(FILEVALID("plain.txt", &err), d + "plain.txt") << "expanded to a full path";
  EXPECT_EQ(err, kOk);
  std::filesystem::current_path(was);
  // The returned path has "sub/.." folded away, so two spellings of one file come out the same.
  EXPECT_EQ(FILEVALID(d + "sub/../x.prn", &err), d + "x.prn");
}

// Gives each test a station with the printers and ports filled in and a single blank configuration
// record, number 1, which the set-up form edits.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GET_FILENAME refuses the report file's own name, so the tests need a known one to type.
    t.st.ReportFileName = "device.prn";
    ASSERT_EQ(FillPrinterDefinitions(t.st), kOk);
    ASSERT_EQ(FillPorts(t.st), kOk);
    t.st.QV5CNFG.clear();
    ASSERT_TRUE(t.st.QV5CNFG.add_as(1));
  }
  // Reads the record back from the file, so that a check sees what was saved and not what a form
  // left in the record buffer.
  CFGRecord Stored() {
    EXPECT_TRUE(t.st.QV5CNFG.get_number(1));
    return t.st.CFG;
  }
  void Store(const CFGRecord& c) {
    // The read must come before the assignment, because it fills st.CFG and would otherwise
    // overwrite the values to be stored.
    ASSERT_TRUE(t.st.QV5CNFG.get_number(1));
    t.st.CFG = c;
    ASSERT_TRUE(t.st.QV5CNFG.change());
  }

  // The directory is declared before the station, which needs its path when constructed. Members
  // are destroyed in reverse order, so the station is gone before the directory is.
  testkit::TempDir dir;
  TestStation t{dir.path()};
};

// The function handed to Run takes just the station, so the result is passed back to the test
// through this global.
std::string g_name;
void GetName(Station& st) { g_name = GET_FILENAME(st); }
void RunSetUpForm(Station& st) {
  st.RecordAction = kChange;
  UPDCNFG(st);
}

TEST_F(ConfigTest, GetFileNameReturnsTheExpandedNameOrNothing) {
  std::string target = dir.str() + "/out.prn";
  // The entry holds 34 characters. A longer temporary path could not be typed in full, and the
  // test stops here instead of failing later for a puzzling reason.
  ASSERT_LE(target.size(), 34u);
  // Called from a change form, whose RecordAction is still to be saved with.
  t.st.RecordAction = kChange;
  // The first Enter takes the name and the second answers the pause that follows it.
  EXPECT_TRUE(t.Run(GetName, "{dump}" + target + "{Enter}{Enter}"));
  EXPECT_EQ(g_name, target);
  EXPECT_EQ(t.Dumped(0, 16), ScreenRow({{11, "\xB3"}, {13, "File Name  :"}, {61, "\xB3"}}));
  EXPECT_EQ(t.Dumped(0, 18), ScreenRow({{11, "\xB3"},
                                        {13, "F1"},
                                        {16, "Help"},
                                        {24, "Press ENTER to Continue"},
                                        {50, "ESC"},
                                        {54, "Quit"},
                                        {61, "\xB3"}}));
  EXPECT_EQ(t.st.RecordAction, kChange) << "the caller's, as it was";

  struct Case {
    const char* what;
    std::string keys;
    int beeps;
  } cases[] = {
      {"Esc on the name", "{Esc}", 0},
      {"Ctrl-Esc", "abc{Ctrl-Esc}", 0},
      {"the report file's own name", "DEVICE.PRN{Enter}{Esc}", 1},
      {"the report file's own path", ReportFilePath(t.st).string() + "{Enter}{Esc}", 1},
      {"an invalid name", "a+b.txt{Enter}{Esc}", 1},
      {"a key other than Enter at the pause, then Ctrl-Esc", target + "{Enter}x{Esc}{Ctrl-Esc}", 2},
  };
  for (const Case& c : cases) {
    // The path is typed into the same 34-character entry, so the case that holds it is passed over
    // when the temporary directory's name is too long.
    if (c.keys.find(ReportFilePath(t.st).string()) != std::string::npos &&
        ReportFilePath(t.st).string().size() > 34)
      continue;  // too long to type into the entry
    // A value that is neither empty nor a file name shows that the empty result really came from
    // GET_FILENAME.
    g_name = "unset";
    // The beep count runs on from case to case, so each case compares the difference.
    int beeps = t.Beeps();
    EXPECT_TRUE(t.Run(GetName, c.keys)) << c.what;
    EXPECT_EQ(g_name, "") << c.what;
    EXPECT_EQ(t.Beeps() - beeps, c.beeps) << c.what;
  }
}

TEST_F(ConfigTest, ARefusedNameSaysWhyUnderTheEntry) {
  std::string target = dir.str() + "/ok.prn";
  // Each refused name leaves the cursor in the entry for the next one, and each dump is taken
  // while its reason is still on the screen. The fourth dump is taken at the pause, after a good
  // name.
  EXPECT_TRUE(t.Run(GetName,
                    "toolongname.txt{Enter}{dump}"  // 11 characters before the dot
                    "/nosuchdir/a.txt{Enter}{dump}"
                    "device.prn{Enter}{dump}" +
                        target + "{Enter}{dump}{Enter}"));
  // The reason is centred between the borders in columns 11 and 61, which leaves columns 12 to 60,
  // or 49 places.
  auto row = [](const std::string& text) {
    return ScreenRow({{11, "\xB3"}, {12, ui::Centre(text, 49)}, {61, "\xB3"}});
  };
  EXPECT_EQ(t.Dumped(0, 17), row("INVALID FILENAME"));
  EXPECT_EQ(t.Dumped(1, 17), row("PATH NOT FOUND"));
  EXPECT_EQ(t.Dumped(2, 17), row("That is the report file's own name"));
  EXPECT_EQ(t.Dumped(3, 17), row("")) << "cleared once a name is taken";
  EXPECT_EQ(g_name, target);
  EXPECT_EQ(t.Beeps(), 3);
}

TEST_F(ConfigTest, F4OpensTheSetUpAndTheNameGoesOn) {
  std::string target = dir.str() + "/f4.prn";
  // This differs from the kChange that the set-up form works with, so a value left behind by the
  // set-up would be noticed.
  t.st.RecordAction = kDelete;  // the caller's, which the set-up borrows
  // Ctrl-Esc closes the set-up alone. The keys after it go to the name entry, which is still
  // waiting underneath.
  EXPECT_TRUE(t.Run(GetName, "{F4}{dump}{Ctrl-Esc}" + target + "{Enter}{Enter}"));
  EXPECT_NE(t.Dumped(0, 6).find("Setup Printer/Port"), std::string::npos) << t.Dumped(0, 6);
  EXPECT_EQ(g_name, target);
  EXPECT_EQ(t.st.RecordAction, kDelete);
}

TEST_F(ConfigTest, TheSetUpFormSavesTheSlotsThroughThePickLists) {
  // Printer A typed in full; port A taken from the pick list (an unknown
  // port opens it, Down and Enter choose LPT2); slots B to D left blank.
  EXPECT_TRUE(t.Run(RunSetUpForm,
                    "{dump}EPSON FX SERIES{Enter}L{Enter}{dump}{Down}{Enter}"
                    "{Enter}{Enter}{Enter}{Enter}"));
  EXPECT_EQ(t.Dumped(0, 6),
            ScreenRow({{19, "\xC9" + std::string(12, '\xCD')},
                       {32, "Setup Printer/Port" + std::string(11, '\xCD') + "\xBB"}}));
  EXPECT_NE(t.Dumped(0, 7).find("Record will be Changed"), std::string::npos);
  EXPECT_EQ(t.Dumped(0, 9),
            ScreenRow({{19, "\xBA"}, {28, "Printer                Port"}, {61, "\xBA"}}));
  // The comparison stops after 30 columns, as the rest of the row holds the entries themselves.
  EXPECT_EQ(t.Dumped(0, 11).substr(0, 30), ScreenRow({{19, "\xBA"}, {25, "A:"}}).substr(0, 30));
  EXPECT_NE(t.Dumped(1, 7).find("Select a Port"), std::string::npos) << t.Dumped(1, 7);
  CFGRecord c = Stored();
  EXPECT_EQ(c.PNTRA.str(), "EPSON FX SERIES");
  EXPECT_EQ(c.PORTA.str(), "LPT2");
  EXPECT_TRUE(c.PNTRB.blank() && c.PORTB.blank());
  // An action of 0 tells the caller that the form was completed.
  EXPECT_EQ(t.st.RecordAction, 0);
}

TEST_F(ConfigTest, AClearedPrinterClearsItsPortAndGoesToTheNextSlot) {
  CFGRecord c;
  c.PNTRA = "PLAIN TEXT";
  c.PORTA = "LPT1";
  c.PNTRC = "PLAIN TEXT";
  c.PORTC = "LPT3";
  c.PNTRD = "EPSON FX SERIES";
  c.PORTD = "LPT4";
  Store(c);
  // A and its port as they are, B blank, C cleared; the cursor is then on
  // printer D, which is typed anew.
  EXPECT_TRUE(t.Run(RunSetUpForm, "{Enter}{Enter}{Enter} {Enter}hp{Enter}{Enter}{Enter}{Enter}"));
  CFGRecord s = Stored();
  EXPECT_TRUE(s.PNTRC.blank());
  EXPECT_TRUE(s.PORTC.blank());
  EXPECT_EQ(s.PNTRD.str(), "HP LASERJET (PCL)") << "chosen from the list at the locator";
  EXPECT_EQ(s.PORTD.str(), "LPT4");
}

TEST_F(ConfigTest, WithEmptyListsATypedNameIsEditedAgain) {
  testkit::TempDir fresh;
  TestStation e(fresh.path());
  e.st.QV5CNFG.clear();
  ASSERT_TRUE(e.st.QV5CNFG.add_as(1));
  // Run returns false because the keys are used up while the form is still open. With no printers
  // to list, the form cannot offer a choice and stays on the entry.
  EXPECT_FALSE(e.Run(RunSetUpForm, "ANY{Enter}{dump}"));
  EXPECT_EQ(e.backend.cursor_row(), 11) << "still on printer A";
}

TEST_F(ConfigTest, AChangeByAnotherStationIsNotOverwritten) {
  // A second station on the same directory shares the data files but has its own record buffers.
  TestStation other(dir.path());
  t.st.RecordAction = kChange;
  // The test holds the form itself, so it can be run in two parts with the other station's change
  // in between.
  std::unique_ptr<UpdateForm> form = OpenConfigForm(t.st);
  // Up to the accept pause: printer and port A, B to D blank.
  EXPECT_FALSE(t.Run(*form, "EPSON FX SERIES{Enter}LPT1{Enter}{Enter}{Enter}{Enter}"));
  // The other station sets slot B meanwhile.
  ASSERT_TRUE(other.st.QV5CNFG.get_number(1));
  other.st.CFG.PNTRB = "PLAIN TEXT";
  other.st.CFG.PORTB = "LPT2";
  ASSERT_TRUE(other.st.QV5CNFG.change());
  // This Enter answers the accept pause and tries to save. The form finds that the record has
  // changed since it was read and stays open with the stored version.
  EXPECT_FALSE(t.Run(*form, "{Enter}{dump}"));
  EXPECT_NE(t.Dumped(0, 7).find("CHANGED BY ANOTHER STATION"), std::string::npos) << t.Dumped(0, 7);
  EXPECT_NE(t.Dumped(0, 12).find("PLAIN TEXT"), std::string::npos) << "the stored version";
  CFGRecord s = Stored();
  EXPECT_EQ(s.PNTRB.str(), "PLAIN TEXT");
  // Printer A typed here must be absent as well: the two changes are not merged.
  EXPECT_TRUE(s.PNTRA.blank());
}

void PickPrinter(Station& st) {
  st.RecordAction = kLookup;
  // The ID is blanked first, so a name found there afterwards must come from the list.
  st.PRN.ID = "";
  VUPNTR(st);
}

TEST_F(ConfigTest, ThePrinterListLocatesAndChooses) {
  // The first dump shows the list as opened, and H then moves the locator to the HP printer.
  EXPECT_TRUE(t.Run(PickPrinter, "{dump}H{dump}{Enter}"));
  EXPECT_NE(t.Dumped(0, 3).find("Select a Printer"), std::string::npos) << t.Dumped(0, 3);
  EXPECT_NE(t.Dumped(0, 5).find("Locate:"), std::string::npos) << t.Dumped(0, 5);
  EXPECT_NE(t.Dumped(0, 7).find("EPSON FX SERIES"), std::string::npos) << t.Dumped(0, 7);
  EXPECT_EQ(t.st.RecordAction, 0);
  EXPECT_EQ(t.st.PRN.ID.str(), "HP LASERJET (PCL)");
  // Esc leaves without a choice.
  EXPECT_TRUE(t.Run(PickPrinter, "{Esc}"));
  // A RecordAction other than 0 is how the caller learns that nothing was chosen.
  EXPECT_NE(t.st.RecordAction, 0);
}

}  // namespace
}  // namespace inv
