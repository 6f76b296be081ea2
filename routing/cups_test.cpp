// A CUPS queue as printer: a private cupsd with its own server root and a
// socket:// queue whose listener here receives the exact bytes of a
// report. Skipped, with the reason, where cupsd or its socket backend are
// not installed (Debian packages cups-daemon and cups) or libcups was not
// found at build time.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "routing/ports.h"
#include "tests/support/tempdir.h"

extern char** environ;

namespace inv {
namespace {

using namespace std::chrono_literals;

// Binds to port 0 so that the kernel picks an unused port, then reads the number back and closes
// the socket for cupsd to bind it.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// Makes a connection and drops it at once. On the loopback address a port without a listener
// refuses immediately, so SetUp can call this in a loop.
bool Accepts(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// The arguments are taken by value because argv points into these strings, which must live until
// posix_spawnp returns. Gives -1 if the program could not be started; otherwise the caller has to
// wait for the process.
pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Runs a command to its end and gives its exit status, or -1 if it did not start or was ended by a
// signal.
int RunTool(std::vector<std::string> args) {
  pid_t pid = Spawn(std::move(args));
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A listener for one connection, keeping what it receives; or, with
// `reads` false, a printer that takes the connection and then nothing.
class Listener {
 public:
  // The socket already listens when the constructor returns, so port() is valid and a connection
  // made before the thread reaches accept() waits in the backlog.
  explicit Listener(bool reads = true) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 1);
    thread_ = std::thread([this, reads] {
      // Returns -1 when stop() shuts the socket down before anybody connected; the loops below
      // then end and the thread can be joined.
      int c = accept(fd_, nullptr, nullptr);
      accepted_ = c >= 0;
      while (!reads && !stopping_) std::this_thread::sleep_for(10ms);
      // Reads until the sender closes. A listener that does not read comes here only after stop()
      // has set stopping_, and then drains the connection.
      char buf[4096];
      ssize_t n;
      while (c >= 0 && (n = read(c, buf, sizeof buf)) > 0) got_.append(buf, static_cast<size_t>(n));
      if (c >= 0) close(c);
      closed_ = true;
    });
  }
  ~Listener() { stop(); }
  int port() const { return port_; }
  // Waits up to 20 s for the connection.
  bool connected() {
    auto until = std::chrono::steady_clock::now() + 20s;
    while (!accepted_ && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(20ms);
    return accepted_;
  }
  // What arrived once the sender closed (waits up to 20 s).
  std::string received() {
    auto until = std::chrono::steady_clock::now() + 20s;
    while (!closed_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    // Joins the thread before the bytes are returned, since got_ has no lock of its own.
    stop();
    return got_;
  }

 private:
  void stop() {
    // The flag comes first, to end the sleep of a listener that does not read. The shutdown wakes
    // an accept() still waiting, which close() alone need not do, and only then can the join
    // return. A second call does nothing, so received() and the destructor may both come here.
    stopping_ = true;
    if (fd_ >= 0) {
      shutdown(fd_, SHUT_RDWR);
      close(fd_);
      fd_ = -1;
    }
    if (thread_.joinable()) thread_.join();
  }
  int fd_;
  int port_ = 0;
  std::string got_;
  // The three flags are atomic because the thread sets or reads them while the test polls or sets
  // them.
  std::atomic<bool> closed_{false};
  std::atomic<bool> accepted_{false};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Gives each test its own scheduler, with its own port, directories and queues, so no queue of the
// machine is touched.
class CupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CupsSupported()) GTEST_SKIP() << "built without libcups (Debian libcups2-dev)";
    if (access("/usr/sbin/cupsd", X_OK) != 0)
      GTEST_SKIP() << "cupsd is not installed (Debian cups-daemon)";
    if (access("/usr/lib/cups/backend/socket", X_OK) != 0)
      GTEST_SKIP() << "the CUPS socket backend is not installed (Debian cups)";
    if (access("/usr/sbin/lpadmin", X_OK) != 0)
      GTEST_SKIP() << "lpadmin is not installed (Debian cups-client)";
    // A cupsd started as root runs its backends under another account, which must be able to enter
    // this directory and write to the spool and temporary directories below it.
    chmod(dir.path().c_str(), 0755);
    for (const char* d : {"spool", "tmp", "cache", "state", "ppd", "ssl"})
      std::filesystem::create_directories(dir.path() / d);
    chmod((dir.path() / "spool").c_str(), 01777);
    chmod((dir.path() / "tmp").c_str(), 01777);
    port = FreePort();
    std::string d = dir.str();
    // The stream is a temporary, so the file is complete and closed at the end of the statement,
    // before cupsd reads it.
    std::ofstream(dir.path() / "cups-files.conf")
        << "ServerRoot " << d << "\nRequestRoot " << d << "/spool\nTempDir " << d
        << "/tmp\nCacheDir " << d << "/cache\nStateDir " << d << "/state\n"
        << "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
        << "ErrorLog " << d << "/error_log\nAccessLog " << d << "/access_log\nPageLog " << d
        << "/page_log\nFileDevice No\n";
    // Listens on the loopback address only. Without authentication in the policy, lpadmin and the
    // other tools can change queues with no password prompt.
    std::ofstream(dir.path() / "cupsd.conf")
        << "Listen 127.0.0.1:" << port << "\nBrowsing No\nWebInterface No\nLogLevel warn\n"
        << "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        << "<Policy default>\n  <Limit All>\n    AuthType None\n    Order deny,allow\n"
        << "  </Limit>\n</Policy>\n";
    // With -f cupsd stays in the foreground, so this process id is the server itself and TearDown
    // can signal it and wait for it.
    cupsd = Spawn({"/usr/sbin/cupsd", "-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
    // A skip leaves SetUp and the test body does not run, but TearDown still does; that is why it
    // checks the process id.
    if (cupsd < 0) GTEST_SKIP() << "cupsd could not be started";
    auto until = std::chrono::steady_clock::now() + 10s;
    while (!Accepts(port) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(50ms);
    if (!Accepts(port)) GTEST_SKIP() << "cupsd did not answer on port " << port;
    server = "127.0.0.1:" + std::to_string(port);
    // Both libcups in this process and the tools started later read this variable. It takes effect
    // because each connection looks the server up again.
    setenv("CUPS_SERVER", server.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("CUPS_SERVER");
    if (cupsd > 0) {
      kill(cupsd, SIGTERM);
      // Waits until cupsd has ended, so it no longer uses its directory when the members are
      // destroyed.
      waitpid(cupsd, nullptr, 0);
    }
  }
  bool AddQueue(const std::string& name, int listen_port) {
    // After -p, the option -E enables the queue and makes it accept jobs; placed before -p it
    // would ask for encryption instead.
    return RunTool({"lpadmin", "-h", server, "-p", name, "-v",
                    "socket://127.0.0.1:" + std::to_string(listen_port), "-E"}) == 0;
  }

  testkit::TempDir dir;
  int port = 0;
  pid_t cupsd = -1;
  std::string server;
};

TEST_F(CupsTest, ARawJobReachesThePrinterByteForByte) {
  Listener printer;
  ASSERT_TRUE(AddQueue("office", printer.port()));
  // Makes the queue the server's default, which the ResolvePort check at the end needs.
  RunTool({"lpadmin", "-h", server, "-d", "office"});
  std::string error;
  auto p = MakeCupsPrinter("office");
  EXPECT_EQ(p->status(&error), PortState::kReady) << error;
  auto out = p->open(&error, nullptr);
  ASSERT_TRUE(out) << error;
  // Escape sequences, CR LF and a form feed are what a text filter would change. With the 3000
  // lines the report passes 31,000 bytes, so the listener has to put it together from several
  // reads of at most 4096.
  std::string report = "\x1B@Title\r\n\x1BW1wide\x1BW0\r\n\x0c";
  for (int i = 0; i < 3000; ++i) report += "line " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(out->put(report));
  ASSERT_TRUE(out->finish()) << out->error();
  std::string got = printer.received();
  EXPECT_EQ(got.size(), report.size());
  EXPECT_TRUE(got == report) << "the job was changed on its way";

  // With no port map, a port goes to the server's default destination.
  testkit::TempDir data;
  // The default queue is asked for before any device node, so a real /dev/lp0 on the machine does
  // not alter the result.
  PortTarget t = ResolvePort(data.path(), "LPT1");
  EXPECT_EQ(t.kind, PortTarget::kCups);
  EXPECT_EQ(t.target, "office");
}

TEST_F(CupsTest, AQueuePrintingAnotherJobTakesTheReportAfterIt) {
  // The spooler queues jobs: a colleague's job on the printer is no reason
  // to call it not ready.
  Listener stalled(false);
  ASSERT_TRUE(AddQueue("shared", stalled.port()));
  auto p = MakeCupsPrinter("shared");
  std::string error;
  auto first = p->open(&error, nullptr);
  ASSERT_TRUE(first) << error;
  first->put("a colleague's job\r\n");
  ASSERT_TRUE(first->finish()) << first->error();
  // Without this wait the queue could still be idle at the status check, and the test would not
  // show what it is meant to.
  ASSERT_TRUE(stalled.connected()) << "the first job did not start";
  std::string detail;
  EXPECT_EQ(p->status(&detail), PortState::kReady) << detail;
  auto second = p->open(&error, nullptr);
  ASSERT_TRUE(second) << error;
  second->put("our report\r\n");
  // Finishing succeeds once the spooler holds the job, although the stalled printer has not taken
  // the first one.
  EXPECT_TRUE(second->finish()) << second->error();
}

TEST_F(CupsTest, AStoppedOrRejectingQueueIsNotReady) {
  Listener printer;
  ASSERT_TRUE(AddQueue("shelf", printer.port()));
  auto p = MakeCupsPrinter("shelf");
  std::string detail;
  // A disabled queue still accepts jobs and a rejecting one is not stopped, so the two commands
  // reach different branches of status().
  RunTool({"cupsdisable", "-h", server, "shelf"});
  EXPECT_EQ(p->status(&detail), PortState::kIoError);
  // Only the start is compared, because the reasons the server gives may follow in parentheses.
  EXPECT_EQ(detail.rfind("Stopped", 0), 0u) << detail;
  RunTool({"cupsenable", "-h", server, "shelf"});
  EXPECT_EQ(p->status(&detail), PortState::kReady) << detail;
  RunTool({"cupsreject", "-h", server, "shelf"});
  EXPECT_EQ(p->status(&detail), PortState::kIoError);
  EXPECT_EQ(detail, "The queue does not accept jobs");
  EXPECT_EQ(p->where(), "CUPS queue shelf");
  // Here the server does answer, but with an IPP error status for the unknown queue.
  EXPECT_EQ(MakeCupsPrinter("nosuch")->status(&detail), PortState::kIoError);
}

}  // namespace
}  // namespace inv
