// The terminal backend on a pseudo-terminal: the test holds the master side
// (what a terminal emulator would see and type) and the backend the slave.
#include "ui/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace inv::ui {
namespace {

using Clock = std::chrono::steady_clock;

// Reads what arrived on fd within ms milliseconds (until quiet for 50 ms).
std::string Drain(int fd, int ms = 200) {
  std::string out;
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) {
      if (!out.empty()) break;
      continue;
    }
    char buf[8192];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Reads until `needle` has arrived (or the time is up); returns all read.
std::string ReadUntil(int fd, const std::string& needle, int ms = 15000) {
  std::string out;
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (out.find(needle) == std::string::npos && Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[8192];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

void Type(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void Resize(int master, int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &ws), 0);
}

bool IsRaw(const termios& t) {
  return !(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(t.c_iflag & (IXON | ICRNL)) &&
         !(t.c_oflag & OPOST);
}

Grid TextGrid(const std::string& text) {
  Grid g;
  for (size_t i = 0; i < text.size(); ++i) g.at(1, static_cast<int>(i) + 1).ch = text[i];
  return g;
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    ASSERT_EQ(tcgetattr(slave_, &cooked_), 0);
  }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  TerminalOptions options() const {
    TerminalOptions o;
    o.in_fd = o.out_fd = slave_;
    o.term = "xterm-256color";
    o.esc_delay_ms = 50;
    o.charset = "UTF-8";
    return o;
  }

  int master_ = -1, slave_ = -1;
  termios cooked_{};
};

TEST_F(TerminalTest, TakesTheTerminalAndGivesItBack) {
  {
    TerminalBackend backend(options());
    termios now;
    ASSERT_EQ(tcgetattr(slave_, &now), 0);
    EXPECT_TRUE(IsRaw(now));
    std::string enter = Drain(master_);
    EXPECT_NE(enter.find("\x1b[?1049h"), std::string::npos);  // alternate screen
    EXPECT_NE(enter.find("\x1b[>4;2m"), std::string::npos);   // modifyOtherKeys 2
    EXPECT_EQ(enter.find("\x1b[>4;1m"), std::string::npos);   // never lowered to 1
    EXPECT_NE(enter.find("\x1b[>1u"), std::string::npos);     // kitty flag 1
    EXPECT_THROW(TerminalBackend second(options()), std::runtime_error);
  }
  termios after;
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, cooked_.c_lflag);
  EXPECT_EQ(after.c_iflag, cooked_.c_iflag);
  EXPECT_EQ(after.c_oflag, cooked_.c_oflag);
  std::string leave = Drain(master_);
  EXPECT_NE(leave.find("\x1b[<u"), std::string::npos);
  EXPECT_NE(leave.find("\x1b[>4m"), std::string::npos);
  EXPECT_NE(leave.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(leave.find("\x1b[?25h"), std::string::npos);
}

TEST_F(TerminalTest, RefusesWhatIsNotATerminal) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  TerminalOptions o = options();
  o.in_fd = p[0];
  EXPECT_THROW(TerminalBackend backend(o), std::runtime_error);
  close(p[0]);
  close(p[1]);
}

TEST_F(TerminalTest, DecodesKeysTypedOnTheTerminal) {
  TerminalBackend backend(options());
  struct {
    const char* bytes;
    int key;
  } cases[] = {
      {"\x1b[13;5u", kCtrlEnter},
      {"\x1b[27;5u", kCtrlEsc},
      {"\r", kEnter},
      {"\n", kCtrlEnter},  // not turned into Enter: no ICRNL
      {"\x11", kCtrlQ},    // arrives: no IXON
      {"\x13", kCtrlA + 18},
      {"\x1b[6;5~", kCtrlPgDn},
      {"\xc3\xa9", 0x82},
      {"\x1bOP", kF1},
  };
  for (const auto& c : cases) {
    Type(master_, c.bytes);
    EXPECT_EQ(backend.read_key(2000), c.key) << c.key;
  }
}

// What a terminal, or tmux within its escape-time, sends in one piece: Esc
// and a letter typed quickly as Alt-letter, a pasted window title, 8-bit
// controls. Each comes out as the keys the operator typed, nothing of a
// sequence as typed characters.
TEST_F(TerminalTest, JoinedAndPastedSequencesGiveTheKeysTyped) {
  TerminalBackend backend(options());
  struct {
    const char* bytes;
    std::vector<int> keys;
  } cases[] = {
      {"\x1by\r", {kEsc, 'y', kEnter}},
      {"\x1b[121;3u", {kEsc, 'y'}},
      {"\x1b]0;title\x07z", {'z'}},
      {"\x1bP1$r0m\x1b\\z", {'z'}},
      {"\x9b"
       "A\x9d"
       "0;t\x9cz",
       {kUp, 'z'}},
      {"\x07", {kF1}},  // Ctrl-G
  };
  for (const auto& c : cases) {
    Type(master_, c.bytes);
    std::vector<int> got;
    for (size_t i = 0; i < c.keys.size(); ++i) got.push_back(backend.read_key(2000));
    EXPECT_EQ(got, c.keys) << c.bytes;
    EXPECT_EQ(backend.read_key(100), kNoKey) << c.bytes;
  }
}

TEST_F(TerminalTest, LoneEscArrivesAfterTheDelay) {
  TerminalBackend backend(options());
  Type(master_, "\x1b");
  auto start = Clock::now();
  EXPECT_EQ(backend.read_key(2000), kEsc);
  auto took = Clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(45));
  EXPECT_LT(took, std::chrono::milliseconds(1000));
}

