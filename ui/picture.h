// Pictures: how a value is shown in a fixed number of characters and how
// typed text is read back into a variable. One unit for everything that
// shows a field: the windows' entry and display fields, the browse tables'
// columns, and the printed documents and reports, so that a value looks the
// same on the screen and on paper.
//
// Numbers typed on the keyboard are read from their digits, never through
// a double: "2.675" typed into a field of two decimals is 2.68 (the digits
// beyond the picture's decimals round half away from zero, as written),
// while the computed double 2.675 (2.67499999...) is shown and stored as
// 2.67 (RoundHalfAway in data/fields.h).
//
// A value the picture cannot show in its width appears as the overflow mark,
// the width in '#'. Such a value comes only from elsewhere (another tool
// wrote it, or a computed figure outgrew its column): typed text that would
// not show is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "data/fields.h"

namespace inv::ui {

// A decimal field seen without its template parameters.
struct DecimalRef {
  int64_t* units;
  int integer;
  int decimals;
};

// The variable an entry field is bound to.
using Var = std::variant<TextSlice, DecimalRef, int32_t*, double*, Date*>;

template <size_t N>
Var Bind(Text<N>& t) {
  return t.view();
}
inline Var Bind(TextSlice t) { return t; }
template <int I, int D>
Var Bind(Decimal<I, D>& d) {
  return DecimalRef{&d.units, I, D};
}
inline Var Bind(int32_t& v) { return &v; }
inline Var Bind(double& v) { return &v; }
inline Var Bind(Date& v) { return &v; }

// How a value is shown and entered.
struct Picture {
  enum Kind { kText, kNumber, kDate, kPattern };
  Kind kind = kText;
  int width = 0;       // characters on the screen
  int decimals = 0;    // numbers
  bool upper = false;  // text: letters upper-cased as typed
  // kPattern: '#' is a digit position, any other character is shown as it
  // stands and skipped ("#####-####" for a zip). The variable holds the
  // digits only.
  std::string pattern;
  // kNumber: a value that shows as zero (0.004 with two decimals too) is
  // shown as blanks.
  bool blank_zero = false;

  static Picture Text(int n) { return {kText, n, 0, false, ""}; }
  static Picture Upper(int n) { return {kText, n, 0, true, ""}; }
  static Picture Number(int width, int decimals) { return {kNumber, width, decimals, false, ""}; }
  static Picture DatePic() { return {kDate, 8, 0, false, ""}; }
  static Picture Pattern(std::string p) {
    int w = static_cast<int>(p.size());
    return {kPattern, w, 0, false, std::move(p)};
  }
  // The same picture, blank when zero: Picture::Number(8, 2).BlankZero().
  Picture BlankZero() const {
    Picture p = *this;
    p.blank_zero = true;
    return p;
  }

  // The value of v as shown: exactly `width` characters (numbers
  // right-aligned; a number too wide shows as the overflow mark).
  std::string Format(const Var& v) const;
  // The text shown for a computed number (rounded to the picture's
  // decimals, halves away from zero).
  std::string FormatNumber(double value) const;
  // True when v shows as the overflow mark: it does not fit the picture.
  bool Overflows(const Var& v) const;
  // Stores the edit text into v. false (v unchanged) when the text is not a
  // valid value for the picture: not a real date, a number too wide for the
  // picture or the variable, pattern digits that do not fit a text variable.
  // The overflow mark of a variable that overflows is taken as "unchanged":
  // true, and v keeps its value, so a form can still save its other fields.
  bool Store(std::string_view text, const Var& v) const;
  // The text as the picture shows it (a number right-aligned with its
  // decimals, a date as mm/dd/yy, text upper-cased for Upper); nullopt when
  // the picture refuses it.
  std::optional<std::string> Normalize(std::string_view text) const;
};

// The PC character's upper-case form (ASCII letters and the accented
// letters of the PC set that have one), as Upper pictures type it.
uint8_t UpperPc(uint8_t c);

// The customer zip: a pattern of ten positions for nine digits, ZIP+4.
// CST:ZIP keeps the digits only, left-aligned, without the hyphen:
// "43215" for a five-digit zip, "432151234" for a ZIP+4.
inline constexpr const char* kZipPattern = "#####-####";
// A zip's digits as printed on paper, through the same pattern: "43215"
// for five digits (no hyphen left dangling), "43215-1234" for nine.
std::string ZipText(std::string_view digits);

}  // namespace inv::ui
