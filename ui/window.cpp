// Windows and the field editor behind accept(); pictures are ui/picture.cpp.
#include "ui/window.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace inv::ui {

namespace {

std::string Trim(std::string_view s) {
  // Only the space character is stripped, so tabs and other blanks stay. A string of nothing but
  // spaces moves b up to e and gives an empty result.
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

std::string Fit(std::string s, int width) {
  // Pads with spaces or cuts on the right. The max matters because resize takes an unsigned size,
  // and a negative width would turn into a huge one.
  s.resize(std::max(width, 0), ' ');
  return s;
}

}  // namespace

// ----------------------------------------------------------------- Fields

struct Window::Field {
  enum Kind { kEntry, kEmpty, kKeywait, kMenu, kList };
  Kind kind = kEmpty;
  int row = 1, col = 1;
  std::string help;

  // Entry fields.
  Var var = TextSlice(nullptr, 0);
  Picture pic;
  uint8_t attr = 0;
  std::string text;  // the screen value, pic.width characters

  // Menu fields.
  std::vector<MenuItem> items;
  // Runs parallel to items, with one colour for each character of an item's text. menu() fills it,
  // and draw_menu_bar() repaints from it when the bar moves off an item.
  std::vector<std::vector<uint8_t>> item_colours;  // the items' own colours
  uint8_t bar_attr = 0;
  int desc_row = 0, desc_col = 0, desc_width = 0;
  int choice = 1;
  // The item that carries the bar on screen, 0 before the first drawing. It differs from choice
  // between a key press and the next redraw, which is how the redraw knows what to uncover.
  int barred_item = 0;

  // List fields.
  int width = 0, rows = 0;
  int bar = 1, filled = 0;
  // The row that carries the bar on screen, 0 while no bar is drawn. under_bar has meaning only
  // while this is not 0.
  int barred_row = 0;
  std::vector<uint8_t> under_bar;  // colours of the row the bar covers
};

// ----------------------------------------------------------------- Window

Window::Window(Console& console, int rows, int cols, int row, int col, uint8_t attr,
               std::string help_id)
    : console_(console), attr_(attr), help_id_(std::move(help_id)) {
  // The size is clamped before the position, because the position formulas need a window that
  // fits. If kRows were 25, a 10-row window would be centred at (25 - 10) / 2 + 1 = 8, and one
  // asked for at row 20 would move up to 16.
  rows_ = std::clamp(rows, 1, kRows);
  cols_ = std::clamp(cols, 1, kCols);
  top_ = row <= 0 ? (kRows - rows_) / 2 + 1 : std::min(row, kRows - rows_ + 1);
  left_ = col <= 0 ? (kCols - cols_) / 2 + 1 : std::min(col, kCols - cols_ + 1);
  // The cells are saved row by row, and close() reads them back with a single running index, so
  // both loops must keep the same order. Saving has to come before the blanking below.
  saved_.reserve(rows_ * cols_);
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) saved_.push_back(console_.grid().at(top_ + r, left_ + c));
  saved_cursor_row_ = console_.cursor_row();
  saved_cursor_col_ = console_.cursor_col();
  console_.blank(top_, left_, top_ + rows_ - 1, left_ + cols_ - 1, attr_);
}

Window::~Window() { close(); }

// Runs once; later calls, including the destructor's, return at once. Each window puts back the
// cells as they were when it was constructed, so overlapping windows must be closed in the reverse
// order of opening, or an older picture overwrites a newer one. After closing, the drawing methods
// do nothing.
void Window::close() {
  if (!open_) return;
  open_ = false;
  size_t k = 0;
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) console_.grid().at(top_ + r, left_ + c) = saved_[k++];
  // A saved cursor row of 0 stands for a hidden cursor.
  if (saved_cursor_row_ == 0)
    console_.hide_cursor();
  else
    console_.cursor(saved_cursor_row_, saved_cursor_col_);
}

// Clips character by character: a row outside the window drops the whole string, while a column
// left of it drops only the leading characters. "ABCD" at column -1 loses A and B and shows C in
// column 1. attr is an int so that -1 can mean "keep the colour" without taking up a real colour
// value.
void Window::put(int row, int col, std::string_view s, int attr) {
  if (!open_ || row < 1 || row > rows_) return;
  for (size_t i = 0; i < s.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (c > cols_) break;
    if (c < 1) continue;
    Cell& cell = console_.grid().at(top_ + row - 1, left_ + c - 1);
    cell.ch = static_cast<uint8_t>(s[i]);
    if (attr >= 0) cell.attr = static_cast<uint8_t>(attr);
  }
}

