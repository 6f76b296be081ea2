// The report viewer: SHOW_FILE (frame, legend, error box) and SHOWTEXT
// (the scrolling view).
#include "routing/viewer.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "data/record_manager.h"
#include "routing/printing.h"
#include "routing/routing.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace inv {

namespace {

// Attribute bytes hold the background in the high four bits and the foreground in the low four:
// 0x1F is bright white (15) on blue (1).
constexpr uint8_t kViewColour = 0x1F;
constexpr uint8_t kLegendColour = 0x70;
constexpr uint8_t kLegendKeyColour = 0x74;
constexpr uint8_t kErrorColour = 0x4F;

// Turns the errno of a failed fopen into the program's own error codes, which ViewerErrorBox can
// put into words. A value with no case of its own becomes kOtherError.
int CodeOfErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kAccessDenied;
    case ENOMEM:
      return kInsufficientMemory;
    default:
      return kOtherError;
  }
}

// The viewer's error box.
void ViewerErrorBox(ui::Console& console, int code) {
  ui::Window w(console, 6, 47, 13, 17, kErrorColour);
  w.frame(ui::Frame::kSingle);
  w.text(2, 18, "**");
  w.text(2, 21, "Error **");
  w.text(3, 4, ui::Centre(ErrorText(code), 40));
  w.text(4, 10, "Press any key to continue...");
  console.hide_cursor();
  console.get_key();
}

}  // namespace

TextView::~TextView() {
  if (file_) std::fclose(file_);
}

// Checks the area, opens the file and reads it twice: once to count line feeds, once to record
// where each line starts. Then it draws the first page. On an early return the destructor closes
// whatever was opened.
int TextView::open(const std::string& path) {
  if (top_ < 1 || left_ < 1 || rows_ < 3 || cols_ < 3 || top_ + rows_ - 1 > 24 ||
      left_ + cols_ - 1 > 80)
    return kInvalidData;
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) return CodeOfErrno(errno);

  // How many line starts to keep: the line feeds + 1, at most 6000. The
  // count stops once the limit is certain.
  int64_t feeds = 0;
  {
    char buf[16384];
    size_t n;
    while (feeds + 1 < kViewerMaxLines && (n = std::fread(buf, 1, sizeof buf, file_)) > 0) {
      // The search length shrinks as p advances, so a line feed in the buffer's last byte leaves a
      // length of 0 and ends the loop.
      for (const char* p = buf; (p = static_cast<const char*>(std::memchr(p, '\n', buf + n - p)));
           ++p)
        ++feeds;
    }
  }
  int limit = static_cast<int>(std::min<int64_t>(feeds + 1, kViewerMaxLines));
  std::rewind(file_);
  try {
    // The index can reach limit + 1 entries, so reserving limit + 2 here means no push_back below
    // has to allocate, and running out of memory can only show up inside this try.
    index_.reserve(static_cast<size_t>(limit) + 2);
  } catch (const std::bad_alloc&) {
    return kInsufficientMemory;
  }
  index_.push_back(0);
  {
    char buf[16384];
    size_t n;
    int64_t at = 0;
    bool done = false;
    while (!done && (n = std::fread(buf, 1, sizeof buf, file_)) > 0) {
      for (const char* p = buf;
           (p = static_cast<const char*>(std::memchr(p, '\n', buf + n - p)));) {
        ++p;
        // A line starts just after the line feed before it. A line feed at offset 9 of the second
        // full buffer gives 16384 + 10 = 16394.
        index_.push_back(at + (p - buf));
        if (static_cast<int>(index_.size()) > limit) {
          cut_short_ = true;
          done = true;
          break;
        }
      }
      at += static_cast<int64_t>(n);
    }
  }
  lines_ = static_cast<int>(index_.size()) - 1;

  // The end marker line.
  end_line_.assign(kViewerLineWidth, cut_short_ ? '\xCD' : '\xC4');
  std::string msg =
      cut_short_ ? " PREMATURE END -- File is to large to show on screen " : " End of File ";
  // Centres the message in the visible width, not in the 300 columns: 13 characters in 80 columns
  // start at (80 - 13 - 1) / 2 = 33. In a narrow area the result is negative, and that many
  // characters are cut from the front.
  int at = (cols_ - static_cast<int>(msg.size()) - 1) / 2;
  if (at < 0) {
    msg = msg.substr(static_cast<size_t>(-at));
    at = 0;
  }
  end_line_.replace(static_cast<size_t>(at), msg.size(), msg);
  end_line_.resize(kViewerLineWidth);

  st_.console.blank(top_, left_, top_ + rows_ - 1, left_ + cols_ - 1, attr_);
  show_page();
  return kOk;
}

