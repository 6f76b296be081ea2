// The report mechanism: every printed output is a layout of blocks with
// fields in them, written line by line into the report file with page
// headers, page footers and page numbers done here and nowhere else.
//
// A report declares its layout as data, the way the screens declare their
// windows:
//
//   Date today;  double total = 0;            // the report's own values
//   Layout page;
//   page.page_length = 46;
//   page.header = {{Line{}, Line{Txt(23, "[ PRICE  LIST  AS  ON  ["),
//                                Dat(48, &today), Txt(57, "]")}}};
//   page.footer = {{Line{}, Line{Txt(35, "Page #:"), PageNo(43, 3)}}, "\f"};
//   Block item{{Line{Str(2, st.ITM.PC()), Num(66, 8, 3, &st.ITM.RATE)}, Line{}}};
//
//   Report r(page);
//   r.open(file);                 // the report file the printing contract opened
//   while (...) r.print(item);    // paging is the mechanism's
//   r.close();                    // the last footer, all bytes handed to the file
//
// Fields are linked to the report's variables or record fields by pointer
// and read when their block is printed, so a block shows the values of the
// moment it is printed (running totals, the record just read).
//
// Bytes: each line of a block is its text (fixed texts and fields put at
// their columns, blanks between them, nothing after the last one) and CR LF;
// a block may end with further bytes of its own (a form feed, a bare CR).
// Its number of lines is its number of line feeds.
//
// Page rules, with page length P (0: no paging) and the private count C of
// body lines on the current page:
// - starting a page: page counter + 1, line counter 1, the header, then the
//   line counter is the header's lines + 1 and C is 0;
// - ending a page: fill n = P - C when P is not 0 and C <= P, else 0; the
//   line counter grows by n; then CR, n LFs and the footer; then the line
//   counter grows by the footer's lines and C by n + the footer's lines;
// - printing a body block of k lines: when P is not 0 and C + k > P, end the
//   page (only when C <= P) and start the next; then the block; the line
//   counter and C grow by k.
// Opening starts page 1; closing ends the last page. Form feeds come only
// from the texts of the blocks that hold them.
//
// Output goes through one buffer of its own into the stream given to open()
// (the report file of routing/printing.h, or a memory stream in tests). The
// first write error stops all further output and is kept (failed(),
// error_text()); the stream's error flag stays set, so the printing
// contract sees it too and says so instead of routing a cut report.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "data/fields.h"

namespace inv::reports {

// How a field's value is printed.
struct Pic {
  enum Kind { kText, kNumber, kDate };
  Kind kind = kText;
  int width = 0;
  int decimals = 0;         // numbers
  bool blank_zero = false;  // numbers: blanks for a value that rounds to 0
  // Numbers: a value too wide for `width` takes the blank columns to its
  // left (see Widening) instead of printing as #s.
  bool widening = false;
};

// The text of a number in a picture: right-aligned in `width`, `decimals`
// decimals (rounded half away from zero), a leading '-' for a negative
// value; blanks for zero with blank_zero; '#'s when it does not fit. The
// shared number pictures of ui/picture.h, so that a figure prints as the
// screens show it; width 0 gives the digits alone.
std::string FormatNumber(double value, int width, int decimals, bool blank_zero);

// What a field is linked to. Read when its block is printed.
struct TextRef {
  const char* p;
  size_t n;
};
struct DecimalSource {
  const int64_t* units;
  int decimals;
};
// The report's own page counter.
struct PageCounter {};
using Source = std::variant<TextRef, DecimalSource, const int32_t*, const int16_t*, const double*,
                            const Date*, PageCounter>;

template <size_t N>
Source Link(const Text<N>& t) {
  return TextRef{t.c, N};
}
inline Source Link(TextSlice t) { return TextRef{t.raw().data(), t.size()}; }
template <int I, int D>
Source Link(const Decimal<I, D>& d) {
  return DecimalSource{&d.units, D};
}
inline Source Link(const int32_t& v) { return &v; }
inline Source Link(const int16_t& v) { return &v; }
inline Source Link(const double& v) { return &v; }
inline Source Link(const Date& v) { return &v; }

// One thing on a line at a column (1-based): a fixed text, or a field.
struct Item {
  int col = 1;
  std::string text;  // fixed text, when the item has no field
  bool is_field = false;
  Pic pic;
  Source source = PageCounter{};
};

// Fixed text at a column; `n` dashes at a column.
Item Txt(int col, std::string text);
Item Dashes(int col, int n);
// A text field: the linked text cut or blank-padded to `width`.
template <class T>
Item Str(int col, int width, const T& text) {
  return {col, "", true, {Pic::kText, width, 0, false}, Link(text)};
}
// A number field (width, decimals; blank_zero: a "B" picture).
template <class T>
Item Num(int col, int width, int decimals, const T& v, bool blank_zero = false) {
  return {col, "", true, {Pic::kNumber, width, decimals, blank_zero}, Link(v)};
}
// A date field: mm/dd/yy, eight blanks for no date.
template <class T>
Item Dat(int col, const T& v) {
  return {col, "", true, {Pic::kDate, 8, 0, false}, Link(v)};
}
// The page counter as a whole number of `width` digits.
Item PageNo(int col, int width);
// A number field that, when its value is too wide for its picture, is
// printed in full over the blank columns before it, provided they and the
// column before them hold no other item of the line (or it reaches the
// line's start); without such room it prints #s like any number. A value
// that fits prints as without it. For the totals of reports that grow with
// the data, so that a large total is not lost.
Item Widening(Item number);

// One line of a block; an empty line is a blank line.
using Line = std::vector<Item>;

struct Block {
  std::vector<Line> lines;
  std::string tail;  // bytes after the last line (a form feed, a bare CR)
  int line_count() const { return static_cast<int>(lines.size()); }
};

// A block of no lines holding one carriage return: the "empty block" the
// lists print before and after their details.
Block BareReturn();

struct Layout {
  int page_length = 0;  // body lines per page; 0: no paging
  Block header;
  Block footer;
};

// The text of one line with its fields filled (page: the page counter).
std::string RenderLine(const Line& line, int16_t page);

class Report {
 public:
  explicit Report(const Layout& layout);
  ~Report();
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  // Starts the report on `out` (not owned; the caller closes it): the page
  // counter 0 and the line counter 1, then page 1.
  void open(std::FILE* out);
  // Prints a body block, paging first when it does not fit.
  void print(const Block& block);
  // Starts a page / ends one directly.
  void print_header();
  void print_footer();
  // Ends the last page and hands every byte to the stream (flushed). false
  // when any write failed.
  bool close();

  // The shared counters: a report may read and set them at any time; the
  // paging decision does not use the line counter.
  int16_t line = 1;
  int16_t page = 0;
  // Body lines on the current page (the private count).
  int body_lines() const { return body_; }

  bool failed() const { return errno_ != 0; }
  // The system's text for the first error ("" when none).
  std::string error_text() const;
  // Bytes written so far (buffered ones included).
  uint64_t bytes() const { return bytes_; }

 private:
  void write_block(const Block& b);
  void emit(std::string_view s);
  void flush();

  const Layout& layout_;
  int body_ = 0;
  std::FILE* out_ = nullptr;
  int errno_ = 0;
  uint64_t bytes_ = 0;
  std::string buf_;
};

}  // namespace inv::reports