void Window::text(int row, int col, std::string_view s) { put(row, col, s, -1); }
void Window::text(int row, int col, std::string_view s, uint8_t attr) { put(row, col, s, attr); }

void Window::box(int r1, int c1, int r2, int c2, Frame frame) { box(r1, c1, r2, c2, frame, attr_); }

void Window::box(int r1, int c1, int r2, int c2, Frame frame, uint8_t attr) {
  if (!open_) return;
  // Clipping moves the corners rather than cutting lines off, so a box reaching past the window is
  // still drawn closed, with its side on the window's edge.
  r1 = std::max(r1, 1);
  c1 = std::max(c1, 1);
  r2 = std::min(r2, rows_);
  c2 = std::min(c2, cols_);
  console_.box(top_ + r1 - 1, left_ + c1 - 1, top_ + r2 - 1, left_ + c2 - 1, frame, attr);
}

void Window::frame(Frame frame) {
  // The style is remembered for separator(), so frame() has to be called first for a separator to
  // get joined ends.
  frame_ = frame;
  has_frame_ = true;
  box(1, 1, rows_, cols_, frame);
}

void Window::separator(int row) {
  std::string line(cols_, static_cast<char>(0xC4));
  // Without a frame the line runs plain from edge to edge. The constructor keeps cols_ at 1 or
  // more, so front() and back() exist.
  if (has_frame_) {
    bool dbl = frame_ == Frame::kDouble;
    line.front() = static_cast<char>(dbl ? 0xC7 : 0xC3);
    line.back() = static_cast<char>(dbl ? 0xB6 : 0xB4);
  }
  put(row, 1, line, attr_);
}

void Window::paint(int r1, int c1, int r2, int c2, uint8_t attr) {
  if (!open_) return;
  r1 = std::max(r1, 1);
  c1 = std::max(c1, 1);
  r2 = std::min(r2, rows_);
  c2 = std::min(c2, cols_);
  console_.paint(top_ + r1 - 1, left_ + c1 - 1, top_ + r2 - 1, left_ + c2 - 1, attr);
}

void Window::blank(int r1, int c1, int r2, int c2) { blank(r1, c1, r2, c2, attr_); }

void Window::blank(int r1, int c1, int r2, int c2, uint8_t attr) {
  if (!open_) return;
  r1 = std::max(r1, 1);
  c1 = std::max(c1, 1);
  r2 = std::min(r2, rows_);
  c2 = std::min(c2, cols_);
  console_.blank(top_ + r1 - 1, left_ + c1 - 1, top_ + r2 - 1, left_ + c2 - 1, attr);
}

void Window::show(int row, int col, const Var& v, const Picture& p) {
  put(row, col, p.Format(v), -1);
}

void Window::show(int row, int col, const Var& v, const Picture& p, uint8_t attr) {
  put(row, col, p.Format(v), attr);
}

int Window::add(std::unique_ptr<Field> f) {
  // The size after the push is the new field's 1-based number, hence the n - 1 wherever fields_ is
  // indexed. The fields are held by pointer, so a Field keeps its address when the vector grows.
  fields_.push_back(std::move(f));
  return static_cast<int>(fields_.size());
}

int Window::entry(int row, int col, Var v, Picture p, std::string help_id, uint8_t attr) {
  auto f = std::make_unique<Field>();
  f->kind = Field::kEntry;
  f->row = row;
  f->col = col;
  f->var = v;
  // A pattern's length overrides any width given with it. This must be settled before Format() and
  // before editing, where EditModel indexes the pattern with every position below the width.
  if (p.kind == Picture::kPattern) p.width = static_cast<int>(p.pattern.size());
  f->pic = std::move(p);
  f->help = std::move(help_id);
  f->attr = attr ? attr : attr_;
  f->text = f->pic.Format(f->var);
  int n = add(std::move(f));
  draw_field(n);
  return n;
}

