// accept(): field order, completion keys, alerts, menus, lists and the
// pictures' checks, driven by key scripts through the headless backend.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "data/cp437.h"
#include "ui/headless.h"
#include "ui/window.h"

namespace inv::ui {
namespace {

// A form like the master forms: an empty field before the inputs, three
// entries, an empty field after them and a key-wait confirmation.
struct Form {
  // The order of these members matters: the console is built on the backend and the window on the
  // console, and members are initialised as declared.
  HeadlessBackend backend;
  Console console{backend};
  Text<6> code;
  Text<10> name;
  Decimal<5, 2> amount;
  Window w{console, 8, 40, 0, 0, 0x3F, "FORM"};
  // The numbers the window gives its fields in the order they are added, 1 to 6. The step tables
  // below write them as plain numbers, so a field added in between shifts them.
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
  // Reads `width` characters at a 1-based window row and column. In a window whose left edge is
  // screen column 1, column 10 is index 1 + 10 - 2 = 9 of the row's text.
  std::string at(int row, int col, int width) {
    return Cp437ToUtf8(console.row_text(w.top() + row - 1).substr(w.left() + col - 2, width));
  }
};

// The first accept() uses none of the fed keys; the second takes them all. The first typed letter
// clears OLD, and the picture turns abc into ABC.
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

// One accept() per step: the keys typed, then the field and key it ends with.
struct Step {
  const char* keys;
  int field;
  int key;
};

// Runs the steps on one form, so each starts where the one before left off. A step with too few
// keys fails through the ProgramExit that accept() throws when they run out, one with too many
// through the pending() check.
void RunSteps(Form& f, const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    f.keys(steps[i].keys);
    f.w.accept();
    EXPECT_EQ(f.w.field(), steps[i].field) << "step " << i << " keys " << steps[i].keys;
    EXPECT_EQ(f.w.key(), steps[i].key) << "step " << i << " keys " << steps[i].keys;
    EXPECT_EQ(f.backend.pending(), 0u) << "step " << i << " left keys unused";
  }
}

TEST(AcceptTest, FieldOrderAndTheKeysThatMoveBetweenFields) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // The cases open with a step without keys, because field 1 completes by itself. In the Esc case
  // A{Enter} completes field 2 and field 3 becomes current; the first Esc goes back to field 2
  // without ending accept(), and the second reaches field 1, which completes with Esc.
  const Case cases[] = {
      {"forward through every field; the empty one after the inputs completes at once",
       {{"", 1, kEnter},
        {"A{Enter}", 2, kEnter},
        {"B{Tab}", 3, kTab},
        {"1{Down}", 4, kDown},
        {"", 5, kDown},
        {"x", 6, 'x'}}},
      {"Esc goes back a field without completing it, and from field 2 to the empty field 1",
       {{"", 1, kEnter}, {"A{Enter}", 2, kEnter}, {"{Esc}{Esc}", 1, kEsc}}},
      {"Up and Shift-Tab go back and edit the previous field",
       {{"", 1, kEnter},
        {"{Enter}", 2, kEnter},
        {"{Up}Z{Enter}", 2, kEnter},
        {"{Shift-Tab}Y{Enter}", 2, kEnter}}},
      {"the empty field after the inputs completes with the key that completed the last one",
       {{"", 1, kEnter},
        {"{Tab}", 2, kTab},
        {"{Tab}", 3, kTab},
        {"{Enter}", 4, kEnter},
        {"", 5, kEnter}}},
      {"Up from field 2 reaches the empty field 1, which completes with Up",
       {{"", 1, kEnter}, {"{Up}", 1, kUp}}},
      {"unalerted Ctrl-Enter and Ctrl-Esc act as Enter and Esc",
       {{"", 1, kEnter}, {"A{Ctrl-Enter}", 2, kEnter}, {"{Ctrl-Esc}{Ctrl-Esc}", 1, kEsc}}},
      {"F1 shows help and editing goes on", {{"", 1, kEnter}, {"{F1}{Esc}Q{Enter}", 2, kEnter}}},
      {"keys without a meaning in an entry are ignored",
       {{"", 1, kEnter}, {"{F5}{PgDn}{Ctrl-B}Q{Enter}", 2, kEnter}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new form for each case, so that no current field, last key or value carries over.
    Form f;
    RunSteps(f, c.steps);
  }
}

TEST(AcceptTest, SelectChoosesWhereTheNextAcceptStarts) {
  Form f;
  // Skips the entries and goes straight to field 6. Esc ends the accept there too, since a
  // key-wait field takes whatever key comes.
  f.w.select(f.confirm);
  RunSteps(f, {{"{Esc}", 6, kEsc}, {"{Enter}", 6, kEnter}});  // the last field stays the last
  f.w.select(f.f_name);
  RunSteps(f, {{"N{Enter}", 3, kEnter}});
  // Field 3 has just completed, so without this the next accept() would start at field 4, as it
  // does after M{Enter}.
  f.w.select(0);  // the current field again
  RunSteps(f, {{"M{Enter}", 3, kEnter}, {"{Enter}", 4, kEnter}});
  // Coming back to a completed field starts a new edit: M replaces N and is not added to it.
  EXPECT_EQ(f.name.str(), "M");
}

// An empty field reads no key, so it reports the one that ended the accept before it: Esc the
// first time, Enter the second, after A{Enter}.
TEST(AcceptTest, AnEmptyFieldSelectedAfterAnAcceptCompletesWithThatAcceptsKey) {
  Form f;
  RunSteps(f, {{"", 1, kEnter}, {"{Esc}", 1, kEsc}});
  f.w.select(f.first);
  RunSteps(f, {{"", 1, kEsc}, {"A{Enter}", 2, kEnter}});
  f.w.select(f.first);
  RunSteps(f, {{"", 1, kEnter}});
}

// Here no empty field stands before the first entry, so Esc has nowhere to go back to and ends the
// accept. Up in the same place is ignored, otherwise key() would be Up and xy would be left
// unread.
TEST(AcceptTest, EscOnAFirstEntryFieldEndsTheAccept) {
  HeadlessBackend backend;
  Console console(backend);
  Text<5> a;
  Window w(console, 3, 20, 1, 1, 0x1F);
  w.entry(1, 1, Bind(a), Picture::Text(5));
  w.entry(2, 1, Bind(a), Picture::Text(5));
  backend.feed("{Up}xy{Esc}");
  w.accept();
  EXPECT_EQ(w.field(), 1);
  EXPECT_EQ(w.key(), kEsc);
  EXPECT_EQ(a.str(), "");
  EXPECT_EQ(console.row_text(1).substr(0, 5), "     ");  // Esc took back what was typed
}

TEST(AcceptTest, AlertedKeysEndTheAcceptFromAnyFieldAndKeepWhatWasTyped) {
  // The casts give the list one element type, as it mixes key codes with a character. The letter q
  // shows that an alerted key is not typed into the field, and Esc that an alert comes before its
  // usual going back and undoing.
  for (int alerted : {int(kCtrlEnter), int(kCtrlEsc), int(kF2), int(kEsc), int('q')}) {
    SCOPED_TRACE(KeyName(alerted));
    Form f;
    f.w.alert(alerted);
    f.w.select(f.f_name);
    f.keys("ab");
    // Fed by its code, since the loop holds key codes and not their names in a script.
    f.backend.feed_key(alerted);
    f.w.accept();
    EXPECT_EQ(f.w.field(), f.f_name);
    EXPECT_EQ(f.w.key(), alerted);
    EXPECT_EQ(f.name.str(), "") << "an alerted key stores nothing";
    EXPECT_EQ(f.w.screen_value(f.f_name), "ab        ");
    // The owner of the window decides what becomes of unfinished input: update() stores what the
    // screen holds, although the field was not completed.
    f.w.update();
    EXPECT_EQ(f.name.str(), "ab");
    // The next accept goes on in the same field.
    f.keys("{Enter}");
    f.w.accept();
    EXPECT_EQ(f.w.field(), f.f_name);
    EXPECT_EQ(f.w.key(), kEnter);
  }
}

// With the alert gone F2 is an ignored key again, and the accept goes on to A and Enter.
TEST(AcceptTest, ClearedAlertsNoLongerEndTheAccept) {
  Form f;
  f.w.alert(kF2);
  f.w.clear_alerts();
  f.w.select(f.f_code);
  f.keys("{F2}A{Enter}");
  f.w.accept();
  EXPECT_EQ(f.w.key(), kEnter);
  EXPECT_EQ(f.code.str(), "A");
}

TEST(AcceptTest, UpdateAndDisplayCopyBetweenScreenAndVariables) {
  Form f;
  f.code = "K1";
  f.name = "Smith";
  ASSERT_TRUE(f.amount.set(12.5));
  f.w.display();
  EXPECT_EQ(f.at(2, 10, 6), "K1    ");
  EXPECT_EQ(f.at(3, 10, 10), "Smith     ");
  // Nine columns wide with two decimals: 12.5 becomes 12.50 with four blanks before it.
  EXPECT_EQ(f.at(4, 10, 9), "    12.50");
  f.w.set_screen_value(f.f_name, "Jones");
  f.w.set_screen_value(f.f_amount, "7");
  // Values set on the screen do not reach the variables until update() runs.
  EXPECT_EQ(f.name.str(), "Smith");
  f.w.update();
  EXPECT_EQ(f.name.str(), "Jones");
  // `units` counts hundredths in a decimal with two places, so 7 is held as 700.
  EXPECT_EQ(f.amount.units, 700);
}

// Editing inside an entry: the typed keys and the value stored.
TEST(AcceptTest, EditingKeys) {
  struct Case {
    const char* keys;
    const char* before;
    const char* after;
  };
  // A character typed first replaces the old value, as in the first case; a cursor key first keeps
  // it and edits from there. For {Right}XYZ on abcdefgh, X and Y bring the text to the ten
  // characters the picture allows, and Z is dropped without pushing out the h.
  const Case cases[] = {
      {"xyz{Enter}", "Old value", "xyz"},
      {"{End}!{Enter}", "Old", "Old!"},
      {"{Right}{Del}{Enter}", "abcd", "acd"},
      {"{End}{Backspace}{Backspace}{Enter}", "abcd", "ab"},
      {"{Right}Z{Enter}", "abcd", "aZbcd"},           // insert mode at start-up
      {"{Ins}{Right}Z{Ins}{Enter}", "abcd", "aZcd"},  // overwrite, then back to insert
      {"{End}{Home}X{Enter}", "abcd", "Xabcd"},
      {"{Left}{Backspace}{Enter}", "abcd", "abcd"},             // nothing before the cursor
      {"{Right}XYZ{Enter}", "abcdefgh", "aXYbcdefgh"},          // Z finds no room left
      {"{Right}X{Right}Y{Enter}", "abcdefghij", "abcdefghij"},  // full: insert beeps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    HeadlessBackend backend;
    Console console(backend);
    Text<10> t(c.before);
    Window w(console, 3, 20, 1, 1, 0x1F);
    w.entry(1, 1, Bind(t), Picture::Text(10));
    backend.feed(c.keys);
    w.accept();
    EXPECT_EQ(t.str(), c.after);
  }
}

TEST(AcceptTest, UpperPictureUpperCasesAsTyped) {
  HeadlessBackend backend;
  Console console(backend);
  Text<6> code;
  Window w(console, 3, 20, 1, 1, 0x1F);
  w.entry(1, 3, Bind(code), Picture::Upper(6));
  // The script is UTF-8 but the variable holds PC characters: Ä is the one byte 0x8E in code page
  // 437. In the UTF-8 row it takes two bytes, so the seven bytes compared below are six screen
  // columns.
  backend.feed("ab1ä{dump}{Enter}");
  w.accept();
  EXPECT_EQ(backend.row(1).substr(0, 7), "  AB1Ä");  // already upper-case while typing
  EXPECT_EQ(code.str(), "AB1\x8E");
}

TEST(AcceptTest, TheCursorFollowsTheEditPositionAndSkipsFixedCharacters) {
  struct Case {
    Picture pic;
    const char* keys;
    int col;  // screen column of the cursor when the keys have run out
  };
  // The window starts at row 2, column 3 and the field at row 2, column 3 inside it, so the field
  // is at screen row 3, column 5. Two letters put the cursor at 5 + 2 = 7; five digits put it at
  // 11, as the dash in column 10 is passed over.
  const Case cases[] = {
      {Picture::Text(10), "ab", 7},
      {Picture::Text(10), "ab{Left}", 6},
      {Picture::Text(3), "abc", 8},  // just after a full field
      {Picture::Pattern("#####-####"), "1234", 9},
      {Picture::Pattern("#####-####"), "12345", 11},  // over the dash
      {Picture::Pattern("#####-####"), "12345{Left}", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    HeadlessBackend backend;
    Console console(backend);
    Text<10> t;
    Window w(console, 3, 20, 2, 3, 0x1F);
    w.entry(2, 3, Bind(t), c.pic);
    backend.feed(c.keys);
    // No script ends with Enter, so accept() is still waiting in the field when the keys run out,
    // and the cursor stays where it waited.
    EXPECT_THROW(w.accept(), ProgramExit);
    EXPECT_EQ(backend.cursor_row(), 3);
    EXPECT_EQ(backend.cursor_col(), c.col);
  }
}

TEST(AcceptTest, TextLongerThanItsVariableIsRefused) {
  HeadlessBackend backend;
  Console console(backend);
  Text<4> t;
  Window w(console, 3, 20, 1, 1, 0x1F);
  w.entry(1, 1, Bind(t), Picture::Text(6));
  // The picture takes six characters but the variable holds four. The first Enter beeps and leaves
  // the text in place, two Backspaces cut it to abcd, and the second Enter stores that.
  backend.feed("abcdef{Enter}{Backspace}{Backspace}{Enter}");
  w.accept();
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(t.str(), "abcd");
}

// Values the pictures refuse: a beep, and the cursor stays in the field.
TEST(AcceptTest, PicturesRefuseBadValuesWithABeep) {
  struct Case {
    const char* name;
    Picture pic;
    const char* keys;  // refused first, then a good value
    int beeps;
    const char* shown;  // the field after the good value
  };
  // After a refusal the script repairs the text that is still in the field. For 02/30/24, Home and
  // five Dels leave /24, and 03/30 typed before it makes a real date. 1234.5 would show as
  // 1234.50, seven characters in a field of six, and without its first digit it fits as 234.50.
  const Case cases[] = {
      {"not a real date", Picture::DatePic(),
       "02/30/24{Enter}{Home}{Del}{Del}{Del}{Del}{Del}"
       "03/30{Enter}",
       1, "03/30/24"},
      {"month 13", Picture::DatePic(), "13/01/24{Enter}{Home}{Del}{Del}{Del}01/{Enter}", 1,
       "01/01/24"},
      {"date as mmddyy", Picture::DatePic(), "071524{Enter}", 0, "07/15/24"},
      {"letters in a date", Picture::DatePic(), "a1/01/24{Enter}", 1, "01/01/24"},
      {"a number too wide for its picture", Picture::Number(6, 2),
       "1234.5{Enter}{Home}{Del}{Enter}", 1, "234.50"},
      {"a number too wide for the variable", Picture::Number(9, 2), "1000{Enter}{Backspace}{Enter}",
       1, "   100.00"},
      {"letters in a number", Picture::Number(9, 2), "1x2{Enter}", 1, "    12.00"},
      {"two decimal points", Picture::Number(9, 2), "1.2.3{Enter}{Backspace}{Backspace}{Enter}", 1,
       "     1.20"},
      {"more decimals round half away", Picture::Number(9, 2), "-2.675{Enter}", 0, "    -2.68"},
      {"blank number is zero", Picture::Number(9, 2), "{Del}{Del}{Del}{Del}{Del}{Enter}", 0,
       "     0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessBackend backend;
    Console console(backend);
    Date d = *ParseDate("01/01/24");
    // Holds three digits before the point: 1000 is refused even though the picture has room for
    // it, and 100 is taken.
    Decimal<3, 2> small;
    // A value other than zero, so that the blank-number case shows the field was really emptied
    // and not left as it was.
    ASSERT_TRUE(small.set(5));
    Window w(console, 3, 20, 1, 1, 0x1F);
    // Both variables exist in each case, and the picture's kind picks the one to bind.
    Var v = c.pic.kind == Picture::kDate ? Bind(d) : Bind(small);
    w.entry(1, 1, v, c.pic);
    backend.feed(c.keys);
    // A good value that is refused as well leaves accept() waiting until the keys run out.
    // Catching that here names the case and shows what the field held, and the other cases still
    // run.
    try {
      w.accept();
    } catch (const ProgramExit&) {
      ADD_FAILURE() << "still in the field when the keys ran out: "
                    << Cp437ToUtf8(console.row_text(1).substr(0, c.pic.width));
    }
    EXPECT_EQ(w.field(), 1);
    EXPECT_EQ(backend.pending(), 0u);
    EXPECT_EQ(console.beeps(), c.beeps);
    // Compared over the full width of the picture, so the blanks that align a number count too.
    EXPECT_EQ(console.row_text(1).substr(0, c.pic.width), c.shown);
  }
}

TEST(AcceptTest, NumbersEditLeftAlignedAndShowRightAligned) {
  HeadlessBackend backend;
  Console console(backend);
  int32_t qty = 42;
  double rate = 0.5;
  Window w(console, 3, 30, 1, 1, 0x1F);
  w.entry(1, 1, Bind(qty), Picture::Number(6, 0));
  w.entry(2, 1, Bind(rate), Picture::Number(8, 3));
  // The values are on the screen as soon as the fields are added, without a call to display().
  EXPECT_EQ(console.row_text(1).substr(0, 6), "    42");
  EXPECT_EQ(console.row_text(2).substr(0, 8), "   0.500");
  // While edited the number stands at the left without its leading blanks, so End goes behind the
  // 2 and the 7 makes 427.
  backend.feed("{End}7{dump}{Enter}");
  w.accept();
  // The backend still has the screen as shown during the edit, while the console's own row, read
  // below, is already aligned right again.
  EXPECT_EQ(backend.screen().at(1, 1).ch, '4');  // while editing: "427   "
  EXPECT_EQ(qty, 427);
  EXPECT_EQ(console.row_text(1).substr(0, 6), "   427");
  // Field 1 has completed, so these keys go to the rate in field 2. Its picture has three
  // decimals, and -1.25 shows as -1.250.
  backend.feed("-1.25{Enter}");
  w.accept();
  EXPECT_DOUBLE_EQ(rate, -1.25);
  EXPECT_EQ(console.row_text(2).substr(0, 8), "  -1.250");
}

TEST(AcceptTest, PatternEntersDigitsAndSkipsTheFixedCharacters) {
  struct Case {
    const char* before;
    const char* keys;
    const char* shown;
    const char* stored;
    int beeps;
  };
  // The variable holds the digits alone, while the dash belongs to the picture and shows even when
  // nothing follows it. In 12a3-45 the letter and the typed dash each beep and are dropped,
  // leaving 12345.
  const Case cases[] = {
      {"", "123456789{Enter}", "12345-6789", "123456789", 0},
      {"", "12345{Enter}", "12345-    ", "12345", 0},
      {"123456789", "{dump}{Enter}", "12345-6789", "123456789", 0},
      {"12345", "{End}{End}6789{Enter}", "12345-6789", "123456789", 0},
      {"123456789", "{End}{Backspace}{Backspace}{Enter}", "12345-67  ", "1234567", 0},
      {"", "12a3-45{Enter}", "12345-    ", "12345", 2},         // letters and '-' are refused
      {"", "1234567890{Enter}", "12345-6789", "123456789", 1},  // a tenth digit has no place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    HeadlessBackend backend;
    Console console(backend);
    Text<9> zip(c.before);
    Window w(console, 3, 20, 1, 1, 0x1F);
    w.entry(1, 1, Bind(zip), Picture::Pattern("#####-####"));
    backend.feed(c.keys);
    w.accept();
    EXPECT_EQ(console.row_text(1).substr(0, 10), c.shown);
    EXPECT_EQ(zip.str(), c.stored);
    EXPECT_EQ(console.beeps(), c.beeps);
  }
}

TEST(AcceptTest, PatternDigitsThatDoNotFitTheVariableAreRefused) {
  HeadlessBackend backend;
  Console console(backend);
  Text<8> zip;
  Window w(console, 3, 20, 1, 1, 0x1F);
  w.entry(1, 1, Bind(zip), Picture::Pattern("#####-####"));
  // Nine digits for a variable of eight: the first Enter beeps, Backspace takes off the 9, and
  // 12345678 is stored. The dash is not counted.
  backend.feed("123456789{Enter}{Backspace}{Enter}");
  w.accept();
  EXPECT_EQ(console.beeps(), 1);
  EXPECT_EQ(zip.str(), "12345678");
}

// The main menu's fifteen items in their three columns.
std::vector<MenuItem> MainMenuItems() {
  // An item is its row, column, text and description. Its choice number is its place in this list
  // from 1, so Customers is 12, and the arrow keys go by the rows and columns.
  return {{9, 9, "Invoice", "d1"},
          {9, 58, "Price List", "d2"},
          {10, 9, "Sales Return", "d3"},
          {10, 58, "Mailing List", "d4"},
          {11, 9, "Amount Received", "d5"},
          {11, 58, "Invoice List", "d6"},
          {16, 35, "Company Setup", "d7"},
          {17, 35, "Tax Rates", "d8"},
          {18, 35, "Salespeople", "d9"},
          {18, 58, "Tax Report", "d10"},
          {19, 9, "BackUp Restore ", "d11"},
          {19, 35, "Customers", "d12"},
          {19, 58, "Daily Report", "d13"},
          {20, 35, "Items", "d14"},
          {20, 58, "Customer Statement", "d15"}};
}

struct MenuScreen {
  HeadlessBackend backend;
  Console console{backend};
  // The window starts at screen row 1, column 1, so its coordinates are also the screen's, and the
  // tests below use them for both.
  Window w{console, 25, 80, 1, 1, 0x1F, "MAINMENU"};
  int menu;
  MenuScreen() {
    w.empty(1, 1);
    w.paint(8, 5, 21, 26, 0x30);
    menu = w.menu(MainMenuItems(), 0x70, 0, 23, 30);
    w.accept();  // the empty field 1
  }
  // Presses the keys and then Enter, and returns the item the bar ended on. Call it when the menu
  // is the next field, as after the constructor.
  int choose(std::string_view keys) {
    backend.feed(keys);
    backend.feed("{Enter}");
    w.accept();
    EXPECT_EQ(w.field(), menu);
    EXPECT_EQ(w.key(), kEnter);
    return w.choice();
  }
};

TEST(MenuTest, ArrowsMoveToTheNearestItemInTheirDirection) {
  struct Case {
    const char* keys;
    int choice;
  };
  // The left column has nothing between rows 11 and 19, so the third Down goes from Amount
  // Received to BackUp Restore. From there Right finds Customers in the same row, and three Ups
  // pass Salespeople and Tax Rates to Company Setup, number 7.
  const Case cases[] = {
      {"", 1},
      {"{Down}", 3},
      {"{Down}{Down}{Down}", 11},         // down the left column to BackUp Restore
      {"{Right}", 2},                     // same row first
      {"{Right}{Down}{Down}{Down}", 10},  // down the right column
      {"{Down}{Down}{Down}{Right}", 12},  // BackUp Restore -> Customers
      {"{Down}{Down}{Down}{Right}{Up}{Up}{Up}", 7},
      {"{Up}", 1},  // nothing above: stays
      {"{Left}", 1},
      {"{End}", 15},
      {"{End}{Home}", 1},
      {"{End}{Left}", 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MenuScreen m;
    EXPECT_EQ(m.choose(c.keys), c.choice);
  }
}

TEST(MenuTest, EveryItemIsReachableWithTheArrowKeys) {
  std::set<int> reached = {1};
  std::vector<int> todo = {1};
  // A search from item 1 along the arrow keys. An item goes on the list once, when it is first
  // reached, so the loop ends after at most 15 items with four keys each.
  while (!todo.empty()) {
    int from = todo.back();
    todo.pop_back();
    for (const char* key : {"{Up}", "{Down}", "{Left}", "{Right}"}) {
      MenuScreen m;
      // Puts the bar on the item directly, so the path that led there does not matter.
      m.w.set_choice(from);
      int to = m.choose(key);
      if (reached.insert(to).second) todo.push_back(to);
    }
  }
  EXPECT_EQ(reached.size(), 15u);
}

TEST(MenuTest, BarDescriptionAndTheKeysThatLeaveTheMenu) {
  MenuScreen m;
  m.backend.feed("{Down}{dump}{Esc}");
  m.w.accept();
  EXPECT_EQ(m.w.field(), 1);  // back to the empty field before the menu
  EXPECT_EQ(m.w.key(), kEsc);
  const Grid& g = m.backend.screen();
  // Sales Return has twelve letters from column 9 on, so its bar covers columns 9 to 20, and
  // column 21 has the colour of the block again.
  EXPECT_EQ(g.at(10, 9).attr, 0x70);  // the bar on "Sales Return"
  EXPECT_EQ(g.at(10, 20).attr, 0x70);
  EXPECT_EQ(g.at(10, 21).attr, 0x30);
  EXPECT_EQ(g.at(9, 9).attr, 0x30);  // "Invoice" back in its block's colour
  // The description starts at column 30, which is index 29. The blanks after d3 belong to its
  // field.
  EXPECT_EQ(m.backend.row(23).substr(29, 4), "d3  ");
  // Ctrl-Enter alerted ends the accept without a choice being made.
  m.w.alert(kCtrlEnter);
  m.backend.feed("{Ctrl-Enter}");
  m.w.accept();
  EXPECT_EQ(m.w.field(), m.menu);
  EXPECT_EQ(m.w.key(), kCtrlEnter);
  m.w.select(m.menu);
  EXPECT_EQ(m.choose(""), 3);  // the bar stayed on its item
}

struct ListScreen {
  HeadlessBackend backend;
  Console console{backend};
  Window w{console, 24, 77, 1, 3, 0x1F, "CSTTBL"};
  int page;
  ListScreen(int filled) {
    w.empty(1, 1);
    // The list starts at window row 6, column 2 and is 75 wide. With the window at screen column 3
    // the bar covers screen columns 4 to 78.
    page = w.list(6, 2, 75, 16, 0x70);
    // Tells the window how many rows hold something; the bar moves within these.
    w.set_filled(filled);
    w.accept();  // the empty field 1
  }
  // Unlike the keys() of Form, this also runs accept(), so each call is one completed accept.
  void keys(std::string_view k) {
    backend.feed(k);
    w.accept();
  }
};

TEST(ListTest, BarMovesWithinTheFilledRowsAndTheEdgesComplete) {
  struct Case {
    const char* keys;
    int key;
    int bar;
  };
  // The list handles a move that stays within the rows and completes with one that would leave
  // them, so its owner can scroll. With five rows the bar starts on 1, four Downs take it to 5,
  // and the fifth ends the accept with Down.
  const Case cases[] = {
      {"{Down}{Down}{Enter}", kEnter, 3},
      {"{Up}", kUp, 1},
      {"{Down}{Down}{Down}{Down}{Down}", kDown, 5},  // Down on the last filled row
      {"{Down}{Up}{Up}", kUp, 1},
      {"{Down}a", 'a', 2},  // typed keys go to the locator
      {"{Backspace}", kBackspace, 1},
      {"{Down}{Ins}", kIns, 2},
      {"{Del}", kDel, 1},
      {"{PgDn}", kPgDn, 1},
      {"{Ctrl-PgUp}", kCtrlPgUp, 1},
      {"{Down}{Ctrl-Enter}", kEnter, 2},  // unalerted Ctrl-Enter is Enter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ListScreen l(5);
    l.keys(c.keys);
    EXPECT_EQ(l.w.field(), l.page);
    EXPECT_EQ(l.w.key(), c.key);
    EXPECT_EQ(l.w.bar(), c.bar);
    EXPECT_EQ(l.w.choice(), c.bar);
  }
}

TEST(ListTest, TheCursorStaysWhereTheOwnerPutIt) {
  ListScreen l(5);
  l.console.cursor(3, 47);  // after a locator's typed text
  l.backend.feed("a");
  l.w.accept();
  EXPECT_EQ(l.console.cursor_row(), 3);
  // Down moves the bar inside the list and completes nothing, so accept() runs out of keys. The
  // cursor must still be at the locator then, not on the bar's new row.
  l.backend.feed("{Down}");
  EXPECT_THROW(l.w.accept(), ProgramExit);
  EXPECT_EQ(l.backend.cursor_row(), 3);
  EXPECT_EQ(l.backend.cursor_col(), 47);
}

TEST(ListTest, EscBacksOutToTheFieldBeforeTheList) {
  ListScreen l(5);
  // Esc leaves the list but not the bar's place: it was moved to row 2, and the next accept finds
  // it there.
  l.keys("{Down}{Esc}");
  EXPECT_EQ(l.w.field(), 1);
  EXPECT_EQ(l.w.key(), kEsc);
  // The next accept starts at the list again.
  l.keys("{Enter}");
  EXPECT_EQ(l.w.field(), l.page);
  EXPECT_EQ(l.w.bar(), 2);
}

TEST(ListTest, TheBarCoversItsRowAndLeavesTheRowsColoursBehind) {
  ListScreen l(3);
  l.w.text(6, 2, "row one");
  l.w.paint(7, 2, 7, 76, 0x1E);  // a row of its own colour
  l.w.set_bar(1);
  // Three rows are filled: two Downs take the bar to row 3, and the third completes at the edge.
  // On the way the bar crosses row 7 of the window, which has to get its own colour back.
  l.keys("{dump}{Down}{Down}{Down}");
  EXPECT_EQ(l.w.key(), kDown);
  // A reference to the console's grid, so the check after set_filled(0) sees the change without
  // fetching it again.
  const Grid& g = l.console.grid();
  // Window row 6 is screen row 6, column 2 is screen column 4.
  EXPECT_EQ(g.at(6, 4).attr, 0x1F);
  EXPECT_EQ(g.at(7, 4).attr, 0x1E);
  EXPECT_EQ(g.at(8, 4).attr, 0x70);  // the bar stays shown on row 3
  EXPECT_EQ(g.at(8, 78).attr, 0x70);
  EXPECT_EQ(g.at(8, 79).attr, 0x1F);
  // A list of no rows shows no bar and hands every key to its owner.
  l.w.set_filled(0);
  // The bar goes as soon as the rows do, before another accept() runs.
  EXPECT_EQ(g.at(8, 4).attr, 0x1F);
  l.keys("{Down}");
  EXPECT_EQ(l.w.key(), kDown);
  l.keys("{Up}");
  EXPECT_EQ(l.w.key(), kUp);
}

}  // namespace
}  // namespace inv::ui
