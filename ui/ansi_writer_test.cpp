/*
 * Feeds the writer's output into a small emulated terminal, then compares what that terminal shows
 * with the grid that was drawn. A test fills a Grid, passes it to update(), hands the returned
 * bytes to Screen::apply() and reads back characters, attributes, cursor and the cells touched.
 * The writer and its Screen each remember the last state, so every non-empty update has to be
 * applied, in order, to the same Screen, unless a test replaces the terminal on purpose. The
 * remaining checks call the glyph and SGR functions directly.
 */
#include "ui/ansi_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "data/cp437.h"

namespace inv::ui {
namespace {

// A small terminal that understands exactly what the writer may send and
// fails the test on anything else: a control byte outside an escape
// sequence, a C1 character, malformed UTF-8, an unknown sequence, a glyph
// written past the right margin. It records which cells were written.
class Screen {
 public:
  // The character and attribute arrays have no initialisers, so clear() must fill them before
  // anything reads them.
  Screen() { clear(); }

  // Characters, colours and cursor carry over from one call to the next, but the record of written
  // cells starts afresh, so written_count() speaks of the latest update alone. The bytes must hold
  // whole sequences: nothing unfinished is kept for the next call.
  void apply(const std::string& bytes) {
    written_ = {};
    for (size_t i = 0; i < bytes.size();) {
      auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = sequence(bytes, i);
        continue;
      }
      char32_t c;
      size_t n = DecodeUtf8(bytes, i, c);
      // The length tells a decoding error from a real U+FFFD, which takes three bytes in UTF-8.
      if (c == 0xFFFD && n == 1) {
        ADD_FAILURE() << "malformed UTF-8 at byte " << i;
      } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        ADD_FAILURE() << "control character " << static_cast<unsigned>(c) << " at byte " << i;
      } else {
        put(c);
      }
      i += n;
    }
  }

  // Rows and columns are 1-based as in Grid, with no range check here or in the accessors below.
  char32_t ch(int r, int c) const { return ch_[r - 1][c - 1]; }
  int attr(int r, int c) const { return attr_[r - 1][c - 1]; }
  bool written(int r, int c) const { return written_[r - 1][c - 1]; }
  int written_count() const {
    int n = 0;
    for (auto& row : written_)
      for (bool w : row) n += w;
    return n;
  }
  bool cursor_visible() const { return cursor_visible_; }
  int row() const { return row_; }
  int col() const { return col_; }

 private:
  void clear() {
    for (auto& row : ch_)
      for (char32_t& c : row) c = U' ';
    // -1 equals no 8-bit attribute, so a cell that was cleared but never drawn cannot pass an
    // attribute comparison.
    for (auto& row : attr_)
      for (int& a : row) a = -1;
  }

  void put(char32_t c) {
    if (row_ < 1 || row_ > kRows || col_ < 1 || col_ > kCols) {
      ADD_FAILURE() << "glyph written outside the screen at " << row_ << "," << col_;
      return;
    }
    ch_[row_ - 1][col_ - 1] = c;
    attr_[row_ - 1][col_ - 1] = sgr_;
    written_[row_ - 1][col_ - 1] = true;
    // There is no wrap: after column 80 the cursor stands at 81, and another glyph without a new
    // position fails in the check above. This holds the writer to its rule of positioning anew
    // after the margin.
    ++col_;
  }