int Window::empty(int row, int col) {
  auto f = std::make_unique<Field>();
  f->kind = Field::kEmpty;
  f->row = row;
  f->col = col;
  return add(std::move(f));
}

int Window::keywait(int row, int col) {
  auto f = std::make_unique<Field>();
  f->kind = Field::kKeywait;
  f->row = row;
  f->col = col;
  return add(std::move(f));
}

int Window::menu(std::vector<MenuItem> items, uint8_t bar_attr, uint8_t item_attr, int desc_row,
                 int desc_col) {
  auto f = std::make_unique<Field>();
  f->kind = Field::kMenu;
  f->bar_attr = bar_attr;
  f->desc_row = desc_row;
  f->desc_col = desc_col;
  for (MenuItem& item : items) {
    if (item_attr)
      put(item.row, item.col, item.text, item_attr);
    else
      put(item.row, item.col, item.text, -1);
    std::vector<uint8_t> colours;
    // The colours are read back from the screen after the text is written and before the bar is
    // drawn. This way they hold item_attr or the area painted beforehand, and not the bar's
    // colour.
    for (size_t i = 0; i < item.text.size(); ++i)
      colours.push_back(cell_attr(item.row, item.col + i));
    f->item_colours.push_back(std::move(colours));
    // The longest description sets the width to which all are padded, so a short one wipes out
    // what a longer one left behind.
    f->desc_width = std::max(f->desc_width, static_cast<int>(item.description.size()));
  }
  f->items = std::move(items);
  if (!f->items.empty()) {
    f->row = f->items[0].row;
    f->col = f->items[0].col;
  }
  int n = add(std::move(f));
  draw_field(n);
  return n;
}

int Window::list(int row, int col, int width, int rows, uint8_t bar_attr) {
  auto f = std::make_unique<Field>();
  f->kind = Field::kList;
  f->row = row;
  f->col = col;
  f->width = width;
  f->rows = rows;
  f->bar_attr = bar_attr;
  // Nothing is drawn yet: filled is 0, and the bar appears once set_filled() reports rows.
  return add(std::move(f));
}

int Window::field_count() const { return static_cast<int>(fields_.size()); }

void Window::set_help(int n, std::string help_id) {
  if (n >= 1 && n <= field_count()) fields_[n - 1]->help = std::move(help_id);
}

std::string Window::screen_value(int n) const {
  if (n < 1 || n > field_count()) return "";
  return fields_[n - 1]->text;
}

void Window::set_screen_value(int n, std::string_view text) {
  if (n < 1 || n > field_count() || fields_[n - 1]->kind != Field::kEntry) return;
  Field& f = *fields_[n - 1];
  // The text is brought to exactly the picture's width because run_entry() addresses it by screen
  // position.
  f.text = Fit(std::string(text), f.pic.width);
  draw_field(n);
}

uint8_t Window::cell_attr(int row, int col) const {
  if (row < 1 || row > rows_ || col < 1 || col > cols_) return attr_;
  return console_.grid().at(top_ + row - 1, left_ + col - 1).attr;
}

void Window::draw_field(int n) {
  Field& f = *fields_[n - 1];
  switch (f.kind) {
    case Field::kEntry:
      put(f.row, f.col, f.text, f.attr);
      break;
    case Field::kMenu:
      draw_menu_bar(f);
      break;
    case Field::kList:
      draw_list_bar(f);
      break;
    default:
      break;
  }
}

void Window::draw_menu_bar(Field& f) {
  if (f.items.empty()) return;
  // Callers may set any choice; it is brought into range here, before it is used as an index.
  f.choice = std::clamp(f.choice, 1, static_cast<int>(f.items.size()));
  // Only colours change when the bar moves, since the characters are already on screen. The old
  // item is uncovered first, and nothing is restored if the bar stays where it is.
  if (f.barred_item && f.barred_item != f.choice) {
    const MenuItem& old = f.items[f.barred_item - 1];
    const auto& colours = f.item_colours[f.barred_item - 1];
    for (size_t i = 0; i < colours.size(); ++i) paint_cell(old.row, old.col + i, colours[i]);
  }
  const MenuItem& item = f.items[f.choice - 1];
  for (size_t i = 0; i < item.text.size(); ++i) paint_cell(item.row, item.col + i, f.bar_attr);
  f.barred_item = f.choice;
  if (f.desc_row) put(f.desc_row, f.desc_col, Fit(item.description, f.desc_width), -1);
}

