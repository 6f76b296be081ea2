// The console: a 25 x 80 grid of PC characters and colour attributes, the
// keyboard, the idle procedure, help and the stop window. Windows
// (ui/window.h) draw into the grid; a Backend presents it (the terminal, or
// the headless backend of the key scripts and the tests).
//
// Rows and columns are 1-based everywhere, as on the screens' descriptions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "data/fields.h"
#include "ui/keys.h"

namespace inv::ui {

constexpr int kRows = 25;
constexpr int kCols = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct Grid {
  Cell cells[kRows][kCols];
  Cell& at(int row, int col) { return cells[row - 1][col - 1]; }
  const Cell& at(int row, int col) const { return cells[row - 1][col - 1]; }
};

// Presents the grid and delivers keys. Implemented by the terminal backend
// and the headless backend.
class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the grid; the cursor at (row, col), or hidden when row is 0.
  virtual void present(const Grid& grid, int cursor_row, int cursor_col) = 0;
  // Waits up to timeout_ms (-1: for ever) for a key; kNoKey when none came.
  virtual int read_key(int timeout_ms) = 0;
  // The key already waiting, without taking it; kNoKey when none waits.
  virtual int peek_key() = 0;
  virtual void beep() = 0;
};

// Thrown to end the program cleanly (the stop window's Esc, the end of a key
// script); main() catches it, so destructors restore the terminal and roll
// back open transactions.
struct ProgramExit {
  int status = 0;
};

enum class Frame { kSingle, kDouble };

class Console {
 public:
  explicit Console(Backend& backend);

  Backend& backend() { return backend_; }
  Grid& grid() { return grid_; }
  const Grid& grid() const { return grid_; }

  // Drawing on the whole screen, clipped to it. Text is PC characters.
  void put(int row, int col, std::string_view text, uint8_t attr);
  // Recolours an area, keeping its characters.
  void paint(int r1, int c1, int r2, int c2, uint8_t attr);
  // Fills an area with blanks in attr.
  void blank(int r1, int c1, int r2, int c2, uint8_t attr);
  void box(int r1, int c1, int r2, int c2, Frame frame, uint8_t attr);
  // The text of one screen row (80 PC characters).
  std::string row_text(int row) const;

  // The output colour used by blank areas drawn without their own colour.
  void set_colour(uint8_t attr) { colour_ = attr; }
  uint8_t colour() const { return colour_; }

  // Shows the cursor at (row, col); off the screen hides it.
  void cursor(int row, int col);
  void hide_cursor() { cursor_row_ = 0; }
  int cursor_row() const { return cursor_row_; }  // 0 when hidden
  int cursor_col() const { return cursor_col_; }

  // Insert (true, the start-up mode) or overwrite typing in entry fields;
  // Ins toggles it for the whole session.
  bool insert_mode() const { return insert_mode_; }
  void set_insert_mode(bool on) { insert_mode_ = on; }

  void beep();
  int beeps() const { return beeps_; }

  // Presents the screen and waits for a key, calling the idle procedure
  // about four times a second meanwhile.
  int get_key();
  // The next key if one is already waiting (not taken); kNoKey otherwise.
  int peek_key();
  // Puts a key back so that the next get_key() returns it.
  void push_key(int key);
  void set_idle(std::function<void()> idle) { idle_ = std::move(idle); }
  void clear_idle() { idle_ = nullptr; }
  const std::function<void()>& idle() const { return idle_; }
  // Draws the screen now (the idle procedure's changes, a progress text).
  void refresh();

  // The help file and F1: shows the topic `id` in a scrollable window
  // until Esc; a missing topic or file says so.
  void set_help_file(const std::filesystem::path& file) { help_file_ = file; }
  const std::filesystem::path& help_file() const { return help_file_; }
  void help(const std::string& id);

  // Today's date and the time of day in minutes since midnight; fixed by
  // --today and --now for repeatable runs.
  Date today() const;
  int minutes_now() const;
  void fix_today(Date d) { fixed_today_ = d; }
  void fix_now(int minutes) { fixed_now_ = minutes; }

 private:
  Backend& backend_;
  Grid grid_;
  uint8_t colour_ = 0x07;
  int cursor_row_ = 0, cursor_col_ = 0;
  int beeps_ = 0;
  bool insert_mode_ = true;
  int pushed_ = kNoKey;
  std::function<void()> idle_;
  std::filesystem::path help_file_;
  std::optional<Date> fixed_today_;
  std::optional<int> fixed_now_;
};

// Colours of the stop window (white on red) and of the notice windows
// (black on light grey).
constexpr uint8_t kStopColour = 0x4F;
constexpr uint8_t kNoticeColour = 0x70;
// The exit status of a program ended from the stop window: it stopped on an
// error, so it does not report success.
constexpr int kStopExitStatus = 1;

// The stop window: 7 x 56, centred, white on red, double frame titled
// "Program Stop", the message (cut to 46 characters, in single quotes) on
// row 3 and "Press Esc to quit program, Enter to continue" on row 5. Esc,
// Ctrl-Esc or Ctrl-Q close it and end the program (throws ProgramExit with
// kStopExitStatus); Enter or Ctrl-Enter close it and return; other keys are
// ignored.
void StopWindow(Console& console, std::string_view message);

// A small centred window saying "<what> is not available yet"; any key
// closes it.
void NotAvailableWindow(Console& console, std::string_view what);

// Centres text in a field of `width` characters (cut when longer).
std::string Centre(std::string_view text, int width);

}  // namespace inv::ui