TEST_F(TerminalTest, ReadKeyTimesOutAndPeekDoesNotTake) {
  TerminalBackend backend(options());
  auto start = Clock::now();
  EXPECT_EQ(backend.read_key(60), kNoKey);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(60));
  EXPECT_EQ(backend.peek_key(), kNoKey);

  Type(master_, "ab");
  auto end = Clock::now() + std::chrono::seconds(2);
  while (backend.peek_key() == kNoKey && Clock::now() < end) usleep(5000);
  EXPECT_EQ(backend.peek_key(), 'a');
  EXPECT_EQ(backend.peek_key(), 'a');
  EXPECT_EQ(backend.read_key(0), 'a');
  EXPECT_EQ(backend.read_key(0), 'b');
  EXPECT_EQ(backend.read_key(0), kNoKey);
}

TEST_F(TerminalTest, UnmappableCharacterBeepsAndIsNotAKey) {
  TerminalBackend backend(options());
  Drain(master_);
  Type(master_,
       "\xe2\x82\xac"
       "b");  // € then b
  EXPECT_EQ(backend.read_key(2000), 'b');
  EXPECT_EQ(Drain(master_), "\a");
}

TEST_F(TerminalTest, PresentSendsOnlyChangesAndCtrlLRedrawsAll) {
  TerminalBackend backend(options());
  Drain(master_);
  backend.present(TextGrid("Hello"), 0, 0);
  EXPECT_NE(Drain(master_).find("Hello"), std::string::npos);
  backend.present(TextGrid("Hello"), 0, 0);
  EXPECT_EQ(Drain(master_, 100), "");
  backend.present(TextGrid("Hellp"), 0, 0);
  std::string diff = Drain(master_);
  EXPECT_NE(diff.find('p'), std::string::npos);
  EXPECT_EQ(diff.find("Hell"), std::string::npos);

  Type(master_,
       "\x0c"
       "x");  // Ctrl-L, then a key
  EXPECT_EQ(backend.read_key(2000), 'x');
  EXPECT_NE(Drain(master_).find("Hellp"), std::string::npos);
}