  // Parses ESC [ params final at bytes[at]; returns the index after it.
  size_t sequence(const std::string& bytes, size_t at) {
    if (at + 1 >= bytes.size() || bytes[at + 1] != '[') {
      ADD_FAILURE() << "ESC not starting a CSI at byte " << at;
      return at + 1;
    }
    size_t i = at + 2;
    std::string params;
    while (i < bytes.size() &&
           ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';' || bytes[i] == '?')) {
      params += bytes[i++];
    }
    if (i >= bytes.size()) {
      ADD_FAILURE() << "unfinished sequence";
      return i;
    }
    char final_byte = bytes[i];
    std::vector<int> n;
    if (params.empty() || params[0] != '?') {
      // Starting with one zero gives an empty parameter list the value 0, and each semicolon opens
      // another number: "12;40" becomes {12, 40}.
      n.push_back(0);
      for (char p : params) {
        if (p == ';')
          n.push_back(0);
        else
          n.back() = n.back() * 10 + (p - '0');
      }
    }
    if (final_byte == 'H') {
      // A missing or zero coordinate means 1, so the bare ESC [ H of a full redraw goes to the top
      // left corner.
      row_ = n.size() > 0 && n[0] > 0 ? n[0] : 1;
      col_ = n.size() > 1 && n[1] > 0 ? n[1] : 1;
    } else if (final_byte == 'J' && params == "2") {
      clear();
    } else if (final_byte == 'm' && !params.empty() && params[0] != '?') {
      sgr(n);
    } else if ((final_byte == 'h' || final_byte == 'l') && params == "?25") {
      cursor_visible_ = final_byte == 'h';
    } else {
      ADD_FAILURE() << "unexpected sequence ESC [" << params << final_byte;
    }
    return i + 1;
  }

  // The PC attribute back from SGR numbers (ANSI red and blue swapped back).
  void sgr(const std::vector<int>& n) {
    // Swapping red and blue is its own inverse, so this table equals the one the writer uses in
    // the other direction.
    static const int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // Numbers apply from left to right on top of the current attribute. For 0;91;44;5 the value
    // goes 0x07, 0x0C, 0x1C, 0x9C.
    for (int v : n) {
      if (v == 0) {
        sgr_ = 0x07;
      } else if (v == 5) {
        sgr_ |= 0x80;
      } else if (v >= 30 && v <= 37) {
        sgr_ = (sgr_ & 0xF0) | kPc[v - 30];
      } else if (v >= 90 && v <= 97) {
        sgr_ = (sgr_ & 0xF0) | 8 | kPc[v - 90];
      } else if (v >= 40 && v <= 47) {
        // The mask 0x8F keeps the blink bit and the foreground while the three background bits are
        // replaced.
        sgr_ = (sgr_ & 0x8F) | (kPc[v - 40] << 4);
      } else {
        ADD_FAILURE() << "unexpected SGR " << v;
      }
    }
  }

  char32_t ch_[kRows][kCols];
  int attr_[kRows][kCols];
  std::array<std::array<bool, kCols>, kRows> written_{};
  int row_ = 1, col_ = 1;
  int sgr_ = 0x07;
  // Starts visible, so a test that finds the cursor hidden proves that the hide sequence was sent.
  bool cursor_visible_ = true;
};

char32_t FirstCodePoint(const std::string& utf8) {
  char32_t c;
  DecodeUtf8(utf8, 0, c);
  return c;
}

// Every PC character and many attributes, hostile bytes in the first cells.
Grid AllCharacters() {
  Grid g;
  const uint8_t hostile[] = {0x1B, 0x9B, 0x07, 0x00, 0x0D, 0x0A, 0x08, 0x7F, 0x85, 0x9C, 0x90};
  int i = 0;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c, ++i) {
      // After the listed bytes the character is the low byte of the cell index, and 2000 cells run
      // through all 256 values several times.
      g.at(r, c).ch = i < static_cast<int>(sizeof hostile) ? hostile[i] : static_cast<uint8_t>(i);
      // 7 is odd, so 256 consecutive cells take every attribute value once, and neighbours always
      // differ, which makes the writer send a new SGR for each cell of a full draw.
      g.at(r, c).attr = static_cast<uint8_t>(i * 7);
    }
  }
  return g;
}

TEST(AnsiWriter, DataBytesReachTheTerminalOnlyAsGlyphs) {
  for (GlyphSet set : {GlyphSet::kFull, GlyphSet::kLinuxConsole, GlyphSet::kAscii}) {
    SCOPED_TRACE(set == GlyphSet::kFull ? "full" : set == GlyphSet::kAscii ? "ascii" : "linux");
    Grid grid = AllCharacters();
    AnsiWriter writer(set);
    Screen screen;
    screen.apply(writer.update(grid, 0, 0));
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) {
        const Cell& cell = grid.at(r, c);
        ASSERT_EQ(screen.ch(r, c), FirstCodePoint(GlyphFor(cell.ch, set))) << r << "," << c;
        ASSERT_EQ(screen.attr(r, c), cell.attr) << r << "," << c;
        if (set == GlyphSet::kFull) {
          ASSERT_EQ(screen.ch(r, c), Cp437ToUnicode(cell.ch));
        }
      }
    }
    EXPECT_FALSE(screen.cursor_visible());
  }
}

