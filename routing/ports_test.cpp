/*
 * Checks how the port map is parsed and resolved, and how device and file printers report their
 * state, with system files in place of hardware. /dev/full acts as a printer out of paper, and a
 * fifo as one whose readiness depends on the reader at its other end. The stream tests follow the
 * path of a real print: MakePrinter, open, put into the buffer, then flush or finish, with state()
 * and error() read after a failure.
 */
#include "routing/ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/tempdir.h"

namespace inv {
namespace {

using namespace std::chrono_literals;

// The default equals PortTarget's own time-out; tests that let a write stall pass 200ms so that
// they end quickly.
PortTarget Device(const std::string& path, std::chrono::milliseconds timeout = 30000ms) {
  PortTarget t;
  t.kind = PortTarget::kDevice;
  t.target = path;
  t.timeout = timeout;
  return t;
}

TEST(PortMapTest, LinesAreParsedAndBadLinesNamed) {
  PortMap m = ParsePortMap(
      "# the office printers\n"
      "lpt1   device:/dev/usb/lp0\n"
      "LPT2 file:/tmp/out.prn timeout=2.5   # a file\n"
      "\n"
      "LPT3 cups:Office_Laser\n"
      "LPT4\n"
      "COM1 serial:/dev/ttyS0\n"
      "COM2 file:\n"
      "COM3 device:/dev/lp0 timeout=soon\n");
  // A bad line adds no port, not even COM3, whose device is well formed. The size is checked first
  // because operator[] below would insert a missing name.
  ASSERT_EQ(m.ports.size(), 3u);
  EXPECT_EQ(m.ports["LPT1"].kind, PortTarget::kDevice);
  EXPECT_EQ(m.ports["LPT1"].target, "/dev/usb/lp0");
  EXPECT_EQ(m.ports["LPT2"].kind, PortTarget::kFile);
  // The time-out is in seconds and may have a fraction: 2.5 gives 2500ms. The text after '#' is
  // not part of it.
  EXPECT_EQ(m.ports["LPT2"].timeout, 2500ms);
  EXPECT_EQ(m.ports["LPT3"].kind, PortTarget::kCups);
  EXPECT_EQ(m.ports["LPT3"].target, "Office_Laser");
  std::vector<std::string> expected = {
      "ports.conf line 6: no destination for LPT4",
      "ports.conf line 7: \"serial:/dev/ttyS0\" is not device:, file: or cups:",
      "ports.conf line 8: no name after file:",
      "ports.conf line 9: timeout must be a number of seconds above 0",
  };
  EXPECT_EQ(m.errors, expected);
}

TEST(PortMapTest, AMappedPortIsFoundWhateverItsCase) {
  testkit::TempDir dir;
  // The temporary stream closes at the end of this statement, so the line is on disk before
  // ResolvePort reads it.
  std::ofstream(dir.path() / "ports.conf")
      << "LPT2 file:" << (dir.path() / "out.prn").string() << "\n";
  PortTarget t = ResolvePort(dir.path(), "lpt2");
  EXPECT_EQ(t.kind, PortTarget::kFile);
  EXPECT_EQ(t.target, (dir.path() / "out.prn").string());
}

TEST(PrinterStatusTest, DevFullIsOutOfPaper) {
  auto p = MakePrinter(Device("/dev/full"));
  std::string detail;
  EXPECT_EQ(p->status(&detail), PortState::kOutOfPaper);
  EXPECT_EQ(detail, "No space left on device");
  EXPECT_EQ(p->where(), "/dev/full");
  // And a write there fails the same way.
  std::string error;
  auto out = p->open(&error, nullptr);
  ASSERT_TRUE(out);
  // Three bytes fit in the 64 KiB buffer, so put succeeds without writing; the failure appears
  // only when flush writes them.
  EXPECT_TRUE(out->put("abc"));
  EXPECT_FALSE(out->flush());
  EXPECT_EQ(out->state(), PortState::kOutOfPaper);
}

class FifoTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0); }
  testkit::TempDir dir;
  // Built from dir, so dir must be declared before it; SetUp runs after both exist.
  std::string fifo = (dir.path() / "printer").string();
};

TEST_F(FifoTest, AFifoWithoutReaderIsOffLineUntilAReaderComes) {
  auto p = MakePrinter(Device(fifo));
  std::string detail;
  EXPECT_EQ(p->status(&detail), PortState::kIoError);
  EXPECT_EQ(detail, "Off-line (no device or reader)");
  // O_NONBLOCK lets this open return at once although nobody has the fifo open for writing.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(p->status(&detail), PortState::kReady) << detail;
  ::close(reader);
}

