// The help file: finding it, reading topics, and F1.
#include "ui/help.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "data/cp437.h"
#include "tests/support/tempdir.h"
#include "ui/headless.h"
#include "ui/window.h"

namespace inv::ui {
namespace {

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An INVOICE_HELP set in the caller's environment would override the file each test passes;
    // TearDown() clears it again for the tests that set it.
    unsetenv(kHelpFileVariable);
    file_ = dir_.path() / "TEST.HLP";
    std::ofstream out(file_);
    // The text holds the awkward cases on purpose: a line before the first topic, blank lines
    // inside and after a topic, a lower-case id ending in CR LF, and an id followed by a blank.
    out << "; a comment line before the first topic\n"
           "[CSTCD]\n"
           "Customer Code\n"
           "\n"
           "Six characters, café.\n"
           "\n"
           "\n"
           "[long]\r\n";
    // Thirty lines are more than the 19 text rows of the help window, so this topic can scroll.
    for (int i = 1; i <= 30; ++i) out << "line " << i << "\n";
    out << "[KEYS]\nThe editing keys.\n[CSTNAME] \nName.\n";
  }
  void TearDown() override { unsetenv(kHelpFileVariable); }

  testkit::TempDir dir_;
  std::filesystem::path file_;
};

TEST_F(HelpTest, ReadsATopicUpToTheNextOneIgnoringLetterCase) {
  HelpTopic t = ReadHelpTopic(file_, "cstcd");
  EXPECT_TRUE(t.file_read);
  EXPECT_TRUE(t.found);
  // The blank line in the middle stays and the two at the end go; the two UTF-8 bytes of é become
  // the single PC character 0x82.
  EXPECT_EQ(t.lines, (std::vector<std::string>{"Customer Code", "", "Six characters, caf\x82."}));
  EXPECT_EQ(ReadHelpTopic(file_, "LONG").lines.size(), 30u);  // a CR LF topic line
  EXPECT_EQ(ReadHelpTopic(file_, "CSTNAME").lines, std::vector<std::string>{"Name."});
}

TEST_F(HelpTest, MissingTopicAndMissingFileAreTold) {
  HelpTopic t = ReadHelpTopic(file_, "NOSUCH");
  EXPECT_TRUE(t.file_read);
  EXPECT_FALSE(t.found);
  HelpTopic none = ReadHelpTopic(dir_.path() / "ABSENT.HLP", "CSTCD");
  EXPECT_FALSE(none.file_read);
  EXPECT_FALSE(none.found);
}

TEST_F(HelpTest, TheEnvironmentVariableNamesTheFile) {
  EXPECT_EQ(FindHelpFile(file_), file_);  // absolute: as it stands
  // A relative name that is not found beside the test program comes back unchanged, to be opened
  // from the working directory.
  EXPECT_EQ(FindHelpFile("NOT-BESIDE-THE-TESTS.HLP"), "NOT-BESIDE-THE-TESTS.HLP");
  setenv(kHelpFileVariable, "/elsewhere/MY.HLP", 1);
  EXPECT_EQ(FindHelpFile(file_), "/elsewhere/MY.HLP");
  setenv(kHelpFileVariable, "", 1);  // empty: not set
  EXPECT_EQ(FindHelpFile(file_), file_);
}

TEST_F(HelpTest, WrapsLongLinesAtBlanksKeepingTheirIndentation) {
  std::vector<std::string> in = {"  aaaa bbbb cccc", "short", std::string(12, 'x')};
  // For the first line the last blank up to index 10 is at 6, giving "  aaaa"; the rest, "  bbbb
  // cccc", has 11 characters and breaks at 6 again. The twelve x's have no blank and are cut at
  // 10.
  EXPECT_EQ(WrapLines(in, 10),
            (std::vector<std::string>{"  aaaa", "  bbbb", "  cccc", "short", "xxxxxxxxxx", "xx"}));
}

// The order of the members matters: they are initialised as declared, and backend needs out just
// as console needs backend.
struct HelpScreen {
  std::ostringstream out;
  HeadlessBackend backend{&out};
  Console console{backend};
  explicit HelpScreen(const std::filesystem::path& file) { console.set_help_file(file); }
  // Row r of the first snapshot.
  std::string dumped_row(int r) {
    std::istringstream in(out.str());
    std::string line;
    // The pass with i = 0 takes the beeps line, so the line left at the end is screen row r,
    // counted from 1.
    for (int i = 0; i <= r; ++i) std::getline(in, line);
    return line;
  }
};

