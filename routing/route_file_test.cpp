// The destination menu driven through the headless console: the menu, the
// printer and disk branches with their exact bytes, Esc during a copy,
// write errors, and two stations printing at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "routing/copy.h"
#include "routing/printing.h"
#include "routing/routing.h"
#include "routing/routing_windows.h"
#include "tests/support/tempdir.h"
#include "tests/support/test_station.h"

namespace inv {
namespace {

using testkit::ReadFile;
using testkit::ScreenRow;
using testkit::TestStation;

void Route(Station& st) { ROUTE_FILE(st, "device.prn"); }

bool g_esc_now = false;
int g_esc_checks = 0;
bool TestEsc(Station&) {
  ++g_esc_checks;
  return g_esc_now;
}

// A report with control markers (EPSON FX: code 1 is ESC @, 7 is ESC W 1),
// and what it becomes on that printer.
const std::string kReport = "\x07\x01Title\r\n\x07\x07wide\x07\x08 line\tend\r\n\x0c";
const std::string kPrinted = "\x1B@Title\r\n\x1BW1wide\x1BW0 line\tend\r\n\x0c";

class RouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.st.ReportFileName = "device.prn";
    ASSERT_EQ(FillPrinterDefinitions(t.st), kOk);
    ASSERT_EQ(FillPorts(t.st), kOk);
    t.st.QV5CNFG.clear();
    ASSERT_TRUE(t.st.QV5CNFG.add_as(1));
    std::ofstream(dir.path() / "ports.conf") << "LPT1 file:" << printer_out().string() << "\n";
    std::ofstream(ReportFilePath(t.st), std::ios::binary) << kReport;
    g_esc_now = false;
    g_esc_checks = 0;
    SetEscCheckForTesting(TestEsc);
  }
  void TearDown() override { SetEscCheckForTesting(nullptr); }
  std::filesystem::path printer_out() const { return dir.path() / "printer.out"; }
  bool report_exists() { return std::filesystem::exists(ReportFilePath(t.st)); }

  testkit::TempDir dir;
  TestStation t{dir.path()};
};

TEST_F(RouteTest, TheMenuDescribesEachItemAndEscDeletesTheReport) {
  EXPECT_TRUE(t.Run(Route, "{dump}{Right}{dump}{Right}{dump}{Esc}"));
  const std::string side = "\xBA";
  std::string items = ScreenRow({{17, side},
                                 {23, "Send report to:"},
                                 {40, "Screen"},
                                 {46, ","},
                                 {48, "Printer"},
                                 {55, ","},
                                 {57, "Disk"},
                                 {65, side}});
  EXPECT_EQ(t.Dumped(0, 12), items);
  EXPECT_EQ(t.Dumped(0, 13),
            ScreenRow({{17, side}, {25, "Send Report to Screen for Viewing"}, {65, side}}));
  EXPECT_EQ(t.Dumped(1, 13),
            ScreenRow({{17, side}, {25, " Print the Report on the Printer"}, {65, side}}));
  EXPECT_EQ(t.Dumped(2, 13),
            ScreenRow({{17, side}, {25, "   Print the report to a file"}, {65, side}}));
  EXPECT_EQ(
      t.Dumped(0, 15),
      ScreenRow({{17, side}, {20, "F1"}, {23, "Help"}, {55, "ESC"}, {59, "Quit"}, {65, side}}));
  EXPECT_EQ(t.Attr(12, 57), 0x70) << "the bar on Disk";
  EXPECT_EQ(t.Attr(12, 48), 0x1F);
  EXPECT_FALSE(report_exists());
  EXPECT_EQ(t.console.row_text(12), std::string(80, ' ')) << "the caller's screen is back";
}

TEST_F(RouteTest, ThreeCopiesGoToThePrinterWithItsControlStrings) {
  // Printer; 3 copies; Enter at the pause; then the menu again and Esc.
  EXPECT_TRUE(t.Run(Route, "{Right}{Enter}3{Enter}{Enter}{dump}{Esc}"));
  EXPECT_EQ(ReadFile(printer_out()), kPrinted + kPrinted + kPrinted);
  EXPECT_EQ(t.st.CurrentPrinter.str(), "EPSON FX SERIES");
  EXPECT_EQ(t.st.CurrentPort.str(), "LPT1");
  EXPECT_NE(t.Dumped(0, 12).find("Send report to:"), std::string::npos) << "the menu again";
  EXPECT_GT(g_esc_checks, 0);
  EXPECT_FALSE(report_exists());
}

