// Printer ports: the port map, device and file printers, the streams.
#include "routing/ports.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

namespace inv {

namespace {

std::string Upper(std::string_view s) {
  std::string r(s);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 have where char is signed.
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Removes blanks, tabs and carriage returns at both ends: " lpt1 \r" gives "lpt1", and a string of
// nothing else gives "".
std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return std::string(s.substr(b, e - b + 1));
}

// Writing to a pipe whose reader went away must fail with EPIPE, not end
// the program; nothing else in the program relies on SIGPIPE.
void IgnoreSigpipe() {
  // The initializer of a static runs once, so later calls cost nothing and do not set the handler
  // again.
  static bool done = [] {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPIPE, &sa, nullptr);
    return true;
  }();
  (void)done;
}

// The reason a failed write or open gives.
PortState StateOfErrno(int err) {
  switch (err) {
    // The Linux printer drivers give ENOSPC when paper is out. A full disk under a file printer
    // gives the same state.
    case ENOSPC:
      return PortState::kOutOfPaper;
    case EAGAIN:
    case EBUSY:
      return PortState::kBusy;
    case ETIMEDOUT:
      return PortState::kTimeOut;
    default:
      return PortState::kIoError;
  }
}

std::string ErrnoText(int err) {
  // Opening a FIFO for non-blocking writing gives ENXIO when nobody reads it, as does a device
  // node with no device behind it.
  if (err == ENXIO) return "Off-line (no device or reader)";
  return std::strerror(err);
}

// A stream on a file descriptor. Non-blocking descriptors wait for the
// printer in slices of 100 ms, asking `cancelled` between them, and give up
// after `timeout` without progress.
class FdOutput : public Output {
 public:
  // Takes over the descriptor, which raw_close or the destructor closes. With `nonblocking` false
  // neither the timeout nor `cancelled` comes into play, because a blocking write simply waits.
  FdOutput(int fd, bool nonblocking, std::chrono::milliseconds timeout,
           std::function<bool()> cancelled)
      : fd_(fd), nonblocking_(nonblocking), timeout_(timeout), cancelled_(std::move(cancelled)) {}
  ~FdOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 protected:
  // Returns how much was taken even when it fails. If 300 of 1000 bytes went out before the paper
  // ended, the result is 300 and Output::flush keeps the other 700 for a retry.
  size_t raw_write(const char* data, size_t n) override {
    size_t done = 0;
    auto deadline = std::chrono::steady_clock::now() + timeout_;
    while (done < n) {
      ssize_t w = ::write(fd_, data + done, n - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
        // Any progress starts the timeout again, so a long print on a slow printer may take far
        // longer than the timeout in total.
        deadline = std::chrono::steady_clock::now() + timeout_;
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      // The printer's buffer is full for now. The operator's cancel is asked about before the
      // deadline, so it wins when both apply.
      if (w < 0 && errno == EAGAIN && nonblocking_) {
        if (cancelled_ && cancelled_()) {
          // A cancel shares its state with a real time-out; only the text tells them apart.
          fail(PortState::kTimeOut, "Cancelled");
          return done;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
          // to_string writes six decimals and four characters are kept: 30000 ms reads "30.0 s",
          // 1500 ms "1.50 s".
          fail(PortState::kTimeOut, "The printer took no data for " +
                                        std::to_string(timeout_.count() / 1000.0).substr(0, 4) +
                                        " s");
          return done;
        }
        struct pollfd p {
          fd_, POLLOUT, 0
        };
        ::poll(&p, 1, 100);
        continue;
      }
      // A write that returns 0 sets no errno, so EIO takes its place.
      int err = w < 0 ? errno : EIO;
      fail(StateOfErrno(err), ErrnoText(err));
      return done;
    }
    return done;
  }

  bool raw_close() override {
    int fd = fd_;
    // Forgotten before the close, so the destructor does not close the number again, when it may
    // already belong to another file. On Linux the descriptor is released even if close reports an
    // error.
    fd_ = -1;
    if (::close(fd) != 0) {
      fail(PortState::kIoError, std::strerror(errno));
      return false;
    }
    return true;
  }

 private:
  int fd_;
  bool nonblocking_;
  std::chrono::milliseconds timeout_;
  std::function<bool()> cancelled_;
};

// A device printer keeps the descriptor of a status check that found it
// ready and prints through it: a FIFO reader that stops at end of file
// ("cat lp > out") would otherwise take the check's close for the end of
// the print and be gone when the print opens the FIFO.
class DevicePrinter : public Printer {
 public:
  explicit DevicePrinter(PortTarget t) : t_(std::move(t)) {}
  ~DevicePrinter() override {
    if (held_ >= 0) ::close(held_);
  }
  std::string where() const override { return t_.target; }

