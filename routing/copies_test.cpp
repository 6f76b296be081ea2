// GET_CPY, PRINTR_READY and GETCTLSTR.
#include <gtest/gtest.h>

#include <deque>

#include "routing/ports.h"
#include "routing/routing.h"
#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"

namespace inv {
namespace {

using testkit::ScreenRow;
using testkit::TestStation;

// Each test starts with the printer definitions and a blank configuration record 1, so both
// current values fall back to the defaults unless a test fills a slot.
class CopiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(FillPrinterDefinitions(t.st), kOk);
    t.st.QV5CNFG.clear();
    ASSERT_TRUE(t.st.QV5CNFG.add_as(1));
  }
  // The factory is shared by the whole process. Without this reset, a later test would get the
  // printers of an earlier one.
  void TearDown() override { SetPrinterFactoryForTesting(nullptr); }
  testkit::TempDir dir;
  TestStation t{dir.path()};
};

int g_copies = -1;
void Copies(Station& st) { g_copies = GET_CPY(st); }

// In "0{Enter}7{Enter}{Enter}" the 0 beeps and the cursor returns to the entry, 7 is taken, and
// the last Enter answers the pause. In "{Enter}{Esc}{Esc}" the first Esc goes from the pause back
// to the number and the second leaves.
TEST_F(CopiesTest, TheCopiesWindow) {
  struct Case {
    const char* what;
    const char* keys;
    int copies;
    int beeps;
  } cases[] = {
      {"Ctrl-Enter takes the default", "{Ctrl-Enter}", 1, 0},
      {"a number and Enter twice", "5{Enter}{Enter}", 5, 0},
      {"0 is refused", "0{Enter}7{Enter}{Enter}", 7, 1},
      {"another key at the pause beeps", "2{Enter}x{Enter}", 2, 1},
      {"Esc leaves", "{Esc}", 0, 0},
      {"Esc at the pause goes back, then Esc leaves", "{Enter}{Esc}{Esc}", 0, 0},
      {"Ctrl-Esc leaves", "3{Ctrl-Esc}", 0, 0},
  };
  for (const Case& c : cases) {
    // GET_CPY returns 0 for leaving, so -1 marks a call that never delivered a result.
    g_copies = -1;
    int beeps = t.Beeps();
    EXPECT_TRUE(t.Run(Copies, c.keys)) << c.what;
    EXPECT_EQ(g_copies, c.copies) << c.what;
    EXPECT_EQ(t.Beeps() - beeps, c.beeps) << c.what;
  }
  EXPECT_TRUE(t.Run(Copies, "{dump}{Esc}"));
  // The window starts at row 15, column 12, and its positions count from 1. Its row 2, column 11
  // is therefore screen row 16, column 22, and its width of 52 puts the right border in column 63.
  EXPECT_EQ(
      t.Dumped(0, 16),
      ScreenRow(
          {{12, "\xB3"}, {22, "How Many Copies?"}, {40, "1"}, {45, "(1 to 9)"}, {63, "\xB3"}}));
  EXPECT_EQ(t.Dumped(0, 18), ScreenRow({{12, "\xB3"},
                                        {15, "F1"},
                                        {18, "Help"},
                                        {25, "Press ENTER to Continue"},
                                        {51, "ESC"},
                                        {55, "Quit"},
                                        {63, "\xB3"}}));
}

