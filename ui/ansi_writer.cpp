// The cell-diff writer and the colour and glyph tables it draws with.
#include "ui/ansi_writer.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "data/cp437.h"

namespace inv::ui {

namespace {

// PC colour number (bit 0 blue, bit 2 red) to ANSI colour number (bit 0
// red, bit 2 blue).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Look-alikes on the Linux console, whose usual fonts carry Latin-1, the
// single and double box lines, the block elements and the VT100 graphics
// (arrows, pi, <= >=) but not the rest of the PC set: the symbols of the
// control positions, the box corners that mix single and double lines, the
// Greek letters and some mathematical signs.
struct Substitute {
  uint8_t ch;
  const char* glyph;
};
constexpr Substitute kLinuxSubstitutes[] = {
    {0x01, "o"}, {0x02, "o"}, {0x03, "*"}, {0x04, "*"}, {0x05, "*"}, {0x06, "*"}, {0x07, "·"},
    {0x08, "█"}, {0x09, "o"}, {0x0A, "█"}, {0x0B, "*"}, {0x0C, "*"}, {0x0D, "*"}, {0x0E, "*"},
    {0x0F, "*"}, {0x10, ">"}, {0x11, "<"}, {0x12, "|"}, {0x13, "!"}, {0x16, "▄"}, {0x17, "|"},
    {0x1C, "└"}, {0x1D, "-"}, {0x1E, "^"}, {0x1F, "v"}, {0x7F, "^"}, {0x9E, "P"}, {0x9F, "f"},
    {0xA9, "¬"}, {0xB5, "╣"}, {0xB6, "╣"}, {0xB7, "╗"}, {0xB8, "╗"}, {0xBD, "╝"}, {0xBE, "╝"},
    {0xC6, "╠"}, {0xC7, "╠"}, {0xCF, "╩"}, {0xD0, "╩"}, {0xD1, "╦"}, {0xD2, "╦"}, {0xD3, "╚"},
    {0xD4, "╚"}, {0xD5, "╔"}, {0xD6, "╔"}, {0xD7, "╬"}, {0xD8, "╬"}, {0xE0, "a"}, {0xE2, "G"},
    {0xE4, "E"}, {0xE5, "o"}, {0xE7, "t"}, {0xE8, "O"}, {0xE9, "O"}, {0xEA, "O"}, {0xEB, "d"},
    {0xEC, "8"}, {0xED, "o"}, {0xEE, "e"}, {0xEF, "n"}, {0xF0, "="}, {0xF4, "|"}, {0xF5, "|"},
    {0xF7, "~"}, {0xF9, "·"}, {0xFB, "v"}, {0xFC, "n"},
};

// Plain ASCII look-alikes of the PC characters below 0x20 and from 0x7F up:
// + for the box corners and crossings, - | = for the lines, # for the
// blocks, letters without their accents.
constexpr char kAsciiLow[] = " oo*****#o#*****><|!PS#|^v><L-^v";
constexpr char kAsciiHigh[] =
    "^"                   // 0x7F
    "CueaaaaceeeiiiAA"    // 0x80
    "EaAooouuyOUcLYPf"    // 0x90
    "aiounNao?--\?\?!<>"  // 0xA0
    "###|++++++|+++++"    // 0xB0
    "++++-++++++++=++"    // 0xC0
    "+++++++++++#####"    // 0xD0
    "asGpSsutOOOd8oen"    // 0xE0
    "=+><||/~o..vn2# ";   // 0xF0
static_assert(sizeof kAsciiLow == 0x20 + 1 && sizeof kAsciiHigh == 0x81 + 1);

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void MoveTo(std::string& out, int row, int col) {
  out += "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, col);
  out += 'H';
}

}  // namespace

bool IsUtf8Charset(const std::string& charset) {
  std::string name;
  for (char c : charset)
    if (c != '-' && c != '_')
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "utf8";
}

GlyphSet ChooseGlyphSet(const std::string& term, const std::string& charset) {
  if (!IsUtf8Charset(charset)) return GlyphSet::kAscii;
  return term.rfind("linux", 0) == 0 ? GlyphSet::kLinuxConsole : GlyphSet::kFull;
}

const std::string& GlyphFor(uint8_t ch, GlyphSet set) {
  static const std::array<std::string, 256> linux_glyphs = [] {
    std::array<std::string, 256> g;
    for (int i = 0; i < 256; ++i) g[i] = Cp437Glyph(static_cast<uint8_t>(i));
    for (const Substitute& s : kLinuxSubstitutes) g[s.ch] = s.glyph;
    return g;
  }();
  static const std::array<std::string, 256> ascii_glyphs = [] {
    std::array<std::string, 256> g;
    for (int i = 0; i < 256; ++i) {
      char c = i < 0x20 ? kAsciiLow[i] : i < 0x7F ? static_cast<char>(i) : kAsciiHigh[i - 0x7F];
      g[i] = std::string(1, c);
    }
    return g;
  }();
  switch (set) {
    case GlyphSet::kLinuxConsole:
      return linux_glyphs[ch];
    case GlyphSet::kAscii:
      return ascii_glyphs[ch];
    default:
      return Cp437Glyph(ch);
  }
}

std::string SgrForAttribute(uint8_t attr) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  std::string out = "\x1b[0;";
  AppendNumber(out, (fg & 8 ? 90 : 30) + kAnsiColour[fg & 7]);
  out += ';';
  AppendNumber(out, 40 + kAnsiColour[bg]);
  if (attr & 0x80) out += ";5";
  out += 'm';
  return out;
}

std::string AnsiWriter::update(const Grid& grid, int cursor_row, int cursor_col) {
  std::string out;
  bool full = !valid_;
  if (full) {
    // Hide the cursor while drawing; clear what lies outside the 80 x 25.
    out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    cursor_visible_ = false;
    attr_ = -1;
    row_ = col_ = 0;
    valid_ = true;
  }
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      const Cell& cell = grid.at(r, c);
      Cell& shown = shown_.at(r, c);
      if (!full && cell == shown) continue;
      if (cursor_visible_) {
        out += "\x1b[?25l";
        cursor_visible_ = false;
      }
      if (r != row_ || c != col_) MoveTo(out, r, c);
      if (cell.attr != attr_) {
        out += SgrForAttribute(cell.attr);
        attr_ = cell.attr;
      }
      out += GlyphFor(cell.ch, glyphs_);
      shown = cell;
      row_ = r;
      col_ = c + 1;
      if (col_ > kCols) row_ = col_ = 0;  // at the margin: position it anew
    }
  }
  if (cursor_row > 0) {
    int r = std::min(std::max(cursor_row, 1), kRows);
    int c = std::min(std::max(cursor_col, 1), kCols);
    if (r != row_ || c != col_) {
      MoveTo(out, r, c);
      row_ = r;
      col_ = c;
    }
    if (!cursor_visible_) {
      out += "\x1b[?25h";
      cursor_visible_ = true;
    }
  } else if (cursor_visible_) {
    out += "\x1b[?25l";
    cursor_visible_ = false;
  }
  return out;
}

}  // namespace inv::ui
