// Test helpers of the scenario tests that reach reports and documents
// through the program's menus and screens: the report files finished while
// a test runs, read back as written, and a station that runs the program
// from its start as main() does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/startup.h"
#include "reports/frame.h"
#include "tests/support/app_test_support.h"

namespace inv::testkit {

// Keeps the bytes of every report file finished while it lives, in the
// order they were finished. Only one may live at a time: it takes the
// report mechanism's one observer and clears it when it goes.
class PrintedReports {
 public:
  PrintedReports() {
    reports::SetFinishedReportObserver(
        [this](const std::filesystem::path& p) { printed.push_back(ReadFile(p)); });
  }
  ~PrintedReports() { reports::SetFinishedReportObserver(nullptr); }
  PrintedReports(const PrintedReports&) = delete;
  PrintedReports& operator=(const PrintedReports&) = delete;

  std::vector<std::string> printed;
};

// A station with its files open, its clock at 12/22/26 09:05, that keeps
// every report it finishes. A test adds its records, then runs the program.
struct ProgramApp : App, PrintedReports {
  ProgramApp() {
    EXPECT_EQ(st.open_all(), kOk);
    console.fix_today(*DateFromYmd(2026, 12, 22));
    console.fix_now(9 * 60 + 5);
  }

  // Starts the program as main() does and runs it on `keys`. True when it
  // ended through the main menu's exit before the keys ran out.
  bool Run(const std::string& keys) {
    backend.feed(keys);
    try {
      INVOICE(st, StandardMenu("revezaru"));
      return true;
    } catch (const ui::ProgramExit&) {
      return false;
    }
  }
  // True when some row of some screen shown so far holds `text`.
  bool Showed(const std::string& text) const {
    for (const ui::Grid& g : backend.presented)
      for (int r = 1; r <= ui::kRows; ++r)
        if (RowText(g, r).find(text) != std::string::npos) return true;
    return false;
  }
};

inline bool Holds(const std::string& report, const std::string& text) {
  return report.find(text) != std::string::npos;
}

}  // namespace inv::testkit