TEST_F(RouteTest, AMissingPrinterDefinitionStopsOncePerPrint) {
  ASSERT_TRUE(t.st.QV5CNFG.get_number(1));
  t.st.CFG.PNTRD = "GONE PRINTER";
  t.st.CFG.PORTD = "LPT1";
  ASSERT_TRUE(t.st.QV5CNFG.change());
  // Three copies of a report with three different markers: one stop
  // window, continued with Enter; then the menu again.
  EXPECT_TRUE(t.Run(Route, "{Right}{Enter}3{Enter}{Enter}{dump}{Enter}{dump}{Esc}"));
  EXPECT_NE(t.snapshots.str().find("RECORD NOT FOUND"), std::string::npos);
  EXPECT_NE(t.Dumped(1, 12).find("Send report to:"), std::string::npos) << t.Dumped(1, 12);
  const std::string plain = "Title\r\nwide line\tend\r\n\x0c";
  EXPECT_EQ(ReadFile(printer_out()), plain + plain + plain);
}

TEST_F(RouteTest, ScreenPrinterAndDiskAllWorkFromTheSameReport) {
  std::string target = (dir.path() / "copy.prn").string();
  ASSERT_LE(target.size(), 34u) << "the test types the name into a 34-column entry";
  EXPECT_TRUE(t.Run(Route,
                    "{Enter}{dump}{Esc}"            // Screen, leave the viewer
                    "{Right}{Enter}{Enter}{Enter}"  // Printer, 1 copy
                    "{Right}{Enter}" +
                        target +
                        "{Enter}{Enter}"  // Disk
                        "{Esc}"));
  EXPECT_NE(t.Dumped(0, 1).find("Title"), std::string::npos) << t.Dumped(0, 1);
  EXPECT_EQ(ReadFile(printer_out()), kPrinted);
  EXPECT_EQ(ReadFile(target), kPrinted);
  EXPECT_FALSE(report_exists());
}

TEST_F(RouteTest, EscDuringACopyWritesTheTrailerAndEndsRoutingAtOnce) {
  g_esc_now = true;
  EXPECT_TRUE(t.Run(Route, "{Right}{Enter}3{Enter}{Enter}x"));
  EXPECT_EQ(t.backend.pending(), 1u) << "the menu was not shown again";
  EXPECT_EQ(ReadFile(printer_out()), std::string("((Cancelled))\x12\x0c"));
  EXPECT_FALSE(report_exists());

  // The same on the disk.
  std::ofstream(ReportFilePath(t.st), std::ios::binary) << kReport;
  std::string target = (dir.path() / "esc.prn").string();
  EXPECT_TRUE(t.Run(Route, "{Right}{Right}{Enter}" + target + "{Enter}{Enter}x"));
  EXPECT_EQ(t.backend.pending(), 1u);
  EXPECT_EQ(ReadFile(target), std::string("((Cancelled))\x12\x0c"));
  EXPECT_FALSE(report_exists());
}

// One Esc pressed 300 ms after the first look (a second one 300 ms later
// when g_esc_presses is 2): by then the copy spends its time waiting for
// the slow printer, so the Esc is seen there. Each press is seen once.
std::chrono::steady_clock::time_point g_first_look;
int g_esc_presses = 1;
int g_esc_seen = 0;
bool EscAfterAWhile(Station&) {
  if (g_esc_checks++ == 0) {
    g_first_look = std::chrono::steady_clock::now();
    g_esc_seen = 0;
  }
  auto since = std::chrono::steady_clock::now() - g_first_look;
  if (g_esc_seen < g_esc_presses && since > std::chrono::milliseconds(300 * (g_esc_seen + 1))) {
    ++g_esc_seen;
    return true;
  }
  return false;
}

