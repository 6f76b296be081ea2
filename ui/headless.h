// The headless backend: keys come from a script, the screen goes to text
// snapshots. Used by `invoice --keys FILE` and by every scenario test.
//
// Script syntax: named keys in braces ({Enter}, {Esc}, {Ctrl-Enter},
// {Ctrl-Esc}, {F1}...{F10}, {Ins}, {Del}, {Up}, {Down}, {Left}, {Right},
// {PgUp}, {PgDn}, {Ctrl-PgUp}, {Ctrl-PgDn}, {Home}, {End}, {Backspace},
// {Tab}, {Shift-Tab}, {Ctrl-Left}, {Ctrl-Right}, {Ctrl-Home}, {Ctrl-End},
// {Ctrl-A}...{Ctrl-Z}, which arrive as a terminal delivers them: {Ctrl-G}
// is F1, {Ctrl-J} Ctrl-Enter, {Ctrl-X} Ctrl-Esc, {Ctrl-U} and {Ctrl-D} Ctrl-PgUp and
// Ctrl-PgDn, {Ctrl-M} Enter; letter case of the names does not matter); "{{"
// types a brace; line breaks are ignored and a tab character is {Tab};
// every other character is typed as it stands (UTF-8, mapped to the PC
// character set; a character the set lacks, or a control character, is
// refused like an unknown name). {dump} writes a snapshot: a line "--- beeps N", then 25
// lines of 80 characters in UTF-8, and with attributes on 25 lines of 160
// hexadecimal digits. When the keys run out the program ends (ProgramExit
// with status 0).
//
// A script may also be read as a stream (stream_from(): a file, or a pipe
// such as `--keys -`): its keys are read as they arrive, a block at a time
// and only when those read before are used up, so the program runs while
// the writer is still writing and an endless stream takes no more memory
// than one block. A wrong key name in a stream is found when it is reached
// (KeyScriptError then ends the run).
#pragma once

#include <deque>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ui/console.h"

namespace inv::ui {

// A key script that cannot be read: an unknown key name, a character that
// cannot be typed, a brace left open.
struct KeyScriptError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

class HeadlessBackend : public Backend {
 public:
  // Snapshots go to `out` (may be null for tests that read the grid).
  explicit HeadlessBackend(std::ostream* out = nullptr, bool attributes = false);

  // Appends the keys of a script. Throws KeyScriptError on an unknown key
  // name.
  void feed(std::string_view script);
  // Reads further keys from the file descriptor `fd` (not closed here)
  // whenever the keys fed before are used up, until its end.
  void stream_from(int fd);
  void feed_key(int key);
  size_t pending() const { return keys_.size(); }

  void present(const Grid& grid, int cursor_row, int cursor_col) override;
  int read_key(int timeout_ms) override;
  int peek_key() override;
  void beep() override { ++beeps_; }

  // The last grid presented, and the text of one of its rows as UTF-8.
  const Grid& screen() const { return last_; }
  std::string row(int r) const;
  // Where the cursor was when the screen was last presented (row 0: hidden).
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  // A whole snapshot as {dump} writes it.
  std::string snapshot() const;
  int beeps() const { return beeps_; }

 private:
  // Appends the keys of the complete tokens of `text` (all of it when
  // `final`); returns how many bytes it took. `offset` is where text starts
  // in the whole script.
  size_t parse(std::string_view text, bool final, size_t offset);
  // Reads one block of the stream into the queue, waiting up to timeout_ms
  // (-1: for ever) for it; false when nothing came.
  bool fill(int timeout_ms);

  std::ostream* out_;
  bool attributes_;
  int stream_ = -1;       // the stream of keys, -1 when none (or at its end)
  std::string partial_;   // the start of a token the stream has not finished
  size_t stream_at_ = 0;  // offset of partial_ in the stream
  std::deque<int> keys_;  // kDumpMarker entries request a snapshot
  Grid last_;
  int cursor_row_ = 0, cursor_col_ = 0;
  int beeps_ = 0;
};

}  // namespace inv::ui