void Window::draw_list_bar(Field& f) {
  // The covered row gets its colours back before new ones are saved. In the other order, redrawing
  // the bar on the same row would save the bar's own colour as the row's, and the bar could not be
  // removed afterwards.
  if (f.barred_row) {
    for (int i = 0; i < static_cast<int>(f.under_bar.size()); ++i)
      paint_cell(f.row + f.barred_row - 1, f.col + i, f.under_bar[i]);
    f.barred_row = 0;
  }
  // With no filled rows the old bar has been taken away and no new one is drawn.
  if (f.filled <= 0) return;
  f.bar = std::clamp(f.bar, 1, std::min(f.filled, f.rows));
  int r = f.row + f.bar - 1;
  f.under_bar.clear();
  for (int i = 0; i < f.width; ++i) {
    f.under_bar.push_back(cell_attr(r, f.col + i));
    paint_cell(r, f.col + i, f.bar_attr);
  }
  f.barred_row = f.bar;
}

void Window::paint_cell(int row, int col, uint8_t attr) {
  if (!open_ || row < 1 || row > rows_ || col < 1 || col > cols_) return;
  console_.grid().at(top_ + row - 1, left_ + col - 1).attr = attr;
}

void Window::select(int n) {
  // field_ is the field the last accept() ended on, so select(0) after a completed entry returns
  // to that entry instead of going on to the next. Before the first accept() field_ is 0 and next_
  // stays as it is. The range is checked in accept().
  if (n == 0) n = field_ ? field_ : next_;
  next_ = n;
}

void Window::update() {
  for (int n = 1; n <= field_count(); ++n) update(n);
}

void Window::display() {
  for (int n = 1; n <= field_count(); ++n) display(n);
}

void Window::update(int n) {
  if (n < 1 || n > field_count()) return;
  Field& f = *fields_[n - 1];
  if (f.kind == Field::kEntry) f.pic.Store(f.text, f.var);
}

void Window::display(int n) {
  if (n < 1 || n > field_count()) return;
  Field& f = *fields_[n - 1];
  if (f.kind != Field::kEntry) return;
  // The field's text is rebuilt from the variable, so anything typed but not stored is lost.
  f.text = f.pic.Format(f.var);
  draw_field(n);
}

Window::Field* Window::first_of(int kind) const {
  // The methods for a choice, a bar or filled rows name no field, so they act on the first menu or
  // list added to the window.
  for (const auto& f : fields_)
    if (f->kind == kind) return f.get();
  return nullptr;
}

void Window::set_choice(int n) {
  if (Field* f = first_of(Field::kMenu)) {
    f->choice = n;
    // Drawing clamps the choice, so choice_ is copied only afterwards.
    draw_menu_bar(*f);
    choice_ = f->choice;
  }
}

int Window::bar() const {
  Field* f = first_of(Field::kList);
  return f ? f->bar : 0;
}

void Window::set_bar(int row) {
  if (Field* f = first_of(Field::kList)) {
    f->bar = std::max(row, 1);
    // While no rows are filled the upper limit is left open, so a bar can be set ahead of the
    // rows. set_bar(5) followed by set_filled(3) ends on row 3, because drawing clamps it.
    if (f->filled > 0) f->bar = std::min(f->bar, std::min(f->filled, f->rows));
    draw_list_bar(*f);
  }
}

void Window::set_filled(int rows) {
  if (Field* f = first_of(Field::kList)) {
    f->filled = std::clamp(rows, 0, f->rows);
    draw_list_bar(*f);
  }
}

int Window::filled() const {
  Field* f = first_of(Field::kList);
  return f ? f->filled : 0;
}

// --------------------------------------------------------------- accept()

int Window::next_key(const Field& f) {
  for (;;) {
    int k = console_.get_key();
    // The alerts are tested before any key is handled or translated, so an alerted F1 or
    // Ctrl-Enter reaches the caller unchanged. The return value does not tell whether the key was
    // alerted, so the field runners test again. A Ctrl-Enter turned into Enter therefore counts as
    // alerted when Enter is.
    if (alerts_.count(k)) return k;
    if (k == kF1) {
      console_.help(!f.help.empty() ? f.help : help_id_);
      continue;
    }
    // Ctrl-Enter and Ctrl-Esc are keys of their own only when alerted.
    if (k == kCtrlEnter) return kEnter;
    if (k == kCtrlEsc) return kEsc;
    return k;
  }
}

