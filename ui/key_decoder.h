// Turns the bytes a terminal sends into the program's key codes (ui/keys.h).
// Pure: bytes in, keys out, no clock and no I/O. The terminal backend feeds
// it what it reads and tells it when the Esc delay has passed without more
// bytes; tests feed it byte sequences directly.
//
// Understood: VT/xterm sequences (CSI n ~, CSI 1;m X with modifiers, SS3
// forms), rxvt's CSI n ^ / $ / @, the Linux console's F1-F5 (CSI [ A..E),
// xterm modifyOtherKeys (CSI 27;m;k ~), the kitty / fixterms form
// (CSI k;m u), UTF-8 typed characters (mapped to the PC character set) and
// control bytes. Any other CSI or SS3 sequence is swallowed whole, and so
// are the string sequences (OSC ESC ], DCS ESC P, SOS ESC X, PM ESC ^, APC
// ESC _, up to BEL or the string terminator ESC \ or ST) and their 8-bit C1
// introducers (0x9B CSI, 0x8F SS3, 0x90 DCS, 0x9D OSC ..., raw or UTF-8
// encoded); none of them ever shows up as typed characters. Other C1
// controls are reported as kUnmappable.
//
// Alt with a key that sends a character or a control byte (ESC x, ESC ^M,
// CSI 120;3u, CSI 27;3;120~) is Esc followed by that key: a terminal, or
// tmux within its escape-time, joins an Esc typed quickly before a letter
// into one Alt-letter, and the operator meant both keys. Only ESC [, ESC O
// and the string introducers cannot be told apart from the start of a
// sequence: when nothing follows them within the sequence wait, they too
// are Esc and the character.
//
// Fallback keys for terminals that cannot send a key distinctly:
//   Ctrl-J (0x0A)  -> Ctrl-Enter   (Windows Terminal sends it for Ctrl-Enter)
//   Ctrl-X         -> Ctrl-Esc
//   Ctrl-U         -> Ctrl-PgUp    (the Linux console sends plain PgUp)
//   Ctrl-D         -> Ctrl-PgDn    (the Linux console sends plain PgDn)
//   Ctrl-G         -> F1           (VTE terminals keep F1 for their own help)
//   Alt-PgUp/PgDn  -> Ctrl-PgUp / Ctrl-PgDn where the terminal reports them
// These hold in every form the letter arrives in (control byte, CSI u,
// modifyOtherKeys), so Ctrl-A+n is never delivered for G, J, X, U and D.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace inv::ui {

// Reported instead of a key for a typed character the PC character set does
// not have (or a malformed UTF-8 byte); the backend beeps.
constexpr int kUnmappable = -1;

constexpr int kDefaultEscDelayMs = 50;
// How long an unfinished sequence that is surely not a lone Esc (ESC [ 1 ;,
// half a UTF-8 character) may wait for its remaining bytes.
constexpr int kSequenceWaitMs = 500;

class KeyDecoder {
 public:
  explicit KeyDecoder(int esc_delay_ms = kDefaultEscDelayMs) : esc_delay_ms_(esc_delay_ms) {}

  // Decodes bytes; every key completed by them is appended to `keys` (key
  // codes, or kUnmappable). An unfinished sequence is kept for the next call.
  void feed(std::string_view bytes, std::vector<int>& keys);

  // How long the caller should wait for more bytes before calling timeout():
  // -1 when nothing is pending, the Esc delay after a lone Esc, and
  // kSequenceWaitMs inside an unfinished sequence.
  int wait_ms() const;

  // No byte came within wait_ms(): a lone Esc becomes kEsc, half a UTF-8
  // character kUnmappable, ESC [, ESC O or a string introducer with nothing
  // after it Esc and the character, any other unfinished sequence (a string
  // without its terminator included) is dropped.
  void timeout(std::vector<int>& keys);

  bool pending() const { return state_ != State::kGround; }

 private:
  enum class State { kGround, kEsc, kCsi, kCsiLinux, kSs3, kUtf8, kString, kStringEsc };

  void step(unsigned char b, std::vector<int>& keys);
  // A C1 control (0x80-0x9F), as a raw byte or decoded from UTF-8.
  void c1(char32_t code, bool raw, std::vector<int>& keys);
  // A CSI or SS3 cut short by byte b.
  void broken_off(unsigned char b, std::vector<int>& keys);
  void finish_csi(unsigned char final_byte, std::vector<int>& keys);
  void finish_ss3(unsigned char final_byte, std::vector<int>& keys);
  void finish_utf8(std::vector<int>& keys);

  int esc_delay_ms_;
  State state_ = State::kGround;
  std::string params_;    // parameter and intermediate bytes of a CSI or SS3
  bool unknown_ = false;  // the sequence cannot be a key (too long, stray parameters)
  // The character after the ESC that began the sequence ('[', 'O', ']' ...);
  // 0 when a C1 control began it.
  char introducer_ = 0;
  bool string_raw_c1_ = false;  // a raw 8-bit C1 began the string: 0x9C ends it
  bool string_empty_ = true;    // no byte of the string's contents yet
  unsigned char string_last_ = 0;
  char32_t code_point_ = 0;
  int utf8_needed_ = 0;
  int utf8_length_ = 0;
};

// The key of a control byte (0x00-0x1F, 0x7F) typed on its own, with the
// fallbacks above; kNoKey when it means nothing to the program.
int ControlByteKey(unsigned char b);

}  // namespace inv::ui