  // Asks in four steps: the open itself, the driver's status lines, poll, and an empty write. The
  // later steps run only while nothing has been found wrong, so the first trouble gives the state
  // and the text.
  PortState status(std::string* detail) override {
    IgnoreSigpipe();
    // O_NONBLOCK makes a FIFO without a reader fail at once instead of hanging the program;
    // O_NOCTTY keeps a serial line from becoming its controlling terminal.
    int fd = ::open(t_.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      int err = errno;
      if (detail) *detail = ErrnoText(err);
      return StateOfErrno(err);
    }
    PortState s = PortState::kReady;
    std::string why;
    int lp = 0;
    // Only printer drivers answer this call; for a FIFO or a serial line it fails and the lines
    // are not looked at. Paper out is reported by a set bit, but error and busy by a cleared one,
    // hence the negated tests.
    if (::ioctl(fd, LPGETSTATUS, &lp) == 0) {
      if (lp & LP_POUTPA) {
        s = PortState::kOutOfPaper;
        why = "The printer is out of paper";
      } else if (!(lp & LP_PERRORP)) {
        s = PortState::kIoError;
        why = "The printer reports an error";
      } else if (!(lp & LP_PBUSY)) {
        s = PortState::kBusy;
        why = "The printer is busy";
      }
    }
    if (s == PortState::kReady) {
      struct pollfd p {
        fd, POLLOUT, 0
      };
      // A timeout of 0 looks without waiting. POLLERR and POLLHUP are reported though only POLLOUT
      // was asked for; a FIFO whose reader has left shows up this way, while a full one gives 0.
      int ready = ::poll(&p, 1, 0);
      if (ready == 1 && (p.revents & (POLLERR | POLLHUP))) {
        s = PortState::kIoError;
        why = "Off-line";
      } else if (ready == 0) {
        s = PortState::kBusy;
        why = "The printer takes no data";
      }
    }
    // A write of no bytes reaches drivers that fail every write (paper
    // out, off-line) without sending anything.
    if (s == PortState::kReady && ::write(fd, "", 0) < 0) {
      int err = errno;
      s = StateOfErrno(err);
      why = ErrnoText(err);
    }
    // The older descriptor is closed only now that the new one is open, so a FIFO reader is not
    // left without a writer between two checks that find the printer ready.
    if (held_ >= 0) ::close(held_);
    held_ = -1;
    if (s == PortState::kReady)
      held_ = fd;
    else
      ::close(fd);
    if (detail) *detail = why;
    return s;
  }

  std::unique_ptr<Output> open(std::string* error, std::function<bool()> cancelled) override {
    IgnoreSigpipe();
    // The held descriptor passes to the stream and is forgotten here, so it has one owner and a
    // second print opens the device anew. Without an earlier check the device is opened now.
    int fd = held_;
    held_ = -1;
    if (fd < 0) fd = ::open(t_.target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (error) *error = t_.target + ": " + ErrnoText(errno);
      return nullptr;
    }
    return std::make_unique<FdOutput>(fd, true, t_.timeout, std::move(cancelled));
  }

 private:
  PortTarget t_;
  // The descriptor of the last ready check, or -1 for none.
  int held_ = -1;
};

// A plain file as a printer: every print is appended.
class FilePrinter : public Printer {
 public:
  explicit FilePrinter(PortTarget t) : t_(std::move(t)) {}
  std::string where() const override { return t_.target; }

  // Tries the same open as a print and writes nothing. A file that does not exist yet is created
  // empty by the check.
  PortState status(std::string* detail) override {
    int fd = open_fd();
    if (fd < 0) {
      int err = errno;
      if (detail) *detail = ErrnoText(err);
      return StateOfErrno(err);
    }
    ::close(fd);
    return PortState::kReady;
  }

  std::unique_ptr<Output> open(std::string* error, std::function<bool()> cancelled) override {
    int fd = open_fd();
    if (fd < 0) {
      if (error) *error = t_.target + ": " + ErrnoText(errno);
      return nullptr;
    }
    return std::make_unique<FdOutput>(fd, false, t_.timeout, std::move(cancelled));
  }

