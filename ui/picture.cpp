// Pictures: how values are shown and how typed text is read back.
#include "ui/picture.h"

#include <algorithm>
#include <climits>

namespace inv::ui {

namespace {

// Multiplies up in int64_t, which holds powers of ten exactly up to 10^18, so n must not exceed
// 18. Zero or a negative n gives 1.
int64_t Pow10(int n) {
  int64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string Fit(std::string s, int width) {
  // Pads or cuts on the right: AB becomes A at width 1. The max keeps a negative width from
  // turning into a huge unsigned size.
  s.resize(std::max(width, 0), ' ');
  return s;
}

std::string RightAlign(const std::string& s, int width) {
  // Tested first, because the unsigned subtraction below would wrap round for a text longer than
  // the width. A number is marked, not cut, since missing digits would show a different value.
  if (static_cast<int>(s.size()) > width) return std::string(width, '#');
  return std::string(width - s.size(), ' ') + s;
}

// "-12.50" from -1250 units of 10^-2.
std::string FormatUnits(int64_t units, int decimals) {
  bool negative = units < 0;
  // Negating as unsigned also works for INT64_MIN, whose magnitude does not fit int64_t.
  uint64_t mag = negative ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
  uint64_t scale = static_cast<uint64_t>(Pow10(decimals));
  std::string s = std::to_string(mag / scale);
  if (decimals > 0) {
    std::string frac = std::to_string(mag % scale);
    // The remainder has lost its leading zeros and gets them back here: 1205 units with two
    // decimals split into 12 and 5 and give 12.05.
    s += '.' + std::string(decimals - frac.size(), '0') + frac;
  }
  return negative && mag != 0 ? "-" + s : s;
}

// Parses a typed number into units of 10^-decimals, rounding further
// decimals half away from zero. Blank text is 0. nullopt when the text is
// not a number or has more than 18 digits.
std::optional<int64_t> ParseUnits(std::string_view text, int decimals) {
  std::string t = Trim(text);
  if (t.empty()) return 0;
  size_t i = 0;
  bool negative = false;
  if (t[i] == '-' || t[i] == '+') negative = t[i++] == '-';
  std::string whole, frac;
  bool point = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      (point ? frac : whole) += c;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (whole.empty() && frac.empty()) return std::nullopt;
  size_t lead = whole.find_first_not_of('0');
  // Leading zeros go before the digits are counted, so 000123 uses three of the eighteen places. A
  // number of eighteen digits stays within int64_t even when rounding adds one to it.
  whole = lead == std::string::npos ? "" : whole.substr(lead);
  if (whole.size() + decimals > 18) return std::nullopt;
  int64_t units = 0;
  for (char c : whole) units = units * 10 + (c - '0');
  for (int k = 0; k < decimals; ++k)
    units = units * 10 + (k < static_cast<int>(frac.size()) ? frac[k] - '0' : 0);
  // The first digit beyond the decimals decides alone: with two decimals 2.674999 gives 267, as
  // that digit is 4, and 2.675 gives 268. The sign comes afterwards, so -2.675 becomes -268.
  if (static_cast<int>(frac.size()) > decimals && frac[decimals] >= '5') ++units;
  return negative ? -units : units;
}

// Converts units of 10^-from into units of 10^-to, rounding half away.
std::optional<int64_t> Rescale(int64_t units, int from, int to) {
  if (to >= from) {
    int64_t f = Pow10(to - from);
    // The limit is divided instead of multiplying first, because the product itself could
    // overflow.
    if (units > INT64_MAX / f || units < -(INT64_MAX / f)) return std::nullopt;
    return units * f;
  }
  int64_t f = Pow10(from - to);
  int64_t q = units / f, r = units % f;
  // Division truncates toward zero and the remainder keeps the sign, so at most one of these two
  // tests applies. From two decimals to none, 1250 gives q 12 and r 50 and becomes 13; -1250 gives
  // -12 and -50 and becomes -13.
  if (r * 2 >= f) ++q;
  if (-r * 2 >= f) --q;
  return q;
}

std::string UpperText(std::string s) {
  for (char& c : s) c = static_cast<char>(UpperPc(static_cast<uint8_t>(c)));
  return s;
}

int DigitCount(const std::string& pattern) {
  return static_cast<int>(std::count(pattern.begin(), pattern.end(), '#'));
}

// The value of a numeric variable in units of 10^-decimals.
std::optional<int64_t> VarUnits(const Var& v, int decimals) {
  if (auto* d = std::get_if<DecimalRef>(&v)) return Rescale(*d->units, d->decimals, decimals);
  if (auto* i = std::get_if<int32_t*>(&v)) return Rescale(**i, 0, decimals);
  if (auto* x = std::get_if<double*>(&v)) return RoundHalfAway(**x, decimals);
  if (auto* dt = std::get_if<Date*>(&v)) return Rescale((*dt)->day, 0, decimals);
  if (auto* t = std::get_if<TextSlice>(&v)) return ParseUnits(t->raw(), decimals);
  return std::nullopt;
}

// Stores units of 10^-decimals into a numeric variable; false when the value
// does not fit it.
bool StoreUnits(int64_t units, int decimals, const Var& v) {
  if (auto* d = std::get_if<DecimalRef>(&v)) {
    auto u = Rescale(units, decimals, d->decimals);
    // The largest magnitude the field's digits can hold: seven whole digits and two decimals give
    // 999999999 units. It is compared after rescaling, since rounding can add a digit: 9.95 taken
    // to one decimal is 10.0.
    int64_t max = Pow10(d->integer + d->decimals) - 1;
    if (!u || *u > max || *u < -max) return false;
    *d->units = *u;
    return true;
  }
  if (auto* i = std::get_if<int32_t*>(&v)) {
    auto u = Rescale(units, decimals, 0);
    if (!u || *u > INT32_MAX || *u < INT32_MIN) return false;
    **i = static_cast<int32_t>(*u);
    return true;
  }
  if (auto* x = std::get_if<double*>(&v)) {
    **x = static_cast<double>(units) / static_cast<double>(Pow10(decimals));
    return true;
  }
  if (auto* dt = std::get_if<Date*>(&v)) {
    auto u = Rescale(units, decimals, 0);
    if (!u || *u < 0 || *u > INT32_MAX) return false;
    (*dt)->day = static_cast<int32_t>(*u);
    return true;
  }
  if (auto* t = std::get_if<TextSlice>(&v)) {
    // The number goes into a text variable without padding, and is refused when it is longer than
    // the variable.
    std::string s = FormatUnits(units, decimals);
    if (s.size() > t->size()) return false;
    TextSlice(*t).set(s);
    return true;
  }
  return false;
}

// The natural decimals of a variable shown through a text picture.
int VarDecimals(const Var& v) {
  if (auto* d = std::get_if<DecimalRef>(&v)) return d->decimals;
  // A double has no fixed decimals, so six are taken; Format trims the zeros this adds.
  if (std::get_if<double*>(&v)) return 6;
  return 0;
}

}  // namespace

// ASCII letters lie at a fixed distance from their capitals; the accented ones do not and are
// paired one by one. Bytes without a pair, capitals included, come back unchanged, so a second
// pass alters nothing.
uint8_t UpperPc(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 'A');
  switch (c) {  // the PC character set's accented lower-case letters
    case 0x81:
      return 0x9A;  // ü
    case 0x82:
      return 0x90;  // é
    case 0x84:
      return 0x8E;  // ä
    case 0x86:
      return 0x8F;  // å
    case 0x87:
      return 0x80;  // ç
    case 0x91:
      return 0x92;  // æ
    case 0x94:
      return 0x99;  // ö
    case 0xA4:
      return 0xA5;  // ñ
    default:
      return c;
  }
}

// ---------------------------------------------------------------- Picture

std::string Picture::FormatNumber(double value) const {
  const int64_t units = RoundHalfAway(value, decimals);
  if (blank_zero && units == 0) return std::string(width, ' ');
  return RightAlign(FormatUnits(units, decimals), width);
}

bool Picture::Overflows(const Var& v) const {
  // The mark is recognised by comparing the shown text, and a text picture may hold a run of '#'
  // as its real content, so only the kinds that produce the mark are tested.
  if (kind != kNumber && kind != kPattern) return false;
  return Format(v) == std::string(width, '#');
}

std::string Picture::Format(const Var& v) const {
  switch (kind) {
    case kText: {
      if (auto* t = std::get_if<TextSlice>(&v)) return Fit(std::string(t->raw()), width);
      if (auto* dt = std::get_if<Date*>(&v)) return Fit(FormatDate(**dt), width);
      int d = VarDecimals(v);
      auto u = VarUnits(v, d);
      std::string s = u ? FormatUnits(*u, d) : "";
      // 2.500000 is trimmed to 2.5, and 3.000000 to a bare 3 once its point goes too. The test for
      // a point protects the zeros of a whole number and keeps back() from being called on an
      // empty string.
      if (std::get_if<double*>(&v) && s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
      }
      return Fit(s, width);
    }
    case kNumber: {
      auto u = VarUnits(v, decimals);
      // Reached when a text variable does not hold a number, or when a value overflows on being
      // rescaled to the picture's decimals.
      if (!u) return std::string(width, '#');
      if (blank_zero && *u == 0) return std::string(width, ' ');
      return RightAlign(FormatUnits(*u, decimals), width);
    }
    case kDate: {
      if (auto* dt = std::get_if<Date*>(&v)) return Fit(FormatDate(**dt), width);
      if (auto* i = std::get_if<int32_t*>(&v)) return Fit(FormatDate(Date{**i}), width);
      if (auto* t = std::get_if<TextSlice>(&v)) return Fit(std::string(t->raw()), width);
      return std::string(width, ' ');
    }
    case kPattern: {
      int n = DigitCount(pattern);
      std::string digits;
      if (auto* t = std::get_if<TextSlice>(&v)) {
        digits = std::string(t->raw());
      } else {
        auto u = VarUnits(v, 0);
        // Zero leaves the digits blank, and Store turns blank digits back into 0. A positive
        // number is filled with leading zeros: 42 through #####-#### shows as 00000-0042.
        if (u && *u > 0) {
          digits = std::to_string(*u);
          if (static_cast<int>(digits.size()) > n) return std::string(width, '#');
          digits = std::string(n - digits.size(), '0') + digits;
        }
      }
      // Guarantees a character for each '#', so the loop below cannot read past the end of digits.
      digits.resize(std::max<size_t>(digits.size(), n), ' ');
      std::string out = pattern;
      int k = 0;
      for (char& c : out)
        if (c == '#') c = digits[k++];
      return out;
    }
  }
  return std::string(width, ' ');
}

// Checks and lays out the text without touching a variable. Store calls it before writing, which
// is how a refused text leaves the variable unchanged.
std::optional<std::string> Picture::Normalize(std::string_view text) const {
  switch (kind) {
    case kText: {
      std::string s = Fit(std::string(text), width);
      return upper ? UpperText(s) : s;
    }
    case kNumber: {
      auto u = ParseUnits(text, decimals);
      if (!u) return std::nullopt;
      std::string s = FormatUnits(*u, decimals);
      // The finished text is measured, sign and decimals included: -10 with two decimals is -10.00
      // and does not fit a width of 5.
      if (static_cast<int>(s.size()) > width) return std::nullopt;
      if (blank_zero && *u == 0) return std::string(width, ' ');
      return RightAlign(s, width);
    }
    case kDate: {
      auto d = ParseDate(Trim(text));
      if (!d) return std::nullopt;
      return Fit(FormatDate(*d), width);
    }
    case kPattern: {
      if (static_cast<int>(text.size()) > width) return std::nullopt;
      std::string s = Fit(std::string(text), width);
      for (int i = 0; i < width; ++i) {
        // The text is matched place by place: a digit place takes a digit or a blank, and whatever
        // stands at a fixed place is replaced by the pattern's own character.
        if (pattern[i] == '#') {
          if (s[i] != ' ' && (s[i] < '0' || s[i] > '9')) return std::nullopt;
        } else {
          s[i] = pattern[i];
        }
      }
      return s;
    }
  }
  return std::nullopt;
}

bool Picture::Store(std::string_view text, const Var& v) const {
  // The overflow mark the field was shown with, left as it was: the value
  // stays, whatever it is.
  if (text == std::string(width, '#') && Overflows(v)) return true;
  // From here on the normalized text is read, not the typed one, so what is stored is what will be
  // shown. Typed 2.675 in a picture of two decimals stores 2.680 even in a variable of three.
  std::optional<std::string> n = Normalize(text);
  if (!n) return false;
  switch (kind) {
    case kText: {
      if (auto* t = std::get_if<TextSlice>(&v)) {
        // Text wider than the variable would be cut off: refused instead.
        size_t used = n->find_last_not_of(' ') + 1;  // 0 when all blank
        if (used > t->size()) return false;
        TextSlice(*t).set(*n);
        return true;
      }
      if (auto* dt = std::get_if<Date*>(&v)) {
        auto d = ParseDate(Trim(*n));
        if (!d) return false;
        **dt = *d;
        return true;
      }
      int d = VarDecimals(v);
      // A text picture has no decimals of its own to apply, so the variable's are used for both
      // parsing and storing.
      auto u = ParseUnits(*n, d);
      return u && StoreUnits(*u, d, v);
    }
    case kNumber: {
      auto u = ParseUnits(*n, decimals);
      return u && StoreUnits(*u, decimals, v);
    }
    case kDate: {
      Date d = ParseDate(Trim(*n)).value_or(Date{});
      if (auto* dt = std::get_if<Date*>(&v)) {
        **dt = d;
        return true;
      }
      if (auto* i = std::get_if<int32_t*>(&v)) {
        **i = d.day;
        return true;
      }
      if (auto* t = std::get_if<TextSlice>(&v)) {
        // A formatted date takes eight characters, while an empty date is stored as empty text and
        // fits a variable of any size.
        if (t->size() < 8 && !d.empty()) return false;
        TextSlice(*t).set(d.empty() ? "" : FormatDate(d));
        return true;
      }
      return false;
    }
    case kPattern: {
      std::string digits;
      for (int i = 0; i < width; ++i)
        if (pattern[i] == '#') digits += (*n)[i];
      if (auto* t = std::get_if<TextSlice>(&v)) {
        // Only trailing blanks are dropped: 43215 typed into #####-#### leaves nine places, four
        // of them blank, and 43215 is kept. Blanks before or between digits stay, so the digits
        // keep their places.
        std::string kept = digits.substr(0, digits.find_last_not_of(' ') + 1);
        if (digits.find_last_not_of(' ') == std::string::npos) kept.clear();
        if (kept.size() > t->size()) return false;
        TextSlice(*t).set(kept);
        return true;
      }
      std::string t = Trim(digits);
      if (t.empty()) return StoreUnits(0, 0, v);
      // A number needs every digit place filled. The size test catches blanks at the ends and the
      // search those in between: for #####-####, 00000-0042 stores 42, but 42 alone is refused.
      if (t.size() != digits.size() || t.find(' ') != std::string::npos) return false;
      auto u = ParseUnits(t, 0);
      return u && StoreUnits(*u, 0, v);
    }
  }
  return false;
}

std::string ZipText(std::string_view digits) {
  std::string d = Trim(digits);
  if (d.empty()) return "";
  // Five digits or fewer bypass the pattern, because its hyphen is a fixed character and would be
  // printed after them.
  if (d.size() <= 5) return d;
  const Picture zip = Picture::Pattern(kZipPattern);
  Text<9> held(d);
  std::string shown = zip.Format(held.view());
  // Places without a digit come back from Format as blanks: 4321512 gives 43215-12 and two blanks,
  // which are cut off here.
  return shown.substr(0, shown.find_last_not_of(' ') + 1);
}

}  // namespace inv::ui
