// accept(): field order, completion keys, alerts, menus, lists and the
// pictures' checks, driven by key scripts through the headless backend.
#include <gtest/gtest.h>

#include "data/cp437.h"
#include "ui/headless.h"
#include "ui/window.h"

namespace inv::ui {
namespace {

// A form like the master forms: an empty field before the inputs, three
// entries, an empty field after them and a key-wait confirmation.
struct Form {
  HeadlessBackend backend;
  Console console{backend};
  Text<6> code;
  Text<10> name;
  Decimal<5, 2> amount;
  Window w{console, 8, 40, 0, 0, 0x3F, "FORM"};
  int first, f_code, f_name, f_amount, last, confirm;

  Form() {
    first = w.empty(1, 1);
    f_code = w.entry(2, 10, Bind(code), Picture::Upper(6), "CODE", 0x70);
    f_name = w.entry(3, 10, Bind(name), Picture::Text(10), "NAME", 0x70);
    f_amount = w.entry(4, 10, Bind(amount), Picture::Number(9, 2), "AMOUNT", 0x70);
    last = w.empty(5, 1);
    confirm = w.keywait(5, 1);
  }
  // Runs accept() once for each entry of `script`'s keys until they run out
  // (the end of the keys ends the run as it ends the program).
  void keys(std::string_view script) { backend.feed(script); }
  std::string at(int row, int col, int width) {
    return Cp437ToUtf8(console.row_text(w.top() + row - 1).substr(w.left() + col - 2, width));
  }
};

TEST(AcceptTest, TypingReplacesTheValueAndEnterStoresIt) {
  Form f;
  f.code = "OLD";
  f.w.display();
  f.keys("abc{Enter}");
  f.w.accept();  // the empty first field completes at once
  EXPECT_EQ(f.w.field(), f.first);
  EXPECT_EQ(f.w.key(), kEnter);
  f.w.accept();
  EXPECT_EQ(f.w.field(), f.f_code);
  EXPECT_EQ(f.w.key(), kEnter);
  EXPECT_EQ(f.code.str(), "ABC");
  EXPECT_EQ(f.at(2, 10, 6), "ABC   ");
}

}  // namespace
}  // namespace inv::ui