void Window::accept() {
  int count = field_count();
  // Stays 0 unless the field that ends this accept is a menu or a list.
  choice_ = 0;
  if (count == 0) {
    // A window without fields: the accept is a wait for one key.
    Field none;
    // The blank Field has no help id, so F1 falls back to the window's.
    field_ = 0;
    key_ = next_key(none);
    return;
  }
  // select() stores any number, so it is brought into range here.
  int n = std::clamp(next_, 1, count);
  // The key that brought the cursor to field n: the key that ended the
  // previous accept (Enter for the first one).
  int reach = key_ ? key_ : kEnter;
  for (;;) {
    Field& f = *fields_[n - 1];
    field_ = n;
    Step step = run(f, reach);
    // The cursor an entry showed goes with it; a list leaves the cursor
    // to its owner (the locator's place).
    if (step.kind != Step::kBack && f.kind == Field::kEntry) console_.hide_cursor();
    if (step.kind == Step::kAlert) {
      key_ = step.key;
      next_ = n;
      if (f.kind == Field::kMenu) choice_ = f.choice;
      if (f.kind == Field::kList) choice_ = f.bar;
      return;
    }
    if (step.kind == Step::kComplete) {
      key_ = step.key;
      bool stays = f.kind == Field::kMenu || f.kind == Field::kList;
      // With 5 fields, completing entry 3 makes the next start 4, and completing 5 leaves it at 5.
      // A menu or list keeps its own number, so the caller can act on the choice and come straight
      // back.
      next_ = stays ? n : std::min(n + 1, count);
      if (f.kind == Field::kMenu) choice_ = f.choice;
      if (f.kind == Field::kList) choice_ = f.bar;
      return;
    }
    // Going back.
    if (n == 1) {
      if (step.key == kEsc) {
        // The hiding above leaves out steps back, so an entry that ends the accept this way has to
        // hide its cursor here.
        if (f.kind == Field::kEntry) console_.hide_cursor();
        key_ = kEsc;
        next_ = 1;
        return;
      }
      // Field 1 is run afresh, so an entry starts again at its first character, and the next typed
      // one replaces the value.
      reach = step.key;
      continue;  // Up or Shift-Tab on the first field: stay there
    }
    --n;
    // The key travels along for the sake of empty fields. With three fields and field 2 empty, Esc
    // in field 3 leads to field 2, which completes at once: field() is 2 and key() is Esc.
    reach = step.key;
  }
}

Window::Step Window::run(Field& f, int reach) {
  switch (f.kind) {
    case Field::kEmpty:
      return {Step::kComplete, reach};
    case Field::kKeywait: {
      console_.hide_cursor();
      int k = next_key(f);
      return {alerts_.count(k) ? Step::kAlert : Step::kComplete, k};
    }
    case Field::kMenu:
      return run_menu(f);
    case Field::kList:
      return run_list(f);
    case Field::kEntry:
      return run_entry(f);
  }
  return {Step::kComplete, reach};
}

namespace {

// The item nearest to `from` in the direction of an arrow key; 0 if none.
int NearestItem(const std::vector<MenuItem>& items, int from, int key) {
  // from is 1-based and must name an existing item. run_menu() draws the bar before each key,
  // which clamps the choice.
  const MenuItem& a = items[from - 1];
  int best = 0;
  long best_cost = 0;
  for (int i = 1; i <= static_cast<int>(items.size()); ++i) {
    if (i == from) continue;
    const MenuItem& b = items[i - 1];
    int dr = b.row - a.row, dc = b.col - a.col;
    // The cost is the distance in the arrow's direction plus a weighted sideways offset: columns
    // count double for Up and Down, rows eightfold for Left and Right. For Right, an item 15
    // columns away in the same row costs 15 and beats one 10 columns away a row lower, which costs
    // 10 + 8 = 18.
    long cost;
    switch (key) {
      case kUp:
        if (dr >= 0) continue;
        cost = -dr + 2L * std::abs(dc);
        break;
      case kDown:
        if (dr <= 0) continue;
        cost = dr + 2L * std::abs(dc);
        break;
      case kLeft:
        if (dc >= 0) continue;
        cost = -dc + 8L * std::abs(dr);
        break;
      case kRight:
        if (dc <= 0) continue;
        cost = dc + 8L * std::abs(dr);
        break;
      default:
        return 0;
    }
    // The strict comparison lets the item added earlier win a tie.
    if (!best || cost < best_cost) {
      best = i;
      best_cost = cost;
    }
  }
  return best;
}

}  // namespace

