// The program on a real terminal: run inside a private tmux server, keys
// sent as the exact bytes a terminal sends, the screen read back once it
// has settled.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <utility>

#include "tests/support/invoice_runner.h"
#include "tests/support/tempdir.h"

namespace {

using inv::testkit::ShellQuote;
using inv::testkit::TempDir;
using inv::testkit::Tmux;

// Key bytes.
const std::vector<std::string> kEnter{"0d"};
const std::vector<std::string> kEsc{"1b"};
const std::vector<std::string> kDown{"1b", "5b", "42"};

const char kExitWindowText[] = "Caution ! You are about to exit program";
const char kMenuTitle[] = "M A I N     M E N U";

std::string Trimmed(const std::string& screen) {
  std::istringstream in(screen);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    size_t end = line.find_last_not_of(' ');
    out += (end == std::string::npos ? "" : line.substr(0, end + 1)) + "\n";
  }
  return out;
}

bool Has(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

// The program in tmux on a fresh data directory, the clock fixed, in a
// UTF-8 locale unless a test names another; the shell line after it
// reports the exit status once the program has ended.
class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!inv::testkit::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }

  std::unique_ptr<Tmux> Start(const std::string& extra_args = "",
                              const std::string& menu_screen = inv::testkit::kMenuScreen,
                              const std::string& environment = "LC_ALL=C.UTF-8 ") {
    std::string command = environment + ShellQuote(inv::testkit::InvoiceBinary().string()) +
                          " --data " + ShellQuote(data.str()) + " --today 12/22/26 --now 09:05 " +
                          extra_args + "; echo \"[exit $?]\"; sleep 60";
    auto t = std::make_unique<Tmux>(command);
    EXPECT_TRUE(t->started());
    std::string screen = t->settled_with(kMenuTitle);
    EXPECT_EQ(Trimmed(screen), menu_screen);
    return t;
  }

  TempDir data;
};

TEST_F(TmuxTest, EscAloneOpensTheExitWindowAndYesEndsTheProgram) {
  auto t = Start();
  t->send_hex(kEsc);  // alone; settling waits well past the Esc delay
  std::string screen = t->settled_with(kExitWindowText);
  EXPECT_TRUE(Has(screen, "║  Do You Really Want To Quit?  Enter Y/N N ║")) << screen;
  t->type("y");
  t->send_hex(kEnter);
  screen = t->settled_with("[exit 0]");
  EXPECT_TRUE(Has(screen, "[exit 0]")) << screen;
  // The terminal is the shell's again: none of the program's screen is left.
  EXPECT_FALSE(Has(screen, kMenuTitle)) << screen;
  EXPECT_FALSE(Has(screen, "Caution")) << screen;
}

// Sent in one piece, "Esc y Enter" is what tmux passes on when the three
// keys come within its escape-time: Esc then y, never Alt-y.
TEST_F(TmuxTest, EscTypedQuicklyBeforeALetterIsNotLost) {
  auto t = Start();
  t->send_hex({"1b", "79", "0d"});
  std::string screen = t->settled_with("[exit 0]");
  EXPECT_TRUE(Has(screen, "[exit 0]")) << screen;
  EXPECT_FALSE(Has(screen, "not available")) << screen;
}

// Without a UTF-8 locale the same screen is drawn in plain ASCII.
TEST_F(TmuxTest, LocaleWithoutUtf8ShowsThePlainAsciiScreen) {
  std::string ascii = inv::testkit::kMenuScreen;
  const std::pair<const char*, const char*> look_alikes[] = {
      {"╔", "+"}, {"╗", "+"}, {"╚", "+"}, {"╝", "+"}, {"┌", "+"}, {"┐", "+"},
      {"└", "+"}, {"┘", "+"}, {"═", "="}, {"║", "|"}, {"─", "-"}, {"│", "|"},
      {"←", "<"}, {"↑", "^"}, {"↓", "v"}, {"→", ">"},
  };
  for (const auto& [from, to] : look_alikes) {
    for (size_t at; (at = ascii.find(from)) != std::string::npos;)
      ascii.replace(at, strlen(from), to);
  }
  for (unsigned char b : ascii) ASSERT_LT(b, 0x80) << "a glyph of the menu without its look-alike";
  auto t = Start("", ascii, "LC_ALL=C LANG=C ");
  t->send_hex({"1b", "79", "0d"});
  std::string screen = t->settled_with("[exit 0]");
  EXPECT_TRUE(Has(screen, "[exit 0]")) << screen;
}

