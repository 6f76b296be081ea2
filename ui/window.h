// Windows and their fields. A Window covers part of the screen, saves what
// it covers and restores it when closed. It holds fixed texts, boxes and
// coloured areas drawn at once, and input fields edited by accept().
//
// Positions given to a window are within it, 1-based, as the screens'
// descriptions give them. Fields are numbered from 1 in the order they are
// added, which is screen order.
//
// accept() edits the fields from the selected one and returns when a field
// completes or an alerted key is pressed; field(), key() and choice() then
// tell which field, which key and (for a menu) which item. The next
// accept() goes on with the field after a completed one unless select()
// named another.
//
// The rules accept() follows, field by field:
// - The first accept() of a window starts at field 1. After an entry, empty
//   or key-wait field completes, the next starts at the field after it (the
//   last field stays the last); after a menu or list field completes, and
//   after an alerted key, the next starts at the same field again.
// - Alerted keys end accept() from any field, with that field current. An
//   entry keeps what was typed on its screen (update() takes it).
// - F1, unless alerted, shows the help of the current field's help id, else
//   of the window's, else the topic on the editing keys; then editing goes
//   on. Ctrl-Enter and Ctrl-Esc, unless alerted, act as Enter and Esc (and
//   key() reports Enter and Esc).
// - Esc goes back to the previous field; on field 1 it ends accept() with
//   field 1 current and key Esc. Up and Shift-Tab in an entry also go back
//   (staying put on field 1).
// - An empty field completes as soon as it is reached, with the key that
//   reached it: Esc (or Up, Shift-Tab) when reached going back; when
//   accept() starts on it, the key that ended the previous accept() (Enter
//   for the window's first accept()). So a form whose field 1 is empty gets
//   field 1 / Enter from its first accept() (where it can select its delete
//   confirmation) and field 1 / Esc when the operator backs out of the
//   form; the empty field after a form's last input completes with the key
//   that completed that input; and a caller that selects an empty field
//   after an accept() that ended with Esc (the destination menu backing out
//   through its fields) gets that field / Esc.
// - An entry field: when the cursor enters it, the first typed character
//   replaces the shown value; Left, Right, Home, End, Backspace and Del
//   edit; Ins toggles insert and overwrite typing (Console::insert_mode).
//   Enter, Tab and Down complete it: its screen value goes into its
//   variable, or, when the picture refuses it (not a real date, a number
//   too wide for the picture or the variable, text longer than a text
//   variable), a beep and the cursor stays. A value too wide for its
//   picture shows as the overflow mark ('#'s); left untouched, the mark
//   completes the field and the variable keeps its value.
//   Esc leaves it with the value it had when the cursor entered; Up and
//   Shift-Tab keep the typed value on screen when the picture takes it.
//   A character the picture does not take beeps.
// - A key-wait field completes with the next key.
// - A menu field: the arrow keys move the bar to the nearest item in their
//   direction (same row or column first), Home and End to the first and
//   last item; Enter completes it with choice() the item. Other keys do
//   nothing.
// - A list field: Up and Down move the bar within the filled rows; any
//   other key (printable keys too), and Up on the first row or Down on the
//   last filled row, completes it with that key and choice() the bar row.
//   The cursor stays where the list's owner put it (a locator's place).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "data/fields.h"
#include "ui/console.h"
#include "ui/picture.h"

