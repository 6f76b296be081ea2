/*
 * Turns blocks of positioned items into the bytes of a paged report. Opening prints the first
 * header; each later print compares the body lines used so far with the page length and puts a
 * footer and a new header in between when the block does not fit. Lines are rendered into a memory
 * buffer that is handed to the stream when it is large enough and at the close. The first write
 * error is kept and stops all further output, and closing, which prints the last footer, returns
 * whether the whole report was written.
 */
#include "reports/report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ui/picture.h"

namespace inv::reports {

namespace {

constexpr size_t kBufferSize = 1 << 16;

// Puts s at `at` in out, cut or blank-padded to `width`; out is long
// enough already.
void Put(std::string& out, size_t at, std::string_view s, int width) {
  size_t w = static_cast<size_t>(width);
  size_t n = std::min(s.size(), w);
  std::memcpy(out.data() + at, s.data(), n);
  if (n < w) std::memset(out.data() + at + n, ' ', w - n);
}

// The printed width of an item.
size_t Width(const Item& it) {
  return it.is_field ? static_cast<size_t>(it.pic.width) : it.text.size();
}

// Numeric sources are pointers read at print time; units of 1250 with 2 decimals give 12.5.
// Whatever matches none of the cases counts as the page number, text included, so PutField deals
// with text before it calls here.
double NumberOf(const Source& src, int16_t page) {
  if (const auto* d = std::get_if<DecimalSource>(&src)) {
    double scale = 1;
    for (int k = 0; k < d->decimals; ++k) scale *= 10;
    return static_cast<double>(*d->units) / scale;
  }
  if (const auto* l = std::get_if<const int32_t*>(&src)) return **l;
  if (const auto* s = std::get_if<const int16_t*>(&src)) return **s;
  if (const auto* r = std::get_if<const double*>(&src)) return **r;
  if (const auto* d = std::get_if<const Date*>(&src)) return (*d)->day;
  return page;
}

// Writes a field's value at `at` in out.
void PutField(std::string& out, size_t at, const Item& it, int16_t page) {
  const Pic& p = it.pic;
  if (const auto* t = std::get_if<TextRef>(&it.source)) {
    if (p.kind == Pic::kNumber)
      Put(out, at, std::string(static_cast<size_t>(p.width), '#'), p.width);
    else
      Put(out, at, std::string_view(t->p, t->n), p.width);
    return;
  }
  if (p.kind == Pic::kDate) {
    const auto* d = std::get_if<const Date*>(&it.source);
    Date day = d ? **d : Date{static_cast<int32_t>(NumberOf(it.source, page))};
    Put(out, at, FormatDate(day), p.width);
    return;
  }
  double v = NumberOf(it.source, page);
  if (p.kind == Pic::kText) {
    // A number in a text picture: its digits, left-aligned.
    Put(out, at, FormatNumber(v, 0, p.decimals, false), p.width);
    return;
  }
  Put(out, at, FormatNumber(v, p.width, p.decimals, p.blank_zero), p.width);
}

// True when the column `at` (an offset into the line) lies in no item's
// stretch.
bool Free(const Line& line, size_t at) {
  for (const Item& it : line) {
    size_t from = static_cast<size_t>(it.col > 0 ? it.col - 1 : 0);
    if (at >= from && at < from + Width(it)) return false;
  }
  return true;
}

// A widening number printed as #s: in full over the blank columns to its
// left when they and the column before them belong to no other item of the
// line (or it reaches the line's start); otherwise it stays #s.
void Widen(std::string& out, size_t start, const Line& line, const Item& it, int16_t page) {
  std::string digits = FormatNumber(NumberOf(it.source, page), 0, it.pic.decimals, false);
  size_t width = static_cast<size_t>(it.pic.width);
  size_t from = static_cast<size_t>(it.col > 0 ? it.col - 1 : 0);
  if (digits.size() <= width) return;
  // A number of 13 characters for 11 columns at column 19 has from = 18 and extra = 2, so first =
  // 16 and offsets 15 to 17 must be free; 15 stays blank as the gap to the item before.
  size_t extra = digits.size() - width;
  if (extra > from) return;
  size_t first = from - extra;
  for (size_t c = (first > 0 ? first - 1 : 0); c < from; ++c)
    if (!Free(line, c)) return;
  std::memcpy(out.data() + start + first, digits.data(), digits.size());
}

// Appends the line's text to out: its items at their columns, blanks
// between them, nothing after the last.
void AppendLine(std::string& out, const Line& line, int16_t page) {
  size_t start = out.size();
  size_t end = start;
  for (const Item& it : line) {
    size_t at = start + static_cast<size_t>(it.col > 0 ? it.col - 1 : 0);
    end = std::max(end, at + Width(it));
  }
  // The line gets its full length first, so items can be written in place and in any order.
  out.resize(end, ' ');
  bool overflow = false;
  for (const Item& it : line) {
    size_t at = start + static_cast<size_t>(it.col > 0 ? it.col - 1 : 0);
    if (it.is_field) {
      PutField(out, at, it, page);
      overflow = overflow || (it.pic.widening && out[at] == '#');
    } else {
      std::memcpy(out.data() + at, it.text.data(), it.text.size());
    }
  }
  if (!overflow) return;
  for (const Item& it : line) {
    size_t at = start + static_cast<size_t>(it.col > 0 ? it.col - 1 : 0);
    if (it.is_field && it.pic.widening && out[at] == '#') Widen(out, start, line, it, page);
  }
}

}  // namespace

std::string FormatNumber(double value, int width, int decimals, bool blank_zero) {
  if (width > 0) {
    ui::Picture pic = ui::Picture::Number(width, decimals);
    return (blank_zero ? pic.BlankZero() : pic).FormatNumber(value);
  }
  // No width: the digits alone.
  int64_t units = RoundHalfAway(value, decimals);
  if (units == 0 && blank_zero) return "";
  // The sign is kept apart, since -0.05 has a whole part of 0 and would lose it in the division.
  bool negative = units < 0;
  uint64_t u = negative ? static_cast<uint64_t>(-units) : static_cast<uint64_t>(units);
  uint64_t scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  std::string s = std::to_string(u / scale);
  if (decimals > 0) {
    std::string frac = std::to_string(u % scale);
    // Zeros lost by to_string are put back: 305 units with 2 decimals split into 3 and 5 and print
    // as 3.05.
    s += '.' + std::string(static_cast<size_t>(decimals) - frac.size(), '0') + frac;
  }
  return negative ? '-' + s : s;
}

Item Txt(int col, std::string text) { return {col, std::move(text), false, {}, PageCounter{}}; }
Item Dashes(int col, int n) { return Txt(col, std::string(static_cast<size_t>(n), '-')); }
Item PageNo(int col, int width) {
  return {col, "", true, {Pic::kNumber, width, 0, false}, PageCounter{}};
}

Item Widening(Item number) {
  // Text in a number picture prints as #s too but has no digits to widen, so it is left out here.
  number.pic.widening = number.is_field && number.pic.kind == Pic::kNumber &&
                        number.pic.width > 0 && !std::holds_alternative<TextRef>(number.source);
  return number;
}

Block BareReturn() { return {{}, "\r"}; }

std::string RenderLine(const Line& line, int16_t page) {
  std::string out;
  AppendLine(out, line, page);
  return out;
}

Report::Report(const Layout& layout) : layout_(layout) {}

Report::~Report() = default;

void Report::open(std::FILE* out) {
  out_ = out;
  errno_ = 0;
  bytes_ = 0;
  buf_.clear();
  buf_.reserve(kBufferSize);
  page = 0;
  line = 1;
  print_header();
}
void Report::print_header() {
  page = static_cast<int16_t>(page + 1);
  line = 1;
  write_block(layout_.header);
  line = static_cast<int16_t>(layout_.header.line_count() + 1);
  // The body count starts after the header, so a page length covers only what is printed below it.
  body_ = 0;
}

void Report::print_footer() {
  int p = layout_.page_length;
  // Line feeds fill the rest of the page. With a length of 55 and 54 body lines, one line feed and
  // a one-line footer take body_ to 56; being past the length is how print knows that the footer
  // is done.
  int n = (p != 0 && body_ <= p) ? p - body_ : 0;
  line = static_cast<int16_t>(line + n);
  emit("\r");
  emit(std::string(static_cast<size_t>(n), '\n'));
  write_block(layout_.footer);
  line = static_cast<int16_t>(line + layout_.footer.line_count());
  body_ += n + layout_.footer.line_count();
}

void Report::print(const Block& block) {
  int p = layout_.page_length;
  int k = block.line_count();
  if (p != 0 && body_ + k > p) {
    // A caller may have printed the footer itself; body_ is then past the length and only the
    // header is due.
    if (body_ <= p) print_footer();
    print_header();
  }
  write_block(block);
  line = static_cast<int16_t>(line + k);
  body_ += k;
}

bool Report::close() {
  if (!out_) return false;
  print_footer();
  flush();
  // A full disk may show only when the stream's own buffer is written, so this result counts too.
  // The stream itself stays open.
  if (!failed() && std::fflush(out_) != 0) errno_ = errno ? errno : EIO;
  out_ = nullptr;
  return !failed();
}

std::string Report::error_text() const { return errno_ ? std::strerror(errno_) : ""; }

void Report::write_block(const Block& b) {
  if (failed() || !out_) return;
  size_t before = buf_.size();
  for (const Line& l : b.lines) {
    AppendLine(buf_, l, page);
    buf_ += "\r\n";
  }
  buf_ += b.tail;
  bytes_ += buf_.size() - before;
  if (buf_.size() >= kBufferSize) flush();
}

void Report::emit(std::string_view s) {
  if (failed() || !out_) return;
  bytes_ += s.size();
  buf_.append(s);
  if (buf_.size() >= kBufferSize) flush();
}

void Report::flush() {
  // A short fwrite may leave errno unset; EIO then stands in, since an errno_ of 0 means no error.
  errno = 0;
  if (!buf_.empty() && !failed() && std::fwrite(buf_.data(), 1, buf_.size(), out_) != buf_.size())
    errno_ = errno ? errno : EIO;
  buf_.clear();
}

}  // namespace inv::reports
