// The browse table: one page of records, one record per row, with a
// selection bar, an optional locator and keys to add, change, delete and
// print. The rows come from a source: a file in the order of one key (all
// of it, or a key range), or an in-memory list of record numbers
// (ui/memory_list.h) whose records are read again by number as they are
// shown. Every list of records in the program is a BrowseDef (window,
// texts, source, rows, columns, locator, extra keys, form, hooks) run by
// BrowseTable; the master tables, the invoice and receipt tables, the line
// tables and the pickers all use it.
//
// The table talks to its form only through the file's record buffer and
// the caller's RecordAction (0 done or chosen, 1 add, 2 change, 3 delete,
// 4 look-up). It holds no record between keys: the page memory keeps the
// record numbers of the rows shown, and every action reads its record again
// by number, so other stations' changes show whenever a page is rebuilt.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/record_manager.h"
#include "ui/console.h"
#include "ui/memory_list.h"
#include "ui/record_action.h"
#include "ui/window.h"

namespace inv::ui {

struct BrowseText {
  int row;
  int col;
  std::string text;
};

// One column of a row: a buffer field (or a slice of it) shown with a
// picture at a window column.
struct BrowseColumn {
  int col;
  Var var;
  Picture picture;
};

struct BrowseLocator {
  int row;  // where the typed text is shown (window coordinates)
  int col;
  int width;  // characters kept; further typed characters are ignored
  // Puts the typed text (without trailing blanks) into the buffer's key
  // fields, so that the table can position at the first record not less
  // than it.
  std::function<void(const std::string& text)> to_key;
};

// A key the table alerts beyond its own (F2 prints, F3 mailing labels...).
// The table reads the record under the bar before calling it and rebuilds
// the page from the record in the buffer afterwards.
struct BrowseKey {
  int key;
  std::function<void()> call;
};

struct BrowseDef {
  // The window: size, top-left corner on the screen (0 centres), colour.
  int rows = 0, cols = 0, top = 0, left = 0;
  uint8_t attr = 0x1F;
  std::string help_id;
  std::optional<Frame> frame = Frame::kSingle;  // none when the texts draw all
  std::vector<int> separators;                  // window rows with a separator line
  std::vector<BrowseText> texts;

  // The page: its first window row, the rows per page, the columns that
  // scroll, and the bar's colour (0: the window colour inverted).
  int page_row = 0;
  int page_rows = 0;
  int page_col = 0, page_width = 0;
  uint8_t bar_attr = 0;
  std::vector<BrowseColumn> columns;

  // Field 1: the empty field that takes control when the operator backs
  // out of the page with Esc.
  int empty_row = 1, empty_col = 1;

  KeyId key = 0;
  std::optional<BrowseLocator> locator;
  std::vector<BrowseKey> keys;
  // The update form for one record, called with RecordAction 1, 2 or 3 and
  // the record in the buffer; it sets RecordAction to 0 when it wrote.
  // Null for a table without a form (a picker).
  std::function<void()> form;

  // For a table that shows part of a file (the lines of one invoice):
  // `first` positions before the first record of the part (default: the
  // start of the key), `last` after its last record (default: the end of
  // the key), `in_range` tells whether the record in the buffer belongs to
  // the part. All three or none.
  std::function<void()> first;
  std::function<void()> last;
  std::function<bool()> in_range;

  // The list source: when not null, the rows are the entries of `list` in
  // their order (key, first, last, in_range and the locator are then not
  // used), each record read by its number from the table's file when its
  // row is drawn; a record that cannot be read leaves its row as it was.
  // The list is the caller's; the table never changes it itself except
  // through the two hooks below (or the default delete).
  MemoryList* list = nullptr;
  // Loads the list (empties and fills it). Called when the table opens,
  // and when the record under the bar cannot be read on Enter, Ctrl-Enter
  // or Del (after `unreadable`), before the page is shown again.
  std::function<void()> load;
  // After the form wrote (RecordAction back to 0), with the request it was
  // called with (1, 2, 3) and the written record in the buffer: brings the
  // list up to date (append and sort after an add...). Without it, a
  // delete removes the deleted record's entry and an add or change leaves
  // the list as it is. The page then shows the record in the buffer when
  // the list has it, with the bar on it.
  std::function<void(int16_t request)> list_written;