TEST_F(RouteTest, EscWhileASlowPrinterTakesDataStillEndsWithTheTrailer) {
  std::string fifo = (dir.path() / "lp").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(dir.path() / "ports.conf", std::ios::trunc) << "LPT1 device:" << fifo << "\n";
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "line " + std::to_string(i) + " of a long report\r\n";
  std::ofstream(ReportFilePath(t.st), std::ios::binary | std::ios::trunc) << big;
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string got;
  std::atomic<bool> stop{false};
  std::thread slow([&] {
    char buf[4096];
    while (!stop) {
      ssize_t n = ::read(reader, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  SetEscCheckForTesting(EscAfterAWhile);
  EXPECT_TRUE(t.Run(Route, "{Right}{Enter}3{Enter}{Enter}"));
  // Let the reader take what is left in the pipe.
  for (int i = 0; i < 200 && (got.size() < 15 ||
                              got.substr(got.size() - 15) != std::string(kCancellationTrailer));
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  stop = true;
  slow.join();
  ::close(reader);
  ASSERT_GE(got.size(), 15u);
  EXPECT_EQ(got.substr(got.size() - 15), std::string(kCancellationTrailer));
  std::string sent = got.substr(0, got.size() - 15);
  EXPECT_LT(sent.size(), 3 * big.size());
  EXPECT_TRUE((big + big + big).compare(0, sent.size(), sent) == 0) << "a prefix of the copies";
  EXPECT_FALSE(report_exists());
}

TEST_F(RouteTest, ASecondEscStopsWaitingForAPrinterThatTakesNothing) {
  // The printer takes nothing more once the pipe is full; the first Esc
  // ends the print, the trailer then waits for the printer, and the next
  // Esc ends that wait too instead of the printer's 20 s.
  std::string fifo = (dir.path() / "lp").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(dir.path() / "ports.conf", std::ios::trunc)
      << "LPT1 device:" << fifo << " timeout=20\n";
  std::ofstream(ReportFilePath(t.st), std::ios::binary | std::ios::trunc)
      << std::string(400000, 'r');
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  SetEscCheckForTesting(EscAfterAWhile);
  g_esc_presses = 2;
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(t.Run(Route, "{Right}{Enter}{Enter}{Enter}"));
  auto took = std::chrono::steady_clock::now() - start;
  g_esc_presses = 1;
  ::close(reader);
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_FALSE(report_exists());
}

std::string g_fifo;
int g_reader = -1;
int g_status_calls = 0;

TEST_F(RouteTest, RetryPrintsOnceTheOffLinePrinterComesOnLine) {
  g_fifo = (dir.path() / "lp").string();
  ASSERT_EQ(mkfifo(g_fifo.c_str(), 0600), 0);
  g_status_calls = 0;
  g_reader = -1;
  // The FIFO has no reader (off-line) at the first check; the printer is
  // switched on before the second.
  SetPrinterFactoryForTesting([](std::string_view) {
    if (++g_status_calls == 2) g_reader = ::open(g_fifo.c_str(), O_RDONLY | O_NONBLOCK);
    PortTarget t;
    t.kind = PortTarget::kDevice;
    t.target = g_fifo;
    return MakePrinter(t);
  });
  EXPECT_TRUE(t.Run(Route, "{Right}{Enter}{Enter}{Enter}{dump}{Enter}{Esc}"));
  SetPrinterFactoryForTesting(nullptr);
  EXPECT_NE(t.Dumped(0, 10).find("PRINTER (LPT1) NOT READY"), std::string::npos);
  EXPECT_NE(t.Dumped(0, 15).find("Off-line (no device or reader)"), std::string::npos)
      << t.Dumped(0, 15);
  ASSERT_GE(g_reader, 0);
  char buf[4096];
  ssize_t n = ::read(g_reader, buf, sizeof buf);
  ::close(g_reader);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), kPrinted);
}

// A printer that takes its time to answer whether it is ready, as a
// person does who reads the not-ready window before pressing Retry.
class SlowToAsk : public Printer {
 public:
  explicit SlowToAsk(std::unique_ptr<Printer> inner) : inner_(std::move(inner)) {}
  std::string where() const override { return inner_->where(); }
  PortState status(std::string* detail) override {
    PortState s = inner_->status(detail);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return s;
  }
  std::unique_ptr<Output> open(std::string* error, std::function<bool()> cancelled) override {
    return inner_->open(error, std::move(cancelled));
  }

 private:
  std::unique_ptr<Printer> inner_;
};

TEST_F(RouteTest, AFifoReaderThatStopsAtEndOfFileGetsTheWholePrint) {
  // Like "cat lp > out": the reader waits for a writer, reads to end of
  // file and stops. Asking whether it is ready must not end it.
  g_fifo = (dir.path() / "lp").string();
  ASSERT_EQ(mkfifo(g_fifo.c_str(), 0600), 0);
  std::string got;
  std::atomic<pid_t> tid{0};
  std::thread cat([&] {
    tid = static_cast<pid_t>(::syscall(SYS_gettid));
    int fd = ::open(g_fifo.c_str(), O_RDONLY);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    ::close(fd);
  });
  // Wait until the reader waits in its open for a writer.
  for (int i = 0; i < 1000; ++i) {
    if (tid != 0) {
      std::ifstream sc("/proc/self/task/" + std::to_string(tid) + "/syscall");
      long nr = -1;
      if (sc >> nr && nr == SYS_openat) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  SetPrinterFactoryForTesting([](std::string_view) -> std::unique_ptr<Printer> {
    PortTarget t;
    t.kind = PortTarget::kDevice;
    t.target = g_fifo;
    return std::make_unique<SlowToAsk>(MakePrinter(t));
  });
  EXPECT_TRUE(t.Run(Route, "{Right}{Enter}3{Enter}{Enter}{dump}{Esc}"));
  SetPrinterFactoryForTesting(nullptr);
  // Should the reader still wait (no print reached it), let it go.
  int release = ::open(g_fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (release >= 0) ::close(release);
  cat.join();
  EXPECT_EQ(got, kPrinted + kPrinted + kPrinted);
  EXPECT_NE(t.Dumped(0, 12).find("Send report to:"), std::string::npos) << t.Dumped(0, 12);
}

TEST_F(RouteTest, AKeyScriptsEscAfterThePrintLeavesTheMenuAndDoesNotCancelTheCopy) {
  SetEscCheckForTesting(nullptr);
  EXPECT_TRUE(t.Run(Route, "{Right}{Enter}{Enter}{Enter}{Esc}"));
  EXPECT_EQ(ReadFile(printer_out()), kPrinted);
  EXPECT_FALSE(report_exists());
}

TEST_F(RouteTest, EscInTheCopiesWindowOrTheNotReadyWindowPrintsNothing) {
  std::ofstream(dir.path() / "ports.conf") << "LPT1 device:/dev/full\n";
  EXPECT_TRUE(t.Run(Route,
                    "{Right}{Enter}{Esc}{dump}"               // copies window: back to the menu
                    "{Enter}{Enter}{Enter}{dump}{Esc}{dump}"  // not ready: Esc
                    "{Esc}"));
  EXPECT_NE(t.Dumped(0, 12).find("Send report to:"), std::string::npos);
  EXPECT_NE(t.Dumped(1, 10).find("PRINTER (LPT1) NOT READY"), std::string::npos) << t.Dumped(1, 10);
  EXPECT_NE(t.Dumped(1, 11).find("Out of paper"), std::string::npos) << t.Dumped(1, 11);
  EXPECT_NE(t.Dumped(2, 12).find("Send report to:"), std::string::npos);
  EXPECT_FALSE(report_exists());
}

TEST_F(RouteTest, AnEmptyReportCreatesAnEmptyDiskFile) {
  std::ofstream(ReportFilePath(t.st), std::ios::binary | std::ios::trunc);
  std::string target = (dir.path() / "empty.prn").string();
  std::ofstream(target) << "old contents";
  EXPECT_TRUE(t.Run(Route, "{Right}{Right}{Enter}" + target + "{Enter}{Enter}{Esc}"));
  EXPECT_TRUE(std::filesystem::exists(target));
  EXPECT_EQ(ReadFile(target), "");
}

TEST_F(RouteTest, ADiskTargetThatCannotBeWrittenIsSaidAndTheReportKept) {
  // A device: the error is shown and the device left alone; the menu
  // waits again when the keys run out.
  EXPECT_FALSE(t.Run(Route, "{Right}{Right}{Enter}/dev/full{Enter}{Enter}{dump}x{dump}"));
  std::string shot = t.snapshots.str();
  EXPECT_NE(shot.find("Writing the file failed:"), std::string::npos) << shot;
  EXPECT_NE(shot.find("No space left on device"), std::string::npos);
  EXPECT_NE(shot.find("The copy there is incomplete."), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  EXPECT_TRUE(report_exists()) << "kept for another destination";

  // A regular file that could not be written whole is deleted.
  std::string big(200000, 'b');
  std::ofstream(ReportFilePath(t.st), std::ios::binary | std::ios::trunc) << big;
  std::string target = (dir.path() / "part.prn").string();
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 100000;
  setrlimit(RLIMIT_FSIZE, &small);
  t.snapshots.str("");
  bool ended = t.Run(Route, "{Right}{Right}{Enter}" + target + "{Enter}{Enter}{dump}x{Esc}");
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(ended);
  shot = t.snapshots.str();
  EXPECT_NE(shot.find("File too large"), std::string::npos) << shot;
  EXPECT_NE(shot.find("The incomplete file was deleted."), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(RouteTest, AnErrorWindowWrapsALongLineInsteadOfCuttingIt) {
  EXPECT_TRUE(t.Run(
      [](Station& st) {
        ErrorNotice(st.console,
                    {"Printing on port LPT1 failed:",
                     "/var/spool/office/printers/second-floor/laser-printer-number-two.out",
                     "The report is kept: try again or choose another destination."});
      },
      "{dump}x"));
  const std::string side = "\xBA";
  auto row = [&](const std::string& text) {
    return ScreenRow({{10, side}, {13, text}, {71, side}});
  };
  EXPECT_EQ(t.Dumped(0, 8), ScreenRow({{10, "\xC9" + std::string(26, '\xCD') + " Error " +
                                                std::string(27, '\xCD') + "\xBB"}}));
  EXPECT_EQ(t.Dumped(0, 10), row("Printing on port LPT1 failed:"));
  EXPECT_EQ(t.Dumped(0, 11), row("/var/spool/office/printers/second-floor/laser-printer-nu"));
  EXPECT_EQ(t.Dumped(0, 12), row("mber-two.out"));
  EXPECT_EQ(t.Dumped(0, 13), row("The report is kept: try again or choose another"));
  EXPECT_EQ(t.Dumped(0, 14), row("destination."));
  EXPECT_EQ(t.Dumped(0, 16),
            ScreenRow({{10, side}, {27, "Press any key to continue..."}, {71, side}}));
}

TEST_F(RouteTest, TheReportFileItselfIsRefusedAsTarget) {
  std::string own = ReportFilePath(t.st).string();
  EXPECT_TRUE(t.Run(Route, "{Right}{Right}{Enter}device.prn{Enter}{Esc}{Esc}{Esc}"));
  EXPECT_EQ(t.Beeps(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "device.prn"));
}

TEST(RouteStations, TwoStationsInOneDirectoryPrintAtOnceWithoutMixingTheirReports) {
  testkit::TempDir dir;
  TestStation a(dir.path()), b(dir.path());
  for (TestStation* s : {&a, &b}) s->st.ReportFileName = "device.prn";
  std::filesystem::path out_a = dir.path() / "a.prn", out_b = dir.path() / "b.prn";
  SetEscCheckForTesting([](Station&) { return false; });
  a.backend.feed("{Right}{Right}{Enter}" + out_a.string() + "{Enter}{Enter}{Esc}");
  b.backend.feed("{Right}{Right}{Enter}" + out_b.string() + "{Enter}{Enter}{Esc}");
  bool routed_a = PrintReport(a.st, [&](std::FILE* f) {
    std::fputs("A first half\r\n", f);
    std::fflush(f);
    // Station B prints a whole report while A is half-way through its own.
    bool routed_b = PrintReport(b.st, [](std::FILE* g) {
      std::fputs("B only\r\n", g);
      return true;
    });
    EXPECT_TRUE(routed_b);
    std::fputs("A second half\r\n", f);
    return true;
  });
  SetEscCheckForTesting(nullptr);
  EXPECT_TRUE(routed_a);
  EXPECT_EQ(ReadFile(out_a), "A first half\r\nA second half\r\n");
  EXPECT_EQ(ReadFile(out_b), "B only\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "device.prn"));
}

}  // namespace
}  // namespace inv
