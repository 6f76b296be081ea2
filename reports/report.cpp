#include "reports/report.h"

#include <cerrno>
#include <cstring>

namespace inv::reports {

namespace {

constexpr size_t kBufferSize = 1 << 16;

std::string Fit(std::string_view s, int width) {
  std::string out(s.substr(0, static_cast<size_t>(width)));
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

std::string FieldText(const Item& it, int16_t page) {
  const Pic& p = it.pic;
  if (const auto* t = std::get_if<TextRef>(&it.source)) {
    std::string_view s(t->p, t->n);
    if (p.kind == Pic::kDate) return Fit(s, p.width);
    if (p.kind == Pic::kText) return Fit(s, p.width);
    return std::string(static_cast<size_t>(p.width), '#');
  }
  if (const auto* d = std::get_if<const Date*>(&it.source)) {
    if (p.kind == Pic::kNumber) return FormatNumber((*d)->day, p.width, p.decimals, p.blank_zero);
    return Fit(FormatDate(**d), p.width);
  }
  double v = 0;
  if (const auto* d = std::get_if<DecimalSource>(&it.source)) {
    double scale = 1;
    for (int k = 0; k < d->decimals; ++k) scale *= 10;
    v = static_cast<double>(*d->units) / scale;
  } else if (const auto* l = std::get_if<const int32_t*>(&it.source)) {
    v = **l;
  } else if (const auto* s = std::get_if<const int16_t*>(&it.source)) {
    v = **s;
  } else if (const auto* r = std::get_if<const double*>(&it.source)) {
    v = **r;
  } else {
    v = page;
  }
  if (p.kind == Pic::kDate) return Fit(FormatDate(Date{static_cast<int32_t>(v)}), p.width);
  if (p.kind == Pic::kText) {
    // A number in a text picture: its digits, left-aligned.
    return Fit(FormatNumber(v, 0, p.decimals, false), p.width);
  }
  return FormatNumber(v, p.width, p.decimals, p.blank_zero);
}

}  // namespace

std::string FormatNumber(double value, int width, int decimals, bool blank_zero) {
  int64_t units = RoundHalfAway(value, decimals);
  if (units == 0 && blank_zero) return std::string(static_cast<size_t>(width), ' ');
  bool negative = units < 0;
  uint64_t u = negative ? static_cast<uint64_t>(-units) : static_cast<uint64_t>(units);
  uint64_t scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  std::string s = std::to_string(u / scale);
  if (decimals > 0) {
    std::string frac = std::to_string(u % scale);
    s += '.' + std::string(static_cast<size_t>(decimals) - frac.size(), '0') + frac;
  }
  if (negative) s = '-' + s;
  if (width <= 0) return s;
  if (static_cast<int>(s.size()) > width) return std::string(static_cast<size_t>(width), '#');
  return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

Item Txt(int col, std::string text) { return {col, std::move(text), false, {}, PageCounter{}}; }
Item Dashes(int col, int n) { return Txt(col, std::string(static_cast<size_t>(n), '-')); }
Item PageNo(int col, int width) {
  return {col, "", true, {Pic::kNumber, width, 0, false}, PageCounter{}};
}

Block BareReturn() { return {{}, "\r"}; }

std::string RenderLine(const Line& line, int16_t page) {
  std::string out;
  for (const Item& it : line) {
    std::string s = it.is_field ? FieldText(it, page) : it.text;
    size_t at = static_cast<size_t>(it.col > 0 ? it.col - 1 : 0);
    if (out.size() < at + s.size()) out.resize(at + s.size(), ' ');
    out.replace(at, s.size(), s);
  }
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
  body_ = 0;
}

void Report::print_footer() {
  int p = layout_.page_length;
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
  if (!failed() && std::fflush(out_) != 0) errno_ = errno ? errno : EIO;
  out_ = nullptr;
  return !failed();
}

std::string Report::error_text() const { return errno_ ? std::strerror(errno_) : ""; }

void Report::write_block(const Block& b) {
  for (const Line& l : b.lines) {
    emit(RenderLine(l, page));
    emit("\r\n");
  }
  emit(b.tail);
}

void Report::emit(std::string_view s) {
  if (failed() || !out_) return;
  bytes_ += s.size();
  buf_.append(s);
  if (buf_.size() >= kBufferSize) flush();
}

void Report::flush() {
  errno = 0;
  if (!buf_.empty() && !failed() &&
      std::fwrite(buf_.data(), 1, buf_.size(), out_) != buf_.size())
    errno_ = errno ? errno : EIO;
  buf_.clear();
}

}  // namespace inv::reports
