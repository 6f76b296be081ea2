// Test helpers of the master files: a station on a data directory with a
// headless console, procedures and forms run on key scripts, and screen
// rows built from texts at columns.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "data/cp437.h"
#include "station/station.h"
#include "tests/support/pg_server.h"
#include "ui/form.h"
#include "ui/headless.h"

namespace inv::testkit {

class TestStation {
 public:
  // On PostgreSQL (tests/support/pg_server.h), every station of one
  // directory shares that directory's database.
  explicit TestStation(const std::filesystem::path& dir)
      : console(backend), st(testkit::TestSource(dir), console) {
    EXPECT_EQ(st.open_all(), kOk);
  }

  // Runs a procedure on `keys`: true when it returned before they ran out.
  bool Run(void (*procedure)(Station&), std::string_view keys) {
    backend.feed(keys);
    try {
      procedure(st);
      return true;
    } catch (const ui::ProgramExit&) {
      return false;
    }
  }
  // Goes on with an open form: true when it ended before the keys ran out.
  bool Run(UpdateForm& form, std::string_view keys) {
    backend.feed(keys);
    try {
      form.run();
      return true;
    } catch (const ui::ProgramExit&) {
      return false;
    }
  }

  // Row r (1-based) of the k-th {dump} snapshot (0-based), as UTF-8.
  std::string Dumped(int k, int r) const {
    std::istringstream in(snapshots.str());
    std::string line;
    int seen = -1;
    while (std::getline(in, line)) {
      if (line.rfind("--- beeps", 0) == 0 && ++seen == k) {
        for (int i = 1; i <= r && std::getline(in, line); ++i) {
        }
        return line;
      }
    }
    return "(no snapshot " + std::to_string(k) + ")";
  }

  // The screen as last shown: a row as UTF-8, a cell's colour.
  std::string Row(int r) const { return backend.row(r); }
  uint8_t Attr(int r, int c) const { return backend.screen().at(r, c).attr; }
  int Beeps() const { return backend.beeps(); }

  std::ostringstream snapshots;  // what {dump} in a key script writes
  ui::HeadlessBackend backend{&snapshots};
  ui::Console console;
  Station st;
};

// An 80-column screen row of blanks with PC-character texts put at their
// columns, as UTF-8 (what HeadlessBackend::row() gives).
inline std::string ScreenRow(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string row(80, ' ');
  for (const auto& [col, text] : parts) row.replace(col - 1, text.size(), text);
  row.resize(80, ' ');
  return Cp437ToUtf8(row);
}

// A report line of `width` characters with texts at their columns.
inline std::string Cols(std::initializer_list<std::pair<int, std::string>> parts, size_t width) {
  std::string line(width, ' ');
  for (const auto& [col, text] : parts)
    line.replace(static_cast<size_t>(col - 1), text.size(), text);
  return line;
}

// Single and double frame sides.
inline const std::string kBar = "\xB3";
inline const std::string kDoubleBar = "\xBA";

}  // namespace inv::testkit
