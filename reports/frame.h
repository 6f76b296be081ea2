// The frame every report is built in: the range window, the progress
// window, building in one read snapshot, and the hand-over to the printing
// contract (routing/printing.h). A report procedure is then its layout
// (reports/report.h), its range and its loop:
//
//   void PRCLST(Station& st) {
//     Date today = st.console.today();
//     Layout page = ...;  Block item = ...;          // the layout as data
//     RangeDef range = ...;                           // texts, fields, checks
//     if (!AskRange(st, range)) return;               // Esc: nothing written
//     BuildReport(st, page, [&](Build& b) {
//       st.ITMMST.set_at(ITM_KEY);
//       while (b.read(st.ITMMST) && ...) b.print(item);
//       return true;
//     });
//   }
//
// BuildReport outcomes:
// - complete: the report file is handed to ROUTE_FILE (the destination
//   menu), which deletes it when the operator leaves.
// - Esc pressed while building (Build::read() and Build::go_on() look at
//   the keyboard a few times a second, never per record): building stops,
//   the half-built file is deleted, nothing is routed.
// - a write error (disk full): building stops at once; the printing
//   contract shows a window naming the error and deletes the file; nothing
//   is routed.
// - a read error of the data (Build::read() met an error other than the
//   end of the file): the same, with the record manager's error text; a
//   report cut short is never routed as if it were whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/record_manager.h"
#include "reports/report.h"
#include "station/station.h"
#include "ui/window.h"

namespace inv::reports {

// ---- The range window -----------------------------------------------------

// An entry of the range window. `check` runs when the entry is completed
// with Enter (its value is in its variable then): false puts the cursor
// back on it. Empty: no check.
struct RangeEntry {
  int row = 2, col = 1;
  ui::Var var = TextSlice(nullptr, 0);
  ui::Picture picture;
  std::string help_id;
  std::function<bool()> check;
};

struct RangeText {
  int row, col;
  std::string text;
};

struct RangeDef {
  int rows = 3, cols = 60;  // centred, single frame
  uint8_t attr = 0x70;
  std::vector<RangeText> texts;
  RangeEntry start, end;
  // A window of one value (the daily report's date): no end entry.
  bool single = false;
  // Entries after the end value (the number of labels).
  std::vector<RangeEntry> more;
  // True when the end value lies before the start value: `beeps` beeps and
  // the start entry again.
  std::function<bool()> end_before_start;
  int beeps = 2;
};

// Shows the range window and edits its entries: leading field, start, end
// (none when `single`), any further entries, trailing field. True once the
// trailing field is reached; false on Esc in the leading field (Esc in the start entry steps
// back to it) or Ctrl-Esc anywhere: the caller returns, nothing is printed.
bool AskRange(Station& st, const RangeDef& def);

// A check for a code entry: when the code in the buffer's key fields is not
// on `file` by `key`, runs `table` in choose mode (RecordAction 4, restored
// afterwards); `take` copies the chosen record's code into the entry's
// variable. False (edit again) when nothing was chosen.
std::function<bool()> LookUpCheck(Station& st, FileBase& file, KeyId key,
                                  std::function<void()> to_buffer,
                                  std::function<void(Station&)> table, std::function<void()> take);

// Two code values compared as the keys compare them: upper-cased, blanks
// padding the shorter.
int CompareCodes(std::string_view a, std::string_view b);

// ---- Building ---------------------------------------------------------------

// The progress window: 6 rows by 38 columns at (row, col), framed.
struct ProgressDef {
  int row = 11, col = 22;
  uint8_t attr = 0x70;
};

// How often building looks at the keyboard for Esc and redraws the count:
// every 250 ms unless a test sets another interval (0: at every record).
// Under a key script (the headless backend) building redraws but does not
// look at the keyboard unless an interval was set here: a script types
// every key ahead for the screens that follow (an Esc for the destination
// menu), and whether a look came before the build ended would depend on
// the machine's speed.
void SetProgressInterval(std::chrono::milliseconds interval);
// Back to the default (250 ms, no looks under a key script).
void ResetProgressInterval();

// The state of one build, handed to the report's loop.
class Build {
 public:
  // `out`: the report file the report opens on.
  Build(ui::Console& console, Report& report, std::FILE* out, const ProgressDef& def);
  ~Build();
  Build(const Build&) = delete;
  Build& operator=(const Build&) = delete;

  // The report opens (page 1 and its header) at its first print, or at
  // open(), or at the end when nothing was printed: what the loop reads
  // before (the company record, the first record of a group) shows in the
  // first header. Its counters are meaningful once it is open.
  Report& report() { return report_; }
  void open();
  void print(const Block& block) {
    open();
    report_.print(block);
  }

  // Reads the next record of `file` along its current order (with the
  // record manager's read-ahead) and counts it. False at the end of the
  // file, when the build must stop (go_on() false), and when the file could
  // not be read (any error but the end of the file): the build then stops
  // as for a write error, and says so.
  bool read(FileBase& file);
  // Records a failure of reading the data (an error code of the record
  // manager) for a loop that reads otherwise: go_on() is false from then.
  void read_failed(int code) { read_error_ = code; }
  int read_error() const { return read_error_; }
  // Counts one record read by the loop itself; false when the operator
  // pressed Esc or the report could not be written: the loop then returns
  // at once (its return value is not used).
  bool go_on();
  // Records read so far.
  int64_t records() const { return records_; }
  bool cancelled() const { return cancelled_; }

 private:
  void show_count();

  ui::Console& console_;
  Report& report_;
  std::FILE* out_;
  bool opened_ = false;
  ui::Window window_;
  int64_t records_ = 0;
  bool cancelled_ = false;
  bool looks_ = true;  // whether go_on() looks at the keyboard
  int read_error_ = 0;
  std::chrono::steady_clock::time_point next_look_;
};

// Builds a report inside the printing contract and routes it: the progress
// window, one read snapshot around the build, loop(build) (true: complete)
// with the report opened on the report file at its first print, the report
// closed, the window closed before routing. Returns true when the report was routed. See the
// outcomes at the top.
bool BuildReport(Station& st, const Layout& layout, const std::function<bool(Build&)>& loop,
                 const ProgressDef& progress = {});

// Called with the path of every complete report file just before it is
// routed (its bytes are all written then); none when empty. For tests and
// tools that compare the bytes of a report.
void SetFinishedReportObserver(std::function<void(const std::filesystem::path&)> observer);

}  // namespace inv::reports
