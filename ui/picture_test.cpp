// Pictures on their own, as the screens and the printouts use them: blank
// for zero, typed decimals read from their digits, the overflow mark left
// alone by a save, and the zip through its pattern.
#include "ui/picture.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/headless.h"
#include "ui/window.h"

namespace inv::ui {
namespace {

TEST(PictureTest, BlankWhenZeroShowsBlanksForWhatShowsAsZero) {
  const Picture amount = Picture::Number(8, 2).BlankZero();
  const Picture number = Picture::Number(6, 0).BlankZero();
  Decimal<7, 2> qty;
  int32_t invno = 0;
  double figure = 0.004;  // shows as 0.00
  EXPECT_EQ(amount.Format(Bind(qty)), "        ");
  EXPECT_EQ(number.Format(Bind(invno)), "      ");
  EXPECT_EQ(amount.Format(Bind(figure)), "        ");
  EXPECT_EQ(amount.FormatNumber(-0.004), "        ");
  EXPECT_EQ(amount.FormatNumber(0.005), "    0.01");  // the double lies above the half
  EXPECT_EQ(amount.FormatNumber(-12.5), "  -12.50");
  EXPECT_EQ(amount.FormatNumber(123456.78), "########");  // too wide is still the mark
  invno = 42;
  EXPECT_EQ(number.Format(Bind(invno)), "    42");
  // The same picture without the option shows the zero.
  EXPECT_EQ(Picture::Number(8, 2).Format(Bind(qty)), "    0.00");
  EXPECT_EQ(Picture::Number(8, 2).FormatNumber(0), "    0.00");
}

TEST(PictureTest, BlankWhenZeroEntryShowsBlanksAndStoresZero) {
  HeadlessBackend backend;
  Console console(backend);
  Decimal<7, 2> qty;
  ASSERT_TRUE(qty.set(3));
  Window w(console, 3, 20, 1, 1, 0x1F);
  w.entry(1, 1, Bind(qty), Picture::Number(8, 2).BlankZero());
  EXPECT_EQ(console.row_text(1).substr(0, 8), "    3.00");
  backend.feed("0{Enter}");
  w.accept();
  EXPECT_EQ(qty.units, 0);
  EXPECT_EQ(console.row_text(1).substr(0, 8), "        ");
  backend.feed("1.5{Enter}");
  w.accept();
  EXPECT_EQ(qty.units, 150);
  EXPECT_EQ(console.row_text(1).substr(0, 8), "    1.50");
}

// A decimal typed on the keyboard is its digits: what lies beyond the
// picture's decimals rounds half away from zero as written, while the
// double nearest the same number may lie below the half.
TEST(PictureTest, TypedDecimalsAreReadFromTheirDigits) {
  struct Case {
    const char* typed;
    int64_t units;  // of a decimal 7.2
    double computed;
    const char* computed_shown;
  };
  const Case cases[] = {
      {"2.675", 268, 2.675, "     2.67"},
      {"-2.675", -268, -2.675, "    -2.67"},
      {"1.005", 101, 1.005, "     1.00"},
      {"0.125", 13, 0.125, "     0.13"},
      {"2.674999", 267, 2.674999, "     2.67"},
      {"19.995", 2000, 19.995, "    20.00"},
      {"0.285", 29, 0.285, "     0.28"},
      {".5", 50, 0.5, "     0.50"},
      {"+7", 700, 7, "     7.00"},
  };
  const Picture amount = Picture::Number(9, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Decimal<7, 2> d;
    ASSERT_TRUE(amount.Store(c.typed, Bind(d)));
    EXPECT_EQ(d.units, c.units);
    EXPECT_EQ(amount.FormatNumber(c.computed), c.computed_shown);
  }
  // A rate of three decimals keeps the typed digits exactly.
  Decimal<6, 3> rate;
  ASSERT_TRUE(Picture::Number(8, 3).Store("19.995", Bind(rate)));
  EXPECT_EQ(rate.units, 19995);
}

// A value wider than its picture, written by another tool, shows as the
// mark; handing the mark back leaves the value, anything else typed must fit.
TEST(PictureTest, TheOverflowMarkHandedBackKeepsTheValue) {
  const Picture rate = Picture::Number(5, 2);
  Decimal<2, 2> wide;
  ASSERT_TRUE(wide.set(-50));  // "-50.00" needs six places
  EXPECT_TRUE(rate.Overflows(Bind(wide)));
  EXPECT_EQ(rate.Format(Bind(wide)), "#####");
  EXPECT_TRUE(rate.Store("#####", Bind(wide)));
  EXPECT_EQ(wide.units, -5000);
  EXPECT_FALSE(rate.Store("-10", Bind(wide)));  // typed, it must fit
  EXPECT_EQ(wide.units, -5000);
  ASSERT_TRUE(rate.Store("-9.99", Bind(wide)));
  EXPECT_EQ(wide.units, -999);
  EXPECT_FALSE(rate.Overflows(Bind(wide)));
  EXPECT_FALSE(rate.Store("#####", Bind(wide)));  // the mark is no value of its own
  EXPECT_EQ(wide.units, -999);
  Text<9> zip("1234567");
  EXPECT_FALSE(Picture::Pattern(kZipPattern).Overflows(Bind(zip)));
}

TEST(PictureTest, ZipsPrintThroughTheirPattern) {
  struct Case {
    const char* held;
    const char* printed;
  };
  const Case cases[] = {
      {"432151234", "43215-1234"}, {"43215", "43215"}, {"", ""},
      {"4321512", "43215-12"},     {"123", "123"},
  };
  for (const Case& c : cases) EXPECT_EQ(ZipText(c.held), c.printed) << c.held;
  Text<9> zip("432151234");
  EXPECT_EQ(Picture::Pattern(kZipPattern).Format(Bind(zip)), "43215-1234");
}

}  // namespace
}  // namespace inv::ui
