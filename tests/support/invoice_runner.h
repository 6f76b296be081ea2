// Runs the real `invoice` program for the whole-program tests: as a child
// process with its output captured, or inside a private tmux server that
// stands in for the operator's terminal.
#pragma once

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/tempdir.h"

namespace inv::testkit {

// The main menu of a run with --today 12/22/26 --now 09:05, trailing blanks
// dropped, as both a snapshot and the terminal show it.
inline const char kMenuScreen[] = R"(                       ╔═════════════════════════════════╗
                       ║   T O R V E N   I N V O I C E   ║
                       ╚═════════════════════════════════╝


                               M A I N     M E N U
         TRANSACTIONS                                    REPORTS - LISTS

        Invoice                ┌─────────────────┐       Price List
        Sales Return           │  DATE: 12/22/26 │       Mailing List
        Amount Received        │  TIME: 09:05AM  │       Invoice List
                               └─────────────────┘

                                  MASTER  FILES

      FILE  MAINTENANCE           Company Setup         REPORTS-STATEMENTS
                                  Tax Rates
                                  Salespeople            Tax Report
        BackUp Restore            Customers              Daily Report
                                  Items                  Customer Statement



    F1 = Help.  ( ← ↑ ↓ → )  To Choose.   <Enter> To activate.  <Esc> To Exit.

)";

// The program of this build tree: under BinaryDir() when INVOICE_BINARY_DIR
// says where that is, else beside this test program's own folder
// (build/tests/scenario_tests -> build/app/invoice).
inline std::filesystem::path InvoiceBinary() {
  if (std::getenv("INVOICE_BINARY_DIR") != nullptr) return BinaryDir() / "app" / "invoice";
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return self.parent_path().parent_path() / "app" / "invoice";
}

struct RunResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Runs `program` with `args` and the extra environment `env` ("NAME=value"),
// standard input from /dev/null, and collects both outputs. With `capture`
// false the outputs go to /dev/null: for a program that leaves a daemon
// behind, which would hold the pipes open.
inline RunResult Run(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {}, bool capture = true) {
  int out_pipe[2], err_pipe[2];
  RunResult r;
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(capture ? out_pipe[1] : devnull, 1);
    dup2(capture ? err_pipe[1] : devnull, 2);  // the pipes themselves close on exec
    if (devnull > 2) close(devnull);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<std::string> argv_s{program.string()};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, 30000) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return r;
}

inline RunResult RunInvoice(const std::vector<std::string>& args,
                            const std::vector<std::string>& env = {}) {
  return Run(InvoiceBinary(), args, env);
}

// Writes a file (and makes it executable when asked).
inline void WriteFile(const std::filesystem::path& p, const std::string& text,
                      bool executable = false) {
  std::ofstream(p, std::ios::binary) << text;
  if (executable)
    std::filesystem::permissions(p, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
}

// Quotes a word for the shell that tmux runs its commands with.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

inline bool HaveTmux() { return Run("/bin/sh", {"-c", "command -v tmux"}).status == 0; }

// A private tmux server with one 80 x 25 window running a shell command.
class Tmux {
 public:
  explicit Tmux(const std::string& command)
      : name_(fmt::format("invoice-test-{}-{}", getpid(), counter()++)) {
    // The server it starts lives on: its output must not be our pipes.
    started_ = tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "main",
                     command},
                    false)
                   .status == 0;
  }
  ~Tmux() { tmux({"kill-server"}); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  bool started() const { return started_; }

  // Sends bytes exactly, given as hexadecimal ("1b", "0d").
  void send_hex(const std::vector<std::string>& bytes) {
    std::vector<std::string> args{"send-keys", "-t", "main", "-H"};
    args.insert(args.end(), bytes.begin(), bytes.end());
    tmux(args);
  }
  // Types literal text.
  void type(const std::string& text) { tmux({"send-keys", "-t", "main", "-l", text}); }

  std::string capture() { return tmux({"capture-pane", "-p", "-t", "main"}).out; }

  // The screen once it has settled (two equal captures in a row) and
  // `ready` holds, or the last capture after `timeout`.
  std::string settled(const std::function<bool(const std::string&)>& ready,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto until = std::chrono::steady_clock::now() + timeout;
    std::string last = capture();
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      std::string now = capture();
      if (now == last && ready(now)) return now;
      last = now;
    }
    return last;
  }
  std::string settled_with(const std::string& text) {
    return settled([&](const std::string& s) { return s.find(text) != std::string::npos; });
  }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  RunResult tmux(std::vector<std::string> args, bool capture = true) {
    std::vector<std::string> a{"tmux", "-L", name_};
    a.insert(a.end(), args.begin(), args.end());
    return Run("/usr/bin/env", a, {}, capture);
  }

  std::string name_;
  bool started_ = false;
};

}  // namespace inv::testkit
