// The terminal backend. What the signal handlers need (the file descriptors,
// the saved and the raw terminal modes, the bytes that leave our modes) lives
// in one static record, so they can restore the terminal with write() and
// tcsetattr() alone, both safe in a signal handler.
#include "ui/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace inv::ui {

namespace {

// Alternate screen, no line wrap, modifyOtherKeys level 2, kitty keyboard
// flag 1 (pushed), cursor hidden until the first present. Level 2 is the
// highest, so a terminal the user has set to report more keys is never set
// back to fewer (level 1 would undo a user's level 2, under which Ctrl-Esc
// arrives); the decoder reads every form level 2 sends.
constexpr char kEnterModes[] = "\x1b[?1049h\x1b[?7l\x1b[>4;2m\x1b[>1u\x1b[?25l";
// The reverse: pop the kitty flags, modifyOtherKeys back to its default,
// plain colours, cursor shown, line wrap on, main screen. The alternate
// screen is cleared first for terminals that have none (the Linux console).
constexpr char kLeaveModes[] = "\x1b[<u\x1b[>4m\x1b[0m\x1b[H\x1b[2J\x1b[?25h\x1b[?7h\x1b[?1049l";

constexpr int kCtrlL = kCtrlA + 11;

void Suspend();

struct SharedState {
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
  termios raw{};
  volatile sig_atomic_t active = 0;   // a backend owns the terminal
  volatile sig_atomic_t entered = 0;  // raw mode and our modes are on
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
  int wake_read = -1;  // the self-pipe that wakes poll() for a signal
  int wake_write = -1;
};
SharedState g_terminal;

constexpr int kTerminateSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kAllSignals[] = {SIGINT, SIGTERM, SIGHUP,  SIGSEGV, SIGBUS,  SIGFPE,
                               SIGILL, SIGABRT, SIGTSTP, SIGCONT, SIGWINCH};

struct sigaction g_previous[NSIG];
bool g_installed[NSIG];

// The crash handler's own stack, so that it runs after a stack overflow too.
alignas(16) char g_crash_stack[64 * 1024];
bool g_own_crash_stack = false;

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;  // the terminal has gone; nothing more to do
    }
  }
}

void EnterTerminal() {
  tcsetattr(g_terminal.in_fd, TCSANOW, &g_terminal.raw);
  if (!g_terminal.entered) {
    WriteAll(g_terminal.out_fd, kEnterModes, sizeof kEnterModes - 1);
    g_terminal.entered = 1;
  }
}

void LeaveTerminal() {
  if (!g_terminal.entered) return;
  g_terminal.entered = 0;
  WriteAll(g_terminal.out_fd, kLeaveModes, sizeof kLeaveModes - 1);
  tcsetattr(g_terminal.in_fd, TCSANOW, &g_terminal.saved);
}

void Wake() {
  if (g_terminal.wake_write >= 0) {
    [[maybe_unused]] ssize_t n = write(g_terminal.wake_write, "!", 1);
  }
}

// SIGINT, SIGTERM, SIGHUP: restore, then let the signal do what it did
// before we came (end the program, as a rule). Raised again, it arrives
// when this handler returns.
void OnTerminate(int sig) {
  int saved_errno = errno;
  LeaveTerminal();
  sigaction(sig, &g_previous[sig], nullptr);
  raise(sig);
  errno = saved_errno;
}

// A crash: restore, then hand it on. A fault repeats itself on return, now
// with the previous disposition; a sent signal is sent again.
void OnCrash(int sig, siginfo_t* info, void*) {
  int saved_errno = errno;
  LeaveTerminal();
  sigaction(sig, &g_previous[sig], nullptr);
  if (info == nullptr || info->si_code <= 0 || sig == SIGABRT) raise(sig);
  errno = saved_errno;
}

void InstallStopHandler();

