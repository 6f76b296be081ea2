// The terminal backend: presents the console grid on a real terminal and
// reads its keyboard. Created once by the program's main() when it runs
// interactively (the key scripts use the headless backend instead).
//
// While it lives the terminal is in raw mode (no flow control, so Ctrl-Q
// and Ctrl-S arrive; Enter ^M and Ctrl-J ^J stay apart), on the alternate
// screen, with line wrap off, and asked for xterm's modifyOtherKeys level 2
// (the highest: a user's own level is never lowered) and the kitty keyboard
// protocol's flag 1 so that Ctrl-Enter and Ctrl-Esc arrive as keys of their
// own where the terminal can send them.
//
// Keys: see ui/key_decoder.h for every form understood. Keys that work in
// every terminal (plain xterm, VTE, kitty, the Linux console, tmux with its
// default set-up):
//   Ctrl-Enter  also Ctrl-J
//   Ctrl-Esc    also Ctrl-X
//   Ctrl-PgUp   also Ctrl-U (and Alt-PgUp where the terminal reports it)
//   Ctrl-PgDn   also Ctrl-D (and Alt-PgDn where the terminal reports it)
//   F1          also Ctrl-G (VTE terminals keep F1 for their own help)
//   Ctrl-L      draws the whole screen again (it is not passed on)
//   Ctrl-Z      suspends the program as SIGTSTP does (it is not passed on)
// An Esc on its own is Esc once no further byte came within 50 ms; the
// environment variable ESCDELAY (milliseconds, 0 to 5000) changes that.
// A typed character outside the PC character set beeps and is not passed on.
//
// The screen is written in the locale's character set (LC_ALL, LC_CTYPE,
// LANG): UTF-8, or plain ASCII look-alikes for the box lines, arrows and
// accented letters when the locale is not UTF-8 (see ui/ansi_writer.h).
// Typed characters are read as UTF-8 either way.
//
// The terminal is put back as it was (modes, screen, cursor) when the
// backend is destroyed, at exit(), on SIGINT, SIGTERM and SIGHUP (restored,
// then the signal takes its usual course: the program ends by it), and on
// SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (restored, then the crash goes
// on to its core dump or to a handler installed before ours). SIGTSTP (and
// Ctrl-Z, which stops the whole process group as the terminal would) puts
// the terminal back and stops; SIGCONT takes it again and redraws. In a
// process group without job control (orphaned) the stop is discarded by the
// kernel and the screen is simply drawn again. SIGWINCH
// redraws; while the terminal is smaller than 80 x 25 it shows only "Please
// enlarge the terminal to at least 80 x 25." and "It is now W x H.", and
// keys typed meanwhile are discarded (the operator cannot see what they
// would do). The grid sits at the top left of a larger terminal. When the
// terminal goes away (hang-up, end of input) read_key throws ProgramExit.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/ansi_writer.h"
#include "ui/console.h"
#include "ui/key_decoder.h"

namespace inv::ui {

struct TerminalOptions {
  int in_fd = 0;
  int out_fd = 1;
  // The terminal type; nullopt: the environment's TERM.
  std::optional<std::string> term;
  // The Esc delay in milliseconds; nullopt: ESCDELAY, else 50.
  std::optional<int> esc_delay_ms;
  // The terminal's character set ("UTF-8", "ANSI_X3.4-1968" ...); nullopt:
  // the locale's, from LC_ALL, LC_CTYPE and LANG.
  std::optional<std::string> charset;
};

class TerminalBackend : public Backend {
 public:
  // Takes over the terminal. Throws std::runtime_error when in_fd or out_fd
  // is not a terminal or another TerminalBackend is active.
  explicit TerminalBackend(TerminalOptions options = {});
  // Puts the terminal back as it was.
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void present(const Grid& grid, int cursor_row, int cursor_col) override;
  // Sleeps until a key or the timeout; kNoKey on timeout. Throws
  // ProgramExit{1} when the terminal has gone (hang-up, end of input).
  int read_key(int timeout_ms) override;
  // The key waiting, without taking it or waiting; throws as read_key.
  int peek_key() override;
  // Rings the terminal's bell.
  void beep() override;

  // True while the terminal is too small to show the screen.
  bool too_small() const { return too_small_; }

 private:
  using Clock = std::chrono::steady_clock;

  // Reads what is there (waiting up to wait_ms, -1 for ever) and decodes it.
  void pump(int wait_ms);
  void take_keys(std::vector<int>& keys);
  void handle_signals();
  void check_size(bool force);
  void redraw();
  void write_out(const std::string& bytes);

  int in_fd_, out_fd_;
  KeyDecoder decoder_;
  AnsiWriter writer_;
  std::deque<int> keys_;
  Clock::time_point last_byte_;
  Grid grid_;
  bool have_grid_ = false;
  int cursor_row_ = 0, cursor_col_ = 0;
  bool too_small_ = false;
  int rows_ = 0, cols_ = 0;
};

}  // namespace inv::ui
