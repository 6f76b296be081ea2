// Test helpers of the start-up and menu tests: a station on a fresh data
// directory whose console runs on a headless backend that keeps every
// screen it was shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/cp437.h"
#include "station/station.h"
#include "tests/support/tempdir.h"
#include "ui/headless.h"

namespace inv::testkit {

// A headless backend that keeps a copy of every presented screen and can
// run a hook before each key is read.
class RecordingBackend : public ui::HeadlessBackend {
 public:
  void present(const ui::Grid& grid, int cursor_row, int cursor_col) override {
    ui::HeadlessBackend::present(grid, cursor_row, cursor_col);
    presented.push_back(grid);
  }
  int read_key(int timeout_ms) override {
    if (before_key) before_key(keys_read);
    ++keys_read;
    return ui::HeadlessBackend::read_key(timeout_ms);
  }

  std::vector<ui::Grid> presented;
  // Called with the number of keys read so far.
  std::function<void(int)> before_key;
  int keys_read = 0;
};

// Columns from..to of a grid row, as UTF-8.
inline std::string RowText(const ui::Grid& g, int row, int from = 1, int to = ui::kCols) {
  std::string s;
  for (int c = from; c <= to; ++c) s += static_cast<char>(g.at(row, c).ch);
  return Cp437ToUtf8(s);
}

// A station on its own data directory. The directory outlives the station.
struct App {
  App() : dir(tmp.path()), st(dir, console) {}
  explicit App(const std::filesystem::path& data_dir) : dir(data_dir), st(dir, console) {}

  TempDir tmp;  // the data directory unless another one is given
  std::filesystem::path dir;
  RecordingBackend backend;
  ui::Console console{backend};
  Station st;
};

}  // namespace inv::testkit