namespace inv::ui {

struct MenuItem {
  int row;
  int col;
  std::string text;
  std::string description;  // shown at the menu's description place, if any
};

class Window {
 public:
  // rows x cols with its top-left corner at screen (row, col); a row or
  // column of 0 centres the window that way; a window that would reach past
  // the screen is moved back onto it. Saves what it covers (and the cursor)
  // and clears it to attr.
  Window(Console& console, int rows, int cols, int row, int col, uint8_t attr,
         std::string help_id = "");
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Restores what the window covered (also done by the destructor).
  void close();
  Console& console() { return console_; }
  int top() const { return top_; }
  int left() const { return left_; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  uint8_t attr() const { return attr_; }

  // Fixed content, in window coordinates, clipped to the window. Text and
  // shown values without a colour keep the colours of the cells they are
  // written on (the window's colour, or an area painted before).
  void text(int row, int col, std::string_view s);
  void text(int row, int col, std::string_view s, uint8_t attr);
  void box(int r1, int c1, int r2, int c2, Frame frame);
  void box(int r1, int c1, int r2, int c2, Frame frame, uint8_t attr);
  // The window's own frame, and a separator line across it at `row` joined
  // to the frame (single line).
  void frame(Frame frame);
  void separator(int row);
  // Recolours an area, keeping its characters.
  void paint(int r1, int c1, int r2, int c2, uint8_t attr);
  // Blanks an area in the window's colour (or attr).
  void blank(int r1, int c1, int r2, int c2);
  void blank(int r1, int c1, int r2, int c2, uint8_t attr);
  // Shows a value with a picture (a display-only field).
  void show(int row, int col, const Var& v, const Picture& p);
  void show(int row, int col, const Var& v, const Picture& p, uint8_t attr);

  // Fields. Each returns the field's number.
  // An entry field bound to v; attr 0 uses the window's colour.
  int entry(int row, int col, Var v, Picture p, std::string help_id = "", uint8_t attr = 0);
  // An empty field: it completes as soon as it is reached, with the key that
  // reached it (Enter going forward, Esc going back).
  int empty(int row, int col);
  // A field that waits for one key and completes with it.
  int keywait(int row, int col);
  // A menu of items with a selection bar in bar_attr. Arrow keys move the
  // bar to the nearest item in their direction; Enter completes the field
  // with choice() the item's number (1-based, in the order given). The
  // items are drawn in item_attr, or with item_attr 0 in the colours the
  // window has there when the menu is added (paint the blocks first). When
  // desc_row is not 0 the current item's description is shown there.
  int menu(std::vector<MenuItem> items, uint8_t bar_attr, uint8_t item_attr = 0, int desc_row = 0,
           int desc_col = 0);
  // A list of `rows` rows from (row, col), `width` wide, with a selection
  // bar in bar_attr over the current row. Up and Down move the bar within
  // the filled rows; every other key, and Up/Down at the first/last
  // filled row, completes the field with that key.
  int list(int row, int col, int width, int rows, uint8_t bar_attr);

  int field_count() const;
  // The help id F1 shows while field n is current (menus and lists have
  // none until set; entries take theirs from entry()).
  void set_help(int n, std::string help_id);
  // An entry field's screen value (what update() would store) and setting
  // it without touching the variable.
  std::string screen_value(int n) const;
  void set_screen_value(int n, std::string_view text);

  // The next accept() starts at field n (0: the current field again).
  void select(int n = 0);
  // Edits the fields (see the rules above). A window without fields waits
  // for one key: field() 0 and key() the key.
  void accept();
  int field() const { return field_; }
  int key() const { return key_; }
  int choice() const { return choice_; }

  void clear_alerts() { alerts_.clear(); }
  void alert(int key) { alerts_.insert(key); }

  // Copies every entry field's screen value into its variable / every
  // variable into its field.
  void update();
  void display();
  // The same for one field.
  void update(int n);
  void display(int n);

  // The menu's current item; the list's bar row and filled rows.
  void set_choice(int n);
  int bar() const;
  void set_bar(int row);
  void set_filled(int rows);
  int filled() const;

 private:
  struct Field;
  struct Step {
    enum Kind { kComplete, kBack, kAlert } kind;
    int key;
  };
  int add(std::unique_ptr<Field> f);
  void put(int row, int col, std::string_view s, int attr);  // attr -1 keeps colours
  void paint_cell(int row, int col, uint8_t attr);
  uint8_t cell_attr(int row, int col) const;
  void draw_field(int n);
  void draw_menu_bar(Field& f);
  void draw_list_bar(Field& f);
  Field* first_of(int kind) const;
  int next_key(const Field& f);
  Step run(Field& f, int reach);
  Step run_entry(Field& f);
  Step run_menu(Field& f);
  Step run_list(Field& f);

  Console& console_;
  int top_, left_, rows_, cols_;
  uint8_t attr_;
  std::string help_id_;
  std::vector<Cell> saved_;
  int saved_cursor_row_ = 0, saved_cursor_col_ = 0;
  bool open_ = true;
  Frame frame_ = Frame::kSingle;
  bool has_frame_ = false;
  std::vector<std::unique_ptr<Field>> fields_;
  std::set<int> alerts_;
  int next_ = 1;  // where the next accept() starts
  int field_ = 0, key_ = 0, choice_ = 0;
};

}  // namespace inv::ui