 private:
  int open_fd() {
    // With O_APPEND each write goes to the current end of the file, so earlier prints stay even if
    // another program writes there too. The mode 0666 is narrowed by the umask.
    return ::open(t_.target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  }
  PortTarget t_;
};

// No way to the printer: never ready, with the reason.
class MissingPrinter : public Printer {
 public:
  explicit MissingPrinter(std::string why) : why_(std::move(why)) {}
  PortState status(std::string* detail) override {
    if (detail) *detail = why_;
    return PortState::kIoError;
  }
  std::unique_ptr<Output> open(std::string* error, std::function<bool()>) override {
    if (error) *error = why_;
    return nullptr;
  }

 private:
  std::string why_;
};

// An empty function, as at the start, means that the real printers are used.
PrinterFactory& TestFactory() {
  static PrinterFactory f;
  return f;
}

}  // namespace

std::string_view PortStateText(PortState s) {
  switch (s) {
    case PortState::kReady:
      return "Ready";
    case PortState::kOutOfPaper:
      return "Out of paper";
    case PortState::kBusy:
      return "Busy";
    case PortState::kTimeOut:
      return "Time-out";
    case PortState::kIoError:
      return "I/O error";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so compilers can
  // warn when a new state is not handled.
  return "";
}

// Reads one port per line: "lpt1 file:/tmp/out timeout=2.5" becomes the entry LPT1 with the target
// /tmp/out and 2500 ms. A line with an error is noted with its number and left out, while the
// others still count. When a port is named twice, the later good line wins.
PortMap ParsePortMap(std::string_view text) {
  PortMap map;
  int line_no = 0;
  size_t pos = 0;
  // The comparison includes the end of the text, so a last line without a newline is handled like
  // the rest. After a final newline this gives one more empty line, which is skipped; then pos
  // passes the size and the loop ends.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    // A # starts a comment wherever it stands, even inside a destination.
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::istringstream words{std::string(line)};
    std::string port, dest, word;
    if (!(words >> port)) continue;
    auto error = [&](const std::string& what) {
      map.errors.push_back(std::string(kPortMapFile) + " line " + std::to_string(line_no) + ": " +
                           what);
    };
    if (!(words >> dest)) {
      error("no destination for " + port);
      continue;
    }
    PortTarget t;
    // Split at the first colon, so "file:/a:b" keeps "/a:b" as its target. Without a colon the
    // kind is empty and the line is refused below.
    size_t colon = dest.find(':');
    std::string kind = colon == std::string::npos ? "" : dest.substr(0, colon);
    t.target = colon == std::string::npos ? "" : dest.substr(colon + 1);
    if (kind == "device")
      t.kind = PortTarget::kDevice;
    else if (kind == "file")
      t.kind = PortTarget::kFile;
    else if (kind == "cups")
      t.kind = PortTarget::kCups;
    else {
      error("\"" + dest + "\" is not device:, file: or cups:");
      continue;
    }
    if (t.target.empty()) {
      error("no name after " + kind + ":");
      continue;
    }
    bool ok = true;
    while (words >> word) {
      if (word.rfind("timeout=", 0) == 0) {
        std::string_view v = std::string_view(word).substr(8);
        double secs = 0;
        // from_chars takes a decimal point whatever the locale. The whole word has to be used up,
        // so "5s" is an error and not 5 seconds.
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), secs);
        if (ec != std::errc() || p != v.data() + v.size() || secs <= 0) {
          error("timeout must be a number of seconds above 0");
          ok = false;
          break;
        }
        t.timeout = std::chrono::milliseconds(static_cast<int64_t>(secs * 1000));
      } else {
        error("unknown option \"" + word + "\"");
        ok = false;
        break;
      }
    }
    // Stored in capitals, the form in which ResolvePort looks a port up, so "lpt1" and "LPT1" are
    // the same port.
    if (ok) map.ports[Upper(Trim(port))] = t;
  }
  return map;
}

PortMap ReadPortMap(const std::filesystem::path& data_dir) {
  std::ifstream in(data_dir / kPortMapFile, std::ios::binary);
  // No port map is a normal case: it gives an empty map with no errors.
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return ParsePortMap(s.str());
}