// SIGTSTP: give the terminal back and stop; when continued, carry on here.
void OnStop(int) {
  int saved_errno = errno;
  LeaveTerminal();
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here until continued
  InstallStopHandler();
  // Take the terminal again here too: in an orphaned process group the
  // kernel discards the stop, and no SIGCONT follows.
  if (g_terminal.active) {
    EnterTerminal();
    g_terminal.continued = 1;
    Wake();
  }
  errno = saved_errno;
}

// SIGCONT (after our own stop or anyone's SIGSTOP; the shell may have reset
// the modes): take the terminal again and have everything redrawn.
void OnContinue(int) {
  int saved_errno = errno;
  if (g_terminal.active) {
    EnterTerminal();
    g_terminal.continued = 1;
    Wake();
  }
  errno = saved_errno;
}

void OnResize(int) {
  int saved_errno = errno;
  g_terminal.resized = 1;
  Wake();
  errno = saved_errno;
}

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGWINCH}) sigaddset(&set, sig);
  return set;
}

void Install(int sig, void (*handler)(int), void (*info_handler)(int, siginfo_t*, void*)) {
  struct sigaction previous;
  sigaction(sig, nullptr, &previous);
  // A signal someone chose to ignore (nohup) stays ignored.
  bool ignorable = sig != SIGSEGV && sig != SIGBUS && sig != SIGFPE && sig != SIGILL &&
                   sig != SIGABRT && sig != SIGCONT && sig != SIGWINCH;
  if (ignorable && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_mask = HandledSignals();
  if (info_handler) {
    action.sa_sigaction = info_handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  } else {
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
  }
  if (!g_installed[sig]) g_previous[sig] = previous;
  sigaction(sig, &action, nullptr);
  g_installed[sig] = true;
}

void InstallStopHandler() { Install(SIGTSTP, OnStop, nullptr); }

// Ctrl-Z: raw mode keeps the terminal from sending SIGTSTP itself, so the
// whole process group is stopped as the terminal would stop it; our handler
// gives the terminal back first and takes it again on continuing. Where
// stops are ignored (SIG_IGN at start), nothing happens.
void Suspend() {
  if (!g_installed[SIGTSTP]) return;
  kill(0, SIGTSTP);
}

void InstallHandlers() {
  stack_t current;
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t own{};
    own.ss_sp = g_crash_stack;
    own.ss_size = sizeof g_crash_stack;
    g_own_crash_stack = sigaltstack(&own, nullptr) == 0;
  }
  for (int sig : kTerminateSignals) Install(sig, OnTerminate, nullptr);
  for (int sig : kCrashSignals) Install(sig, nullptr, OnCrash);
  InstallStopHandler();
  Install(SIGCONT, OnContinue, nullptr);
  Install(SIGWINCH, OnResize, nullptr);
}

void RestoreHandlers() {
  for (int sig : kAllSignals) {
    if (g_installed[sig]) sigaction(sig, &g_previous[sig], nullptr);
    g_installed[sig] = false;
  }
  if (g_own_crash_stack) {
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    sigaltstack(&none, nullptr);
    g_own_crash_stack = false;
  }
}

// Keeps our own signals out while the shared state changes.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set = HandledSignals();
    sigaddset(&set, SIGCONT);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

int EscDelay(const TerminalOptions& options) {
  if (options.esc_delay_ms) return std::clamp(*options.esc_delay_ms, 0, 5000);
  const char* env = std::getenv("ESCDELAY");
  if (env && *env) {
    char* end = nullptr;
    long ms = std::strtol(env, &end, 10);
    if (*end == '\0' && ms >= 0 && ms <= 5000) return static_cast<int>(ms);
  }
  return kDefaultEscDelayMs;
}

// The character set of the locale the environment names, read without
// changing the program's own locale (the record code relies on the "C"
// locale's character classes). A locale that is named but not installed
// counts as UTF-8 when its name says so, as the terminal then most likely is.
std::string Charset(const TerminalOptions& options) {
  if (options.charset) return *options.charset;
  if (locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    std::string name = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return name;
  }
  const char* named = nullptr;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) {
      named = value;
      break;
    }
  }
  std::string name = named ? named : "";
  size_t dot = name.find('.');
  std::string codeset = dot == std::string::npos ? "" : name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  return IsUtf8Charset(codeset) ? "UTF-8" : "ANSI_X3.4-1968";
}