TEST(AnsiWriter, AttributesBecomeExactSgr) {
  struct {
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[0;37;40m"},    // light grey on black
      {0x1F, "\x1b[0;97;44m"},    // white on blue
      {0x1B, "\x1b[0;96;44m"},    // light cyan on blue
      {0x4E, "\x1b[0;93;41m"},    // yellow on red
      {0x70, "\x1b[0;30;47m"},    // black on light grey
      {0x06, "\x1b[0;33;40m"},    // brown
      {0x05, "\x1b[0;35;40m"},    // magenta
      {0x30, "\x1b[0;30;46m"},    // black on cyan
      {0x9C, "\x1b[0;91;44;5m"},  // blinking light red on blue
      {0xF0, "\x1b[0;30;47;5m"},  // high background bit: only its low 3 bits count
  };
  // For 0x4E the foreground is 14, bright with colour 6, giving 90 + 3, and background 4 gives 40
  // + 1. The cast prints the attribute as a number, not as a character.
  for (const auto& c : cases) EXPECT_EQ(SgrForAttribute(c.attr), c.sgr) << int(c.attr);
}

TEST(AnsiWriter, OnlyChangedCellsAreWritten) {
  Grid grid = AllCharacters();
  AnsiWriter writer;
  Screen screen;
  screen.apply(writer.update(grid, 5, 10));
  EXPECT_EQ(screen.written_count(), kRows * kCols);  // the first update draws all

  EXPECT_EQ(writer.update(grid, 5, 10), "");  // nothing changed, nothing sent

  // Each edit must differ from what AllCharacters() put there, or the count below would fall short
  // of five. Cells 40 and 41 of row 12 are neighbours, so the second needs no cursor move, and
  // (25, 80) ends at the margin.
  grid.at(1, 1).ch = 'X';
  grid.at(12, 40).ch = 0x1B;
  grid.at(12, 41).ch = 'Y';
  grid.at(25, 80).ch = 0xC9;
  grid.at(7, 3).attr = 0x4E;  // colour only
  screen.apply(writer.update(grid, 5, 10));
  EXPECT_EQ(screen.written_count(), 5);
  for (auto [r, c] : {std::pair{1, 1}, {12, 40}, {12, 41}, {25, 80}, {7, 3}}) {
    EXPECT_TRUE(screen.written(r, c)) << r << "," << c;
  }
  // Compares the whole screen, so a stray write or a cell lost from the first update would show up
  // too.
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      ASSERT_EQ(screen.ch(r, c), Cp437ToUnicode(grid.at(r, c).ch)) << r << "," << c;
      ASSERT_EQ(screen.attr(r, c), grid.at(r, c).attr) << r << "," << c;
    }
  }
  EXPECT_TRUE(screen.cursor_visible());
  // Drawing moved the terminal's cursor away, so the update had to bring it back although the
  // requested position is unchanged.
  EXPECT_EQ(screen.row(), 5);
  EXPECT_EQ(screen.col(), 10);
}

TEST(AnsiWriter, CursorMovesAndHidesWithoutRedrawing) {
  Grid grid;
  AnsiWriter writer;
  Screen screen;
  screen.apply(writer.update(grid, 3, 7));
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.col(), 7);

  // Only a position sequence is due here, as no cell changed and the cursor is already visible.
  screen.apply(writer.update(grid, 20, 1));
  EXPECT_EQ(screen.written_count(), 0);
  EXPECT_EQ(screen.row(), 20);
  EXPECT_EQ(screen.col(), 1);

  screen.apply(writer.update(grid, 0, 0));
  EXPECT_EQ(screen.written_count(), 0);
  EXPECT_FALSE(screen.cursor_visible());
}

TEST(AnsiWriter, InvalidateDrawsEverythingAgain) {
  Grid grid = AllCharacters();
  AnsiWriter writer;
  Screen screen;
  screen.apply(writer.update(grid, 0, 0));
  writer.invalidate();
  // The grid is unchanged, so without invalidate() the second update would be empty and this
  // screen would stay blank.
  Screen fresh;  // as after a resize: the terminal shows nothing of ours
  fresh.apply(writer.update(grid, 0, 0));
  EXPECT_EQ(fresh.written_count(), kRows * kCols);
  EXPECT_EQ(fresh.ch(1, 1), Cp437ToUnicode(0x1B));
}