Window::Step Window::run_menu(Field& f) {
  console_.hide_cursor();
  // With no item to put the bar on, any key ends the field, and the code below can rely on a valid
  // choice.
  if (f.items.empty()) {
    int k = next_key(f);
    if (alerts_.count(k)) return {Step::kAlert, k};
    return {k == kEsc ? Step::kBack : Step::kComplete, k};
  }
  for (;;) {
    draw_menu_bar(f);
    int k = next_key(f);
    if (alerts_.count(k)) return {Step::kAlert, k};
    switch (k) {
      case kEnter:
        return {Step::kComplete, kEnter};
      case kEsc:
        return {Step::kBack, kEsc};
      case kUp:
      case kDown:
      case kLeft:
      case kRight:
        // A result of 0 means there is no item that way, and the bar stays.
        if (int to = NearestItem(f.items, f.choice, k)) f.choice = to;
        break;
      case kHome:
      case kCtrlHome:
        f.choice = 1;
        break;
      case kEnd:
      case kCtrlEnd:
        f.choice = static_cast<int>(f.items.size());
        break;
      default:
        break;
    }
  }
}

Window::Step Window::run_list(Field& f) {
  for (;;) {
    draw_list_bar(f);
    int k = next_key(f);
    if (alerts_.count(k)) return {Step::kAlert, k};
    if (k == kEsc) return {Step::kBack, kEsc};
    // An arrow that cannot move the bar falls through and completes the field, so the list's owner
    // can scroll. With 3 of 10 rows filled and the bar on row 3, Down completes with bar 3. With
    // no rows filled, both arrows complete.
    if (k == kUp && f.bar > 1 && f.filled > 0) {
      --f.bar;
      continue;
    }
    if (k == kDown && f.bar < std::min(f.filled, f.rows)) {
      ++f.bar;
      continue;
    }
    return {Step::kComplete, k};
  }
}

namespace {

// The editable characters of an entry and where they sit on the screen:
// every position for text, numbers and dates; the '#' positions of a
// pattern.
struct EditModel {
  // For the pattern "##/##" this is 0, 1, 3, 4. The user edits four characters in a row, and the
  // slash is neither edited nor overwritten.
  std::vector<int> where;  // screen offset of each editable character

  explicit EditModel(const Picture& p) {
    for (int i = 0; i < p.width; ++i)
      if (p.kind != Picture::kPattern || p.pattern[i] == '#') where.push_back(i);
  }
  int size() const { return static_cast<int>(where.size()); }
  std::string take(const std::string& screen) const {
    std::string s;
    for (int w : where) s += screen[w];
    return s;
  }
  // s must hold at least size() characters. The editing code keeps it at exactly that length by
  // pairing each insertion with a removal and each removal with a blank at the end.
  void put(std::string& screen, const std::string& s) const {
    for (int i = 0; i < size(); ++i) screen[where[i]] = s[i];
  }
};

// Judges single characters only, so a number may get a second sign or point while being typed. The
// value as a whole is judged by Store() when the field completes.
bool Accepts(const Picture& p, int key) {
  if (!IsTyped(key)) return false;
  char c = static_cast<char>(key);
  switch (p.kind) {
    case Picture::kText:
      return true;
    case Picture::kNumber:
      return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    case Picture::kDate:
      return (c >= '0' && c <= '9') || c == '/';
    case Picture::kPattern:
      return (c >= '0' && c <= '9') || c == ' ';
  }
  return false;
}

}  // namespace