std::string TermName(const TerminalOptions& options) {
  if (options.term) return *options.term;
  const char* env = std::getenv("TERM");
  return env ? env : "";
}

int MillisecondsUntil(std::chrono::steady_clock::time_point t) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(t - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
}

// The notice shown instead of the screen, each sentence broken into lines
// of the terminal's width.
std::string EnlargeNotice(int rows, int cols) {
  const std::string sentences[] = {
      "Please enlarge the terminal to at least 80 x 25.",
      "It is now " + std::to_string(cols) + " x " + std::to_string(rows) + ".",
  };
  std::string out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  size_t width = static_cast<size_t>(std::max(cols, 1));
  int row = 1;
  for (const std::string& text : sentences) {
    size_t at = 0;
    while (at < text.size() && row <= rows) {
      size_t end = std::min(text.size(), at + width);
      if (end < text.size()) {
        size_t space = text.rfind(' ', end);
        if (space != std::string::npos && space > at) end = space;
      }
      out += "\x1b[" + std::to_string(row) + ";1H" + text.substr(at, end - at);
      at = end;
      while (at < text.size() && text[at] == ' ') ++at;
      ++row;
    }
  }
  return out;
}

}  // namespace

TerminalBackend::TerminalBackend(TerminalOptions options)
    : in_fd_(options.in_fd),
      out_fd_(options.out_fd),
      decoder_(EscDelay(options)),
      writer_(ChooseGlyphSet(TermName(options), Charset(options))) {
  if (!isatty(in_fd_)) throw std::runtime_error("the keyboard is not a terminal");
  if (!isatty(out_fd_)) throw std::runtime_error("the screen is not a terminal");
  if (g_terminal.active) throw std::runtime_error("the terminal is already in use");
  termios saved;
  if (tcgetattr(in_fd_, &saved) != 0) {
    throw std::runtime_error(std::string("cannot read the terminal modes: ") +
                             std::strerror(errno));
  }
  int wake[2];
  if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
  }
  {
    SignalsBlocked blocked;
    g_terminal.in_fd = in_fd_;
    g_terminal.out_fd = out_fd_;
    g_terminal.saved = saved;
    g_terminal.raw = saved;
    cfmakeraw(&g_terminal.raw);
    g_terminal.raw.c_cc[VMIN] = 1;
    g_terminal.raw.c_cc[VTIME] = 0;
    g_terminal.wake_read = wake[0];
    g_terminal.wake_write = wake[1];
    g_terminal.resized = 0;
    g_terminal.continued = 0;
    g_terminal.active = 1;
    EnterTerminal();
    InstallHandlers();
  }
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit([] { LeaveTerminal(); });
    at_exit_registered = true;
  }
  check_size(false);
}

TerminalBackend::~TerminalBackend() {
  SignalsBlocked blocked;
  RestoreHandlers();
  LeaveTerminal();
  g_terminal.active = 0;
  close(g_terminal.wake_read);
  close(g_terminal.wake_write);
  g_terminal.wake_read = g_terminal.wake_write = -1;
}

void TerminalBackend::present(const Grid& grid, int cursor_row, int cursor_col) {
  grid_ = grid;
  have_grid_ = true;
  cursor_row_ = cursor_row;
  cursor_col_ = cursor_col;
  handle_signals();
  if (!too_small_) write_out(writer_.update(grid_, cursor_row_, cursor_col_));
}

