#include "ui/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/keys.h"

namespace inv::ui {
namespace {

struct Case {
  std::string bytes;
  std::vector<int> keys;
};

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b == 0x1B) {
      out += "ESC ";
    } else if (b < 0x20 || b >= 0x7F) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X ", b);
      out += hex;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

// Decodes the pieces in turn, with no Esc timeout between them; a sequence
// still pending at the end is resolved as by the timeout.
std::vector<int> Decode(const std::vector<std::string>& pieces) {
  KeyDecoder decoder;
  std::vector<int> keys;
  for (const std::string& piece : pieces) decoder.feed(piece, keys);
  if (decoder.pending()) decoder.timeout(keys);
  EXPECT_FALSE(decoder.pending());
  return keys;
}

const int kCtrlS = kCtrlA + 18;

// Every form the decoder knows, with what it must give.
const Case kCases[] = {
    // Typed characters and control bytes.
    {"a", {'a'}},
    {"Z~ ", {'Z', '~', ' '}},
    {"\r", {kEnter}},
    {"\n", {kCtrlEnter}},  // Ctrl-J, also Windows Terminal's Ctrl-Enter
    {"\t", {kTab}},
    {"\x7f", {kBackspace}},
    {"\x08", {kBackspace}},
    {"\x01", {kCtrlA}},
    {"\x11", {kCtrlQ}},
    {"\x13", {kCtrlS}},
    {"\x1a", {kCtrlZ}},
    {"\x18", {kCtrlEsc}},   // Ctrl-X
    {"\x07", {kF1}},        // Ctrl-G
    {"\x15", {kCtrlPgUp}},  // Ctrl-U
    {"\x04", {kCtrlPgDn}},  // Ctrl-D
    {std::string("\0", 1), {}},
    {"\x1c\x1d\x1e\x1f", {}},
    // UTF-8 typed characters, mapped to the PC character set.
    {"\xc3\xa9", {0x82}},                 // é
    {"\xc3\xbc", {0x81}},                 // ü
    {"\xc2\xa3", {0x9C}},                 // £
    {"\xc2\xbd", {0xAB}},                 // ½
    {"\xe2\x95\x94", {0xC9}},             // ╔
    {"\xe2\x8c\x82", {0x7F}},             // ⌂
    {"\xe2\x82\xac", {kUnmappable}},      // € is not in the set
    {"\xf0\x9f\x98\x80", {kUnmappable}},  // an emoji
    {"\xc2\xa0", {kUnmappable}},          // no-break space: 0xFF is not typed
    {"\xe2\x98\xba", {kUnmappable}},      // ☺ is a PC glyph but not a typed key
    {"\xc3"
     "a",
     {kUnmappable, 'a'}},             // cut short by an ASCII byte
    {"\xe0\x80\xaf", {kUnmappable}},  // overlong
    {"\xff", {kUnmappable}},
    {"\x80", {kUnmappable}},
    // Esc and Ctrl-Esc.
    {"\x1b", {kEsc}},
    {"\x1b\x1b", {kEsc, kEsc}},
    {"\x1b[27u", {kEsc}},  // kitty
    {"\x1b[27;5u", {kCtrlEsc}},
    {"\x1b[27;5;27~", {kCtrlEsc}},  // modifyOtherKeys
    {"\x1b[27;1;27~", {kEsc}},
    // Alt with a character or control is Esc and then that key, in every
    // form: tmux joins "Esc y" typed quickly into Alt-y.
    {"\x1by", {kEsc, 'y'}},
    {"\x1bY", {kEsc, 'Y'}},
    {"\x1by\r", {kEsc, 'y', kEnter}},
    {"\x1b\xc3\xa9", {kEsc, 0x82}},
    {"\x1b\r", {kEsc, kEnter}},
    {"\x1b\x18", {kEsc, kCtrlEsc}},
    {"\x1b\xe2\x82\xac", {kEsc, kUnmappable}},
    {"\x1b[121;3u", {kEsc, 'y'}},
    {"\x1b[27;3;121~", {kEsc, 'y'}},
    {"\x1b[27;4;89~", {kEsc, 'Y'}},  // Alt-Shift-y
    {"\x1b[13;3u", {kEsc, kEnter}},
    {"\x1b[27;3u", {kEsc, kEsc}},
    {"\x1b[121;11u", {}},  // Super-Alt-y
    // Esc, then [ or O or a string introducer with nothing after it.
    {"\x1b[", {kEsc, '['}},
    {"\x1bO", {kEsc, 'O'}},
    {"\x1b]", {kEsc, ']'}},
    {"\x1bP", {kEsc, 'P'}},
    {"\x1b_", {kEsc, '_'}},
    {"\x1b[\r", {kEsc, '[', kEnter}},
    {"\x1bO\x7f", {kEsc, 'O', kBackspace}},
    // Enter and Ctrl-Enter.
    {"\x1b[13;5u", {kCtrlEnter}},
    {"\x1b[27;5;13~", {kCtrlEnter}},
    {"\x1b[13;2u", {kEnter}},
    {"\x1b[27;2;13~", {kEnter}},
    {"\x1b[13u", {kEnter}},
    {"\x1bOM", {kEnter}},
    {"\x1b[57414;5u", {kCtrlEnter}},  // kitty keypad Enter
    // Ctrl-letters in the kitty form keep their control-byte meaning.
    {"\x1b[97;5u", {kCtrlA}},
    {"\x1b[97;6u", {kCtrlA}},   // with Shift
    {"\x1b[97;69u", {kCtrlA}},  // with Caps Lock on
    {"\x1b[113;5u", {kCtrlQ}},
    {"\x1b[106;5u", {kCtrlEnter}},
    {"\x1b[120;5u", {kCtrlEsc}},
    {"\x1b[117;5u", {kCtrlPgUp}},
    {"\x1b[100;5u", {kCtrlPgDn}},
    {"\x1b[109;5u", {kEnter}},
    {"\x1b[105;5u", {kTab}},
    {"\x1b[127;5u", {kBackspace}},
    {"\x1b[9;2u", {kShiftTab}},
    {"\x1b[103;5u", {kF1}},  // Ctrl-G
    {"\x1b[97u", {'a'}},
    {"\x1b[233u", {0x82}},
    {"\x1b[49;5u", {}},  // Ctrl-1 means nothing
    // Arrows.
    {"\x1b[A", {kUp}},
    {"\x1b[B", {kDown}},
    {"\x1b[C", {kRight}},
    {"\x1b[D", {kLeft}},
    {"\x1bOA", {kUp}},
    {"\x1bOB", {kDown}},
    {"\x1bOC", {kRight}},
    {"\x1bOD", {kLeft}},
    {"\x1b[1;5D", {kCtrlLeft}},
    {"\x1b[1;5C", {kCtrlRight}},
    {"\x1bOd", {kCtrlLeft}},  // rxvt
    {"\x1bOc", {kCtrlRight}},
    {"\x1b[1;2A", {kUp}},
    {"\x1b[1;5B", {kDown}},
    {"\x1b[a", {kUp}},  // rxvt Shift-Up
    {"\x1b[1;3A", {}},  // Alt-Up
    // Home and End.
    {"\x1b[H", {kHome}},
    {"\x1b[F", {kEnd}},
    {"\x1bOH", {kHome}},
    {"\x1bOF", {kEnd}},
    {"\x1b[1~", {kHome}},
    {"\x1b[4~", {kEnd}},
    {"\x1b[7~", {kHome}},
    {"\x1b[8~", {kEnd}},
    {"\x1b[1;5H", {kCtrlHome}},
    {"\x1b[1;5F", {kCtrlEnd}},
    {"\x1b[1;5~", {kCtrlHome}},
    {"\x1b[7^", {kCtrlHome}},
    {"\x1b[8^", {kCtrlEnd}},
    // Ins and Del.
    {"\x1b[2~", {kIns}},
    {"\x1b[3~", {kDel}},
    {"\x1b[3;5~", {kDel}},
    {"\x1b[2;2~", {kIns}},
    // PgUp, PgDn and their Ctrl and Alt forms.
    {"\x1b[5~", {kPgUp}},
    {"\x1b[6~", {kPgDn}},
    {"\x1b[5;5~", {kCtrlPgUp}},
    {"\x1b[6;5~", {kCtrlPgDn}},
    {"\x1b[5^", {kCtrlPgUp}},
    {"\x1b[6^", {kCtrlPgDn}},
    {"\x1b[5;3~", {kCtrlPgUp}},
    {"\x1b[6;3~", {kCtrlPgDn}},
    {"\x1b[5$", {kPgUp}},
    {"\x1b[6;2~", {kPgDn}},
    {"\x1b[5;7~", {}},  // Ctrl-Alt-PgUp
    // Function keys.
    {"\x1bOP", {kF1}},
    {"\x1bOQ", {kF2}},
    {"\x1bOR", {kF3}},
    {"\x1bOS", {kF4}},
    {"\x1b[P", {kF1}},
    {"\x1b[1;5P", {kF1}},
    {"\x1b[1;2Q", {kF2}},
    {"\x1bO5S", {kF4}},
    {"\x1b[11~", {kF1}},
    {"\x1b[12~", {kF2}},
    {"\x1b[13~", {kF3}},
    {"\x1b[14~", {kF4}},
    {"\x1b[15~", {kF5}},
    {"\x1b[17~", {kF6}},
    {"\x1b[18~", {kF7}},
    {"\x1b[19~", {kF8}},
    {"\x1b[20~", {kF9}},
    {"\x1b[21~", {kF10}},
    {"\x1b[15;5~", {kF5}},
    {"\x1b[[A", {kF1}},  // Linux console
    {"\x1b[[B", {kF2}},
    {"\x1b[[C", {kF3}},
    {"\x1b[[D", {kF4}},
    {"\x1b[[E", {kF5}},
    // Tab.
    {"\x1b[Z", {kShiftTab}},
    // Keypad in application mode.
    {"\x1bOp\x1bOy\x1bOk", {'0', '9', '+'}},
    // Unknown sequences are swallowed whole.
    {"\x1b[23~", {}},
    {"\x1b[24;5~", {}},
    {"\x1b[200~", {}},
    {"\x1b[?1;2c", {}},
    {"\x1b[>1;2m", {}},
    {"\x1b[?1u", {}},
    {"\x1b[12;40R", {}},
    {"\x1b[1;5X", {}},
    {"\x1b[E", {}},
    {"\x1b[G", {}},
    {"\x1b[2 q", {}},
    {"\x1b[57358u", {}},
    {"\x1b[[Z", {}},
    {"\x1bOz", {}},
    {"\x1b[" + std::string(100, '9') + "~", {}},
    // Sequences among typed characters, and sequences broken off.
    {"ab\x1b[3~c", {'a', 'b', kDel, 'c'}},
    {"\x1b[5;5~\x1b[6;5~", {kCtrlPgUp, kCtrlPgDn}},
    {"\x1b[Ax", {kUp, 'x'}},
    {"\x1b[1;\x1b[A", {kUp}},
    {"\x1b[1\r", {kEnter}},
    // String sequences (OSC, DCS, SOS, PM, APC) are swallowed whole, up to
    // BEL, ESC \ or ST; an ESC inside one cuts it short and starts anew.
    {"\x1b]0;title\x07x", {'x'}},
    {"\x1b]0;title\x1b\\x", {'x'}},
    {"\x1b]2;caf\xc3\xa9 \xd7\x9c\x07x", {'x'}},  // a 0x9C inside UTF-8 does not end it
    {"\x1b]0;t\xc2\x9cx", {'x'}},                 // ST, UTF-8 encoded
    {"\x1b]11;rgb:0000/0000/0000\x1b\\", {}},
    {"\x1bP1$r0;1m\x1b\\a", {'a'}},
    {"\x1bPq#0;2;0;0;0~-\x1b\\", {}},
    {"\x1b_Gi=1;OK\x1b\\b", {'b'}},
    {"\x1b^private\x1b\\c", {'c'}},
    {"\x1bXstart of string\x07"
     "d",
     {'d'}},
    {"\x1b]0;title\r\n\x07"
     "e",
     {'e'}},
    {"\x1b]0;cut\x1b[A", {kUp}},
    {"\x1b]0;cut\x1b", {kEsc}},
    {"\x1b]0;never ended", {}},
    // C1 introducers, raw 8-bit or UTF-8 encoded.
    {"\x9b"
     "A",
     {kUp}},
    {"\x9b"
     "5;5~",
     {kCtrlPgUp}},
    {"\x9b"
     "13;5u",
     {kCtrlEnter}},
    {"\x9b"
     "?1;2c",
     {}},
    {"\x8f"
     "P",
     {kF1}},
    {"\x9d"
     "0;title\x9c"
     "x",
     {'x'}},
    {"\x9d"
     "0;title\x07"
     "x",
     {'x'}},
    {"\x90"
     "1$r0m\x1b\\x",
     {'x'}},
    {"\x9f"
     "G\x9c"
     "x",
     {'x'}},
    {"\x9e"
     "p\x9c"
     "x",
     {'x'}},
    {"\x9b", {}},
    {"\xc2\x9b"
     "A",
     {kUp}},
    {"\xc2\x9d"
     "0;t\xc2\x9c"
     "x",
     {'x'}},
    {"\xc2\x8f"
     "Q",
     {kF2}},
    {"\x84\x9cx", {kUnmappable, kUnmappable, 'x'}},  // other C1 controls beep
    {"\xc2\x85", {kUnmappable}},
    // modifyOtherKeys level 2 reports most modified keys in the CSI 27 form.
    {"\x1b[27;5;97~", {kCtrlA}},
    {"\x1b[27;6;65~", {kCtrlA}},
    {"\x1b[27;5;103~", {kF1}},
    {"\x1b[27;5;120~", {kCtrlEsc}},
    {"\x1b[27;5;106~", {kCtrlEnter}},
    {"\x1b[27;2;65~", {'A'}},
    {"\x1b[27;2;33~", {'!'}},
    {"\x1b[27;2;32~", {' '}},
    {"\x1b[27;5;9~", {kTab}},
    {"\x1b[27;2;9~", {kShiftTab}},
    {"\x1b[27;5;127~", {kBackspace}},
    {"\x1b[27;2;127~", {kBackspace}},
    {"\x1b[27;5;32~", {}},
    {"\x1b[27;5;49~", {}},
    {"\x1b[27;5;91~", {kEsc}},  // Ctrl-[
};

TEST(KeyDecoder, EveryFormWholeAndSplitAtEveryByte) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(Printable(c.bytes));
    EXPECT_EQ(Decode({c.bytes}), c.keys);
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE("split after byte " + std::to_string(cut));
      EXPECT_EQ(Decode({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.keys);
    }
    std::vector<std::string> bytes;
    for (char ch : c.bytes) bytes.emplace_back(1, ch);
    EXPECT_EQ(Decode(bytes), c.keys) << "fed one byte at a time";
  }
}