// Ctrl-G is the help key for terminals that keep F1 for themselves.
TEST_F(HelpTest, F1OrCtrlGShowsTheFieldsTopicElseTheWindowsElseTheKeys) {
  struct Case {
    const char* field_help;
    const char* window_help;
    const char* title;
    const char* first_line;
  };
  // The title repeats the id as it was given, hence "cstname" in lower case although the lookup
  // ignores case. An unknown field id reports its absence and does not fall back to the window's
  // topic.
  const Case cases[] = {
      {"CSTCD", "CSTTBL", "Help: CSTCD", "Customer Code"},
      {"", "cstname", "Help: cstname", "Name."},
      {"", "", "Help: KEYS", "The editing keys."},
      {"NOSUCH", "", "Help: NOSUCH", "There is no help on \"NOSUCH\" in the help file."},
  };
  for (const std::string key : {"{F1}", "{Ctrl-G}"})
    for (const Case& c : cases) {
      SCOPED_TRACE(key + " " + c.title);
      HelpScreen s(file_);
      Text<6> code;
      Window w(s.console, 5, 30, 20, 1, 0x1F, c.window_help);
      w.entry(2, 2, Bind(code), Picture::Upper(6), c.field_help);
      Grid before = s.console.grid();
      // The dump is taken while the help is open. Esc must close only the help, so that A still
      // reaches the field and Enter completes the entry.
      s.backend.feed(key + "{dump}{Esc}A{Enter}");
      w.accept();
      EXPECT_EQ(code.str(), "A");  // editing went on after the help
      // The help window: 21 x 78, centred, its topic from row 2, column 3.
      EXPECT_NE(s.dumped_row(3).find(c.title), std::string::npos) << s.dumped_row(3);
      // Frame characters take several bytes in UTF-8, so the row is converted back to one byte a
      // cell before cutting. The window starts in screen column 2 and its text in window column 3,
      // which is screen column 4, or offset 3.
      EXPECT_EQ(Utf8ToCp437(s.dumped_row(4)).substr(3, std::strlen(c.first_line)), c.first_line);
      // Closing the help restored what it covered.
      Grid after = s.console.grid();
      // The entry window starts at row 20 and changes when A is typed, so only the rows above it
      // can be expected to match.
      for (int r = 1; r <= 19; ++r)
        EXPECT_TRUE(std::memcmp(before.cells[r - 1], after.cells[r - 1], sizeof before.cells[0]) ==
                    0)
            << "row " << r;
    }
}

TEST_F(HelpTest, TheHelpWindowScrollsAndRestoresTheScreen) {
  std::ostringstream out;
  HeadlessBackend backend(&out);
  Console console(backend);
  console.set_help_file(file_);
  int idle_calls = 0;
  console.set_idle([&] { ++idle_calls; });
  // Row 12 lies behind the help window, so a screen that was not restored, in text or colour,
  // would fail the comparison below.
  console.put(12, 1, std::string(80, '#'), 0x4F);
  Grid before = console.grid();
  // Down at the last page is held at the end, Up then moves one line back, and Home returns to the
  // top for the fourth snapshot.
  backend.feed("{dump}{PgDn}{dump}{End}{dump}{Down}{Up}{Home}{dump}{Esc}");
  console.help("LONG");
  EXPECT_TRUE(std::memcmp(&before, &console.grid(), sizeof(Grid)) == 0);
  // An empty queue shows that the help consumed every key up to the closing Esc.
  EXPECT_EQ(backend.pending(), 0u);
  EXPECT_EQ(idle_calls, 0) << "the idle procedure must not draw over the help";
  // The first and last text rows (screen rows 4 and 22, from column 4) of
  // each snapshot: 19 lines a page, PgDn moves by 18.
  std::istringstream in(out.str());
  std::vector<std::pair<std::string, std::string>> pages;
  std::vector<std::string> rows;
  for (std::string l; std::getline(in, l);) rows.push_back(l);
  // Each snapshot without attributes is a beeps line and 25 rows, 26 lines in all, so adding a
  // screen row to the snapshot's start lands on that row.
  ASSERT_EQ(rows.size(), 4u * 26);
  auto text_at = [&](int snapshot, int row) {
    std::string r = Utf8ToCp437(rows[snapshot * 26 + row]);
    return r.substr(3, 8);
  };
  EXPECT_EQ(text_at(0, 4), "line 1  ");
  EXPECT_EQ(text_at(0, 22), "line 19 ");
  EXPECT_EQ(text_at(1, 4), "line 12 ");  // clamped: the last page starts at line 12
  EXPECT_EQ(text_at(2, 22), "line 30 ");
  EXPECT_EQ(text_at(3, 4), "line 1  ");
}

