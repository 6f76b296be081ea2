// Windows and accept() driven through the headless backend.
#include "ui/window.h"

#include <gtest/gtest.h>

#include <cstring>

#include "data/cp437.h"
#include "ui/headless.h"

namespace inv::ui {
namespace {

struct Screen {
  HeadlessBackend backend;
  Console console{backend};
  // The console's own grid row, as UTF-8 (the backend only sees presented
  // grids).
  std::string row(int r) { return Cp437ToUtf8(console.row_text(r)); }
  // Columns from..to of a row, as UTF-8.
  std::string row(int r, int from, int to) {
    return Cp437ToUtf8(console.row_text(r).substr(from - 1, to - from + 1));
  }
};

TEST(WindowTest, CloseRestoresExactlyWhatItCovered) {
  Screen s;
  s.console.put(1, 1, std::string(80, 'x'), 0x17);
  for (int r = 2; r <= 25; ++r) s.console.put(r, 1, std::string(80, 'a' + r % 26), r);
  Grid before = s.console.grid();
  {
    Window outer(s.console, 10, 40, 0, 0, 0x3F);
    outer.frame(Frame::kDouble);
    outer.text(2, 3, "outer");
    Grid with_outer = s.console.grid();
    {
      Window inner(s.console, 5, 20, 9, 70, 0x4F);  // pushed back inside the screen
      EXPECT_EQ(inner.left(), 61);
      inner.text(1, 1, "inner text that is longer than the window");
    }
    EXPECT_TRUE(std::memcmp(&with_outer, &s.console.grid(), sizeof(Grid)) == 0);
    EXPECT_EQ(outer.top(), 8);
    EXPECT_EQ(outer.left(), 21);
  }
  EXPECT_TRUE(std::memcmp(&before, &s.console.grid(), sizeof(Grid)) == 0);
}

TEST(WindowTest, FrameSeparatorAndTextStayInsideTheWindow) {
  Screen s;
  Window w(s.console, 5, 10, 2, 3, 0x1F);
  w.frame(Frame::kSingle);
  w.separator(3);
  w.text(2, 2, "0123456789abc");
  EXPECT_EQ(s.row(2, 1, 14), "  ┌────────┐  ");
  EXPECT_EQ(s.row(3, 1, 14), "  │012345678  ");  // text is clipped to the window, frame included
  EXPECT_EQ(s.row(4, 1, 14), "  ├────────┤  ");
  EXPECT_EQ(s.row(6, 1, 14), "  └────────┘  ");
  EXPECT_EQ(s.console.grid().at(3, 4).attr, 0x1F);
  EXPECT_EQ(s.console.grid().at(3, 14).attr, 0x07);
}

}  // namespace
}  // namespace inv::ui
