// The report mechanism alone: the page rules, the counters, the pictures
// and a write error, on a memory stream.
#include "reports/report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace inv::reports {
namespace {

// A report written into memory.
class MemoryReport {
 public:
  MemoryReport() : out_(open_memstream(&data_, &size_)) {}
  ~MemoryReport() {
    if (out_) std::fclose(out_);
    std::free(data_);
  }
  std::FILE* file() { return out_; }
  std::string bytes() {
    std::fflush(out_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* out_;
};

// A one-line block "D<n>" or a block of `lines` lines "B1".."Bk".
Block Lines(const std::string& name, int lines) {
  Block b;
  for (int i = 1; i <= lines; ++i) b.lines.push_back({Txt(1, name + std::to_string(i))});
  return b;
}

std::string Lf(int n) { return std::string(static_cast<size_t>(n), '\n'); }

TEST(ReportPageRules, TableOfCases) {
  // Header "H<page>", footer "F<page>" then a form feed.
  Layout layout;
  layout.header = {{{Txt(1, "H"), PageNo(2, 1)}}, ""};
  layout.footer = {{{Txt(1, "F"), PageNo(2, 1)}}, "\f"};
  const std::string h1 = "H1\r\n", h2 = "H2\r\n", h3 = "H3\r\n";
  const std::string f1 = "F1\r\n\f", f2 = "F2\r\n\f", f3 = "F3\r\n\f";
  struct Case {
    const char* what;
    int page_length;
    std::vector<int> blocks;  // lines of each body block printed
    std::string expected;
  };
  auto block_text = [](int lines) {
    std::string s;
    for (int i = 1; i <= lines; ++i) s += "B" + std::to_string(i) + "\r\n";
    return s;
  };
  const std::vector<Case> cases = {
      {"empty report: header, the fill, footer", 3, {}, h1 + "\r" + Lf(3) + f1},
      {"one block, filled to the page", 3, {1}, h1 + block_text(1) + "\r" + Lf(2) + f1},
      {"exactly P lines: no break before the close",
       3,
       {1, 2},
       h1 + block_text(1) + block_text(2) + "\r" + f1},
      {"a block that does not fit pads the page and goes on the next",
       3,
       {2, 2},
       h1 + block_text(2) + "\r" + Lf(1) + f1 + h2 + block_text(2) + "\r" + Lf(1) + f2},
      {"exactly P lines, then a totals block: that block breaks the page",
       2,
       {1, 1, 2},
       h1 + block_text(1) + block_text(1) + "\r" + f1 + h2 + block_text(2) + "\r" + f2},
      {"a block longer than the page: no second footer before the next header",
       2,
       {3, 1},
       h1 + "\r" + Lf(2) + f1 + h2 + block_text(3) + h3 + block_text(1) + "\r" + Lf(1) + f3},
      {"no paging with page length 0",
       0,
       {2, 2, 2},
       h1 + block_text(2) + block_text(2) + block_text(2) + "\r" + f1},
  };
  for (const Case& c : cases) {
    layout.page_length = c.page_length;
    MemoryReport mem;
    Report r(layout);
    r.open(mem.file());
    for (int k : c.blocks) r.print(Lines("B", k));
    EXPECT_TRUE(r.close()) << c.what;
    EXPECT_EQ(mem.bytes(), c.expected) << c.what;
  }
}

TEST(ReportPageRules, BareFootersAndEmptyBlocks) {
  // The code lists: a footer of one carriage return, empty blocks of one.
  Layout layout;
  layout.page_length = 2;
  layout.header = {{{Txt(3, "Page"), PageNo(8, 3)}}, ""};
  layout.footer = BareReturn();
  MemoryReport mem;
  Report r(layout);
  r.open(mem.file());
  r.print(BareReturn());
  for (int i = 0; i < 3; ++i) r.print(Lines("D", 1));
  r.print(BareReturn());
  r.close();
  EXPECT_EQ(mem.bytes(),
            "  Page   1\r\n"
            "\rD1\r\nD1\r\n"
            "\r\r"
            "  Page   2\r\n"
            "D1\r\n\r"
            "\r\n\r");
}

TEST(ReportPageRules, CountersFollowThePage) {
  Layout layout;
  layout.page_length = 4;
  layout.header = Lines("H", 2);
  layout.footer = Lines("F", 1);
  MemoryReport mem;
  Report r(layout);
  r.line = 99;
  r.page = 7;
  r.open(mem.file());
  EXPECT_EQ(r.page, 1);
  EXPECT_EQ(r.line, 3);  // the header's lines + 1
  r.print(Lines("B", 3));
  EXPECT_EQ(r.line, 6);
  EXPECT_EQ(r.body_lines(), 3);
  r.print(Lines("B", 2));  // does not fit: page 2
  EXPECT_EQ(r.page, 2);
  EXPECT_EQ(r.line, 5);
  EXPECT_EQ(r.body_lines(), 2);
  // A report may set the page counter (the statements number each
  // customer's pages from 1); the next header shows it.
  r.page = 0;
  r.print_footer();
  r.print_header();
  EXPECT_EQ(r.page, 1);
  r.close();
  EXPECT_EQ(r.line, 3 + 4 + 1);  // header + 1, the fill of 4, the footer
}

TEST(ReportFields, LinkedValuesAreReadWhenTheBlockIsPrinted) {
  Text<6> code;
  Decimal<9, 2> amount;
  double total = 0;
  Date day;
  Line line = {Str(3, 4, code), Num(8, 10, 2, amount, true), Num(19, 11, 2, total), Dat(31, day),
               Txt(40, "|")};
  code = "ABCDEF";  // cut to 4
  ASSERT_TRUE(amount.set(1234.5));
  total = -12.375;
  day = *DateFromYmd(2026, 3, 9);
  EXPECT_EQ(RenderLine(line, 1), "  ABCD    1234.50      -12.38 03/09/26 |");
  code = "X";
  amount.units = 0;
  total = 0;
  day = Date();
  EXPECT_EQ(RenderLine(line, 1), "  X                      0.00          |");
}

TEST(ReportFields, NumberPictures) {
  struct Case {
    double v;
    int width, decimals;
    bool blank;
    const char* text;
  };
  const Case cases[] = {
      {0, 9, 2, true, "         "},
      {0.004, 9, 2, true, "         "},
      {0, 7, 4, false, " 0.0000"},
      {0.0725, 7, 4, false, " 0.0725"},
      {0.125, 8, 2, false, "    0.13"},
      {-0.125, 8, 2, false, "   -0.13"},
      {12, 3, 0, false, " 12"},
      {1000, 3, 0, false, "###"},
      {123456.789, 10, 2, true, " 123456.79"},
      {-5, 2, 0, false, "-5"},
      {-10, 2, 0, false, "##"},
      {99.999, 5, 2, false, "#####"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatNumber(c.v, c.width, c.decimals, c.blank), c.text) << c.v;
    // The same in a line, where the field is written in place.
    EXPECT_EQ(
        RenderLine({Txt(1, "<"), Num(2, c.width, c.decimals, c.v, c.blank), Txt(2 + c.width, ">")},
                   1),
        std::string("<") + c.text + ">")
        << c.v;
  }
}

TEST(ReportFields, ANumberTooWideTakesTheBlanksToItsLeft) {
  // A widening number that does not fit its picture is printed in full
  // over the blank columns before it when they, and the one before them,
  // hold no other item; otherwise it stays #s. Numbers that fit are not
  // moved. (Fields link their values: these outlive the lines.)
  const double small = 99.5, wide = 1234.5, negative = -1234.5, one = 1.5, wider = 12345;
  struct Case {
    Line line;
    const char* text;
  };
  const Case cases[] = {
      {{Txt(1, "TOTAL :"), Widening(Num(11, 5, 2, small))}, "TOTAL :   99.50"},
      {{Txt(1, "TOTAL :"), Widening(Num(11, 5, 2, wide))}, "TOTAL : 1234.50"},
      {{Txt(1, "TOTAL :"), Widening(Num(11, 5, 2, negative))}, "TOTAL :   #####"},
      {{Txt(1, "TOTAL :"), Widening(Num(12, 5, 2, negative))}, "TOTAL : -1234.50"},
      {{Txt(1, "TOTAL :"), Widening(Num(9, 5, 2, wide))}, "TOTAL : #####"},
      {{Widening(Num(1, 5, 2, one)), Widening(Num(9, 5, 2, wide))}, " 1.50 1234.50"},
      {{Widening(Num(1, 5, 2, one)), Widening(Num(9, 5, 2, wider))}, " 1.50   #####"},
      {{Widening(Num(3, 5, 2, wide)), Txt(8, "|")}, "1234.50|"},
      {{Widening(Num(3, 5, 2, wider)), Txt(8, "|")}, "  #####|"},
  };
  for (const Case& c : cases) EXPECT_EQ(RenderLine(c.line, 1), c.text);
  // Without it a number too wide stays #s.
  EXPECT_EQ(RenderLine({Txt(1, "TOTAL :"), Num(11, 5, 2, wide)}, 1), "TOTAL :   #####");
}

TEST(ReportOutput, AWriteErrorStopsTheOutputAndIsKept) {
  std::FILE* full = std::fopen("/dev/full", "ab");
  if (!full) GTEST_SKIP() << "no /dev/full";
  Layout layout;
  layout.page_length = 50;
  layout.header = Lines("H", 3);
  layout.footer = Lines("F", 2);
  Report r(layout);
  r.open(full);
  Block wide = {{{Txt(1, std::string(78, 'x'))}}, ""};
  for (int i = 0; i < 2000 && !r.failed(); ++i) r.print(wide);
  EXPECT_TRUE(r.failed());
  EXPECT_FALSE(r.close());
  EXPECT_EQ(r.error_text(), "No space left on device");
  EXPECT_TRUE(std::ferror(full));
  std::fclose(full);
}

}  // namespace
}  // namespace inv::reports