// Started from an interactive shell, Ctrl-Z gives the terminal back to the
// shell as a stopped job, and fg brings the screen back as it was.
TEST_F(TmuxTest, CtrlZSuspendsAndFgRedraws) {
  inv::testkit::Tmux t("PS1='$ ' exec bash --norc --noprofile -i");
  ASSERT_TRUE(t.started());
  t.settled_with("$");
  t.type("LC_ALL=C.UTF-8 " + ShellQuote(inv::testkit::InvoiceBinary().string()) + " --data " +
         ShellQuote(data.str()) + " --today 12/22/26 --now 09:05");
  t.send_hex(kEnter);
  std::string screen = t.settled_with(kMenuTitle);
  EXPECT_EQ(Trimmed(screen), inv::testkit::kMenuScreen);
  t.send_hex({"1a"});
  screen = t.settled_with("Stopped");
  EXPECT_TRUE(Has(screen, "Stopped")) << screen;
  EXPECT_FALSE(Has(screen, kMenuTitle)) << screen;
  t.type("fg");
  t.send_hex(kEnter);
  screen = t.settled_with(kMenuTitle);
  EXPECT_EQ(Trimmed(screen), inv::testkit::kMenuScreen);
  t.send_hex({"1b", "79", "0d"});
  t.type("echo \"[exit $?]\"");
  t.send_hex(kEnter);
  screen = t.settled_with("[exit 0]");
  EXPECT_TRUE(Has(screen, "[exit 0]")) << screen;
}

TEST_F(TmuxTest, CtrlEscInEveryFormOpensTheExitWindow) {
  struct Case {
    const char* form;
    std::vector<std::string> bytes;
  };
  const Case cases[] = {
      {"CSI 27;5u", {"1b", "5b", "32", "37", "3b", "35", "75"}},
      {"modifyOtherKeys CSI 27;5;27~",
       {"1b", "5b", "32", "37", "3b", "35", "3b", "32", "37", "7e"}},
      {"fallback Ctrl-X", {"18"}},
  };
  auto t = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    t->send_hex(c.bytes);
    std::string screen = t->settled_with(kExitWindowText);
    ASSERT_TRUE(Has(screen, kExitWindowText)) << screen;
    t->type("n");
    t->send_hex(kEnter);
    screen = t->settled([](const std::string& s) { return !Has(s, kExitWindowText); });
    EXPECT_EQ(Trimmed(screen), inv::testkit::kMenuScreen);
  }
}

TEST_F(TmuxTest, CtrlEnterInEveryFormChoosesNothing) {
  struct Case {
    const char* form;
    std::vector<std::string> bytes;
  };
  const Case cases[] = {
      {"CSI 13;5u", {"1b", "5b", "31", "33", "3b", "35", "75"}},
      {"modifyOtherKeys CSI 27;5;13~",
       {"1b", "5b", "32", "37", "3b", "35", "3b", "31", "33", "7e"}},
      {"fallback Ctrl-J", {"0a"}},
  };
  auto t = Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    t->send_hex(c.bytes);
    std::string screen = t->settled([](const std::string&) { return true; });
    EXPECT_EQ(Trimmed(screen), inv::testkit::kMenuScreen);
  }
  // Enter does choose: the first item opens.
  t->send_hex(kEnter);
  const char* order_window = "Choose Number or Code :";
  std::string screen = t->settled_with(order_window);
  EXPECT_TRUE(Has(screen, order_window)) << screen;
}

TEST_F(TmuxTest, BackUpRestoreGivesTheTerminalToTheBackupProgram) {
  TempDir bin;
  std::filesystem::path program = bin.path() / "revezaru";
  inv::testkit::WriteFile(program,
                          "#!/bin/sh\necho \"backup program in $(pwd) with: $1\"\nexit 7\n", true);
  auto t = Start("--backup-program " + ShellQuote(program.string()));
  for (int i = 0; i < 3; ++i) t->send_hex(kDown);
  t->send_hex(kEnter);
  std::string screen = t->settled_with("[exit 7]");
  EXPECT_TRUE(Has(screen, "backup program in " + data.str() + " with: " + data.str())) << screen;
  EXPECT_TRUE(Has(screen, "[exit 7]")) << screen;
  EXPECT_FALSE(Has(screen, kMenuTitle)) << screen;
  EXPECT_FALSE(Has(screen, "Processing")) << screen;
}

TEST_F(TmuxTest, BackupStartThatFailsAfterTheHandOverComesBackToTheMenu) {
  TempDir bin;
  std::filesystem::path program = bin.path() / "garbage";
  inv::testkit::WriteFile(program, "not a program\n", true);
  auto t = Start("--backup-program " + ShellQuote(program.string()));
  for (int i = 0; i < 3; ++i) t->send_hex(kDown);
  t->send_hex(kEnter);
  // The terminal was given back and is taken again by a new session.
  std::string screen = t->settled_with("could not be started: Exec format error");
  EXPECT_TRUE(Has(screen, "could not be started: Exec format error")) << screen;
  EXPECT_TRUE(Has(screen, kMenuTitle)) << screen;
  t->type(" ");
  screen = t->settled([](const std::string& s) { return !Has(s, "could not be started"); });
  EXPECT_EQ(Trimmed(screen), inv::testkit::kMenuScreen);
  t->send_hex(kEsc);
  t->settled_with(kExitWindowText);
  t->type("Y");
  t->send_hex(kEnter);
  screen = t->settled_with("[exit 0]");
  EXPECT_TRUE(Has(screen, "[exit 0]")) << screen;
}

}  // namespace