Window::Step Window::run_entry(Field& f) {
  const Picture& p = f.pic;
  // Taken before a number is moved to the left, so Esc restores the aligned form. It is the screen
  // value and not the variable: text kept after an alerted key becomes the original of the next
  // accept.
  const std::string original = f.text;
  EditModel model(p);
  // A number is edited left-aligned as typed and shown right-aligned again
  // when the field is left.
  if (p.kind == Picture::kNumber) f.text = Fit(Trim(f.text), p.width);
  std::string s = model.take(f.text);
  int pos = 0;
  // True until the first edit or cursor movement; while it holds, a typed character clears the old
  // value first.
  bool fresh = true;
  auto refresh = [&] {
    model.put(f.text, s);
    put(f.row, f.col, f.text, f.attr);
    // Past the last editable character the cursor goes just behind the field, but no further than
    // the window's last column. For an 8-wide field at column 10 of a 15-column window, the offset
    // 8 is cut to 5, which is column 15.
    int off = pos < model.size() ? model.where[pos] : p.width;
    console_.cursor(top_ + f.row - 1, left_ + f.col - 1 + std::min(off, cols_ - f.col));
  };
  auto leave_back = [&](bool keep) {
    // A value that Normalize() refuses is replaced by the original. The variable is not written on
    // the way back.
    std::optional<std::string> n = keep ? p.Normalize(f.text) : std::nullopt;
    f.text = n ? *n : original;
    put(f.row, f.col, f.text, f.attr);
  };
  for (;;) {
    refresh();
    int k = next_key(f);
    if (alerts_.count(k)) {
      model.put(f.text, s);
      return {Step::kAlert, k};
    }
    if (Accepts(p, k)) {
      char c = static_cast<char>(p.upper ? UpperPc(static_cast<uint8_t>(k)) : k);
      if (fresh) {
        s.assign(model.size(), ' ');
        pos = 0;
        fresh = false;
      }
      if (pos >= model.size()) {
        console_.beep();
      } else if (console_.insert_mode() && p.kind != Picture::kPattern) {
        // Inserting pushes the last character out, so it is allowed only when that one is blank.
        // In a 5-wide field, X inserted at position 1 turns "AB   " into "AXB  ". Patterns always
        // overwrite, so their digits keep their places.
        if (s.back() != ' ') {
          console_.beep();  // no room left to insert
        } else {
          s.insert(s.begin() + pos, c);
          s.pop_back();
          ++pos;
        }
      } else {
        s[pos++] = c;
      }
      continue;
    }
    if (IsTyped(k)) {
      console_.beep();  // a character the picture does not take
      continue;
    }
    switch (k) {
      case kEnter:
      case kTab:
      case kDown: {
        model.put(f.text, s);
        if (!p.Store(f.text, f.var)) {
          console_.beep();
          // The refused value stays for correction, and the next typed character must not wipe it.
          fresh = false;
          continue;
        }
        // The text is formatted again from the variable, so the screen shows the stored value in
        // the picture's own form.
        f.text = p.Format(f.var);
        put(f.row, f.col, f.text, f.attr);
        return {Step::kComplete, k};
      }
      case kUp:
      case kShiftTab:
        model.put(f.text, s);
        leave_back(true);
        return {Step::kBack, k};
      case kEsc:
        leave_back(false);
        return {Step::kBack, kEsc};
      case kLeft:
        if (pos > 0) --pos;
        break;
      case kRight:
        if (pos < model.size()) ++pos;
        break;
      case kHome:
        pos = 0;
        break;
      case kEnd: {
        size_t last = s.find_last_not_of(' ');
        // The cursor goes behind the last non-blank character: to 2 for "AB   ", and to 0 when all
        // is blank.
        pos = last == std::string::npos ? 0 : std::min<int>(last + 1, model.size());
        break;
      }
      case kBackspace:
        if (pos > 0) {
          // The characters behind move up through the editable positions only. In "##/##",
          // Backspace after the 1 of "12/34" gives "23/4 ".
          s.erase(s.begin() + pos - 1);
          s.push_back(' ');
          --pos;
        }
        break;
      case kDel:
        if (pos < model.size()) {
          s.erase(s.begin() + pos);
          s.push_back(' ');
        }
        break;
      case kIns:
        console_.set_insert_mode(!console_.insert_mode());
        break;
      default:
        // Continues the loop instead of breaking, so an ignored key leaves fresh as it was, and
        // typing can still replace the whole value.
        continue;  // keys without a meaning here are ignored
    }
    fresh = false;
  }
}

}  // namespace inv::ui