// Tries the port map, then the default CUPS queue, then the device nodes /dev/usb/lp0 to lp3 and
// /dev/lp0 to lp3, and takes the first that exists. Only the map depends on the port's name;
// without an entry every port leads to the same printer. `why` is filled only when nothing is
// found.
PortTarget ResolvePort(const std::filesystem::path& data_dir, std::string_view port,
                       std::string* why) {
  PortMap map = ReadPortMap(data_dir);
  std::string name = Upper(Trim(port));
  if (auto it = map.ports.find(name); it != map.ports.end()) return it->second;
  if (std::optional<std::string> queue = CupsDefaultQueue()) {
    PortTarget t;
    t.kind = PortTarget::kCups;
    t.target = *queue;
    return t;
  }
  for (const char* dir : {"/dev/usb/lp", "/dev/lp"}) {
    for (int i = 0; i < 4; ++i) {
      std::string dev = dir + std::to_string(i);
      struct stat sb;
      // Only a character device counts, so a plain file that happens to have this name is passed
      // over.
      if (::stat(dev.c_str(), &sb) == 0 && S_ISCHR(sb.st_mode)) {
        PortTarget t;
        t.kind = PortTarget::kDevice;
        t.target = dev;
        return t;
      }
    }
  }
  if (why) {
    *why = "No printer for port " + (name.empty() ? std::string("(none)") : name) + ": see " +
           kPortMapFile;
    // An error in the map takes the place of the general text, since a faulty line may be why the
    // port was not found.
    if (!map.errors.empty()) *why = map.errors.front();
  }
  return {};
}

// Gives an object in every case, so callers need no null check: where there is no way to print, a
// MissingPrinter carries the reason. `why` is used only for a target without a kind.
std::unique_ptr<Printer> MakePrinter(const PortTarget& target, std::string why) {
  switch (target.kind) {
    case PortTarget::kDevice:
      return std::make_unique<DevicePrinter>(target);
    case PortTarget::kFile:
      return std::make_unique<FilePrinter>(target);
    case PortTarget::kCups:
      if (CupsSupported()) return MakeCupsPrinter(target.target);
      return std::make_unique<MissingPrinter>("CUPS queue " + target.target +
                                              ": CUPS is not supported by this build");
    case PortTarget::kNone:
      break;
  }
  return std::make_unique<MissingPrinter>(why.empty() ? "No printer" : why);
}

void SetPrinterFactoryForTesting(PrinterFactory factory) { TestFactory() = std::move(factory); }

std::unique_ptr<Printer> PrinterForPort(const std::filesystem::path& data_dir,
                                        std::string_view port) {
  // With a test factory set, neither the port map nor CUPS is consulted, and the factory gets the
  // port name as it came.
  if (TestFactory()) return TestFactory()(port);
  std::string why;
  PortTarget t = ResolvePort(data_dir, port, &why);
  return MakePrinter(t, why);
}

std::unique_ptr<Output> OpenDiskFile(const std::filesystem::path& path, std::string* error) {
  // O_TRUNC replaces an earlier file, whereas a file printer appends to it.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FdOutput>(fd, false, std::chrono::milliseconds(30000), nullptr);
}

// True may mean only that the bytes are buffered, so an error can surface at a later put or at
// finish. After false the bytes not taken are still in the buffer: try again with flush(), since a
// second put() of the same bytes would send them twice.
bool Output::put(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() < kBufferSize) return true;
  return flush();
}

bool Output::flush() {
  // The state of an earlier attempt is cleared, so after a retry state() and error() tell only
  // about that retry.
  state_ = PortState::kReady;
  error_.clear();
  size_t n = raw_write(buffer_.data(), buffer_.size());
  written_ += n;
  // Only the bytes taken leave the buffer, so the next attempt goes on at the first unsent byte,
  // with nothing lost or repeated.
  buffer_.erase(0, n);
  return buffer_.empty();
}

// Makes one last attempt without asking for a retry, drops what is left, and closes in any case.
// True requires that both the write and the close succeeded.
bool Output::finish() {
  bool ok = flush();
  buffer_.clear();
  // Kept aside because a failing close sets its own state and text; the caller should see the
  // write error, which came first.
  PortState s = state_;
  std::string e = error_;
  bool closed = raw_close();
  if (!ok) {
    state_ = s;
    error_ = e;
  }
  return ok && closed;
}

}  // namespace inv