TEST_F(FifoTest, AReaderThatDoesNotReadIsBusyAndAWriteTimesOutThenRetrySucceeds) {
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto p = MakePrinter(Device(fifo, 200ms));
  std::string error;
  auto out = p->open(&error, nullptr);
  ASSERT_TRUE(out) << error;
  // More than the pipe holds: the write stalls and times out.
  std::string job(300000, 'j');
  // Every seventh byte is changed to a varying letter (0 is 'a', 7 is 'h', 14 is 'o'), so a piece
  // sent twice or out of place shows in the comparison.
  for (size_t i = 0; i < job.size(); i += 7) job[i] = static_cast<char>('a' + i % 26);
  // put returns false but has taken all 100000 bytes and keeps the unwritten ones. The rest of the
  // job therefore starts at 100000 below, not at written().
  EXPECT_FALSE(out->put(std::string_view(job).substr(0, 100000)));
  EXPECT_EQ(out->state(), PortState::kTimeOut);
  // With the pipe full, the status says busy.
  std::string detail;
  EXPECT_EQ(p->status(&detail), PortState::kBusy);
  // The printer starts taking data: the retry goes on where it stopped.
  std::string got;
  // An empty pipe makes the non-blocking read return no data, so the loop sleeps and tries again.
  // The five second limit lets join return even if bytes never arrive.
  std::thread drain([&] {
    char buf[65536];
    auto until = std::chrono::steady_clock::now() + 5s;
    while (got.size() < job.size() && std::chrono::steady_clock::now() < until) {
      ssize_t n = ::read(reader, buf, sizeof buf);
      if (n > 0)
        got.append(buf, static_cast<size_t>(n));
      else
        std::this_thread::sleep_for(1ms);
    }
  });
  bool ok = out->flush() && out->put(std::string_view(job).substr(100000)) && out->finish();
  // The reader is closed only after the join, as the thread still reads from it; got may be looked
  // at from here on.
  drain.join();
  ::close(reader);
  EXPECT_TRUE(ok) << out->error();
  EXPECT_EQ(got.size(), job.size());
  EXPECT_TRUE(got == job) << "bytes lost or repeated";
}

TEST_F(FifoTest, AReaderGoneMidJobIsAnIoError) {
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  auto p = MakePrinter(Device(fifo, 200ms));
  std::string error;
  auto out = p->open(&error, nullptr);
  ASSERT_TRUE(out);
  ::close(reader);
  // The bytes are only buffered here, so the lost reader is not noticed until flush.
  EXPECT_TRUE(out->put("abc"));
  EXPECT_FALSE(out->flush());
  EXPECT_EQ(out->state(), PortState::kIoError);
  EXPECT_EQ(out->error(), "Broken pipe");
}

TEST(PrinterStatusTest, AFilePortAppendsEveryPrint) {
  testkit::TempDir dir;
  PortTarget t;
  t.kind = PortTarget::kFile;
  t.target = (dir.path() / "printer.out").string();
  auto p = MakePrinter(t);
  // The file does not exist yet, and the port must still be ready.
  EXPECT_EQ(p->status(nullptr), PortState::kReady);
  for (const char* job : {"one", "two"}) {
    std::string error;
    auto out = p->open(&error, nullptr);
    ASSERT_TRUE(out);
    out->put(job);
    EXPECT_TRUE(out->finish());
  }
  std::ifstream in(t.target);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), "onetwo");

  // The printer p was made from the earlier target; the changed one is tried through a new
  // printer.
  t.target = (dir.path() / "no-such-dir" / "x").string();
  std::string detail;
  EXPECT_EQ(MakePrinter(t)->status(&detail), PortState::kIoError);
  EXPECT_EQ(detail, "No such file or directory");
}

TEST(PrinterStatusTest, NoMappingAndNoDeviceSaysWhereToLook) {
  testkit::TempDir dir;
  std::string why;
  PortTarget t = ResolvePort(dir.path(), "LPT1", &why);
  if (t.kind == PortTarget::kDevice) GTEST_SKIP() << "this machine has a printer device";
  EXPECT_EQ(t.kind, PortTarget::kNone);
  EXPECT_EQ(why, "No printer for port LPT1: see ports.conf");
  std::string detail;
  // The text ResolvePort put into why comes back as the detail of a printer that is never ready.
  EXPECT_EQ(MakePrinter(t, why)->status(&detail), PortState::kIoError);
  EXPECT_EQ(detail, why);
}

}  // namespace
}  // namespace inv