TEST_F(TerminalTest, WritesOnlyAsciiWhenTheLocaleIsNotUtf8) {
  Grid grid;
  const char* text = "\xC9\xCD\xBB Caf\x82 \x1B\x18\x19\x1A \xB3";
  for (int i = 0; text[i]; ++i) grid.at(3, i + 1).ch = static_cast<uint8_t>(text[i]);
  for (const char* charset : {"ANSI_X3.4-1968", "ISO-8859-1"}) {
    SCOPED_TRACE(charset);
    TerminalOptions o = options();
    o.charset = charset;
    TerminalBackend backend(o);
    backend.present(grid, 3, 1);
    std::string out = Drain(master_);
    EXPECT_NE(out.find("+=+ Cafe <^v> |"), std::string::npos) << out;
    for (unsigned char b : out) ASSERT_LT(b, 0x80) << "byte " << static_cast<int>(b);
  }
  TerminalOptions o = options();
  o.charset = "UTF-8";
  {
    TerminalBackend backend(o);
    backend.present(grid, 3, 1);
    EXPECT_NE(Drain(master_).find("╔═╗ Café ←↑↓→ │"), std::string::npos);
  }
  Drain(master_);

  // From the environment; a UTF-8 locale that is not installed counts too.
  const char* saved = std::getenv("LC_ALL");
  std::string saved_value = saved ? saved : "";
  struct {
    const char* lc_all;
    const char* shown;
  } locales[] = {
      {"C", "+=+ Cafe <^v> |"},
      {"POSIX", "+=+ Cafe <^v> |"},
      {"C.UTF-8", "╔═╗ Café ←↑↓→ │"},
      {"xx_YY.UTF-8", "╔═╗ Café ←↑↓→ │"},
      {"xx_YY.utf8@euro", "╔═╗ Café ←↑↓→ │"},
      {"xx_YY.ISO-8859-1", "+=+ Cafe <^v> |"},
  };
  for (const auto& l : locales) {
    SCOPED_TRACE(l.lc_all);
    setenv("LC_ALL", l.lc_all, 1);
    o.charset.reset();
    TerminalBackend backend(o);
    backend.present(grid, 3, 1);
    std::string out = Drain(master_);
    EXPECT_NE(out.find(l.shown), std::string::npos) << out;
  }
  if (saved)
    setenv("LC_ALL", saved_value.c_str(), 1);
  else
    unsetenv("LC_ALL");
}

