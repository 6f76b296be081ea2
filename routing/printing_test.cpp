/*
 * Runs PrintReport against a test station whose keys are fed in advance, and checks the file, the
 * name and the screen it leaves behind. Keys must be queued before the call, because the
 * destination menu and error windows run inside it. The last two tests turn to the stations'
 * report directories: that each station has its own, that it goes when the station ends, and that
 * one left by a killed station is cleared away.
 */
#include "routing/printing.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"

namespace inv {
namespace {

using testkit::ReadFile;
using testkit::TestStation;

class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override { t.st.ReportFileName = "device.prn"; }
  testkit::TempDir dir;
  // Declared after dir so that the station is destroyed first, while its data directory still
  // exists.
  TestStation t{dir.path()};
};

TEST_F(PrintingTest, BuildsInTheStationsDirectoryWithThePlusAndRoutesWithoutIt) {
  std::filesystem::path seen;
  std::string name_while_building;
  t.backend.feed("{dump}{Esc}");  // the destination menu, left at once
  bool ok = PrintReport(t.st, [&](std::FILE* f) {
    // Recorded inside the builder because the "+" and the file are both gone once PrintReport
    // returns.
    name_while_building = t.st.ReportFileName.str();
    seen = ReportFilePath(t.st);
    std::fputs("line 1\r\n", f);
    return true;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(name_while_building, "+device.prn");
  EXPECT_EQ(t.st.ReportFileName.str(), "device.prn");
  EXPECT_EQ(seen.filename(), "device.prn");
  EXPECT_EQ(seen.parent_path(), t.st.report_dir.path());
  EXPECT_NE(seen.parent_path(), dir.path());
  EXPECT_NE(t.Dumped(0, 12).find("Send report to:"), std::string::npos) << "routed";
  EXPECT_FALSE(std::filesystem::exists(seen)) << "routing ends by deleting the report file";
}

TEST_F(PrintingTest, ANameThatAlreadyHasThePlusKeepsIt) {
  t.st.ReportFileName = "+device.prn";
  t.backend.feed("{Esc}");
  // The guard added nothing, so it removes nothing; ROUTE_FILE gets the name with its "+", which
  // ReportFilePath leaves out of the path.
  EXPECT_TRUE(PrintReport(t.st, [&](std::FILE*) { return true; }));
  EXPECT_EQ(t.st.ReportFileName.str(), "+device.prn");
}

TEST_F(PrintingTest, AnOpenReportFileIsAppendedToAndAPlainNameCreatesItEmpty) {
  t.st.ReportFileName = "+device.prn";
  for (const char* text : {"one", "two"}) {
    std::FILE* f = OpenReportFile(t.st);
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
  }
  EXPECT_EQ(ReadFile(ReportFilePath(t.st)), "onetwo");
  t.st.ReportFileName = "device.prn";
  // Opening without writing is enough: mode "wb" cuts the six bytes of "onetwo" to none.
  std::fclose(OpenReportFile(t.st));
  EXPECT_EQ(ReadFile(ReportFilePath(t.st)), "");
}

TEST_F(PrintingTest, ACancelledBuildDeletesTheFileAndRoutesNothing) {
  // ReportFilePath ignores the "+", so the path taken now is also the one used during the build.
  std::filesystem::path path = ReportFilePath(t.st);
  bool ok = PrintReport(t.st, [&](std::FILE* f) {
    std::fputs("half", f);
    return false;
  });
  EXPECT_FALSE(ok);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(t.st.ReportFileName.str(), "device.prn");
  EXPECT_EQ(t.Row(13), testkit::ScreenRow({})) << "no window was shown";
}

TEST_F(PrintingTest, AWriteErrorIsShownAndNothingIsRouted) {
  // A file size limit makes writes fail with EFBIG, as a full disk would.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // Exceeding the limit raises SIGXFSZ, which would end the test program; when it is ignored, the
  // write fails with EFBIG instead.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit is lowered, so the old value can be put back without privileges. The
  // builder writes 100 times 100 bytes, 10000 against a limit of 1000.
  small.rlim_cur = 1000;
  setrlimit(RLIMIT_FSIZE, &small);
  t.backend.feed("{dump}x");
  std::filesystem::path path = ReportFilePath(t.st);
  bool ok = PrintReport(t.st, [&](std::FILE* f) {
    std::string line(100, 'x');
    for (int i = 0; i < 100; ++i) std::fputs(line.c_str(), f);
    // The builder claims success, so the error has to be found by PrintReport itself from ferror
    // or fclose.
    return true;
  });
  // The limit and the handler belong to the whole process, so they are restored before anything
  // else is checked.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_NE(t.snapshots.str().find("The report file could not be written:"), std::string::npos);
  EXPECT_NE(t.snapshots.str().find("File too large"), std::string::npos) << t.snapshots.str();
  EXPECT_EQ(t.st.ReportFileName.str(), "device.prn");
}

TEST(PrintingStations, TwoStationsInOneDirectoryHaveTheirOwnReportFilesUntilTheyEnd) {
  testkit::TempDir dir;
  // Held by pointer so that one station can be ended while the other lives on.
  auto a = std::make_unique<TestStation>(dir.path());
  auto b = std::make_unique<TestStation>(dir.path());
  a->st.ReportFileName = "device.prn";
  b->st.ReportFileName = "device.prn";
  std::filesystem::path pa = ReportFilePath(a->st), pb = ReportFilePath(b->st);
  EXPECT_NE(pa, pb);
  std::filesystem::path da = a->st.report_dir.path();
  EXPECT_TRUE(std::filesystem::is_directory(da));
  a.reset();
  EXPECT_FALSE(std::filesystem::exists(da)) << "the directory goes with its station";
  EXPECT_TRUE(std::filesystem::is_directory(pb.parent_path()));
}

TEST(PrintingStations, ADirectoryLeftByAStationThatWasKilledIsRemovedByTheNext) {
  testkit::TempDir dir, tmp;
  const char* old = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the text old points to; afterwards old only tells whether
  // the variable was set.
  std::string was = old ? old : "";
  // Set before the first station so that its directory and the prepared ones lie side by side in
  // tmp.
  setenv("TMPDIR", tmp.path().c_str(), 1);
  auto live = std::make_unique<TestStation>(dir.path());
  std::filesystem::path live_dir = live->st.report_dir.path();
  std::filesystem::path killed = tmp.path() / "invoice-station-killed";
  std::filesystem::path making = tmp.path() / "invoice-station-making";
  std::filesystem::path other = tmp.path() / "something-else";
  // Each directory differs in one respect: killed gets a lock file nobody holds, making gets none,
  // and other has a lock file but not the station prefix.
  for (const auto& d : {killed, making, other}) std::filesystem::create_directory(d);
  std::ofstream(killed / ".in-use");
  std::ofstream(killed / "device.prn") << "left over";
  std::ofstream(other / ".in-use");
  TestStation next(dir.path());
  std::filesystem::path next_dir = next.st.report_dir.path();
  if (old)
    setenv("TMPDIR", was.c_str(), 1);
  else
    unsetenv("TMPDIR");
  // Of the prepared directories only this one may go; a live station's or a foreign one must
  // survive.
  EXPECT_FALSE(std::filesystem::exists(killed)) << "its lock file was not held";
  EXPECT_TRUE(std::filesystem::exists(live_dir)) << "a live station's lock is held";
  EXPECT_TRUE(std::filesystem::exists(making)) << "no lock file yet: being made";
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_TRUE(std::filesystem::exists(next_dir / ".in-use"));
}

}  // namespace
}  // namespace inv
