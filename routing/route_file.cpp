// ROUTE_FILE: the destination menu and its Screen, Printer and Disk
// branches.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "routing/copy.h"
#include "routing/ports.h"
#include "routing/printing.h"
#include "routing/routing.h"
#include "routing/routing_windows.h"
#include "ui/keys.h"
#include "ui/window.h"

namespace inv {

namespace {

constexpr uint8_t kMenuColour = 0x1F;
constexpr uint8_t kKeyColour = 0x1E;
constexpr uint8_t kBarColour = 0x70;
constexpr uint8_t kProgressColour = 0x3F;

void DeleteReport(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// How a branch ended: back to the menu, or routing is over (Esc during a
// copy).
enum class Branch { kMenu, kEnd };

std::FILE* OpenReportForCopy(Station& st, const std::filesystem::path& report) {
  std::FILE* f = std::fopen(report.c_str(), "rb");
  if (!f)
    ErrorNotice(st.console,
                {"The report file cannot be read:", std::strerror(errno), "Nothing was printed."});
  return f;
}

Branch PrinterBranch(Station& st, const std::filesystem::path& report) {
  int copies = GET_CPY(st);
  if (copies < 1) return Branch::kMenu;
  std::unique_ptr<Printer> printer = ReadyPrinter(st);
  if (!printer) return Branch::kMenu;
  ui::Window w(st.console, 6, 40, 15, 21, kProgressColour);
  w.frame(ui::Frame::kSingle);
  w.text(2, 11, "Printing report ....");
  w.text(4, 10, "(Press ESC to Cancel)");
  st.console.hide_cursor();
  st.console.refresh();

  std::string port = st.CurrentPort.str();
  // Esc is looked for between blocks and while a write waits for the
  // printer; once seen, the trailer is written, waiting for the printer
  // as long as it takes data, unless Esc is pressed once more: a printer
  // that takes nothing would keep the operator waiting for its time-out.
  bool esc_seen = false;
  bool esc_stops_waiting = true;
  bool stop_trailer = false;
  std::string error;
  std::unique_ptr<Output> out = printer->open(&error, [&] {
    if (!esc_stops_waiting) {
      if (!stop_trailer && EscPressed(st)) stop_trailer = true;
      return stop_trailer;
    }
    if (!esc_seen && EscPressed(st)) esc_seen = true;
    return esc_seen;
  });
  if (!out) {
    ErrorNotice(st.console, {"The printer on port " + port + " cannot be opened:", error,
                             "The report is kept: try again or another destination."});
    return Branch::kMenu;
  }
  std::FILE* f = OpenReportForCopy(st, report);
  if (!f) return Branch::kMenu;

  NotReadyWindow not_ready(st, port);
  CopyHooks hooks;
  hooks.esc = [&] {
    if (!esc_seen && EscPressed(st)) esc_seen = true;
    if (esc_seen) esc_stops_waiting = false;
    return esc_seen;
  };
  hooks.control = ControlStrings(st);
  hooks.retry = [&](Output& o) {
    if (esc_seen) return false;
    return not_ready.ask(o.state(), o.error(), printer->where());
  };
  CopyEnd end = CopyEnd::kComplete;
  for (int i = 0; i < copies && end == CopyEnd::kComplete; ++i) end = CopyReport(f, *out, hooks);
  std::fclose(f);
  // What is still buffered goes out too, with the same Retry.
  if (end == CopyEnd::kComplete) {
    while (!out->flush()) {
      if (!hooks.retry(*out)) {
        end = CopyEnd::kFailed;
        break;
      }
    }
  }
  if (esc_seen) {
    // Esc while a write waited: what was not sent is dropped and the
    // trailer follows what the printer has.
    esc_stops_waiting = false;
    if (end != CopyEnd::kCancelled) {
      out->discard();
      out->put(kCancellationTrailer);
    }
    out->finish();
    DeleteReport(report);
    return Branch::kEnd;
  }
  // kFailed: the operator chose Cancel in the not-ready window.
  if (end == CopyEnd::kComplete && !out->finish())
    ErrorNotice(st.console, {"Printing on port " + port + " failed:", out->error(),
                             "The report is kept: try again or another destination."});
  return Branch::kMenu;
}

Branch DiskBranch(Station& st, const std::filesystem::path& report) {
  std::string target = GET_FILENAME(st);
  if (target.empty()) return Branch::kMenu;
  // The control markers take the strings of the configured printer.
  UseConfiguredPrinter(st);
  ui::Window w(st.console, 4, 37, 12, 23, kProgressColour);
  w.frame(ui::Frame::kSingle);
  w.text(2, 9, "Printing report ....");
  st.console.hide_cursor();
  st.console.refresh();

  std::string error;
  std::unique_ptr<Output> out = OpenDiskFile(target, &error);
  if (!out) {
    ErrorNotice(st.console, {"The file cannot be written:", target, error,
                             "The report is kept: try another name."});
    return Branch::kMenu;
  }
  std::FILE* f = OpenReportForCopy(st, report);
  if (!f) return Branch::kMenu;
  CopyHooks hooks;
  hooks.esc = [&] { return EscPressed(st); };
  hooks.control = ControlStrings(st);
  CopyEnd end = CopyReport(f, *out, hooks);
  std::fclose(f);
  if (end == CopyEnd::kCancelled) {
    out->finish();
    DeleteReport(report);
    return Branch::kEnd;
  }
  bool ok = end == CopyEnd::kComplete;
  std::string what = out->error();
  if (!out->finish()) {
    if (ok) what = out->error();
    ok = false;
  }
  if (!ok) {
    // An incomplete copy must not pass for the report: a regular file is
    // deleted; anything else (a device) is left alone and named.
    std::string fate;
    struct stat sb;
    if (::stat(target.c_str(), &sb) == 0 && S_ISREG(sb.st_mode)) {
      std::error_code ec;
      fate = std::filesystem::remove(target, ec) ? "The incomplete file was deleted."
                                                 : "The incomplete file could not be deleted.";
    } else {
      fate = "The copy there is incomplete.";
    }
    ErrorNotice(st.console, {"Writing the file failed:", target, what, fate,
                             "The report is kept: try another name."});
  }
  return Branch::kMenu;
}

}  // namespace

void ROUTE_FILE(Station& st, std::string_view name) {
  std::filesystem::path report = ReportFilePath(st, name);
  ui::Window w(st.console, 7, 49, 11, 17, kMenuColour, "ROUTE");
  w.frame(ui::Frame::kDouble);
  w.text(2, 7, "Send report to:");
  w.text(2, 30, ",");
  w.text(2, 39, ",");
  w.text(5, 4, "F1", kKeyColour);
  w.text(5, 7, "Help");
  w.text(5, 39, "ESC", kKeyColour);
  w.text(5, 43, "Quit");
  w.empty(1, 1);
  w.empty(2, 23);
  w.menu({{2, 24, "Screen", "Send Report to Screen for Viewing"},
          {2, 32, "Printer", " Print the Report on the Printer"},
          {2, 41, "Disk", "   Print the report to a file"}},
         kBarColour, 0, 3, 9);
  for (;;) {
    w.accept();
    switch (w.field()) {
      case 1:
        if (w.key() == ui::kEsc) {
          w.close();
          DeleteReport(report);
          return;
        }
        break;
      case 2:
        w.select(w.key() == ui::kEsc ? 1 : 3);
        break;
      default: {
        Branch b = Branch::kMenu;
        switch (w.choice()) {
          case 1:
            SHOW_FILE(st, report.string());
            break;
          case 2:
            b = PrinterBranch(st, report);
            break;
          case 3:
            b = DiskBranch(st, report);
            break;
        }
        if (b == Branch::kEnd) return;
        break;
      }
    }
  }
}

}  // namespace inv