TEST(KeyDecoder, NoCsiOrSs3SequenceEverLeaksTypedCharacters) {
  const char* params[] = {"", "1", "1;5", "2;3;4", "?1", ">0", "1:2;5", "5", "27;5"};
  struct Intro {
    const char* bytes;
    bool ss3;
  };
  const Intro intros[] = {{"\x1b[", false}, {"\x1bO", true},     {"\x1b[[", false}, {"\x9b", false},
                          {"\x8f", true},   {"\xc2\x9b", false}, {"\xc2\x8f", true}};
  for (int final_byte = 0x40; final_byte <= 0x7E; ++final_byte) {
    for (const char* p : params) {
      for (const Intro& intro : intros) {
        std::string bytes = std::string(intro.bytes) + p + static_cast<char>(final_byte);
        // CSI [ is the start of a Linux console key.
        bool linux_start =
            !intro.ss3 && *p == '\0' && final_byte == '[' && std::string(intro.bytes) != "\x1b[[";
        if (linux_start) continue;
        SCOPED_TRACE(Printable(bytes));
        KeyDecoder decoder;
        std::vector<int> keys;
        decoder.feed(bytes, keys);
        EXPECT_FALSE(decoder.pending());
        bool keypad = intro.ss3 && (final_byte == 'X' || (final_byte >= 'j' && final_byte <= 'y'));
        for (int key : keys) {
          if (!keypad) {
            EXPECT_FALSE(IsTyped(key)) << "leaked " << key;
          }
        }
        // One key, or Esc and a key for an Alt form.
        EXPECT_LE(keys.size(), 2u);
        if (keys.size() == 2) {
          EXPECT_EQ(keys[0], kEsc);
        }
      }
    }
  }
}

