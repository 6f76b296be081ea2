// Turns the console grid into the bytes that show it on an ANSI terminal,
// sending only the cells that changed since the last update. Used by the
// terminal backend (ui/terminal.h); pure, so tests read its output directly.
//
// Every cell goes out as the UTF-8 glyph of its PC character, so no byte of
// data reaches the terminal as a control. Colours: background in the high
// nibble (its low 3 bits), foreground in the low nibble, bit 7 blink; PC
// colour numbers are ANSI numbers with red and blue swapped; bright
// foregrounds are SGR 90-97. The output uses only SGR, cursor position,
// clear screen and cursor show/hide.
#pragma once

#include <cstdint>
#include <string>

#include "ui/console.h"

namespace inv::ui {

enum class GlyphSet {
  kFull,          // the whole PC character set as Unicode
  kLinuxConsole,  // look-alikes for the glyphs the Linux console's fonts lack
};

// The glyph set for a terminal type: kLinuxConsole for TERM=linux*.
GlyphSet GlyphSetForTerm(const std::string& term);

// The UTF-8 bytes drawn for a PC character in a glyph set.
const std::string& GlyphFor(uint8_t ch, GlyphSet set);

// The SGR sequence of a colour attribute, e.g. 0x1F -> "\x1b[0;97;44m".
std::string SgrForAttribute(uint8_t attr);

class AnsiWriter {
 public:
  explicit AnsiWriter(GlyphSet glyphs = GlyphSet::kFull) : glyphs_(glyphs) {}

  // The bytes that change what the terminal shows into `grid` with the
  // cursor at (cursor_row, cursor_col), or hidden when cursor_row is 0.
  // Empty when nothing changed. The first update, and the first after
  // invalidate(), clears the screen and draws every cell.
  std::string update(const Grid& grid, int cursor_row, int cursor_col);

  // Forgets what the terminal shows (a resize, a suspend, another program
  // drew on it): the next update draws everything.
  void invalidate() { valid_ = false; }

 private:
  GlyphSet glyphs_;
  bool valid_ = false;
  Grid shown_;
  int attr_ = -1;          // the SGR in force; -1 unknown
  int row_ = 0, col_ = 0;  // where the terminal's cursor stands; 0 unknown
  bool cursor_visible_ = false;
};

}  // namespace inv::ui