TEST_F(TerminalTest, SmallTerminalShowsANoticeUntilEnlarged) {
  TerminalBackend backend(options());
  backend.present(TextGrid("Main menu"), 0, 0);
  Drain(master_);

  Resize(master_, 20, 60);
  raise(SIGWINCH);  // the pty is not our controlling terminal; signal by hand
  EXPECT_EQ(backend.read_key(50), kNoKey);
  EXPECT_TRUE(backend.too_small());
  std::string notice = Drain(master_);
  EXPECT_NE(notice.find("Please enlarge the terminal to at least 80 x 25"), std::string::npos);
  EXPECT_NE(notice.find("It is now 60 x 20."), std::string::npos);

  backend.present(TextGrid("Main menu 2"), 0, 0);  // kept, not drawn
  EXPECT_EQ(Drain(master_, 100), "");
  Type(master_, "x");  // discarded while the screen cannot be seen
  EXPECT_EQ(backend.read_key(100), kNoKey);

  Resize(master_, 30, 100);
  raise(SIGWINCH);
  Type(master_, "y");
  EXPECT_EQ(backend.read_key(2000), 'y');
  EXPECT_FALSE(backend.too_small());
  std::string redrawn = Drain(master_);
  EXPECT_NE(redrawn.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(redrawn.find("Main menu 2"), std::string::npos);
}

// A child on its own pseudo-terminal runs the backend, shows a screen and
// waits for keys: 's' faults, 'o' overflows its stack, 'a' aborts, 'q'
// ends it; otherwise it is signalled.
struct Child {
  pid_t pid = -1;
  int master = -1;
  int slave = -1;  // the parent's own handle, to read the modes
  std::string output;
};

// Recurses until the stack runs out.
volatile int g_depth_limit = 1 << 30;
int Overflow(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (depth < g_depth_limit) return Overflow(depth + 1) + frame[0];
  return frame[0];
}

Child StartChild() {
  Child child;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  child.pid = forkpty(&child.master, nullptr, nullptr, &ws);
  if (child.pid == 0) {
    // As started from a shell's foreground: a background job's ignored
    // SIGINT would stay ignored, and rightly so.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGTSTP}) signal(sig, SIG_DFL);
    // No core files: writing one for the crash cases is slow on a busy
    // machine and litters the build tree.
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    try {
      TerminalOptions o;
      o.term = "xterm";
      TerminalBackend backend(o);
      backend.present(TextGrid("READY"), 1, 1);
      for (;;) {
        int key = backend.read_key(-1);
        if (key == 's') {
          static volatile uintptr_t bad_address = 16;
          *reinterpret_cast<volatile int*>(bad_address) = 1;
        }
        if (key == 'a') abort();
        if (key == 'o') Overflow(1);
        if (key == 'q') break;
      }
    } catch (...) {
      _exit(3);
    }
    _exit(0);
  }
  child.slave = open(ptsname(child.master), O_RDWR | O_NOCTTY);
  child.output = ReadUntil(child.master, "READY");
  return child;
}

// Waits for the child to end (killing it after a generous while: the tests
// run in parallel, and a sanitizer build is slow to unwind a crash).
int Finish(Child& child) {
  int status = 0;
  child.output += ReadUntil(child.master, "\x1b[?1049l");
  auto end = Clock::now() + std::chrono::seconds(30);
  while (waitpid(child.pid, &status, WNOHANG) == 0) {
    if (Clock::now() > end) {
      ADD_FAILURE() << "the child did not end";
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      break;
    }
    // Keep reading: a sanitizer's crash report goes to the terminal too,
    // and a full terminal would block the child for ever.
    pollfd p{child.master, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      char buf[8192];
      ssize_t n = read(child.master, buf, sizeof buf);
      if (n > 0) child.output.append(buf, static_cast<size_t>(n));
    }
  }
  return status;
}

void ExpectRestored(Child& child) {
  termios t;
  ASSERT_EQ(tcgetattr(child.slave, &t), 0);
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
  EXPECT_NE(child.output.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(child.output.find("\x1b[<u"), std::string::npos);
  close(child.slave);
  close(child.master);
}

TEST(TerminalSignals, TerminalIsRestoredWhenTheProgramIsKilledOrCrashes) {
  struct {
    const char* name;
    const char* key;  // typed to make it crash; none: sent the signal
    int signal;
  } cases[] = {
      {"SIGTERM", nullptr, SIGTERM}, {"SIGHUP", nullptr, SIGHUP}, {"SIGINT", nullptr, SIGINT},
      {"fault", "s", SIGSEGV},       {"abort", "a", SIGABRT},     {"stack overflow", "o", SIGSEGV},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Child child = StartChild();
    ASSERT_NE(child.output.find("READY"), std::string::npos);
    termios raw;
    ASSERT_EQ(tcgetattr(child.slave, &raw), 0);
    EXPECT_TRUE(IsRaw(raw));
    if (c.key)
      Type(child.master, c.key);
    else
      kill(child.pid, c.signal);
    int status = Finish(child);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);  // the sanitizer reports it
#else
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
#endif
    ExpectRestored(child);
  }
}

TEST(TerminalSignals, StopGivesTheTerminalBackAndContinueRedraws) {
  Child child = StartChild();
  ASSERT_NE(child.output.find("READY"), std::string::npos);
  // The child leads its own session, so the kernel discards the stop itself;
  // the handler still gives the terminal back and takes it again after.
  kill(child.pid, SIGTSTP);
  std::string out = ReadUntil(child.master, "READY");
  size_t leave = out.find("\x1b[?1049l");
  size_t enter = out.find("\x1b[?1049h", leave == std::string::npos ? 0 : leave);
  EXPECT_NE(leave, std::string::npos);
  EXPECT_NE(enter, std::string::npos);
  EXPECT_NE(out.find("READY", enter == std::string::npos ? 0 : enter), std::string::npos);

  kill(child.pid, SIGCONT);
  EXPECT_NE(ReadUntil(child.master, "READY").find("READY"), std::string::npos);
  termios raw;
  ASSERT_EQ(tcgetattr(child.slave, &raw), 0);
  EXPECT_TRUE(IsRaw(raw));

  Type(child.master, "q");
  int status = Finish(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectRestored(child);
}

// Ctrl-Z in raw mode is a byte, not a signal: the backend stops itself. The
// child leads its own session, so the stop is discarded and it takes the
// terminal straight back; the tmux test shows a real suspend and fg.
TEST(TerminalSignals, CtrlZGivesTheTerminalBackAndTakesItAgain) {
  for (const char* ctrl_z : {"\x1a", "\x1b[122;5u", "\x1b[27;5;122~"}) {
    SCOPED_TRACE(ctrl_z + 1);
    Child child = StartChild();
    ASSERT_NE(child.output.find("READY"), std::string::npos);
    Type(child.master, ctrl_z);
    std::string out = ReadUntil(child.master, "READY");
    size_t leave = out.find("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos) << out;
    size_t enter = out.find("\x1b[?1049h", leave);
    ASSERT_NE(enter, std::string::npos) << out;
    EXPECT_NE(out.find("READY", enter), std::string::npos);
    Type(child.master, "q");
    int status = Finish(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ExpectRestored(child);
  }
}

}  // namespace
}  // namespace inv::ui
