// Key scripts, key names and screen snapshots of the headless backend.
#include "ui/headless.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "ui/key_decoder.h"

namespace inv::ui {
namespace {

// Reading stops once pending() is zero, because read_key() on an empty queue with no stream ends
// the run with ProgramExit. For the same reason a script passed here must not end in {dump}: the
// marker counts as pending, yet yields no key.
std::vector<int> Keys(std::string_view script) {
  HeadlessBackend b;
  b.feed(script);
  std::vector<int> keys;
  while (b.pending() > 0) keys.push_back(b.read_key(-1));
  return keys;
}

TEST(KeyScriptTest, NamedKeysTypedCharactersAndBraces) {
  struct Case {
    const char* script;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"{Enter}{Esc}{Ctrl-Enter}{Ctrl-Esc}", {kEnter, kEsc, kCtrlEnter, kCtrlEsc}},
      {"{F1}{F5}{F10}{Ins}{Del}", {kF1, kF5, kF10, kIns, kDel}},
      {"{Up}{Down}{Left}{Right}{Home}{End}", {kUp, kDown, kLeft, kRight, kHome, kEnd}},
      {"{PgUp}{PgDn}{Ctrl-PgUp}{Ctrl-PgDn}", {kPgUp, kPgDn, kCtrlPgUp, kCtrlPgDn}},
      {"{Backspace}{Tab}{Shift-Tab}", {kBackspace, kTab, kShiftTab}},
      {"{Ctrl-A}{Ctrl-Q}{Ctrl-Z}", {kCtrlA, kCtrlQ, kCtrlZ}},
      // Ctrl-letters come as a terminal delivers them, fallbacks included.
      {"{Ctrl-J}{Ctrl-X}{Ctrl-U}{Ctrl-D}", {kCtrlEnter, kCtrlEsc, kCtrlPgUp, kCtrlPgDn}},
      {"{Ctrl-M}{Ctrl-I}{Ctrl-H}", {kEnter, kTab, kBackspace}},
      {"{enter}{CTRL-PGDN}", {kEnter, kCtrlPgDn}},  // letter case of names does not matter
      {"ab C", {'a', 'b', ' ', 'C'}},
      {"{{x}", {'{', 'x', '}'}},
      {"line one\nline\r\ntwo",
       {'l', 'i', 'n', 'e', ' ', 'o', 'n', 'e', 'l', 'i', 'n', 'e', 't', 'w', 'o'}},
      {"é£░", {0x82, 0x9C, 0xB0}},  // UTF-8 becomes PC characters
      {"a\tb", {'a', kTab, 'b'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Keys(c.script), c.keys);
  }
}

TEST(KeyScriptTest, BadScriptsAreRefusedWithTheirFault) {
  // The scripts fail in different ways: an unknown name, an open brace, an empty name after a good
  // key, a raw control character, a character the PC set lacks, and a function key past F10.
  for (const char* script : {"{Bogus}", "{Enter", "a{}", "\x01", "€", "{F11}"}) {
    SCOPED_TRACE(script);
    HeadlessBackend b;
    EXPECT_THROW(b.feed(script), std::invalid_argument);
  }
}

TEST(KeyScriptTest, EveryKeyNameReadsBackAsItsKey) {
  for (int k = kEsc; k <= kF10; ++k) {
    const char* name = KeyName(k);
    // The key codes between kEsc and kF10 need not all be in use; KeyName() answers "Unknown" for
    // the gaps.
    if (std::string(name) == "Unknown") continue;
    EXPECT_EQ(KeyFromName(name), k) << name;
    // A name and a script can disagree for Ctrl-letters. KeyFromName("Ctrl-G") gives kCtrlG, but a
    // script turns the letter into control byte 7, which ControlByteKey() maps to kF1.
    int typed = k >= kCtrlA && k <= kCtrlZ ? ControlByteKey(k - kCtrlA + 1) : k;
    EXPECT_EQ(Keys(std::string("{") + name + "}"), std::vector<int>{typed}) << name;
  }
  EXPECT_STREQ(KeyName(kCtrlEnter), "Ctrl-Enter");
  EXPECT_STREQ(KeyName('a'), "a");
  EXPECT_STREQ(KeyName(0x82), "é");
  EXPECT_STREQ(KeyName(9999), "Unknown");
  EXPECT_EQ(KeyFromName("a"), kNoKey);
}

TEST(HeadlessTest, DumpWritesTheScreenAsPresentedBeforeTheNextKey) {
  std::ostringstream out;
  HeadlessBackend backend(&out);
  Console console(backend);
  console.put(1, 1, "Torven \xB0", 0x1F);
  console.put(25, 80, "Z", 0x1F);
  console.beep();
  backend.feed("{dump}x");
  // The snapshot shows the last grid presented, and the test presents nothing itself, so get_key()
  // has to present before it reads the marker.
  EXPECT_EQ(console.get_key(), 'x');
  std::string expected = "--- beeps 1\n";
  expected += "Torven ░" + std::string(72, ' ') + "\n";
  for (int r = 2; r <= 24; ++r) expected += std::string(80, ' ') + "\n";
  expected += std::string(79, ' ') + "Z\n";
  EXPECT_EQ(out.str(), expected);
  // The row is UTF-8, so the shade character takes three bytes: 7 for "Torven " plus 3 make 10,
  // though only 8 cells are filled.
  EXPECT_EQ(backend.row(1).substr(0, 10), "Torven ░");
  EXPECT_EQ(backend.beeps(), 1);
}

TEST(HeadlessTest, DumpWithAttributesAddsTheColourOfEveryCell) {
  std::ostringstream out;
  HeadlessBackend backend(&out, true);
  Console console(backend);
  console.paint(1, 1, 1, 2, 0x1F);
  console.paint(25, 80, 25, 80, 0xCF);
  backend.feed("{dump}");
  EXPECT_THROW(console.get_key(), ProgramExit);  // the dump is written, then the keys run out
  std::istringstream in(out.str());
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // One beeps line, 25 text rows and 25 attribute rows make 51, so the attribute rows are
  // lines[26] to lines[50].
  ASSERT_EQ(lines.size(), 51u);
  std::string row1;
  for (int c = 1; c <= 80; ++c) row1 += c <= 2 ? "1F" : "07";
  EXPECT_EQ(lines[26], row1);
  // Each cell takes two digits, so offset 156 is column 79: still the default 07, next to the
  // painted CF.
  EXPECT_EQ(lines[50].substr(156), "07CF");
  EXPECT_EQ(lines[50].size(), 160u);
}

TEST(HeadlessTest, TheEndOfTheKeysEndsTheProgramCleanly) {
  HeadlessBackend backend;
  backend.feed("a");
  EXPECT_EQ(backend.read_key(-1), 'a');
  try {
    // With a timeout given, an exhausted script still ends the program instead of reporting that
    // no key came.
    backend.read_key(250);
    ADD_FAILURE() << "no exception";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

TEST(HeadlessTest, NoKeyIsWaitingWhileASnapshotIsDue) {
  // What was typed before a {dump} is handled in full (a locator searches)
  // before the screen is written.
  std::ostringstream out;
  HeadlessBackend backend(&out);
  backend.feed("a{Dump}b");
  EXPECT_EQ(backend.peek_key(), 'a');
  EXPECT_EQ(backend.read_key(-1), 'a');
  // The 'b' is already queued, but the marker before it hides it from peek_key(). The next
  // read_key() writes the snapshot and goes on to 'b'.
  EXPECT_EQ(backend.peek_key(), kNoKey);
  EXPECT_EQ(backend.read_key(-1), 'b');
  EXPECT_EQ(out.str().substr(0, 12), "--- beeps 0\n");
}

}  // namespace
}  // namespace inv::ui