int TerminalBackend::read_key(int timeout_ms) {
  std::optional<Clock::time_point> deadline;
  if (timeout_ms >= 0) deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  bool polled = false;
  for (;;) {
    handle_signals();
    if (decoder_.pending()) {
      auto due = last_byte_ + std::chrono::milliseconds(decoder_.wait_ms());
      if (Clock::now() >= due) {
        std::vector<int> keys;
        decoder_.timeout(keys);
        take_keys(keys);
      }
    }
    if (!keys_.empty()) {
      int key = keys_.front();
      keys_.pop_front();
      return key;
    }
    int wait = deadline ? MillisecondsUntil(*deadline) : -1;
    if (polled && deadline && wait == 0) return kNoKey;
    if (decoder_.pending()) {
      int due = MillisecondsUntil(last_byte_ + std::chrono::milliseconds(decoder_.wait_ms()));
      wait = wait < 0 ? due : std::min(wait, due);
    }
    pump(wait);
    polled = true;
  }
}

int TerminalBackend::peek_key() {
  handle_signals();
  pump(0);
  if (decoder_.pending() &&
      Clock::now() >= last_byte_ + std::chrono::milliseconds(decoder_.wait_ms())) {
    std::vector<int> keys;
    decoder_.timeout(keys);
    take_keys(keys);
  }
  return keys_.empty() ? kNoKey : keys_.front();
}

void TerminalBackend::beep() { write_out("\a"); }

void TerminalBackend::pump(int wait_ms) {
  pollfd fds[2] = {{in_fd_, POLLIN, 0}, {g_terminal.wake_read, POLLIN, 0}};
  int n = poll(fds, 2, wait_ms);
  if (n <= 0) return;  // timeout, or a signal (handled by the caller's loop)
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (read(g_terminal.wake_read, drain, sizeof drain) > 0) {
    }
  }
  if (fds[0].revents & POLLIN) {
    char buffer[4096];
    ssize_t got = read(in_fd_, buffer, sizeof buffer);
    if (got > 0) {
      last_byte_ = Clock::now();
      std::vector<int> keys;
      decoder_.feed(std::string_view(buffer, static_cast<size_t>(got)), keys);
      take_keys(keys);
      return;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    throw ProgramExit{1};  // end of input or the terminal hung up
  }
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) throw ProgramExit{1};
}

void TerminalBackend::take_keys(std::vector<int>& keys) {
  for (int key : keys) {
    if (key == kUnmappable) {
      beep();
    } else if (key == kCtrlL) {
      redraw();
    } else if (key == kCtrlZ) {
      Suspend();
    } else if (!too_small_) {
      keys_.push_back(key);
    }
  }
  keys.clear();
}

void TerminalBackend::handle_signals() {
  bool force = false;
  if (g_terminal.continued) {
    g_terminal.continued = 0;
    force = true;
  }
  if (g_terminal.resized || force) {
    g_terminal.resized = 0;
    check_size(force);
  }
}

void TerminalBackend::check_size(bool force) {
  winsize ws{};
  bool known = (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 || ioctl(in_fd_, TIOCGWINSZ, &ws) == 0) &&
               ws.ws_row > 0 && ws.ws_col > 0;
  int rows = known ? ws.ws_row : kRows;
  int cols = known ? ws.ws_col : kCols;
  bool changed = rows != rows_ || cols != cols_;
  rows_ = rows;
  cols_ = cols;
  if (rows < kRows || cols < kCols) {
    if (changed || force || !too_small_) write_out(EnlargeNotice(rows, cols));
    too_small_ = true;
    writer_.invalidate();
    return;
  }
  if (too_small_ || changed || force) {
    too_small_ = false;
    redraw();
  }
}

void TerminalBackend::redraw() {
  if (too_small_) {
    write_out(EnlargeNotice(rows_, cols_));
    return;
  }
  writer_.invalidate();
  if (have_grid_) write_out(writer_.update(grid_, cursor_row_, cursor_col_));
}

void TerminalBackend::write_out(const std::string& bytes) {
  if (!bytes.empty()) WriteAll(out_fd_, bytes.data(), bytes.size());
}

}  // namespace inv::ui