TEST(AnsiWriter, LinuxConsoleGetsLookAlikes) {
  EXPECT_EQ(ChooseGlyphSet("linux", "UTF-8"), GlyphSet::kLinuxConsole);
  // The terminal type is matched by its prefix, and the charset name without regard to case,
  // hyphens or underscores.
  EXPECT_EQ(ChooseGlyphSet("linux-16color", "utf8"), GlyphSet::kLinuxConsole);
  EXPECT_EQ(ChooseGlyphSet("xterm-256color", "UTF-8"), GlyphSet::kFull);
  EXPECT_EQ(ChooseGlyphSet("", "UTF-8"), GlyphSet::kFull);
  EXPECT_EQ(GlyphFor(0xD5, GlyphSet::kLinuxConsole), "╔");  // ╒ mixes single and double
  EXPECT_EQ(GlyphFor(0xD5, GlyphSet::kFull), "╒");
  // This and the next two have no entry in the substitute table and keep their ordinary glyph.
  EXPECT_EQ(GlyphFor(0xC9, GlyphSet::kLinuxConsole), "╔");
  EXPECT_EQ(GlyphFor(0xB3, GlyphSet::kLinuxConsole), "│");
  EXPECT_EQ(GlyphFor(0x1A, GlyphSet::kLinuxConsole), "→");
  EXPECT_EQ(GlyphFor(0x01, GlyphSet::kLinuxConsole), "o");
  EXPECT_EQ(GlyphFor('A', GlyphSet::kLinuxConsole), "A");
}

// A locale without UTF-8 (ssh without LANG, a minimal container) gets
// plain ASCII: every byte printable, and the screen still reads.
TEST(AnsiWriter, LocaleWithoutUtf8GetsPlainAscii) {
  for (const char* charset : {"ANSI_X3.4-1968", "ISO-8859-1", "", "KOI8-R"}) {
    EXPECT_EQ(ChooseGlyphSet("xterm-256color", charset), GlyphSet::kAscii) << charset;
    // The charset is decided before the terminal type, so a Linux console without UTF-8 also gets
    // ASCII.
    EXPECT_EQ(ChooseGlyphSet("linux", charset), GlyphSet::kAscii) << charset;
  }
  AnsiWriter writer(GlyphSet::kAscii);
  std::string bytes = writer.update(AllCharacters(), 0, 0);
  for (unsigned char b : bytes) {
    // ESC may come only from the writer's own sequences, whose other bytes are printable.
    ASSERT_TRUE(b == 0x1B || (b >= 0x20 && b < 0x7F)) << "byte " << static_cast<int>(b);
  }
  struct {
    uint8_t ch;
    const char* glyph;
  } cases[] = {
      {0xC9, "+"}, {0xCD, "="}, {0xBA, "|"}, {0xDA, "+"}, {0xC4, "-"}, {0xB3, "|"},
      {0x18, "^"}, {0x19, "v"}, {0x1A, ">"}, {0x1B, "<"}, {0x82, "e"}, {0x9A, "U"},
      {0xDB, "#"}, {0xFF, " "}, {0x00, " "}, {'A', "A"},  {'~', "~"},  {0x7F, "^"},
  };
  for (const auto& c : cases) EXPECT_EQ(GlyphFor(c.ch, GlyphSet::kAscii), c.glyph) << int(c.ch);

  // A framed line as the menu draws it.
  Grid grid;
  const uint8_t frame[] = {0xC9, 0xCD, 0xCD, 0xBB, ' ',  0xDA, 0xC4,
                           0xBF, ' ',  0x1B, 0x18, 0x19, 0x1A};
  for (size_t i = 0; i < sizeof frame; ++i) grid.at(1, static_cast<int>(i) + 1).ch = frame[i];
  Screen screen;
  AnsiWriter line_writer(GlyphSet::kAscii);
  screen.apply(line_writer.update(grid, 0, 0));
  std::string row;
  // The cast loses nothing because ASCII glyphs fit in a char; 13 is the length of the frame.
  for (int c = 1; c <= 13; ++c) row += static_cast<char>(screen.ch(1, c));
  EXPECT_EQ(row, "+==+ +-+ <^v>");
}

}  // namespace
}  // namespace inv::ui
