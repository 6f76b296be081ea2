// Printer ports on this system: how a port name such as "LPT1" reaches a
// printer, how the printer's readiness is read, and the byte streams the
// copy writes into (a printer, a disk file).
//
// The port map is the text file "ports.conf" in the data directory (see
// docs/printing.md). One line per port:
//
//   LPT1  device:/dev/usb/lp0
//   LPT2  file:/home/office/printer-out.prn   timeout=10
//   LPT3  cups:Office_Laser
//
// '#' starts a comment; names compare upper-cased; the file is parsed
// here, never handed to a shell. A port without a line goes to the CUPS
// default destination when a CUPS server answers, else to the first
// printer device present (/dev/usb/lp0 ... lp3, then /dev/lp0 ... lp3).
// A build without libcups reports "cups:" ports as not supported.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inv {

// Why a printer is not ready; the four reasons the not-ready window knows.
enum class PortState { kReady, kOutOfPaper, kBusy, kTimeOut, kIoError };
// "Out of paper", "Busy", "Time-out", "I/O error".
std::string_view PortStateText(PortState s);

// Where a port's bytes go.
struct PortTarget {
  enum Kind { kNone, kDevice, kFile, kCups };
  Kind kind = kNone;
  std::string target;  // device path, file path, or queue name
  // A write that makes no progress for this long is a time-out.
  std::chrono::milliseconds timeout{30000};
};

// The parsed map: ports by upper-cased name, and one message per line that
// could not be read ("ports.conf line 3: ...").
struct PortMap {
  std::map<std::string, PortTarget> ports;
  std::vector<std::string> errors;
};
PortMap ParsePortMap(std::string_view text);
inline constexpr const char* kPortMapFile = "ports.conf";
// Reads `data_dir`/ports.conf; an absent file is an empty map.
PortMap ReadPortMap(const std::filesystem::path& data_dir);

// The target of `port`: its line in the map, else the CUPS default
// destination, else the first printer device present, else kNone (with
// `why` saying so).
PortTarget ResolvePort(const std::filesystem::path& data_dir, std::string_view port,
                       std::string* why = nullptr);

// A byte stream the copy writes into, buffered. put() never loses bytes:
// those that could not be written stay buffered, and flush() tries them
// again (the not-ready window's Retry).
class Output {
 public:
  virtual ~Output() = default;
  // Takes the bytes; writes the buffer out when it is full. false when
  // that write failed (state() and error() say why).
  bool put(std::string_view bytes);
  // Writes out everything buffered. false on failure, the rest kept.
  bool flush();
  // Flushes and closes. false on failure (the rest is dropped).
  bool finish();
  // Drops what is buffered and not yet written (a cancelled print).
  void discard() { buffer_.clear(); }
  // The reason of the last failure and its text (the system's message).
  PortState state() const { return state_; }
  const std::string& error() const { return error_; }
  // Bytes accepted by the destination so far.
  uint64_t written() const { return written_; }

 protected:
  // Writes from data, returns how many bytes were taken; on failure sets
  // the state and error and returns what was taken before it.
  virtual size_t raw_write(const char* data, size_t n) = 0;
  virtual bool raw_close() = 0;
  void fail(PortState s, std::string text) {
    state_ = s;
    error_ = std::move(text);
  }

 private:
  static constexpr size_t kBufferSize = 64 * 1024;
  std::string buffer_;
  PortState state_ = PortState::kReady;
  std::string error_;
  uint64_t written_ = 0;
};

// A printer behind a port: its status and a stream to it.
class Printer {
 public:
  virtual ~Printer() = default;
  // Where it is: the device or file path, "CUPS queue NAME", or empty.
  virtual std::string where() const { return ""; }
  // Asks the printer whether it can take a report now; `detail` gets the
  // system's message when it cannot. A device found ready stays connected
  // until open() (or the printer goes), which prints through that
  // connection.
  virtual PortState status(std::string* detail) = 0;
  // Opens the stream of one print; nullptr with `error` set when it cannot
  // be opened. `cancelled` is asked while a write waits for the printer
  // (Esc); a wait it ends fails with kTimeOut and the text "Cancelled".
  virtual std::unique_ptr<Output> open(std::string* error, std::function<bool()> cancelled) = 0;
};

// The printer of a target: a device file (LPGETSTATUS where the driver
// has it, non-blocking writes with the target's time-out), a plain file
// (appended to, always ready), a CUPS queue (its state read over IPP
// before printing: media-empty or media-needed is out of paper,
// stopped (disabled) an I/O error, a queue not accepting jobs an I/O
// error; one printing another job is ready, as the job waits its turn
// there; the report goes as one raw job),
// or for kNone one that is never ready, with `why` as its message.
std::unique_ptr<Printer> MakePrinter(const PortTarget& target, std::string why = "");

// CUPS through libcups (false in a build without it): the printer of a
// queue, and the default destination of the server that answers.
bool CupsSupported();
std::unique_ptr<Printer> MakeCupsPrinter(const std::string& queue);
std::optional<std::string> CupsDefaultQueue();

// Tests replace the printer of every port (nullptr: back to the map).
using PrinterFactory = std::function<std::unique_ptr<Printer>(std::string_view port)>;
void SetPrinterFactoryForTesting(PrinterFactory factory);
// The printer for `port` in `data_dir`: the test factory's, else the map's.
std::unique_ptr<Printer> PrinterForPort(const std::filesystem::path& data_dir,
                                        std::string_view port);

// A disk file written by the program, emptied or created on open.
// nullptr with `error` set when it cannot be opened.
std::unique_ptr<Output> OpenDiskFile(const std::filesystem::path& path, std::string* error);

}  // namespace inv
