// Field types: exact decimals with half-away rounding and refused overflow,
// dates as day numbers with the two-digit-year window.
#include "data/fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace inv {
namespace {

// The exact value of the double decides, with no nudge: a literal like
// 1.005 or 2.675 is a double just below its half and rounds down, 2.665 and
// 0.005 are doubles just above theirs, 0.125 is an exact half.
TEST(DecimalTest, RoundsTheExactDoubleHalvesAwayFromZero) {
  struct Case {
    double value;
    int64_t units;  // of a decimal 7.2
  };
  const double line = 3 * 19.995 - 3 * 19.995 * 5 / 100;  // 56.985749999999996...
  const Case cases[] = {
      {2.675, 267},
      {-2.675, -267},
      {1.005, 100},
      {-1.005, -100},
      {0.125, 13},
      {-0.125, -13},
      {2.665, 267},
      {0.004999, 0},
      {0.005, 1},
      {-0.005, -1},
      {12.3449, 1234},
      {0.1 + 0.2, 30},
      {19.999, 2000},
      {0.0, 0},
      {-0.0, 0},
      {1.1054999999, 111},
      {1.005 + 0.1005, 111},
      {line, 5699},
      {line * 8.25 / 100, 470},
      {line + 5.00 + line * 8.25 / 100, 6669},
      {1e-300, 0},
      {99999.995, 9999999},
  };
  for (const auto& c : cases) {
    Decimal<7, 2> d;
    ASSERT_TRUE(d.set(c.value)) << c.value;
    EXPECT_EQ(d.units, c.units) << c.value;
  }
  Decimal<6, 3> rate;
  ASSERT_TRUE(rate.set(1.0005));  // the double lies below the half
  EXPECT_EQ(rate.units, 1000);
  ASSERT_TRUE(rate.set(-0.0005));  // and this one above it
  EXPECT_EQ(rate.units, -1);
  // Whole numbers: exact halves, and large values whose product by the
  // scale is no longer exact.
  EXPECT_EQ(RoundHalfAway(2.5, 0), 3);
  EXPECT_EQ(RoundHalfAway(-2.5, 0), -3);
  EXPECT_EQ(RoundHalfAway(2.4999999999999996, 0), 2);
  EXPECT_EQ(RoundHalfAway(0.49999999999999994, 0), 0);
  EXPECT_EQ(RoundHalfAway(4503599627370495.5, 0), 4503599627370496);
  EXPECT_EQ(RoundHalfAway(1e15 + 0.25, 2), 100000000000000025);
  EXPECT_EQ(RoundHalfAway(std::numeric_limits<double>::quiet_NaN(), 2), 0);
}

TEST(DecimalTest, OverflowIsRefusedAndLeavesTheValue) {
  struct Case {
    double value;
    bool fits;  // in a decimal 3.2: -999.99 .. 999.99
  };
  const Case cases[] = {
      {999.99, true},
      {-999.99, true},
      {999.994, true},
      {999.995, false},  // rounds to 1000.00
      {-999.995, false},
      {1000, false},
      {-1000, false},
      {1e300, false},
      {-1e300, false},
      {std::numeric_limits<double>::infinity(), false},
      {std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const auto& c : cases) {
    Decimal<3, 2> d;
    ASSERT_TRUE(d.set(1.5));
    EXPECT_EQ(d.set(c.value), c.fits) << c.value;
    if (!c.fits) {
      EXPECT_EQ(d.units, 150) << c.value;
    }
  }
  Decimal<9, 2> amount;  // nine integer digits
  ASSERT_TRUE(amount.set(999999999.99));
  EXPECT_EQ(amount.units, 99999999999);
  EXPECT_FALSE(amount.set(1e9));
  EXPECT_FALSE(amount.set_units(100000000000));
  EXPECT_TRUE(amount.set_units(-99999999999));
}

TEST(DateTest, TwoDigitYearsBothWaysAcrossTheWindow) {
  struct Case {
    const char* text;
    int year, month, day;
    const char* shown;
  };
  const Case cases[] = {
      {"01/01/80", 1980, 1, 1, "01/01/80"},   {"12/31/99", 1999, 12, 31, "12/31/99"},
      {"01/01/00", 2000, 1, 1, "01/01/00"},   {"12/31/79", 2079, 12, 31, "12/31/79"},
      {"02/29/00", 2000, 2, 29, "02/29/00"},  {"02/29/24", 2024, 2, 29, "02/29/24"},
      {"1/2/25", 2025, 1, 2, "01/02/25"},     {"010225", 2025, 1, 2, "01/02/25"},
      {"01/02/1925", 1925, 1, 2, "01/02/25"}, {" 07/04/76 ", 2076, 7, 4, "07/04/76"},
      {"01/01/1801", 1801, 1, 1, "01/01/01"}, {"12-25-25", 2025, 12, 25, "12/25/25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto d = ParseDate(c.text);
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, *DateFromYmd(c.year, c.month, c.day));
    EXPECT_EQ(FormatDate(*d), c.shown);
    int y, m, dd;
    YmdFromDate(*d, y, m, dd);
    EXPECT_EQ(y * 10000 + m * 100 + dd, c.year * 10000 + c.month * 100 + c.day);
  }
  EXPECT_EQ(ParseDate("01/01/1801")->day, 1);  // the origin of the day numbers
}

TEST(DateTest, InvalidDatesAreRefused) {
  const char* cases[] = {"02/30/25",  "13/01/25", "00/10/25",   "01/00/25", "02/29/25",
                         "02/29/00x", "04/31/25", "12/31/1800", "1/2",      "1/2/3/4",
                         "01/02/025", "ab/cd/ef", "0102251",    "32/01/25"};
  for (const char* c : cases) EXPECT_FALSE(ParseDate(c)) << c;
}

TEST(DateTest, BlankIsNoDate) {
  EXPECT_EQ(ParseDate("        ")->day, 0);
  EXPECT_EQ(ParseDate("")->day, 0);
  EXPECT_EQ(FormatDate(Date{0}), "        ");
}

TEST(DateTest, EveryDayOfTheWindowRoundTripsAndDaysAreConsecutive) {
  Date first = *DateFromYmd(1980, 1, 1);
  Date last = *DateFromYmd(2079, 12, 31);
  EXPECT_EQ(last.day - first.day + 1, 36525);  // 100 years, 25 of them leap
  for (int32_t n = first.day; n <= last.day; ++n) {
    auto back = ParseDate(FormatDate(Date{n}));
    ASSERT_TRUE(back) << n;
    ASSERT_EQ(back->day, n) << FormatDate(Date{n});
  }
}

TEST(DateTest, Weekday) {
  EXPECT_EQ(Weekday(*DateFromYmd(1801, 1, 1)), 4);    // Thursday
  EXPECT_EQ(Weekday(*DateFromYmd(2025, 12, 22)), 1);  // Monday
  EXPECT_EQ(Weekday(*DateFromYmd(2000, 2, 27)), 0);   // Sunday
}

TEST(TextTest, PaddedCutAndTrimmed) {
  Text<4> t("ab");
  EXPECT_EQ(t.raw(), "ab  ");
  EXPECT_EQ(t.str(), "ab");
  t = "abcdef";
  EXPECT_EQ(t.raw(), "abcd");
  EXPECT_TRUE(Text<3>().blank());
  Text<6> group("AB01XY");
  EXPECT_EQ(group.slice(2, 2).str(), "01");
  group.slice(2, 2).set("9");
  EXPECT_EQ(group.raw(), "AB9 XY");
}

TEST(DivideTest, ByZeroIsZero) {
  EXPECT_EQ(Divide(1, 0), 0.0);
  EXPECT_EQ(Divide(1, 4), 0.25);
}

}  // namespace
}  // namespace inv
