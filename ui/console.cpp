// The console grid, drawing primitives, the key loop with the idle
// procedure, the stop window and the small notice windows.
#include "ui/console.h"

#include <algorithm>
#include <ctime>

#include "ui/window.h"

namespace inv::ui {

namespace {

// PC box-drawing characters: corners top-left, top-right, bottom-left,
// bottom-right, then the horizontal and the vertical line.
struct FrameChars {
  uint8_t tl, tr, bl, br, h, v;
};

constexpr FrameChars kSingleChars{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr FrameChars kDoubleChars{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

// Keeps the idle procedure from drawing over a window shown meanwhile.
class IdlePause {
 public:
  // Copies the procedure before clearing it, since idle() returns a reference to the very function
  // that clear_idle() empties.
  explicit IdlePause(Console& console) : console_(console), idle_(console.idle()) {
    console_.clear_idle();
  }
  ~IdlePause() {
    // Also runs when ProgramExit passes through. With no procedure saved it sets nothing.
    if (idle_) console_.set_idle(idle_);
  }
  IdlePause(const IdlePause&) = delete;
  IdlePause& operator=(const IdlePause&) = delete;

 private:
  Console& console_;
  std::function<void()> idle_;
};

bool OnScreen(int row, int col) { return row >= 1 && row <= kRows && col >= 1 && col <= kCols; }

}  // namespace

Console::Console(Backend& backend) : backend_(backend) {}

void Console::put(int row, int col, std::string_view text, uint8_t attr) {
  if (row < 1 || row > kRows) return;
  for (size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c > kCols) break;
    // Characters left of the screen are skipped, not shifted: "xyzw" at column -2 shows only its
    // w, at column 1.
    if (c < 1) continue;
    grid_.at(row, c) = Cell{static_cast<uint8_t>(text[i]), attr};
  }
}

void Console::paint(int r1, int c1, int r2, int c2, uint8_t attr) {
  // The clamped bounds also turn a reversed area, or one wholly off the screen, into an empty
  // loop.
  for (int r = std::max(r1, 1); r <= std::min(r2, kRows); ++r)
    for (int c = std::max(c1, 1); c <= std::min(c2, kCols); ++c) grid_.at(r, c).attr = attr;
}

void Console::blank(int r1, int c1, int r2, int c2, uint8_t attr) {
  for (int r = std::max(r1, 1); r <= std::min(r2, kRows); ++r)
    for (int c = std::max(c1, 1); c <= std::min(c2, kCols); ++c) grid_.at(r, c) = Cell{' ', attr};
}

void Console::box(int r1, int c1, int r2, int c2, Frame frame, uint8_t attr) {
  if (r2 < r1 || c2 < c1) return;
  const FrameChars& f = frame == Frame::kDouble ? kDoubleChars : kSingleChars;
  // Clips cell by cell, so that a box partly off the screen runs out of it instead of closing at
  // the edge.
  auto set = [&](int r, int c, uint8_t ch) {
    if (OnScreen(r, c)) grid_.at(r, c) = Cell{ch, attr};
  };
  for (int c = c1 + 1; c < c2; ++c) {
    set(r1, c, f.h);
    set(r2, c, f.h);
  }
  for (int r = r1 + 1; r < r2; ++r) {
    set(r, c1, f.v);
    set(r, c2, f.v);
  }
  // A box of one row or one column has no room for corners and becomes a plain line; a single cell
  // gets the horizontal character, since the row case comes first.
  if (r1 == r2) {
    for (int c = c1; c <= c2; ++c) set(r1, c, f.h);
    return;
  }
  if (c1 == c2) {
    for (int r = r1; r <= r2; ++r) set(r, c1, f.v);
    return;
  }
  set(r1, c1, f.tl);
  set(r1, c2, f.tr);
  set(r2, c1, f.bl);
  set(r2, c2, f.br);
}

std::string Console::row_text(int row) const {
  std::string s(kCols, ' ');
  if (row < 1 || row > kRows) return s;
  for (int c = 1; c <= kCols; ++c) s[c - 1] = static_cast<char>(grid_.at(row, c).ch);
  return s;
}

void Console::cursor(int row, int col) {
  // Row 0 is what tells the backend to hide the cursor; the column keeps its old value.
  if (!OnScreen(row, col)) {
    cursor_row_ = 0;
    return;
  }
  cursor_row_ = row;
  cursor_col_ = col;
}

void Console::beep() {
  ++beeps_;
  backend_.beep();
}

int Console::get_key() {
  // A key put back is returned at once, without drawing the screen or calling the idle procedure.
  if (pushed_ != kNoKey) {
    int k = pushed_;
    pushed_ = kNoKey;
    return k;
  }
  if (!idle_) {
    refresh();
    for (;;) {
      int k = backend_.read_key(-1);
      if (k != kNoKey) return k;
    }
  }
  for (;;) {
    // The idle procedure may remove itself (or install another).
    if (idle_) {
      // Runs a copy: a procedure that clears or replaces idle_ would otherwise destroy itself
      // while still running.
      auto idle = idle_;
      idle();
    }
    // Comes after idle() so that its drawing is on show during the wait.
    refresh();
    int k = backend_.read_key(250);
    if (k != kNoKey) return k;
  }
}

int Console::peek_key() {
  if (pushed_ != kNoKey) return pushed_;
  return backend_.peek_key();
}

// There is one slot: a second push before the next get_key() replaces the first.
void Console::push_key(int key) { pushed_ = key; }

void Console::refresh() { backend_.present(grid_, cursor_row_, cursor_col_); }

Date Console::today() const {
  if (fixed_today_) return *fixed_today_;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return DateFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday).value_or(Date{});
}

int Console::minutes_now() const {
  if (fixed_now_) return *fixed_now_;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_hour * 60 + tm.tm_min;
}

std::string Centre(std::string_view text, int width) {
  if (width <= 0) return "";
  std::string s(text.substr(0, std::min<size_t>(text.size(), width)));
  // An odd blank goes to the right: "abc" in 8 leaves 5, so 2 before and 3 after.
  int pad = (width - static_cast<int>(s.size())) / 2;
  std::string out(pad, ' ');
  out += s;
  out.resize(width, ' ');
  return out;
}

void StopWindow(Console& console, std::string_view message) {
  constexpr int kWidth = 56;
  // Declared before the window and so destroyed after it: the idle procedure returns only once the
  // window is gone.
  IdlePause pause(console);
  Window w(console, 7, kWidth, 0, 0, kStopColour);
  w.frame(Frame::kDouble);
  // The title is 14 characters, so it starts at column 22 of 56 with 21 columns on either side.
  w.text(1, (kWidth - 14) / 2 + 1, " Program Stop ");
  std::string quoted = "'";
  quoted.append(message.substr(0, std::min<size_t>(message.size(), 46)));
  quoted += '\'';
  w.text(3, 2, Centre(quoted, kWidth - 2));
  w.text(5, 2, Centre("Press Esc to quit program, Enter to continue", kWidth - 2));
  console.hide_cursor();
  for (;;) {
    int k = console.get_key();
    if (k == kEsc || k == kCtrlEsc || k == kCtrlQ) {
      w.close();
      throw ProgramExit{kStopExitStatus};
    }
    if (k == kEnter || k == kCtrlEnter) return;
  }
}

void NotAvailableWindow(Console& console, std::string_view what) {
  std::string text = std::string(what) + " is not available yet";
  // The 6 is a frame column and two blanks on either side of the text.
  int width = std::min<int>(static_cast<int>(text.size()) + 6, kCols);
  IdlePause pause(console);
  Window w(console, 3, width, 0, 0, kNoticeColour);
  w.frame(Frame::kSingle);
  w.text(2, 4, text);
  console.hide_cursor();
  console.get_key();
}

}  // namespace inv::ui