std::string TextView::line(int n) {
  if (n == lines_) return end_line_;
  if (n < 0 || n > lines_) return "";
  // When the previous read was the line before and stopped at its line feed, the file already
  // stands at line n and the seek is saved. A line cut at 300 bytes leaves the position inside it,
  // so the next one must seek.
  if (!(last_read_ == n - 1 && last_to_lf_)) {
    std::fseek(file_, index_[static_cast<size_t>(n)], SEEK_SET);
    ++seeks_;
  }
  ++lines_read_;
  char raw[kViewerLineWidth];
  size_t len = 0;
  bool to_lf = false;
  while (len < sizeof raw) {
    int c = std::getc(file_);
    if (c == EOF) break;
    raw[len++] = static_cast<char>(c);
    if (c == '\n') {
      to_lf = true;
      break;
    }
  }
  last_read_ = n;
  last_to_lf_ = to_lf;
  std::string out;
  out.reserve(kViewerLineWidth);
  for (size_t i = 0; i < len && out.size() < kViewerLineWidth; ++i) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    // A tab fills up to the next multiple of 8: after 3 characters it adds 5 blanks. Codes below
    // 26, such as carriage return, line feed and form feed, are dropped.
    if (c == '\t')
      out.append(8 - out.size() % 8, ' ');
    else if (c >= 26)
      out.push_back(static_cast<char>(c));
  }
  if (out.size() > kViewerLineWidth) out.resize(kViewerLineWidth);
  return out;
}

void TextView::show_row(int r, int n) {
  int row = top_ + r - 1;
  st_.console.blank(row, left_, row, left_ + cols_ - 1, attr_);
  if (n > lines_) return;
  std::string text = line(n);
  // The row is already blank, so text that ends left of the view needs no drawing. This also keeps
  // the substr start within the string, as substr throws beyond its end.
  if (static_cast<int>(text.size()) < left_col_) return;
  st_.console.put(
      row, left_,
      std::string_view(text).substr(static_cast<size_t>(left_col_ - 1), static_cast<size_t>(cols_)),
      attr_);
}

void TextView::show_page() {
  // Callers may move top_line_ past either end and rely on this clamp. At lines_ the end marker
  // stands alone on the top row.
  if (top_line_ < 0) top_line_ = 0;
  if (top_line_ > lines_) top_line_ = lines_;
  for (int r = 1; r <= rows_; ++r) show_row(r, top_line_ + r - 1);
}

// Moves the rows of the area up (by 1) or down (by -1) one row; the row
// that comes free is left as it was, for the caller to draw.
void TextView::shift(int by) {
  ui::Grid& g = st_.console.grid();
  if (by > 0) {
    // Copies towards the freed row's opposite end, so each row is read before it is overwritten.
    for (int r = top_; r < top_ + rows_ - 1; ++r)
      for (int c = left_; c < left_ + cols_; ++c) g.at(r, c) = g.at(r + 1, c);
  } else {
    for (int r = top_ + rows_ - 1; r > top_; --r)
      for (int c = left_; c < left_ + cols_; ++c) g.at(r, c) = g.at(r - 1, c);
  }
}

