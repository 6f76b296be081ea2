// Turns the console grid into the bytes that show it on an ANSI terminal,
// sending only the cells that changed since the last update. Used by the
// terminal backend (ui/terminal.h); pure, so tests read its output directly.
//
// Every cell goes out as the glyph of its PC character in the terminal's
// character set: UTF-8, or plain ASCII look-alikes (+ - | = for the box
// lines, e for é) when the locale is not UTF-8. No byte of data reaches the
// terminal as a control, and no byte it cannot show. Colours: background in the high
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
  kFull,          // the whole PC character set as Unicode, in UTF-8
  kLinuxConsole,  // UTF-8, look-alikes for the glyphs the Linux console's fonts lack
  kAscii,         // printable ASCII only: look-alikes for everything else
};

// The glyph set for a terminal type and the locale's character set (its
// nl_langinfo(CODESET) name, e.g. "UTF-8", "ANSI_X3.4-1968",
// "ISO-8859-1"): kAscii unless the character set is UTF-8, else
// kLinuxConsole for TERM=linux*, else kFull.
GlyphSet ChooseGlyphSet(const std::string& term, const std::string& charset);

// True for the names of UTF-8 ("UTF-8", "utf8", letter case ignored).
bool IsUtf8Charset(const std::string& charset);

// The bytes drawn for a PC character in a glyph set.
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
