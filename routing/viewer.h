// The text view of the report viewer (SHOWTEXT), as an object so that
// tests and benchmarks can drive it key by key and see what it read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "station/station.h"

namespace inv {

class TextView {
 public:
  TextView(Station& st, int top, int left, int rows, int cols, uint8_t attr)
      : st_(st), top_(top), left_(left), rows_(rows), cols_(cols), attr_(attr) {}
  ~TextView();
  TextView(const TextView&) = delete;
  TextView& operator=(const TextView&) = delete;

  // The set-up: checks the area, opens the file, builds the line index and
  // the end marker line, shows the first page. 0 or the error code.
  int open(const std::string& path);
  // Acts on one key; false after Esc (the file is closed, the index let
  // go).
  bool key(int k);
  // Runs keys from the console until Esc.
  void run();

  int lines() const { return lines_; }
  bool cut_short() const { return cut_short_; }
  int top_line() const { return top_line_; }
  int left_column() const { return left_col_; }
  // Lines read from the file so far and how many of them needed the file
  // positioned from the index.
  int64_t lines_read() const { return lines_read_; }
  int64_t seeks() const { return seeks_; }

  // Line n as shown: tabs expanded, control bytes dropped, at most 300
  // characters; the end marker line for n == lines().
  std::string line(int n);

 private:
  void show_page();
  void show_row(int r, int n);
  void shift(int by);

  Station& st_;
  int top_, left_, rows_, cols_;
  uint8_t attr_;
  std::FILE* file_ = nullptr;
  std::vector<int64_t> index_;
  int lines_ = 0;
  bool cut_short_ = false;
  std::string end_line_;
  int top_line_ = 0;
  int left_col_ = 1;
  int last_read_ = -2;       // the last line read from the file
  bool last_to_lf_ = false;  // and whether it was read to its line feed
  int64_t lines_read_ = 0;
  int64_t seeks_ = 0;
};

}  // namespace inv
