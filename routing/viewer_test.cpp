// The report viewer: the line index and its 6000-line limit, the end
// marker line, cleaning of lines, every key, the frame and the error box,
// and memory that does not grow with the file.
#include "routing/viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "routing/routing.h"
#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"
#include "ui/keys.h"

namespace inv {
namespace {

using testkit::TestStation;

// Drives the report viewer over small files in a temporary directory and compares what a test
// console then shows. The fixture writes the content and opens a 24 by 80 view at the top left
// corner; the tests send keys and read back screen rows, the beep count and the view's own
// counters. Later tests go through SHOWTEXT and SHOW_FILE with their keys supplied in advance, the
// last of them Esc or the key that ends an error box. Expected rows are padded to the full width,
// so text left over from an earlier page fails a test too.
const std::string kSingle(1, '\xC4'), kDouble(1, '\xCD');

// The counts passed in complete the 80 columns: the end title has 13 characters, and 33 + 13 + 34
// = 80.
std::string Rule(char c, int n) { return std::string(static_cast<size_t>(n), c); }
// The end marker line of an 80-column area as shown.
const std::string kEndOfFile = Rule('\xC4', 33) + " End of File " + Rule('\xC4', 34);
// This title has 53 characters, and 13 + 53 + 14 = 80. The wording must match the viewer's byte
// for byte.
const std::string kPremature =
    Rule('\xCD', 13) + " PREMATURE END -- File is to large to show on screen " + Rule('\xCD', 14);

// Fills a short text with blanks to the screen width; a text longer than 80 would be cut by the
// same call.
std::string Padded(std::string s) {
  s.resize(80, ' ');
  return s;
}

class ViewerTest : public ::testing::Test {
 protected:
  // Reuses one file name, so a second call replaces the content of the first.
  std::string Write(const std::string& content) {
    std::string p = (dir.path() / "view.txt").string();
    // The temporary stream is closed at the end of this statement, so the content is on file
    // before the path is returned. Binary mode keeps CR LF as written.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }
  // Opens a 24 x 80 view of `content`.
  std::unique_ptr<TextView> View(const std::string& content) {
    // On the heap because a TextView can be neither copied nor moved.
    auto v = std::make_unique<TextView>(t.st, 1, 1, 24, 80, 0x1F);
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns one.
    EXPECT_EQ(v->open(Write(content)), kOk);
    return v;
  }
  std::string Row(int r) { return t.console.row_text(r); }

  // Declared before the station, which is built from its path; members are initialised in this
  // order.
  testkit::TempDir dir;
  TestStation t{dir.path()};
};

// Gives exactly n line feeds, numbered from 0, so the text of a row tells which line it shows.
std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

TEST_F(ViewerTest, TheEndMarkerFollowsTheLastCompleteLine) {
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> rows;
  } cases[] = {
      {"empty file", "", {kEndOfFile, ""}},
      {"lines ended by CR LF", "one\r\ntwo\r\n", {"one", "two", kEndOfFile, ""}},
      {"a last line without line feed is not shown", "one\r\ntail", {"one", kEndOfFile, ""}},
  };
  for (const Case& c : cases) {
    // The view of the previous case is destroyed at the end of its pass, before this call rewrites
    // the file.
    auto v = View(c.content);
    for (size_t r = 0; r < c.rows.size(); ++r)
      EXPECT_EQ(Row(static_cast<int>(r) + 1), Padded(c.rows[r])) << c.what << " row " << r + 1;
  }
}

// Reaching 6000 line feeds already counts as cut short; 5999 is the largest file shown whole.
TEST_F(ViewerTest, SixThousandLineFeedsCutTheFileShort) {
  struct Case {
    int feeds;
    int lines;
    bool cut;
  } cases[] = {{5999, 5999, false}, {6000, 6000, true}, {6001, 6000, true}, {20000, 6000, true}};
  for (const Case& c : cases) {
    // The tail has no line feed, so it adds nothing to the line count.
    auto v = View(Lines(c.feeds) + "after");
    EXPECT_EQ(v->lines(), c.lines) << c.feeds;
    EXPECT_EQ(v->cut_short(), c.cut) << c.feeds;
    v->key(ui::kEnd);
    EXPECT_EQ(Row(23), Padded("line " + std::to_string(c.lines - 1))) << c.feeds;
    EXPECT_EQ(Row(24), Padded(c.cut ? kPremature : kEndOfFile)) << c.feeds;
  }
}

TEST_F(ViewerTest, TabsExpandAndControlBytesAreDropped) {
  // The literal is split after \x0c because the letters of "feed" are hex digits and would be read
  // as part of the escape.
  auto v = View(
      "a\tb\tc\r\n"
      "12345678\tx\r\n"
      "form\x0c"
      "feed\x01\x19"
      "gone \x1A\x1B\xB3 stay\r\n");
  // Tab stops are 8 columns apart: "a" is filled up to column 8, and eight digits followed by a
  // tab go on to column 16.
  EXPECT_EQ(Row(1), Padded("a       b       c"));
  EXPECT_EQ(Row(2), Padded("12345678        x"));
  // 0x0C, 0x01 and 0x19 vanish without leaving a blank, while 0x1A, 0x1B and 0xB3 are kept.
  EXPECT_EQ(Row(3), Padded("formfeedgone \x1A\x1B\xB3 stay"));
}

TEST_F(ViewerTest, LinesScrollSidewaysUpTo300Columns) {
  std::string longline;
  // Forty groups of ten make 400 characters, 100 more than a line may show.
  for (int i = 0; i < 40; ++i) longline += std::string(9, static_cast<char>('a' + i % 26)) + "|";
  auto v = View(longline + "\n" + std::string(80, 'x') + "\n");
  EXPECT_EQ(Row(1), longline.substr(0, 80));
  v->key(ui::kRight);
  EXPECT_EQ(v->left_column(), 11);
  EXPECT_EQ(Row(1), longline.substr(10, 80));
  EXPECT_EQ(Row(2), Padded(std::string(70, 'x'))) << "an 80-character line from column 11";
  for (int i = 0; i < 30; ++i) v->key(ui::kRight);
  // Steps of 10 would reach 231; the view stops at 230, where columns 230 to 300 leave 71
  // characters visible.
  EXPECT_EQ(v->left_column(), 230);
  EXPECT_EQ(Row(1), Padded(longline.substr(229, 71))) << "cut at 300 characters";
  EXPECT_EQ(Row(2), Padded(""));
  v->key(ui::kCtrlLeft);
  EXPECT_EQ(v->left_column(), 1);
  v->key(ui::kCtrlRight);
  EXPECT_EQ(v->left_column(), 230);
  v->key(ui::kLeft);
  EXPECT_EQ(v->left_column(), 220);
  v->key(ui::kCtrlLeft);
  int beeps = t.console.beeps();
  v->key(ui::kLeft);
  EXPECT_EQ(v->left_column(), 1);
  EXPECT_EQ(t.console.beeps(), beeps) << "Left at column 1 does nothing";
}

TEST_F(ViewerTest, TheKeysMoveTheViewAndReadOneLinePerRowScrolled) {
  auto v = View(Lines(100));
  int beeps = t.console.beeps();
  v->key(ui::kUp);
  EXPECT_EQ(t.console.beeps(), beeps + 1) << "Up on the first line";

  // Taken after the refused Up, so the counts below belong to the two scrolls alone.
  int64_t read = v->lines_read(), seeks = v->seeks();
  v->key(ui::kDown);
  EXPECT_EQ(v->top_line(), 1);
  EXPECT_EQ(v->lines_read(), read + 1) << "a one-row scroll reads one line";
  EXPECT_EQ(v->seeks(), seeks) << "the next line is read where the file stands";
  EXPECT_EQ(Row(1), Padded("line 1"));
  EXPECT_EQ(Row(24), Padded("line 24"));
  v->key(ui::kUp);
  EXPECT_EQ(v->lines_read(), read + 2);
  EXPECT_EQ(Row(1), Padded("line 0"));
  EXPECT_EQ(Row(24), Padded("line 23"));

  struct Step {
    int key;
    int top;
  } steps[] = {
      {ui::kPgDn, 24},  {ui::kPgDn, 48},    {ui::kPgDn, 72},     {ui::kPgDn, 96},
      {ui::kPgDn, 100}, {ui::kPgUp, 76},    {ui::kHome, 0},      {ui::kPgUp, 0},
      {ui::kEnd, 77},   {ui::kCtrlPgUp, 0}, {ui::kCtrlPgDn, 77},
  };
  // Each step starts where the one before left the view. PgDn from 96 stops at 100, the marker's
  // own line, and End gives 100 - 23 = 77.
  for (const Step& s : steps) {
    v->key(s.key);
    EXPECT_EQ(v->top_line(), s.top) << "key " << s.key;
  }
  EXPECT_EQ(Row(24), Padded(kEndOfFile)) << "End puts the end marker on the last row";
  for (int i = 0; i < 23; ++i) v->key(ui::kDown);
  EXPECT_EQ(v->top_line(), 100);
  EXPECT_EQ(Row(1), Padded(kEndOfFile));
  EXPECT_EQ(Row(2), Padded(""));
  beeps = t.console.beeps();
  v->key(ui::kDown);
  v->key(ui::kEnter);
  v->key('a');
  // One beep for Down at the end and one for each of the two keys without a meaning here.
  EXPECT_EQ(t.console.beeps(), beeps + 3);
  EXPECT_EQ(v->top_line(), 100);
  EXPECT_FALSE(v->key(ui::kEsc));
}

TEST_F(ViewerTest, AShortFileEndsWithTheMarkerAtTheTop) {
  auto v = View(Lines(3));
  v->key(ui::kEnd);
  EXPECT_EQ(v->top_line(), 0) << "clamped at 0";
  EXPECT_EQ(Row(4), Padded(kEndOfFile));
}

// Reads the process's resident size, which Linux gives in pages as the second number of statm;
// with 4096-byte pages the factor is 4.
long ResidentKb() {
  std::ifstream in("/proc/self/statm");
  long size = 0, resident = 0;
  in >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST_F(ViewerTest, AHundredMegabyteFileIsScrolledInFixedMemory) {
  std::string p = (dir.path() / "big.txt").string();
  {
    // The stream lives in its own block, so the file is complete before the view opens it.
    std::ofstream out(p, std::ios::binary);
    std::string line = std::string(48, 'm') + "\r\n";  // 50 bytes
    std::string chunk;
    for (int i = 0; i < 20000; ++i) chunk += line;  // 1 MB
    for (int i = 0; i < 100; ++i) out << chunk;
  }
  long before = ResidentKb();
  TextView v(t.st, 1, 1, 24, 80, 0x1F);
  ASSERT_EQ(v.open(p), kOk);
  EXPECT_EQ(v.lines(), 6000);
  EXPECT_TRUE(v.cut_short());
  // 300 pages of 24 rows are 7200 lines, enough to run into the end at 6000.
  for (int i = 0; i < 300; ++i) v.key(ui::kPgDn);
  for (int i = 0; i < 2000; ++i) v.key(ui::kUp);
  v.key(ui::kEnd);
  v.key(ui::kHome);
  // The index of 6000 lines and a line buffer; the margin is for the
  // allocator (and a sanitizer's bookkeeping), far below the file's 100 MB.
  long grown = ResidentKb() - before;
  EXPECT_LT(grown, 8192) << "resident memory grew by " << grown << " KB";
}

TEST_F(ViewerTest, SetUpErrors) {
  std::string p = Write("x\n");
  struct Case {
    int top, left, rows, cols;
    std::string path;
    int error;
  } cases[] = {
      {0, 1, 24, 80, p, kInvalidData},
      {1, 0, 24, 80, p, kInvalidData},
      {1, 1, 2, 80, p, kInvalidData},
      {1, 1, 24, 2, p, kInvalidData},
      {2, 1, 24, 80, p, kInvalidData},
      {1, 2, 24, 80, p, kInvalidData},
      {1, 1, 24, 80, p + ".none", kFileNotFound},
      {1, 1, 3, 3, p, kOk},
  };
  for (const Case& c : cases) {
    TextView v(t.st, c.top, c.left, c.rows, c.cols, 0x1F);
    EXPECT_EQ(v.open(c.path), c.error) << c.top << " " << c.left << " " << c.rows << " " << c.cols;
  }
  // A 3-column area: the message starts at (3 - 14) / 2 = -5, so its
  // first five characters fall off the left.
  TextView v(t.st, 1, 1, 3, 3, 0x1F);
  ASSERT_EQ(v.open(Write("")), kOk);
  EXPECT_EQ(v.line(0).substr(0, 3), "of ");
}

TEST_F(ViewerTest, ShowTextTakesTheNameUpToItsFirstBlank) {
  std::string p = Write("x\r\n");
  // One Esc is enough, for the other two calls are expected to return an error code instead of
  // showing a page.
  t.backend.feed("{Esc}");
  EXPECT_EQ(SHOWTEXT(t.st, p + " and more", 1, 1, 24, 80, 15, 1), kOk);
  // 0x1F is 1 * 16 + 15, made from the last two arguments.
  EXPECT_EQ(t.console.grid().at(1, 1).attr, 0x1F);
  EXPECT_EQ(SHOWTEXT(t.st, p + ".none", 1, 1, 24, 80, 15, 1), kFileNotFound);
  EXPECT_EQ(SHOWTEXT(t.st, p, 1, 1, 25, 80, 15, 1), kInvalidData);
}

void ShowMissing(Station& st) { SHOW_FILE(st, "/no/such/file.prn"); }
void ShowReport(Station& st) { SHOW_FILE(st, "device.prn"); }

TEST_F(ViewerTest, ShowFileDrawsItsLegendAndShowsErrorsInABox) {
  t.st.ReportFileName = "device.prn";
  // ShowReport passes the bare name, so the test also proves that it is looked up in the station's
  // report directory.
  std::ofstream(t.st.report_dir.path() / "device.prn", std::ios::binary) << "hello\r\n";
  EXPECT_TRUE(t.Run(ShowReport, "{dump}{Esc}"));
  EXPECT_EQ(t.Dumped(0, 1), testkit::ScreenRow({{1, "hello"}}));
  EXPECT_EQ(t.Dumped(0, 25), testkit::ScreenRow({{2, "\x18\x19\x1B\x1A"},
                                                 {7, "Scroll"},
                                                 {16, "PGUP"},
                                                 {21, "Page up"},
                                                 {31, "PGDN"},
                                                 {36, "Page down"},
                                                 {48, "END"},
                                                 {52, "bottom"},
                                                 {61, "HOME"},
                                                 {66, "top"},
                                                 {72, "ESC "},
                                                 {76, "Quit"}}));
  EXPECT_EQ(t.Attr(1, 1), 0x1F) << "the text in the colours of the frame's corner";

  EXPECT_TRUE(t.Run(ShowMissing, "{dump}x"));
  // Dump 1 is the second one: the numbering runs on over both calls of Run.
  EXPECT_EQ(t.Dumped(1, 14),
            testkit::ScreenRow({{17, "\xB3"}, {34, "**"}, {37, "Error **"}, {63, "\xB3"}}));
  EXPECT_EQ(
      t.Dumped(1, 15),
      testkit::ScreenRow({{17, "\xB3"}, {20, ui::Centre("FILE NOT FOUND", 40)}, {63, "\xB3"}}));
  EXPECT_EQ(t.Dumped(1, 16),
            testkit::ScreenRow({{17, "\xB3"}, {26, "Press any key to continue..."}, {63, "\xB3"}}));
  EXPECT_EQ(t.console.row_text(14), std::string(80, ' ')) << "all closed";
}

TEST_F(ViewerTest, AReportDirectoryWithABlankInItsPathIsShown) {
  std::filesystem::path tmp = dir.path() / "my temp";
  std::filesystem::create_directory(tmp);
  const char* old = std::getenv("TMPDIR");
  // Copied at once, since setenv may invalidate the pointer that getenv returned.
  std::string was = old ? old : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  TestStation other(dir.path());
  std::filesystem::path made = other.st.report_dir.path();  // made now, under TMPDIR
  if (old)
    setenv("TMPDIR", was.c_str(), 1);
  else
    unsetenv("TMPDIR");
  other.st.ReportFileName = "device.prn";
  // Without this the test could pass on a directory whose path has no blank.
  ASSERT_EQ(made.parent_path(), tmp);
  std::ofstream(other.st.report_dir.path() / "device.prn", std::ios::binary) << "spaced\r\n";
  EXPECT_TRUE(other.Run(ShowReport, "{dump}{Esc}"));
  EXPECT_EQ(other.Dumped(0, 1), testkit::ScreenRow({{1, "spaced"}}));
}

}  // namespace
}  // namespace inv