TEST(KeyDecoder, LoneEscWaitsForTheDelayThenIsEsc) {
  KeyDecoder decoder(120);
  std::vector<int> keys;
  EXPECT_EQ(decoder.wait_ms(), -1);
  decoder.feed("\x1b", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(decoder.wait_ms(), 120);
  decoder.timeout(keys);
  EXPECT_EQ(keys, std::vector<int>{kEsc});
  EXPECT_EQ(decoder.wait_ms(), -1);

  // After the timeout a following byte starts afresh.
  keys.clear();
  decoder.feed("[A", keys);
  EXPECT_EQ(keys, (std::vector<int>{'[', 'A'}));
}

TEST(KeyDecoder, UnfinishedSequencesWaitLongerAndAreDroppedOrBeep) {
  KeyDecoder decoder;
  std::vector<int> keys;
  decoder.feed("\x1b[5;", keys);
  EXPECT_EQ(decoder.wait_ms(), kSequenceWaitMs);
  decoder.timeout(keys);
  EXPECT_TRUE(keys.empty());

  decoder.feed("\xe2\x95", keys);
  EXPECT_EQ(decoder.wait_ms(), kSequenceWaitMs);
  decoder.timeout(keys);
  EXPECT_EQ(keys, std::vector<int>{kUnmappable});
}

}  // namespace
}  // namespace inv::ui