TEST_F(CopiesTest, TheConfiguredPrinterIsKeptAndDefaultsOnlyFillABlankSlot) {
  ASSERT_TRUE(t.st.QV5CNFG.get_number(1));
  t.st.CFG.LASTPNTR = "B";
  t.st.CFG.PNTRB = "HP LASERJET (PCL)";
  t.st.CFG.PORTB = "LPT2";
  ASSERT_TRUE(t.st.QV5CNFG.change());
  // Both values are blanked, so what is found after the run must come from slot B.
  t.st.CurrentPrinter = "";
  t.st.CurrentPort = "";
  EXPECT_TRUE(t.Run(Copies, "{Ctrl-Enter}"));
  EXPECT_EQ(t.st.CurrentPrinter.str(), "HP LASERJET (PCL)");
  EXPECT_EQ(t.st.CurrentPort.str(), "LPT2");

  ASSERT_TRUE(t.st.QV5CNFG.get_number(1));
  // The current port is still LPT2 from the run before. Getting LPT1 shows that the blank slot
  // replaces it first and the default then fills the gap, while the printer is kept.
  t.st.CFG.PORTB = "";
  ASSERT_TRUE(t.st.QV5CNFG.change());
  EXPECT_TRUE(t.Run(Copies, "{Ctrl-Enter}"));
  EXPECT_EQ(t.st.CurrentPrinter.str(), "HP LASERJET (PCL)");
  EXPECT_EQ(t.st.CurrentPort.str(), "LPT1");

  ASSERT_TRUE(t.st.QV5CNFG.get_number(1));
  // Slot D is blank in both parts, so the printer and the port both fall back to their defaults.
  t.st.CFG.LASTPNTR = "D";
  ASSERT_TRUE(t.st.QV5CNFG.change());
  EXPECT_TRUE(t.Run(Copies, "{Ctrl-Enter}"));
  EXPECT_EQ(t.st.CurrentPrinter.str(), "EPSON FX SERIES");
  EXPECT_EQ(t.st.CurrentPort.str(), "LPT1");
}

// A printer whose answers come from a list (then ready).
struct ScriptedPrinter : Printer {
  // The list and the counter are held by pointer because ReadyPrinter makes a new printer for each
  // try. The script has to outlast any one of them.
  explicit ScriptedPrinter(std::deque<PortState>* s, int* asked) : states(s), asked(asked) {}
  PortState status(std::string* detail) override {
    ++*asked;
    if (states->empty()) return PortState::kReady;
    PortState s = states->front();
    states->pop_front();
    if (detail) *detail = "the fixture says so";
    return s;
  }
  // PRINTR_READY asks for the status and never opens the printer, so no output is needed.
  std::unique_ptr<Output> open(std::string*, std::function<bool()>) override { return nullptr; }
  std::string where() const override { return "/dev/usb/lp1"; }
  std::deque<PortState>* states;
  int* asked;
};

// A port without a printer: its reason is long and it names no place.
class NoPrinter : public Printer {
 public:
  // where() is not overridden here, which leaves the window without a place to show.
  PortState status(std::string* detail) override {
    if (detail) *detail = "ports.conf line 12: no such destination kind 'serial'";
    return PortState::kIoError;
  }
  std::unique_ptr<Output> open(std::string*, std::function<bool()>) override { return nullptr; }
};

std::deque<PortState> g_states;
int g_asked = 0;
std::string g_port_asked;
bool g_ready = false;
void Ready(Station& st) { g_ready = PRINTR_READY(st); }

// A reason wider than the window goes on over the row of the place when
// there is no place to show, broken at a blank, instead of being cut.
TEST_F(CopiesTest, ALongReasonWithoutAPlaceIsShownWhole) {
  SetPrinterFactoryForTesting(
      [](std::string_view) -> std::unique_ptr<Printer> { return std::make_unique<NoPrinter>(); });
  EXPECT_TRUE(t.Run(Ready, "{dump}{Esc}"));
  const std::string side = "\xBA";
  // The whole reason has 53 characters and the window has 37 columns between its borders. The
  // first part takes 27, and a blank and "destination" would make it 39, so the break falls before
  // that word.
  EXPECT_EQ(t.Dumped(0, 15),
            ScreenRow({{22, side}, {28, "ports.conf line 12: no such"}, {60, side}}));
  EXPECT_EQ(t.Dumped(0, 17),
            ScreenRow({{22, side}, {29, "destination kind 'serial'"}, {60, side}}));
}