TEST_F(HelpTest, AMissingFileIsToldInTheWindow) {
  std::ostringstream out;
  HeadlessBackend backend(&out);
  Console console(backend);
  // The help file is only opened when help is asked for, so naming an absent one here goes
  // unnoticed until help() runs.
  console.set_help_file(dir_.path() / "ABSENT.HLP");
  backend.feed("{dump}{Esc}");
  console.help("CSTCD");
  EXPECT_NE(out.str().find("The help file cannot be read:"), std::string::npos);
  EXPECT_NE(out.str().find("ABSENT.HLP"), std::string::npos);
}

// Every help id the screens use has a topic in the shipped help file.
TEST(HelpFileTest, EveryHelpIdHasATopic) {
  // The ids are listed by hand, so one newly used by a screen has to be added here to be checked.
  // "SHOWFIL" and "showfil" find the same topic, as the lookup ignores letter case.
  const char* const kIds[] = {
      "KEYS",     "MAINMENU", "CSTTBL",   "CSTCD",    "CSTTYPE",  "CSTNAME",  "CSTCONM",
      "CSTADD1",  "CSTADD2",  "CSTCITY",  "CSTSTATE", "CSTZIP",   "CSTWRKPN", "CSTHOMEP",
      "CSTTERMS", "CSTREM1",  "CSTREM2",  "ITMCDGRP", "ITMDESC",  "ITMUNIT",  "ITMRATE",
      "SMANTBL",  "SLMCD",    "SLMNM",    "SLMCOMMS", "TAXTBL",   "TAXCD",    "TAXCNTNM",
      "TAXRATE",  "COMPNM",   "COMPADD",  "COMPCITY", "COMPST",   "COMPZIP",  "COMPPN",
      "COMPFIN",  "COMPINVN", "COMPRECN", "COMPSRNO", "IORN",     "INVINVNO", "INVDATE",
      "CSTPURNO", "INVSMAN",  "INVSHPVI", "INVSHPHN", "INVTXCD",  "INVDEPOS", "INVCHKNO",
      "INVCSTCD", "INVSHPCD", "INVREM",   "INVTERMS", "INIITMCD", "INIQTY",   "INIRATE",
      "INIDISC",  "RECTBL",   "RECRECDN", "RECCKAMT", "RECDT",    "RECCHK_C", "RECCHKNO",
      "RECCSTCD", "RECINVNO", "RECAMTRE", "UNPDINV",  "SRETTBL",  "SRESRNO",  "SREDT",
      "SREINVNO", "SRETAXCD", "SRECHKNO", "SRECSTCD", "SREREMAR", "SREITMTB", "SLIITMCD",
      "SLIQTY",   "SLIRATE",  "CSTSTCD",  "CSTENDCD", "STDATE",   "ENDATE",   "STITCD",
      "ENDITCD",  "NOTIME",   "STTYPE",   "ENDTYPE",  "MAILMENU", "INVPRMNU", "ROUTE",
      "SHOWFIL",  "showfil",  "PRNT_ERR", "GET_CPY2", "INVTBL",   "INVNMTBL", "INVITMTBL",
      "STINVNO",  "ENDINVNO", "DAILYDT",
  };
  std::filesystem::path file = testkit::SourceDir() / "help" / "INVOICE.HLP";
  for (const char* id : kIds) {
    HelpTopic t = ReadHelpTopic(file, id);
    // An unreadable file stops the test at once instead of failing again for every id.
    ASSERT_TRUE(t.file_read) << file;
    EXPECT_TRUE(t.found) << id;
    // Trailing blank lines are already removed, so a topic with a single line of text followed by
    // blanks does not pass.
    EXPECT_GE(t.lines.size(), 2u) << id;
  }
}

}  // namespace
}  // namespace inv::ui
