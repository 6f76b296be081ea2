// Field types of the record buffers: fixed-width text, exact decimals and
// dates as day numbers, with the conversions the screens, reports and the
// arithmetic of the forms use. Every record struct is built from these.
//
// Text holds bytes of the PC character set (code page 437); conversion to
// and from UTF-8 happens only where text leaves the program (database,
// terminal).
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace inv {

// A mutable view of a run of characters inside a text field: the parts of a
// group (ITM:PC inside ITM:CDGRP) are slices of the group's text.
class TextSlice {
 public:
  TextSlice(char* p, size_t n) : p_(p), n_(n) {}
  size_t size() const { return n_; }
  std::string_view raw() const { return {p_, n_}; }
  // The value without trailing blanks.
  std::string str() const;
  // Stores s, cut to the width or padded with blanks.
  void set(std::string_view s);
  TextSlice& operator=(std::string_view s) {
    set(s);
    return *this;
  }
  bool blank() const;

 private:
  char* p_;
  size_t n_;
};

// text n: n characters, blank-padded. A default Text is all blanks.
template <size_t N>
struct Text {
  char c[N];

  Text() { std::memset(c, ' ', N); }
  Text(std::string_view s) { set(s); }  // NOLINT: implicit from literals is the point
  static constexpr size_t size() { return N; }
  std::string_view raw() const { return {c, N}; }
  std::string str() const { return TextSlice(const_cast<char*>(c), N).str(); }
  void set(std::string_view s) { TextSlice(c, N).set(s); }
  Text& operator=(std::string_view s) {
    set(s);
    return *this;
  }
  bool blank() const { return TextSlice(const_cast<char*>(c), N).blank(); }
  TextSlice slice(size_t off, size_t n) { return TextSlice(c + off, n); }
  TextSlice view() { return TextSlice(c, N); }
  bool operator==(const Text& o) const { return std::memcmp(c, o.c, N) == 0; }
  bool operator==(std::string_view s) const { return str() == Text(s).str(); }
};

// v in units of 10^-decimals: the exact value of the double rounded to the
// nearest unit, an exact half away from zero. Nothing is nudged: 1.005 is
// stored as the double 1.00499999999999989..., so it rounds to 1.00, while
// 0.125 is exact and rounds to 0.13. A number typed on the keyboard never
// goes through a double (the screens parse its digits, ui/picture.h).
// Infinity and NaN give 0; values far beyond every field saturate.
int64_t RoundHalfAway(double v, int decimals);

// decimal i.d: exact fixed point, a signed count of units of 10^-D.
template <int I, int D>
struct Decimal {
  static_assert(I + D <= 18, "decimal too wide for 64 bits");
  static constexpr int kInteger = I;
  static constexpr int kDecimals = D;
  static constexpr int64_t kScale = [] {
    int64_t s = 1;
    for (int k = 0; k < D; ++k) s *= 10;
    return s;
  }();
  // Largest number of units the field holds: I integer digits, D decimals.
  static constexpr int64_t kMaxUnits = [] {
    int64_t m = 1;
    for (int k = 0; k < I + D; ++k) m *= 10;
    return m - 1;
  }();

  int64_t units = 0;

  double value() const { return static_cast<double>(units) / static_cast<double>(kScale); }
  operator double() const { return value(); }  // NOLINT: arithmetic is done in doubles
  // Stores v rounded to D decimals (halves away from zero). Returns false and
  // leaves the field unchanged when the value does not fit I integer digits.
  [[nodiscard]] bool set(double v) {
    if (!(v == v)) return false;  // NaN
    double limit = static_cast<double>(kMaxUnits) / static_cast<double>(kScale) + 0.5 / kScale;
    if (v >= limit || v <= -limit) return false;
    int64_t u = RoundHalfAway(v, D);
    if (u > kMaxUnits || u < -kMaxUnits) return false;
    units = u;
    return true;
  }
  [[nodiscard]] bool set_units(int64_t u) {
    if (u > kMaxUnits || u < -kMaxUnits) return false;
    units = u;
    return true;
  }
  bool operator==(const Decimal&) const = default;
};

// date: a day number, 0 = no date. Day 1 is 01/01/1801, so every date from
// then on has a positive number and consecutive days differ by 1.
struct Date {
  int32_t day = 0;
  bool operator==(const Date&) const = default;
  bool empty() const { return day == 0; }
};

// Two-digit years: 00-79 are 2000-2079, 80-99 are 1980-1999.
constexpr int kCenturyPivot = 80;

// Day number of a calendar date; nullopt when the date is not a real date
// (month 13, February 30, a year before 1801).
std::optional<Date> DateFromYmd(int year, int month, int day);
// Calendar date of a day number (day must be > 0).
void YmdFromDate(Date d, int& year, int& month, int& day);
// "mm/dd/yy"; eight blanks for no date.
std::string FormatDate(Date d);
// Parses "mm/dd/yy" (also m/d/yy, mmddyy, and a four-digit year). Blank text
// gives no date (day 0). nullopt when the text is not a real date.
std::optional<Date> ParseDate(std::string_view s);
// Day of the week, 0 = Sunday.
int Weekday(Date d);

// Arithmetic helper: a division by zero yields 0.
inline double Divide(double a, double b) { return b == 0.0 ? 0.0 : a / b; }

}  // namespace inv
