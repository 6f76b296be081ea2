/*
 * Asks for a report's range, then builds the report under a progress window and leaves the
 * finished file to the printing contract. The report's loop runs inside the PrintReport callback
 * and pulls its records through Build, which stops it on a cancel, a read error or a failed
 * report. The callback then looks at those same states, in that order, to choose what it returns.
 * The interval and the observer are shared by the whole process, so a test that sets them affects
 * later builds until they are reset.
 */
#include "reports/frame.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "routing/printing.h"
#include "routing/routing_windows.h"
#include "ui/headless.h"
#include "ui/keys.h"

namespace inv::reports {

namespace {

constexpr std::chrono::milliseconds kDefaultInterval{250};
std::chrono::milliseconds g_interval = kDefaultInterval;
// Kept apart from the value: setting even the default 250 ms explicitly turns on keyboard looks
// under the headless backend.
bool g_interval_set = false;
std::function<void(const std::filesystem::path&)> g_observer;

}  // namespace

void SetProgressInterval(std::chrono::milliseconds interval) {
  g_interval = interval;
  g_interval_set = true;
}

void ResetProgressInterval() {
  g_interval = kDefaultInterval;
  g_interval_set = false;
}

void SetFinishedReportObserver(std::function<void(const std::filesystem::path&)> observer) {
  g_observer = std::move(observer);
}

int CompareCodes(std::string_view a, std::string_view b) {
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Positions past the shorter code read as blanks, so "AB" equals "ab  ", while "AB" sorts
    // before "AB1" because a blank is less than '1'. The cast keeps bytes above 127 in the range
    // toupper accepts.
    auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    int ua = std::toupper(ca), ub = std::toupper(cb);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  return 0;
}

bool AskRange(Station& st, const RangeDef& def) {
  ui::Window w(st.console, def.rows, def.cols, 0, 0, def.attr);
  w.frame(ui::Frame::kSingle);
  for (const RangeText& t : def.texts) w.text(t.row, t.col, t.text);
  // The order here fixes the field numbers: field 1 is the leading one and entry i is field i + 2.
  // With start, end and one more entry, the trailing field is 5.
  std::vector<const RangeEntry*> entries = {&def.start};
  if (!def.single) entries.push_back(&def.end);
  for (const RangeEntry& e : def.more) entries.push_back(&e);
  const RangeEntry& first = *entries.front();
  w.empty(first.row, first.col);
  for (const RangeEntry* e : entries) w.entry(e->row, e->col, e->var, e->picture, e->help_id);
  int trailing = w.empty(first.row, first.col);
  const int start_field = 2, end_field = 3;
  w.alert(ui::kCtrlEsc);
  w.display();
  for (;;) {
    w.accept();
    int f = w.field();
    if (w.key() == ui::kCtrlEsc) return false;
    if (f == 1) {
      if (w.key() == ui::kEsc) return false;
      continue;
    }
    // Must come before the lookup below, since the trailing field has no entry and its index would
    // lie past the end.
    if (f == trailing) return true;
    const RangeEntry& e = *entries[static_cast<size_t>(f - 2)];
    if (e.check && !e.check()) {
      w.display(f);
      w.select(f);
      continue;
    }
    // Drawn after the check, which may have put a looked-up code into the entry's variable.
    w.display(f);
    // In a single-value window field 3 is a further entry or the trailing field, not the end
    // value, hence the test of single.
    if (f == end_field && !def.single && def.end_before_start && def.end_before_start()) {
      for (int k = 0; k < def.beeps; ++k) st.console.beep();
      w.select(start_field);
    }
  }
}

std::function<bool()> LookUpCheck(Station& st, FileBase& file, KeyId key,
                                  std::function<void()> to_buffer,
                                  std::function<void(Station&)> table, std::function<void()> take) {
  // The station and the file are held by reference and must outlive the returned check; the
  // functions are copied into it.
  return [&st, &file, key, to_buffer, table, take] {
    to_buffer();
    if (file.get(key)) return true;
    // RecordAction carries both the request to the table and its answer, so the answer is read
    // before the caller's value is put back.
    int16_t saved = st.RecordAction;
    st.RecordAction = kLookup;
    table(st);
    bool chosen = st.RecordAction == kDone;
    st.RecordAction = saved;
    if (chosen) take();
    return chosen;
  };
}

Build::Build(ui::Console& console, Report& report, std::FILE* out, const ProgressDef& def)
    : console_(console),
      report_(report),
      out_(out),
      window_(console, 6, 38, def.row, def.col, def.attr),
      looks_(g_interval_set ||
             dynamic_cast<const ui::HeadlessBackend*>(&console.backend()) == nullptr),
      next_look_(std::chrono::steady_clock::now() + g_interval) {
  window_.frame(ui::Frame::kSingle);
  window_.text(2, 2, ui::Centre("Building report ....", 36));
  window_.text(4, 2, ui::Centre("(Press ESC to Cancel)", 36));
  show_count();
  console_.hide_cursor();
  console_.refresh();
}

Build::~Build() { window_.close(); }

void Build::open() {
  // print() calls this for every block, so only the first call may open the report.
  if (opened_) return;
  opened_ = true;
  report_.open(out_);
}

void Build::show_count() {
  window_.text(3, 2, ui::Centre("Records read: " + std::to_string(records_), 36));
}

bool Build::go_on() {
  if (cancelled_ || read_error_ != 0 || report_.failed()) return false;
  // Counted before the time check, so records between two redraws are not lost from the count.
  ++records_;
  auto now = std::chrono::steady_clock::now();
  if (now < next_look_) return true;
  next_look_ = now + g_interval;
  show_count();
  console_.refresh();
  // Only peeks, so a key other than Esc stays for the next screen; the Esc itself is then taken
  // out so that it cannot close that screen.
  if (looks_ && console_.peek_key() == ui::kEsc) {
    console_.get_key();
    cancelled_ = true;
    return false;
  }
  return true;
}

bool Build::read(FileBase& file) {
  if (cancelled_ || read_error_ != 0 || report_.failed()) return false;
  if (file.next()) return go_on();
  // next() is false both at the end and on a failure; only the error code tells them apart.
  if (file.db().last_error() != kRecordNotAvailable) read_error_ = file.db().last_error();
  return false;
}

bool BuildReport(Station& st, const Layout& layout, const std::function<bool(Build&)>& loop,
                 const ProgressDef& progress) {
  // Lives outside the callback because the Build is gone by the time the notice is shown.
  int read_error = 0;
  bool routed = PrintReport(st, [&](std::FILE* out) {
    Report report(layout);
    Build build(st.console, report, out, progress);
    {
      // The inner block releases the snapshot before the report is closed and the observer runs.
      ReadSnapshot snapshot = st.db.read_snapshot();
      bool complete = loop(build);
      if (build.cancelled()) return false;
      read_error = build.read_error();
      if (read_error != 0) return false;
      // A write error: the contract finds the stream's error and says so.
      if (report.failed()) return true;
      if (!complete) return false;
      // Opens a report whose loop printed nothing, so that it still gets its first page.
      build.open();
    }
    // A failed close also returns true, leaving the error to the printing contract, and skips the
    // observer.
    if (!report.close()) return true;
    if (g_observer) g_observer(ReportFilePath(st));
    return true;
  });
  if (read_error != 0)
    ErrorNotice(st.console,
                {"The data could not be read:", ErrorText(read_error), "Nothing was printed."});
  return routed;
}

}  // namespace inv::reports
