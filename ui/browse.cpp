#include "ui/browse.h"

#include <algorithm>
#include <utility>

namespace inv::ui {

namespace {

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The window colour with foreground and background swapped (blink and
// brightness dropped): white on blue gets a blue on grey bar.
uint8_t InvertedColour(uint8_t attr) {
  return static_cast<uint8_t>(((attr & 0x07) << 4) | ((attr >> 4) & 0x07));
}

}  // namespace

BrowseTable::BrowseTable(Console& console, FileBase& file, int16_t& action, BrowseDef def)
    : console_(console),
      file_(file),
      action_(action),
      def_(std::move(def)),
      saved_request_(action) {
  if (def_.bar_attr == 0) def_.bar_attr = InvertedColour(def_.attr);
}

BrowseTable::~BrowseTable() = default;

void BrowseTable::run() {
  open();
  while (cycle()) {
  }
  window_.reset();
}

// ------------------------------------------------------------- reading

bool BrowseTable::in_range() { return !def_.in_range || def_.in_range(); }

bool BrowseTable::read_next() {
  ++reads_;
  if (file_.next()) {
    cursor_ = file_.record_number();
    return true;
  }
  cursor_ = 0;
  return false;
}

bool BrowseTable::read_previous() {
  ++reads_;
  if (file_.previous()) {
    cursor_ = file_.record_number();
    return true;
  }
  cursor_ = 0;
  return false;
}

bool BrowseTable::read_number(int64_t recno) {
  ++reads_;
  return file_.get_number(recno);
}

void BrowseTable::position_first() {
  cursor_ = 0;
  if (def_.first)
    def_.first();
  else
    file_.set(def_.key);
}

void BrowseTable::position_last() {
  cursor_ = 0;
  if (def_.last)
    def_.last();
  else
    file_.set(def_.key);
}

// Makes the file's cursor sit on record `recno`, so that next() reads the
// record after it and previous() the one before: its own place in the key
// order, also among records that share its key value. Unless the cursor
// already sat there, the buffer then holds the record. false when the
// record is gone or no longer belongs to the part of the file shown.
bool BrowseTable::seek_to(int64_t recno) {
  if (cursor_ == recno && recno != 0) return true;
  cursor_ = 0;
  if (!read_number(recno) || !in_range()) return false;
  file_.set_at_record(def_.key, recno);
  cursor_ = recno;
  return true;
}

// ------------------------------------------------------------- drawing

std::string BrowseTable::render() {
  if (def_.row) def_.row();
  std::string line(static_cast<size_t>(def_.page_width), ' ');
  for (const BrowseColumn& c : def_.columns) {
    std::string value = c.picture.Format(c.var);
    int at = c.col - def_.page_col;
    for (size_t i = 0; i < value.size(); ++i) {
      int pos = at + static_cast<int>(i);
      if (pos >= 0 && pos < def_.page_width) line[static_cast<size_t>(pos)] = value[i];
    }
  }
  return line;
}

void BrowseTable::draw_row(int row, const std::string& text) {
  window_->text(def_.page_row + row - 1, def_.page_col, text);
}

void BrowseTable::blank_row(int row) {
  draw_row(row, std::string(static_cast<size_t>(def_.page_width), ' '));
}

void BrowseTable::draw_locator() {
  if (!def_.locator) return;
  const BrowseLocator& loc = *def_.locator;
  std::string shown = locator_text_;
  shown.resize(static_cast<size_t>(loc.width), ' ');
  window_->text(loc.row, loc.col, shown);
  console_.cursor(window_->top() + loc.row - 1,
                  window_->left() + loc.col - 1 + static_cast<int>(locator_text_.size()));
}

void BrowseTable::sync_bar() {
  int filled = static_cast<int>(page_.size());
  bar_ = std::clamp(bar_, 1, std::max(1, filled));
  window_->set_filled(filled);
  window_->set_bar(bar_);
}

// ------------------------------------------------------------- building

void BrowseTable::read_forward(int n, bool first_in_buffer, std::vector<Row>& out) {
  if (first_in_buffer && static_cast<int>(out.size()) < n)
    out.push_back({file_.record_number(), render()});
  while (static_cast<int>(out.size()) < n && read_next() && in_range())
    out.push_back({file_.record_number(), render()});
}

std::vector<BrowseTable::Row> BrowseTable::read_last_page() {
  position_last();
  std::vector<Row> rows;
  while (static_cast<int>(rows.size()) < def_.page_rows && read_previous() && in_range())
    rows.push_back({file_.record_number(), render()});
  std::reverse(rows.begin(), rows.end());
  return rows;
}

// Makes `rows` the page: the page memory, the rows drawn, the bar on the
// wanted record (else on its row), the rows below the last one blank.
void BrowseTable::show(std::vector<Row> rows) {
  page_.clear();
  for (size_t i = 0; i < rows.size(); ++i) {
    page_.push_back(rows[i].recno);
    draw_row(static_cast<int>(i) + 1, rows[i].text);
    if (wanted_ != 0 && rows[i].recno == wanted_) bar_ = static_cast<int>(i) + 1;
  }
  for (int r = static_cast<int>(rows.size()) + 1; r <= def_.page_rows; ++r) blank_row(r);
  file_.clear();
  sync_bar();
}

// The page from the current position: the record in the buffer (when
// first_in_buffer) or the next one read, and those after it; the last page
// of the file when fewer than a page follow.
void BrowseTable::build_from_position(bool first_in_buffer) {
  std::vector<Row> rows;
  read_forward(def_.page_rows, first_in_buffer, rows);
  if (static_cast<int>(rows.size()) < def_.page_rows) rows = read_last_page();
  show(std::move(rows));
}

void BrowseTable::build_first() {
  if (def_.list) {
    bar_ = 1;
    list_show(1);
    return;
  }
  position_first();
  std::vector<Row> rows;
  read_forward(def_.page_rows, false, rows);
  show(std::move(rows));  // fewer than a page from the start: that is all there is
}

void BrowseTable::build_last() {
  if (def_.list) {
    list_show(def_.list->count());
    bar_ = static_cast<int>(page_.size());
    sync_bar();
    return;
  }
  show(read_last_page());
  bar_ = static_cast<int>(page_.size());
  sync_bar();
}

// The page from the first record not less than the key fields in the
// buffer, with the bar on it; the last record when there is none.
void BrowseTable::build_at_key() { build_at_record(0); }

// The page from record `recno`, whose key fields are in the buffer, with
// the bar on it: its own place among records with the same key value. When
// the record is gone or no longer has those key values, the page starts at
// the first record after its place; 0 starts before all records with that
// key value.
void BrowseTable::build_at_record(int64_t recno) {
  if (def_.list) {
    list_around(recno);
    return;
  }
  // Record numbers are whole numbers: the place right after record
  // recno - 1 with these key values is right before record recno.
  file_.set_at_record(def_.key, std::max<int64_t>(recno - 1, 0));
  cursor_ = 0;
  if (read_next() && in_range()) {
    wanted_ = file_.record_number();
    build_from_position(true);
  } else {
    build_last();
  }
}

// The file's cursor sits at a place in the order (on a record, or where a
// deleted record was): the page shows up to `above` records before that
// place, then what follows it, so that the bar can stay on its row.
void BrowseTable::build_around_place(int above) {
  cursor_ = 0;
  int got = 0;
  bool stopped = false;
  while (got < above) {
    if (!read_previous() || !in_range()) {
      stopped = true;
      break;
    }
    ++got;
  }
  // After a failed step the next read is the first record (or the first in
  // range); after full steps the buffer holds the top record itself.
  build_from_position(got > 0 && !stopped);
}

void BrowseTable::build_around(int64_t recno) {
  if (def_.list) {
    list_around(recno);
    return;
  }
  wanted_ = recno;
  cursor_ = 0;  // position afresh: the buffer must hold the record
  // Among records that share its key value, positioning by the key alone
  // would start at the first of them: the cursor is put on the record
  // itself.
  if (recno == 0 || !seek_to(recno)) {
    build_first();
    return;
  }
  if (bar_ <= 1) {
    build_from_position(true);  // the record heads the page
    return;
  }
  // Stepping back from the record reads the rows above it.
  build_around_place(bar_ - 1);
}

// After a record of the page vanished: the page again from the first of
// its records that still exists, kept on its row; the first page when none.
void BrowseTable::rebuild_in_place() {
  if (def_.list) {
    list_reload();
    return;
  }
  for (size_t i = 0; i < page_.size(); ++i) {
    cursor_ = 0;  // the buffer must hold the record for a page it heads
    if (!seek_to(page_[i])) continue;
    if (i == 0)
      build_from_position(true);
    else
      build_around_place(static_cast<int>(i));
    return;
  }
  build_first();
}

// ------------------------------------------------------------- the table

void BrowseTable::open() {
  saved_request_ = action_;
  window_.emplace(console_, def_.rows, def_.cols, def_.top, def_.left, def_.attr, def_.help_id);
  Window& w = *window_;
  if (def_.frame) w.frame(*def_.frame);
  for (int r : def_.separators) w.separator(r);
  for (const BrowseText& t : def_.texts) w.text(t.row, t.col, t.text);
  w.empty(def_.empty_row, def_.empty_col);
  page_field_ =
      w.list(def_.page_row, def_.page_col, def_.page_width, def_.page_rows, def_.bar_attr);
  console_.hide_cursor();
  bar_ = 1;
  top_ = 1;
  last_key_ = 0;
  done_ = false;
  draw_locator();
  if (def_.list && def_.load) def_.load();
  if (saved_request_ == kLookup && !def_.list) {
    build_at_key();
    if (!page_.empty()) read_under_bar();
  } else {
    build_first();
    if (saved_request_ == kLookup && !page_.empty()) read_under_bar();
  }
}

bool BrowseTable::read_under_bar() {
  if (page_.empty()) return false;
  bar_ = std::clamp(bar_, 1, static_cast<int>(page_.size()));
  return read_number(page_[static_cast<size_t>(bar_ - 1)]);
}

// A record holding a value its field cannot take (written by another
// tool) is shown like the others; opening it says so first (error 13), and
// Enter goes on into the form.
void BrowseTable::report_unfit() {
  if (file_.unfit()) ui::StopWindow(console_, ErrorText(kInvalidData));
}

void BrowseTable::call_form(int16_t request) {
  action_ = request;
  if (def_.form) def_.form();
  if (action_ == kDone) after_form(request);
  // The form may have read the file in key order (a printout from it): the
  // cursor no longer sits where the page left it.
  cursor_ = 0;
  console_.hide_cursor();
  draw_locator();
}

void BrowseTable::run_each_pass() {
  if (!def_.each_pass) return;
  def_.each_pass();
  cursor_ = 0;  // the hook may have read the file
}

bool BrowseTable::cycle() {
  if (done_) return false;
  action_ = saved_request_;
  wanted_ = 0;
  run_each_pass();
  if (page_.empty()) {
    // The page is empty, but another station may have added records since
    // it was built: the first page is read again (one positioned read when
    // the file is still empty) before the add form is called.
    build_first();
    if (page_.empty()) {
      if (def_.when_empty) {
        if (!def_.when_empty()) return false;
        build_first();
      } else {
        if (!def_.form) return false;
        file_.clear();
        call_form(kAdd);
        build_first();
        if (page_.empty()) return false;
      }
      run_each_pass();  // the pass goes on after what the empty case did
      action_ = saved_request_;
    }
    bar_ = 1;
    sync_bar();
  }
  Window& w = *window_;
  w.clear_alerts();
  w.alert(kCtrlEsc);
  w.alert(kCtrlEnter);
  for (const BrowseKey& k : def_.keys) w.alert(k.key);
  w.select(page_field_);
  w.accept();
  const int field = w.field();
  const int key = w.key();
  last_key_ = key;
  if (field == page_field_) bar_ = w.bar();
  if (def_.ignore_key && def_.ignore_key(key)) return true;

  for (const BrowseKey& k : def_.keys) {
    if (key != k.key) continue;
    if (field == page_field_) read_under_bar();
    k.call();
    console_.hide_cursor();
    // The page from the record current after the call, at its own place
    // among equal key values.
    build_at_record(file_.record_number());
    draw_locator();
    return true;
  }
  if (key == kCtrlEsc) return false;
  if (field != page_field_) {
    if (key == kCtrlEnter) {
      w.update();
      return true;
    }
    return key != kEsc;
  }
  page_key(key);
  return !done_;
}

void BrowseTable::locate(int key) {
  if (!def_.locator || def_.list) return;
  const BrowseLocator& loc = *def_.locator;
  const bool typed = IsTyped(key);
  if (typed) {
    if (static_cast<int>(locator_text_.size()) < loc.width) locator_text_ += static_cast<char>(key);
  } else if (key == kBackspace) {
    if (!locator_text_.empty()) locator_text_.pop_back();
  } else {
    locator_text_.clear();
  }
  draw_locator();
  if (loc.to_key) loc.to_key(TrimRight(locator_text_));
  if (!typed && key != kBackspace) return;
  // More typed characters are waiting: search once they are all in.
  int waiting = console_.peek_key();
  if (IsTyped(waiting) || waiting == kBackspace) return;
  if (locator_text_.empty()) return;
  build_at_key();
  draw_locator();
}

void BrowseTable::page_key(int key) {
  locate(key);
  const int filled = static_cast<int>(page_.size());
  switch (key) {
    case kIns:
      if (!def_.form) return;
      file_.clear();
      call_form(kAdd);
      if (action_ == kDone) build_around(file_.record_number());
      return;
    case kEnter:
    case kCtrlEnter:
      if (!read_under_bar()) {
        if (def_.unreadable && !page_.empty()) def_.unreadable(file_.db().last_error());
        rebuild_in_place();
        return;
      }
      if (key == kEnter && saved_request_ == kLookup) {
        action_ = kDone;
        done_ = true;
        return;
      }
      if (!def_.form) return;
      report_unfit();
      call_form(kChange);
      if (action_ == kDone) build_around(file_.record_number());
      return;
    case kDel: {
      if (!def_.form) return;
      if (!read_under_bar()) {
        if (def_.unreadable && !page_.empty()) def_.unreadable(file_.db().last_error());
        rebuild_in_place();
        return;
      }
      const int64_t deleted = page_[static_cast<size_t>(bar_ - 1)];
      report_unfit();
      call_form(kDelete);
      if (action_ == kDone && def_.list) {
        list_show(top_);  // the bar keeps its row
      } else if (action_ == kDone) {
        // The buffer still holds the deleted record: its key value and its
        // number mark its place, also among equal key values. The page is
        // built from a page's worth of records before that place (the page
        // rule shows the last page near the end); the bar keeps its row.
        file_.set_at_record(def_.key, deleted);
        build_around_place(def_.page_rows);
      }
      return;
    }
    case kDown:
      if (bar_ < filled) {
        ++bar_;
        sync_bar();
      } else {
        scroll_down();
      }
      return;
    case kUp:
      if (bar_ > 1) {
        --bar_;
        sync_bar();
      } else {
        scroll_up();
      }
      return;
    case kPgDn:
      page_down();
      return;
    case kPgUp:
      page_up();
      return;
    case kCtrlPgDn:
      last_page();
      return;
    case kCtrlPgUp:
      build_first();
      bar_ = 1;
      sync_bar();
      return;
    case kEsc:
      done_ = true;
      return;
    default:
      return;
  }
}

// Moves the characters of the page rows [from, from + count) by `by` rows
// (the colours stay: the bar is redrawn by the list field).
void BrowseTable::shift_rows(int from, int count, int by) {
  Grid& g = console_.grid();
  const int top = window_->top() + def_.page_row - 1;  // screen row of page row 1
  const int left = window_->left() + def_.page_col - 1;
  auto move_row = [&](int src) {
    for (int c = 0; c < def_.page_width; ++c)
      g.at(top + src - 1 + by, left + c).ch = g.at(top + src - 1, left + c).ch;
  };
  if (by < 0) {
    for (int r = from; r < from + count; ++r) move_row(r);
  } else {
    for (int r = from + count - 1; r >= from; --r) move_row(r);
  }
}

void BrowseTable::scroll_down() {
  if (def_.list) return list_scroll_down();
  if (page_.empty()) return;
  if (!seek_to(page_.back())) {
    rebuild_in_place();
    return;
  }
  if (!read_next() || !in_range()) {
    file_.clear();
    return;
  }
  Row row{file_.record_number(), render()};
  file_.clear();
  const int filled = static_cast<int>(page_.size());
  if (filled < def_.page_rows) {
    // A record added since the page was built goes below the last row.
    page_.push_back(row.recno);
    draw_row(filled + 1, row.text);
    bar_ = filled + 1;
  } else {
    shift_rows(2, filled - 1, -1);
    page_.erase(page_.begin());
    page_.push_back(row.recno);
    draw_row(filled, row.text);
    bar_ = filled;
  }
  sync_bar();
}

void BrowseTable::scroll_up() {
  if (def_.list) return list_scroll_up();
  if (page_.empty()) return;
  if (!seek_to(page_.front())) {
    rebuild_in_place();
    return;
  }
  if (!read_previous() || !in_range()) {
    file_.clear();
    return;  // nothing precedes, or it cannot be read: the page stays
  }
  Row row{file_.record_number(), render()};
  file_.clear();
  const int filled = static_cast<int>(page_.size());
  const int kept = std::min(filled, def_.page_rows - 1);
  shift_rows(1, kept, +1);
  if (filled == def_.page_rows) page_.pop_back();
  page_.insert(page_.begin(), row.recno);
  draw_row(1, row.text);
  bar_ = 1;
  sync_bar();
}

void BrowseTable::page_down() {
  if (def_.list) return list_page_down();
  if (page_.empty()) return;
  if (!seek_to(page_.back())) {
    rebuild_in_place();
    return;
  }
  if (!read_next() || !in_range()) {
    file_.clear();
    bar_ = static_cast<int>(page_.size());
    sync_bar();
    return;
  }
  build_from_position(true);
}

void BrowseTable::page_up() {
  if (def_.list) return list_page_up();
  if (page_.empty()) return;
  // Positioned afresh even when the cursor sits on the top row already (as
  // after building the last page backwards): rows the file read ahead would
  // be served first and make the next fetch a long one, while a fresh
  // position fetches about a page.
  cursor_ = 0;
  if (!seek_to(page_.front())) {
    rebuild_in_place();
    return;
  }
  std::vector<Row> rows;
  while (static_cast<int>(rows.size()) < def_.page_rows && read_previous() && in_range())
    rows.push_back({file_.record_number(), render()});
  if (rows.empty()) {
    file_.clear();
    bar_ = 1;
    sync_bar();
    return;
  }
  if (static_cast<int>(rows.size()) < def_.page_rows) {
    build_first();  // fewer than a page precede: the previous page is the first
    return;
  }
  std::reverse(rows.begin(), rows.end());
  show(std::move(rows));
}

void BrowseTable::last_page() {
  if (def_.list) return build_last();
  if (page_.empty()) return;
  if (seek_to(page_.back()) && !(read_next() && in_range())) {
    file_.clear();
    bar_ = static_cast<int>(page_.size());  // the last record is on the page
    sync_bar();
    return;
  }
  build_last();
}

// ------------------------------------------------------------- the list source

void BrowseTable::after_form(int16_t request) {
  if (!def_.list) return;
  if (def_.list_written) {
    def_.list_written(request);
  } else if (request == kDelete && def_.list->find_record(file_.record_number()) != 0) {
    def_.list->remove_current();
  }
}

// The page from entry `top` (moved up so that the page is full, never above
// entry 1), each record read again by number; the bar on the wanted record
// when the page shows it, else on its row (the last filled one at most).
void BrowseTable::list_show(size_t top) {
  const MemoryList& list = *def_.list;
  const size_t n = list.count();
  const auto rows = static_cast<size_t>(def_.page_rows);
  if (n >= rows && top + rows - 1 > n) top = n - rows + 1;
  if (n < rows || top < 1) top = 1;
  top_ = top;
  page_.clear();
  for (size_t i = 0; i < rows && top + i <= n; ++i) {
    const int64_t recno = list.at(top + i)->recno;
    page_.push_back(recno);
    if (read_number(recno)) draw_row(static_cast<int>(i) + 1, render());
    if (wanted_ != 0 && recno == wanted_) bar_ = static_cast<int>(i) + 1;
  }
  for (int r = static_cast<int>(page_.size()) + 1; r <= def_.page_rows; ++r) blank_row(r);
  file_.clear();
  sync_bar();
}

// The page with record `recno` on it and the bar on it: the page as it is
// when it holds the record's entry, else the entry on the bar's row. The
// page stays where it is when the list does not have the record.
void BrowseTable::list_around(int64_t recno) {
  const size_t pos = recno == 0 ? 0 : def_.list->find_record(recno);
  if (pos == 0) {
    list_show(top_);
    return;
  }
  wanted_ = recno;
  const auto rows = static_cast<size_t>(def_.page_rows);
  size_t top = top_;
  if (pos < top || pos >= top + rows) {
    const auto above = static_cast<size_t>(std::max(bar_, 1) - 1);
    top = pos > above ? pos - above : 1;
  }
  list_show(top);
}

void BrowseTable::list_reload() {
  if (def_.load) def_.load();
  list_show(top_);
}

void BrowseTable::list_scroll_down() {
  const size_t n = def_.list->count();
  const int filled = static_cast<int>(page_.size());
  const size_t below = top_ + static_cast<size_t>(filled);  // the entry after the page
  if (filled == 0 || below > n) return;
  if (filled < def_.page_rows) {  // the list grew since the page was shown
    list_show(top_);
    bar_ = static_cast<int>(page_.size());
    sync_bar();
    return;
  }
  shift_rows(2, filled - 1, -1);
  ++top_;
  page_.erase(page_.begin());
  const int64_t recno = def_.list->at(below)->recno;
  page_.push_back(recno);
  if (read_number(recno)) draw_row(filled, render());
  file_.clear();
  bar_ = filled;
  sync_bar();
}

void BrowseTable::list_scroll_up() {
  if (page_.empty() || top_ <= 1) return;
  const int filled = static_cast<int>(page_.size());
  const int kept = std::min(filled, def_.page_rows - 1);
  shift_rows(1, kept, +1);
  --top_;
  if (filled == def_.page_rows) page_.pop_back();
  const int64_t recno = def_.list->at(top_)->recno;
  page_.insert(page_.begin(), recno);
  if (read_number(recno)) draw_row(1, render());
  file_.clear();
  bar_ = 1;
  sync_bar();
}

void BrowseTable::list_page_down() {
  if (page_.empty()) return;
  const auto rows = static_cast<size_t>(def_.page_rows);
  if (top_ + rows > def_.list->count()) {  // the last page is shown
    bar_ = static_cast<int>(page_.size());
    sync_bar();
    return;
  }
  list_show(top_ + rows);
}

void BrowseTable::list_page_up() {
  if (page_.empty()) return;
  const auto rows = static_cast<size_t>(def_.page_rows);
  if (top_ <= 1) {
    bar_ = 1;
    sync_bar();
    return;
  }
  list_show(top_ > rows ? top_ - rows : 1);
}

}  // namespace inv::ui
