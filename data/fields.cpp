#include "data/fields.h"

#include <cmath>
#include <cstdio>

namespace inv {

std::string TextSlice::str() const {
  size_t n = n_;
  while (n > 0 && p_[n - 1] == ' ') --n;
  return std::string(p_, n);
}

void TextSlice::set(std::string_view s) {
  size_t k = s.size() < n_ ? s.size() : n_;
  std::memcpy(p_, s.data(), k);
  std::memset(p_ + k, ' ', n_ - k);
}

bool TextSlice::blank() const {
  for (size_t i = 0; i < n_; ++i)
    if (p_[i] != ' ') return false;
  return true;
}

int64_t RoundHalfAway(double v, int decimals) {
  if (!std::isfinite(v)) return 0;
  const bool negative = v < 0;
  const double a = std::fabs(v);
  double scale = 1.0;
  for (int k = 0; k < decimals; ++k) scale *= 10.0;  // exact up to 10^22
  // p + err is exactly a x scale: err is what the product lost to rounding
  // (1.005 x 100 gives 100.5 as a double, but the double nearest 1.005 lies
  // below 1.005, so err is negative and the value rounds down).
  const double p = a * scale;
  const double err = std::fma(a, scale, -p);
  int64_t units;
  if (p >= 0x1p62) {
    units = int64_t{1} << 62;  // far beyond every field: the range checks refuse it
  } else if (p >= 0x1p52) {
    // p is a whole number already; what the product lost decides.
    units = static_cast<int64_t>(p) + static_cast<int64_t>(std::floor(err + 0.5));
  } else {
    const double whole = std::floor(p);
    const double frac = p - whole;  // exact
    // The fraction against one half, exactly: frac - 0.5 is exact for a
    // fraction from 0.25 on, and a smaller one is below the half whatever
    // err is. An exact half goes away from zero.
    units = static_cast<int64_t>(whole);
    if (frac >= 0.25 && frac - 0.5 >= -err) ++units;
  }
  return negative ? -units : units;
}

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 0000-03-01 (proleptic Gregorian) to y-m-d; the usual civil
// calendar algorithm, exact for every year.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

const int64_t kOrigin = DaysFromCivil(1800, 12, 31);

}  // namespace

std::optional<Date> DateFromYmd(int year, int month, int day) {
  if (year < 1801 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return std::nullopt;
  return Date{static_cast<int32_t>(DaysFromCivil(year, month, day) - kOrigin)};
}

void YmdFromDate(Date dt, int& year, int& month, int& day) {
  int64_t z = dt.day + kOrigin;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

std::string FormatDate(Date d) {
  if (d.day <= 0) return std::string(8, ' ');
  int y, m, dd;
  YmdFromDate(d, y, m, dd);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", m, dd, y % 100);
  return buf;
}

std::optional<Date> ParseDate(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty()) return Date{0};
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int k = 0;
  bool separated = s.find('/') != std::string_view::npos || s.find('-') != std::string_view::npos;
  if (separated) {
    for (char ch : s) {
      if (ch == '/' || ch == '-') {
        if (++k > 2) return std::nullopt;
      } else if (ch >= '0' && ch <= '9') {
        if (++digits[k] > 4) return std::nullopt;
        parts[k] = parts[k] * 10 + (ch - '0');
      } else {
        return std::nullopt;
      }
    }
    if (k != 2 || digits[0] == 0 || digits[1] == 0 || digits[2] == 0 || digits[0] > 2 ||
        digits[1] > 2 || digits[2] == 3)
      return std::nullopt;
  } else {
    if (s.size() != 6 && s.size() != 8) return std::nullopt;
    for (char ch : s)
      if (ch < '0' || ch > '9') return std::nullopt;
    auto num = [&](size_t at, size_t n) {
      int v = 0;
      for (size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
      return v;
    };
    parts[0] = num(0, 2);
    parts[1] = num(2, 2);
    parts[2] = num(4, s.size() - 4);
    digits[2] = static_cast<int>(s.size() - 4);
  }
  int year = parts[2];
  if (digits[2] <= 2) year += year < kCenturyPivot ? 2000 : 1900;
  return DateFromYmd(year, parts[0], parts[1]);
}

int Weekday(Date d) {
  // 01/01/1801 was a Thursday.
  int w = static_cast<int>((d.day - 1 + 4) % 7);
  return w < 0 ? w + 7 : w;
}

}  // namespace inv