TEST_F(CopiesTest, NotReadyOffersRetryInOneWindowUntilThePrinterIsReady) {
  SetPrinterFactoryForTesting([](std::string_view port) -> std::unique_ptr<Printer> {
    g_port_asked = std::string(port);
    return std::make_unique<ScriptedPrinter>(&g_states, &g_asked);
  });
  // The port is given in small letters to show that the factory receives it unchanged, while the
  // window's title has it in capitals.
  t.st.CurrentPort = "lpt2";
  // Two states make three questions: busy, out of paper, and then the empty list, which answers
  // ready.
  g_states = {PortState::kBusy, PortState::kOutOfPaper};
  g_asked = 0;
  EXPECT_TRUE(t.Run(Ready, "{dump}{Enter}{dump}{Enter}"));
  EXPECT_TRUE(g_ready);
  EXPECT_EQ(g_asked, 3);
  EXPECT_EQ(g_port_asked, "lpt2");
  const std::string side = "\xBA";
  EXPECT_EQ(
      t.Dumped(0, 10),
      ScreenRow(
          {{22, side}, {30, "PRINTER"}, {38, "(LPT2)"}, {45, "NOT"}, {49, "READY"}, {60, side}}));
  EXPECT_EQ(t.Dumped(0, 11), ScreenRow({{22, side}, {39, "Busy"}, {60, side}}));
  EXPECT_EQ(t.Dumped(0, 12), ScreenRow({{22, side},
                                        {27, "Select Action:"},
                                        {42, "Retry"},
                                        {48, "or"},
                                        {51, "Cancel"},
                                        {60, side}}));
  EXPECT_EQ(t.Dumped(0, 14),
            ScreenRow({{22, side}, {29, "Attempt to print the report"}, {60, side}}));
  EXPECT_EQ(
      t.Dumped(0, 16),
      ScreenRow({{22, side}, {25, "F1"}, {28, "Help"}, {48, "ESC"}, {52, "Cancel"}, {60, side}}));
  EXPECT_EQ(t.Dumped(1, 11), ScreenRow({{22, side}, {35, "Out of paper"}, {60, side}}));
  EXPECT_EQ(t.Dumped(1, 15), ScreenRow({{22, side}, {32, "the fixture says so"}, {60, side}}));
  EXPECT_EQ(t.Dumped(1, 17), ScreenRow({{22, side}, {35, "/dev/usb/lp1"}, {60, side}}));

  struct Case {
    const char* keys;
  } cancels[] = {{"{Right}{Enter}"}, {"{Esc}"}};
  for (const Case& c : cancels) {
    // With a single state in the list, a retry made by mistake would find the printer ready.
    // Setting g_ready to true beforehand makes sure that the false comes from the call.
    g_states = {PortState::kIoError};
    g_ready = true;
    EXPECT_TRUE(t.Run(Ready, c.keys)) << c.keys;
    EXPECT_FALSE(g_ready) << c.keys;
  }
}

TEST_F(CopiesTest, ControlStrings) {
  // The definition is stored in capitals, so this also checks that the lookup ignores case.
  t.st.CurrentPrinter = "epson fx series";
  EXPECT_EQ(GETCTLSTR(t.st, 1), "\x1B@");
  EXPECT_EQ(GETCTLSTR(t.st, 7), "\x1BW1");
  // 0 and 36 lie just outside the range, while 35 is the last code inside it and its string is
  // blank. All three give the same empty result.
  EXPECT_EQ(GETCTLSTR(t.st, 0), "");
  EXPECT_EQ(GETCTLSTR(t.st, 36), "");
  EXPECT_EQ(GETCTLSTR(t.st, 35), "") << "a blank string";
  t.st.CurrentPrinter = "HP LASERJET (PCL)";
  EXPECT_EQ(GETCTLSTR(t.st, 5), "\x1B(s16.67H");

  // A missing definition stops with the read error; going on gives blanks.
  t.st.CurrentPrinter = "NO SUCH PRINTER";
  // GETCTLSTR is called directly here and not through Run, so the keys for the message window must
  // be waiting before the call.
  t.backend.feed("{dump}{Enter}");
  EXPECT_EQ(GETCTLSTR(t.st, 1), "");
  EXPECT_NE(t.snapshots.str().find("'RECORD NOT FOUND'"), std::string::npos);
}

}  // namespace
}  // namespace inv