bool TextView::key(int k) {
  ui::Console& con = st_.console;
  // The last start column leaves 9 blank columns after the text: with 80 columns it is 230,
  // showing columns 230 to 309 of a 300-column line.
  int max_left = kViewerLineWidth - cols_ + 10;
  switch (k) {
    case ui::kUp:
      if (top_line_ == 0) {
        con.beep();
        break;
      }
      --top_line_;
      // Only the freed row is read from the file; the others are moved on the screen.
      shift(-1);
      show_row(1, top_line_);
      break;
    case ui::kDown:
      if (top_line_ >= lines_) {
        con.beep();
        break;
      }
      ++top_line_;
      shift(1);
      show_row(rows_, top_line_ + rows_ - 1);
      break;
    case ui::kPgUp:
      top_line_ -= rows_;
      show_page();
      break;
    case ui::kPgDn:
      top_line_ += rows_;
      show_page();
      break;
    case ui::kHome:
    case ui::kCtrlPgUp:
      top_line_ = 0;
      show_page();
      break;
    case ui::kEnd:
    case ui::kCtrlPgDn:
      top_line_ = lines_ - rows_ + 1;
      show_page();
      break;
    case ui::kRight:
      left_col_ = std::min(left_col_ + 10, max_left);
      show_page();
      break;
    case ui::kLeft:
      if (left_col_ == 1) break;
      left_col_ = std::max(left_col_ - 10, 1);
      show_page();
      break;
    case ui::kCtrlRight:
      left_col_ = max_left;
      show_page();
      break;
    case ui::kCtrlLeft:
      left_col_ = 1;
      show_page();
      break;
    case ui::kF1:
      con.help("showfil");
      break;
    case ui::kEsc:
      // Esc ends the view for good: the index and file are gone, so no further key may be handled.
      // The null pointer keeps the destructor from closing the file again.
      index_.clear();
      index_.shrink_to_fit();
      if (file_) std::fclose(file_);
      file_ = nullptr;
      return false;
    default:
      con.beep();
      break;
  }
  return true;
}

void TextView::run() {
  st_.console.hide_cursor();
  while (key(st_.console.get_key())) {
  }
}

int SHOWTEXT(Station& st, const std::string& path, int top, int left, int rows, int cols, int fg,
             int bg) {
  // The name ends at its first blank.
  std::string name = path.substr(0, 79);
  if (size_t blank = name.find(' '); blank != std::string::npos) name.resize(blank);
  TextView view(st, top, left, rows, cols, static_cast<uint8_t>((bg & 0xF) * 16 + (fg & 0xF)));
  if (int rc = view.open(name); rc != kOk) return rc;
  view.run();
  return kOk;
}

void SHOW_FILE(Station& st, std::string_view name) {
  ui::Console& con = st.console;
  ui::Window frame(con, 25, 80, 1, 1, kViewColour, "SHOWFIL");
  frame.box(8, 26, 12, 53, ui::Frame::kDouble);
  frame.text(9, 34, "Please Wait");
  frame.text(11, 33, "Reading File...");
  frame.paint(25, 1, 25, 80, kLegendColour);
  frame.text(25, 2, "\x18\x19\x1B\x1A", kLegendKeyColour);
  frame.text(25, 7, "Scroll");
  frame.text(25, 16, "PGUP", kLegendKeyColour);
  frame.text(25, 21, "Page up");
  frame.text(25, 31, "PGDN", kLegendKeyColour);
  frame.text(25, 36, "Page down");
  frame.text(25, 48, "END", kLegendKeyColour);
  frame.text(25, 52, "bottom");
  frame.text(25, 61, "HOME", kLegendKeyColour);
  frame.text(25, 66, "top");
  frame.text(25, 72, "ESC ", kLegendKeyColour);
  frame.text(25, 76, "Quit");
  con.hide_cursor();
  con.refresh();
  // Row 25 holds the legend, so the text gets the 24 rows above it, the most that open() accepts.
  int top = frame.top(), left = frame.left(), rows = frame.rows() - 1, cols = frame.cols();
  uint8_t attr = con.grid().at(top, left).attr;
  // A report file lies in the station's own directory; another name is
  // taken as given.
  std::string path(name);
  std::error_code ec;
  std::filesystem::path in_dir = ReportFilePath(st, name);
  // Only a bare name is looked up in the report directory; one with a directory part fails the
  // first test.
  if (std::filesystem::path(path).filename() == path && std::filesystem::exists(in_dir, ec))
    path = in_dir.string();
  // The report's own path may be long or hold blanks (a TMPDIR of the
  // user's): it is passed whole, not cut as a typed name is.
  TextView view(st, top, left, rows, cols, attr);
  int rc = view.open(path);
  if (rc == kOk) view.run();
  if (rc != kOk) ViewerErrorBox(con, rc);
}

}  // namespace inv
