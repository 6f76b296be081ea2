/*
 * Runs CopyReport on a report held in a temporary file and compares the bytes that reach an output
 * kept in memory. The output replaces only the raw write and close, so the buffering, error state
 * and retry path of Output run for real. Bytes appear in it only once that buffer is flushed,
 * which is why the tests finish an output before they compare its bytes. The hooks stand for the
 * operator and the printer: a control string per code, Esc at a chosen check, and the answer to a
 * failed write.
 */
#include "routing/copy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace inv {
namespace {

// Collects what the copy writes; can be made to fail.
class StringOutput : public Output {
 public:
  std::string bytes;
  int fail_writes = 0;  // the next n raw writes fail

 protected:
  // A failing write takes nothing and returns 0, so Output keeps its whole buffer and a retry
  // sends the same bytes again.
  size_t raw_write(const char* data, size_t n) override {
    if (fail_writes > 0) {
      --fail_writes;
      fail(PortState::kOutOfPaper, "No space left on device");
      return 0;
    }
    bytes.append(data, n);
    return n;
  }
  bool raw_close() override { return true; }
};

struct Report {
  // The file position is left at the end of the content, so a copy finds bytes only because
  // CopyReport rewinds first.
  explicit Report(const std::string& content) : f(std::tmpfile()) {
    std::fwrite(content.data(), 1, content.size(), f);
  }
  ~Report() { std::fclose(f); }
  std::FILE* f;
};

std::string Control(int code) {
  if (code < 1 || code > 35) return "";
  return "<" + std::to_string(code) + ">   ";  // trailing blanks are the copy's to drop
}

std::string Copy(const std::string& content, int copies = 1) {
  Report r(content);
  StringOutput out;
  CopyHooks hooks;
  hooks.control = Control;
  // The copies share one output with no finish between them, so a later copy's bytes join those
  // still buffered from the one before.
  for (int i = 0; i < copies; ++i) EXPECT_EQ(CopyReport(r.f, out, hooks), CopyEnd::kComplete);
  out.finish();
  return out.bytes;
}

TEST(CopyTest, ControlMarkersAreReplacedWhereverTheyFallInTheBlocks) {
  // The lengths place the marker around the 255-byte limit: after 253 bytes the code is byte 255,
  // after 254 byte 7 is byte 255 and its code opens the next block, after 255 both lie in the
  // second block.
  std::string a253(253, 'a'), a254(254, 'a'), a255(255, 'a');
  struct Case {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"plain text with CR LF and FF",
       "ab\r\n\x0c"
       "cd\r\n",
       "ab\r\n\x0c"
       "cd\r\n"},
      {"markers inside a block", "x\x07\x01y\x07\x23z", "x<1>y<35>z"},
      {"marker at the start and at the end", "\x07\x02mid\x07\x03", "<2>mid<3>"},
      {"two markers in a row", "\x07\x05\x07\x06", "<5><6>"},
      {"code 0 and code 36 write nothing",
       "a\x07" + std::string(1, '\0') +
           "b\x07\x24"
           "c",
       "abc"},
      {"byte 7 the last of a 255-byte block",
       a254 + "\x07\x04"
              "tail",
       a254 + "<4>tail"},
      {"the code the last byte of a block",
       a253 + "\x07\x04"
              "tail",
       a253 + "<4>tail"},
      {"a marker at the very start of the second block",
       a255 + "\x07\x01"
              "b",
       a255 + "<1>b"},
      {"byte 7 as the file's last byte", "abc\x07", "abc"},
      {"bytes 128 to 255 pass", "\xB3\xC4\xFF", "\xB3\xC4\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(Copy(c.in), c.out) << c.what;
}

TEST(CopyTest, ThreeCopiesEachStartAtTheFirstByte) {
  std::string report = "line 1\r\n\x07\x01line 2\r\n\x0c";
  std::string one = "line 1\r\n<1>line 2\r\n\x0c";
  EXPECT_EQ(Copy(report, 3), one + one + one);
}

TEST(CopyTest, AnEmptyReportWritesNothing) { EXPECT_EQ(Copy("", 3), ""); }

TEST(CopyTest, EscDuringTheSecondOfThreeCopiesEndsItWithTheTrailer) {
  // 600 bytes: three blocks per copy. Esc is seen at the check before the
  // second block of copy 2.
  std::string report;
  for (int i = 0; i < 60; ++i) report += "123456789\n";
  Report r(report);
  StringOutput out;
  int checks = 0;
  CopyHooks hooks;
  hooks.control = Control;
  // Copy 1 asks three times (255 + 255 + 90 bytes); copy 2 asks a fourth time, copies a block, and
  // stops at the fifth.
  hooks.esc = [&] { return ++checks == 5; };
  CopyEnd end = CopyEnd::kComplete;
  int copies_started = 0;
  for (int i = 0; i < 3 && end == CopyEnd::kComplete; ++i) {
    ++copies_started;
    end = CopyReport(r.f, out, hooks);
  }
  out.finish();
  EXPECT_EQ(end, CopyEnd::kCancelled);
  EXPECT_EQ(copies_started, 2);
  EXPECT_EQ(out.bytes, report + report.substr(0, 255) + std::string("((Cancelled))\x12\x0c"));
  EXPECT_EQ(kCancellationTrailer.size(), 15u);
}

TEST(CopyTest, AFailedWriteIsRetriedWithoutLosingOrRepeatingBytes) {
  std::string report(200000, 'r');  // more than one 64 KB buffer
  Report r(report);
  StringOutput out;
  out.fail_writes = 2;
  int asked = 0;
  CopyHooks hooks;
  hooks.retry = [&](Output& o) {
    ++asked;
    EXPECT_EQ(o.state(), PortState::kOutOfPaper);
    return true;
  };
  EXPECT_EQ(CopyReport(r.f, out, hooks), CopyEnd::kComplete);
  EXPECT_TRUE(out.finish());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(out.bytes, report);

  StringOutput refused;
  refused.fail_writes = 1;
  hooks.retry = [](Output&) { return false; };
  // The same file serves again, rewound by the copy.
  EXPECT_EQ(CopyReport(r.f, refused, hooks), CopyEnd::kFailed);
  EXPECT_EQ(refused.error(), "No space left on device");
}

}  // namespace
}  // namespace inv