  // Hooks, for both sources.
  // Per row: called with the row's record in the buffer, just before its
  // columns are formatted, to fill derived and looked-up columns (the
  // columns may show any variable). It may read other files; it must not
  // move this file's order or change its buffer.
  std::function<void()> row;
  // At the start of every pass of the table, before anything else of the
  // pass: after the first page is built and after every key, also when the
  // page is empty (a totals pass), and once more after the empty case's
  // form or its replacement ran, before the wait. It may read and write
  // other files and read this file; the table positions its file afresh
  // afterwards.
  std::function<void()> each_pass;
  // Replaces the add form of the empty case: called when a pass finds the
  // page still empty (the file, the key range or the list has no record).
  // true: the table waits for a key on its empty page (the next pass asks
  // again); false: the table returns with RecordAction as the hook left
  // it. Without it the table calls the add form and returns when it added
  // nothing (or at once when there is no form).
  std::function<bool()> when_empty;
  // The record under the bar could not be read when acted upon (Enter,
  // Ctrl-Enter, Del: another station deleted it): called with the error
  // code before the page is rebuilt (the line tables show its text).
  std::function<void(int error)> unreadable;
  // Called with the key of every wait before the table acts on it; true
  // makes the table ignore that key and wait again (the invoice tables
  // ignore the first Ctrl-Esc after an add sequence).
  std::function<bool(int key)> ignore_key;
};

class BrowseTable {
 public:
  // `action` is the caller's RecordAction; its value now is the table's
  // request (4 for a look-up starting at the key value in the buffer).
  BrowseTable(Console& console, FileBase& file, int16_t& action, BrowseDef def);
  ~BrowseTable();
  BrowseTable(const BrowseTable&) = delete;
  BrowseTable& operator=(const BrowseTable&) = delete;

  // Opens the table and runs it until it returns. A look-up returns
  // RecordAction 0 with the chosen record in the buffer, or 4 when left
  // with Esc; a table left because the file stayed empty returns the value
  // the add form left.
  void run();

  // The steps of run(), for tests and benchmarks that drive the table in
  // pieces. open() shows the window and the first page (or the look-up's
  // page); cycle() runs one accept and its action and returns false when
  // the table is done; page_key() acts on one key that ended the page
  // field, as the cycle does.
  void open();
  bool cycle();
  void page_key(int key);

  // The page memory (record numbers of the rows shown, top first), the bar
  // row (1-based), and the locator text.
  const std::vector<int64_t>& page() const { return page_; }
  int bar() const { return window_ ? window_->bar() : bar_; }
  const std::string& locator_text() const { return locator_text_; }
  // How many records the table has read from the file so far (a one-row
  // scroll reads one).
  int64_t reads() const { return reads_; }
  // The key of the table's last wait (Esc, Ctrl-Esc, Enter choosing in a
  // look-up...; after run(), the key that ended it); 0 when the table
  // ended without a wait (the empty case) or has not waited yet.
  int last_key() const { return last_key_; }
  // The table's window while it is open (null otherwise), for owners that
  // show more than the rows in it (the totals of the line table).
  Window* window() { return window_ ? &*window_ : nullptr; }
  // With a list source: the position of the entry on the top row.
  size_t top() const { return top_; }

 private:
  struct Row {
    int64_t recno;
    std::string text;
  };

  bool in_range();
  bool read_next();
  bool read_previous();
  bool read_number(int64_t recno);
  std::string render();
  void draw_row(int row, const std::string& text);
  void blank_row(int row);
  void draw_locator();
  void sync_bar();
  void shift_rows(int from, int count, int by);

  void position_first();
  void position_last();
  void read_forward(int n, bool first_in_buffer, std::vector<Row>& out);
  std::vector<Row> read_last_page();
  void show(std::vector<Row> rows);
  void build_from_position(bool first_in_buffer);
  void build_first();
  void build_last();
  void build_at_key();
  void build_at_record(int64_t recno);
  void build_around_place(int above);
  void build_around(int64_t recno);
  void rebuild_in_place();
  bool seek_to(int64_t recno);

  void locate(int key);
  bool read_under_bar();
  void report_unfit();
  void call_form(int16_t request);
  void scroll_down();
  void scroll_up();
  void page_down();
  void page_up();
  void last_page();

  void run_each_pass();
  void list_show(size_t top);
  void list_around(int64_t recno);
  void list_reload();
  void list_scroll_down();
  void list_scroll_up();
  void list_page_down();
  void list_page_up();
  void after_form(int16_t request);

  Console& console_;
  FileBase& file_;
  int16_t& action_;
  BrowseDef def_;
  int16_t saved_request_;
  std::optional<Window> window_;
  int page_field_ = 2;
  std::vector<int64_t> page_;
  int bar_ = 1;
  int64_t wanted_ = 0;
  int64_t cursor_ = 0;  // record the file's cursor sits on, 0 when unknown
  std::string locator_text_;
  int64_t reads_ = 0;
  int last_key_ = 0;
  size_t top_ = 1;  // list source: the entry on the top row
  bool done_ = false;
};

}  // namespace inv::ui
