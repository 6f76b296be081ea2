// The console's key loop, the stop window and the small windows.
#include "ui/console.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "data/cp437.h"
#include "ui/headless.h"

namespace inv::ui {
namespace {

// A backend whose reads time out (kNoKey) as often as the test says.
class ScriptedWaits : public Backend {
 public:
  std::deque<int> reads;  // kNoKey: the wait timed out
  std::vector<int> timeouts;
  int presents = 0;
  void present(const Grid&, int, int) override { ++presents; }
  int read_key(int timeout_ms) override {
    timeouts.push_back(timeout_ms);
    // Running out of scripted reads throws; returning kNoKey instead would keep get_key() looping
    // for ever.
    if (reads.empty()) throw ProgramExit{0};
    int k = reads.front();
    reads.pop_front();
    return k;
  }
  int peek_key() override { return reads.empty() ? kNoKey : reads.front(); }
  void beep() override {}
};

TEST(ConsoleTest, WaitingForAKeyCallsTheIdleProcedureEveryQuarterSecond) {
  ScriptedWaits backend;
  Console console(backend);
  int calls = 0;
  console.set_idle([&] { ++calls; });
  // Three timeouts and a key make four rounds of the loop, each with one idle call, one present
  // and one read.
  backend.reads = {kNoKey, kNoKey, kNoKey, 'a'};
  EXPECT_EQ(console.get_key(), 'a');
  EXPECT_EQ(calls, 4);  // before the first wait and after every timeout
  EXPECT_EQ(backend.timeouts, (std::vector<int>{250, 250, 250, 250}));
  EXPECT_EQ(backend.presents, 4);  // the idle procedure's drawing is shown
  // Without an idle procedure the wait is a single one without a limit.
  console.clear_idle();
  backend.timeouts.clear();
  backend.reads = {'b'};
  EXPECT_EQ(console.get_key(), 'b');
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(backend.timeouts, (std::vector<int>{-1}));
}

// After the first round idle_ is empty, but get_key() stays in its timed loop and must skip the
// call in the two rounds that follow.
TEST(ConsoleTest, AnIdleProcedureMayRemoveItself) {
  ScriptedWaits backend;
  Console console(backend);
  int calls = 0;
  console.set_idle([&] {
    ++calls;
    console.clear_idle();
  });
  backend.reads = {kNoKey, kNoKey, 'a'};
  EXPECT_EQ(console.get_key(), 'a');
  EXPECT_EQ(calls, 1);
}

TEST(ConsoleTest, PeekAndPushBack) {
  HeadlessBackend backend;
  Console console(backend);
  EXPECT_EQ(console.peek_key(), kNoKey);
  backend.feed("ab");
  EXPECT_EQ(console.peek_key(), 'a');
  EXPECT_EQ(console.get_key(), 'a');
  // F2 goes in front of the b still waiting in the backend, for peeking and for reading.
  console.push_key(kF2);
  EXPECT_EQ(console.peek_key(), kF2);
  EXPECT_EQ(console.get_key(), kF2);
  EXPECT_EQ(console.get_key(), 'b');
  EXPECT_THROW(console.get_key(), ProgramExit);
}

TEST(ConsoleTest, DrawingIsClippedToTheScreen) {
  HeadlessBackend backend;
  Console console(backend);
  console.put(25, 75, "abcdefgh", 0x1F);
  console.put(0, 1, "never", 0x1F);
  console.put(3, -2, "xyzw", 0x1F);
  // The screen holds only the top left corner, part of the top edge and one cell of the left side.
  // That cell, row 25 column 78, replaces the d.
  console.box(24, 78, 26, 82, Frame::kDouble, 0x4F);
  // Changes colours alone from column 79 on, so the e and f of row 25 stay readable in the check
  // below.
  console.paint(1, 79, 30, 90, 0x70);
  EXPECT_EQ(console.row_text(25).substr(74),
            "abc\xBA"
            "ef");  // the box's left side
  EXPECT_EQ(console.row_text(3).substr(0, 2), "w ");
  EXPECT_EQ(console.row_text(24).substr(77), "\xC9\xCD\xCD");
  EXPECT_EQ(console.grid().at(1, 78).attr, 0x07);
  EXPECT_EQ(console.grid().at(1, 79).attr, 0x70);
  EXPECT_EQ(console.grid().at(25, 80).attr, 0x70);
  console.blank(25, 1, 25, 80, 0x00);
  EXPECT_EQ(console.row_text(25), std::string(80, ' '));
}

TEST(ConsoleTest, FixedDateAndTime) {
  HeadlessBackend backend;
  Console console(backend);
  EXPECT_FALSE(console.today().empty());
  console.fix_today(*ParseDate("02/29/24"));
  console.fix_now(13 * 60 + 5);
  EXPECT_EQ(FormatDate(console.today()), "02/29/24");
  EXPECT_EQ(console.minutes_now(), 785);
}

TEST(ConsoleTest, Centre) {
  EXPECT_EQ(Centre("abc", 8), "  abc   ");
  EXPECT_EQ(Centre("", 3), "   ");
  EXPECT_EQ(Centre("abcdef", 4), "abcd");
  EXPECT_EQ(Centre("Record will be Added", 30), "     Record will be Added     ");
}

TEST(StopWindowTest, EscCtrlEscAndCtrlQEndTheProgramEnterAndCtrlEnterReturn) {
  struct Case {
    const char* keys;
    bool ends;
  };
  // The longer scripts put ignored keys first. StopWindow() does not name Ctrl-X or Ctrl-J, so
  // these cases hold only if they arrive as keys it does name.
  const Case cases[] = {
      {"{Esc}", true},          {"{Ctrl-Esc}", true},    {"{Ctrl-Q}", true},
      {"{Enter}", false},       {"{Ctrl-Enter}", false}, {"xy{F1}{Up}{Ctrl-B}{Enter}", false},
      {"q{Ctrl-A}{Esc}", true}, {"{Ctrl-X}", true},      {"{Ctrl-J}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    HeadlessBackend backend;
    Console console(backend);
    // A filled row under the window, which covers rows 10 to 16, makes a failure to restore the
    // screen show up.
    console.put(12, 1, std::string(80, '.'), 0x1F);
    Grid before = console.grid();
    backend.feed(c.keys);
    if (c.ends) {
      // Caught by hand rather than with EXPECT_THROW, so that the exit status can be checked as
      // well.
      try {
        StopWindow(console, "FILE NOT FOUND");
        ADD_FAILURE() << "returned";
      } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, kStopExitStatus);
      }
    } else {
      StopWindow(console, "FILE NOT FOUND");
    }
    EXPECT_EQ(backend.pending(), 0u);
    // A Cell is two bytes without padding, so comparing memory compares each character and
    // attribute.
    EXPECT_TRUE(std::memcmp(&before, &console.grid(), sizeof(Grid)) == 0);
  }
}

TEST(StopWindowTest, ShowsTitleMessageAndPrompt) {
  HeadlessBackend backend;
  Console console(backend);
  int idle_calls = 0;
  console.set_idle([&] { ++idle_calls; });
  backend.feed("{Enter}");
  // The prefix takes 8 of the 46 characters, which leaves 38 X; with the quotes that is 48,
  // centred in 54 with 3 blanks on either side.
  StopWindow(console, "CSTMST: " + std::string(60, 'X'));  // cut to 46 characters
  EXPECT_EQ(idle_calls, 0) << "the idle procedure must not draw over the stop window";
  EXPECT_TRUE(console.idle()) << "and is back afterwards";
  // The backend still has the last screen presented, although the window is closed by now. Seven
  // rows centred in 25 start at row 10, so rows 3 and 5 of the window are 12 and 14.
  EXPECT_EQ(backend.row(10), std::string(12, ' ') +
                                 "╔════════════════════ Program Stop ════════════════════╗" +
                                 std::string(12, ' '));
  EXPECT_EQ(backend.row(12), std::string(12, ' ') + "║   'CSTMST: " + std::string(38, 'X') +
                                 "'   ║" + std::string(12, ' '));
  EXPECT_EQ(backend.row(14), std::string(12, ' ') +
                                 "║     Press Esc to quit program, Enter to continue     ║" +
                                 std::string(12, ' '));
  EXPECT_EQ(backend.screen().at(12, 13).attr, kStopColour);
}

TEST(NotAvailableWindowTest, AnyKeyClosesIt) {
  HeadlessBackend backend;
  Console console(backend);
  Grid before = console.grid();
  backend.feed("{F2}{dump}");
  NotAvailableWindow(console, "Price List");
  // The text is 31 characters and the window 37, which leaves 43 columns: 21 to the left and 22 to
  // the right.
  EXPECT_EQ(backend.row(13),
            std::string(21, ' ') + "│  Price List is not available yet  │" + std::string(22, ' '));
  EXPECT_TRUE(std::memcmp(&before, &console.grid(), sizeof(Grid)) == 0);
}

}  // namespace
}  // namespace inv::ui
