// The key decoder: a small state machine that collects one escape sequence,
// control byte or UTF-8 character at a time, and tables that give each
// complete sequence its key.
#include "ui/key_decoder.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "data/cp437.h"
#include "ui/keys.h"

namespace inv::ui {

namespace {

// Modifier bits as terminals report them (the parameter is 1 + these bits).
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kSuper = 8;
constexpr int kHyper = 16;
constexpr int kMeta = 32;
constexpr int kLockBits = 64 | 128;  // Caps Lock and Num Lock: not modifiers for us

struct KeyEntry {
  int code;  // the number or final byte of the sequence
  int key;
  int implied = 0;  // modifiers the form itself stands for (rxvt)
};

// CSI n ~ (xterm, VT220, the Linux console, tmux, rxvt).
constexpr KeyEntry kTildeKeys[] = {
    {1, kHome}, {2, kIns}, {3, kDel}, {4, kEnd}, {5, kPgUp}, {6, kPgDn},
    {7, kHome}, {8, kEnd}, {11, kF1}, {12, kF2}, {13, kF3},  {14, kF4},
    {15, kF5},  {17, kF6}, {18, kF7}, {19, kF8}, {20, kF9},  {21, kF10},
};

// CSI X and CSI 1;m X, by final byte; rxvt sends Shift-arrows as CSI a..d.
constexpr KeyEntry kCsiLetterKeys[] = {
    {'A', kUp},           {'B', kDown},
    {'C', kRight},        {'D', kLeft},
    {'H', kHome},         {'F', kEnd},
    {'Z', kShiftTab},     {'P', kF1},
    {'Q', kF2},           {'R', kF3},
    {'S', kF4},           {'a', kUp, kShift},
    {'b', kDown, kShift}, {'c', kRight, kShift},
    {'d', kLeft, kShift},
};

// SS3 X: application cursor and keypad modes, F1-F4; rxvt's Ctrl-arrows.
constexpr KeyEntry kSs3Keys[] = {
    {'A', kUp},          {'B', kDown},         {'C', kRight},       {'D', kLeft},
    {'H', kHome},        {'F', kEnd},          {'P', kF1},          {'Q', kF2},
    {'R', kF3},          {'S', kF4},           {'M', kEnter},       {'a', kUp, kCtrl},
    {'b', kDown, kCtrl}, {'c', kRight, kCtrl}, {'d', kLeft, kCtrl}, {'j', '*'},
    {'k', '+'},          {'l', ','},           {'m', '-'},          {'n', '.'},
    {'o', '/'},          {'X', '='},           {'p', '0'},          {'q', '1'},
    {'r', '2'},          {'s', '3'},           {'t', '4'},          {'u', '5'},
    {'v', '6'},          {'w', '7'},           {'x', '8'},          {'y', '9'},
};

// CSI [ X: the Linux console's F1-F5.
constexpr KeyEntry kLinuxKeys[] = {
    {'A', kF1}, {'B', kF2}, {'C', kF3}, {'D', kF4}, {'E', kF5},
};

// Code points of the kitty keyboard protocol that are not characters, and
// the plain code points of keys that have their own key code.
constexpr KeyEntry kCodePointKeys[] = {
    {8, kBackspace}, {9, kTab},      {13, kEnter},   {27, kEsc},     {127, kBackspace},
    {57399, '0'},    {57400, '1'},   {57401, '2'},   {57402, '3'},   {57403, '4'},
    {57404, '5'},    {57405, '6'},   {57406, '7'},   {57407, '8'},   {57408, '9'},
    {57409, '.'},    {57410, '/'},   {57411, '*'},   {57412, '-'},   {57413, '+'},
    {57414, kEnter}, {57415, '='},   {57416, ','},   {57417, kLeft}, {57418, kRight},
    {57419, kUp},    {57420, kDown}, {57421, kPgUp}, {57422, kPgDn}, {57423, kHome},
    {57424, kEnd},   {57425, kIns},  {57426, kDel},
};

// The key a base key becomes with Ctrl held; keys not listed stay as they are.
constexpr KeyEntry kCtrlForms[] = {
    {kLeft, kCtrlLeft}, {kRight, kCtrlRight}, {kHome, kCtrlHome},   {kEnd, kCtrlEnd},
    {kPgUp, kCtrlPgUp}, {kPgDn, kCtrlPgDn},   {kEnter, kCtrlEnter}, {kEsc, kCtrlEsc},
};

// With Alt held only these keys mean something (aliases); all others drop.
constexpr KeyEntry kAltForms[] = {
    {kPgUp, kCtrlPgUp},
    {kPgDn, kCtrlPgDn},
};

template <size_t N>
const KeyEntry* Find(const KeyEntry (&table)[N], int code) {
  auto it = std::find_if(table, table + N, [code](const KeyEntry& e) { return e.code == code; });
  return it == table + N ? nullptr : it;
}

// The program key for a base key with modifier bits; kNoKey to drop it.
int WithModifiers(int key, int mods) {
  mods &= ~kLockBits;
  if (IsTyped(key)) return (mods & ~kShift) ? kNoKey : key;
  if (mods & (kAlt | kSuper | kHyper | kMeta)) {
    const KeyEntry* alt = mods == kAlt ? Find(kAltForms, key) : nullptr;
    return alt ? alt->key : kNoKey;
  }
  if (mods & kCtrl) {
    if (const KeyEntry* ctrl = Find(kCtrlForms, key)) return ctrl->key;
  }
  if ((mods & kShift) && key == kTab) return kShiftTab;
  return key;
}

// A typed code point as a PC character key, or kUnmappable.
int TypedCharacter(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
  if (c >= 0xD800 && c <= 0xDFFF) return kUnmappable;
  std::optional<uint8_t> pc = UnicodeToCp437(c);
  if (!pc || !IsTyped(*pc)) return kUnmappable;
  return *pc;
}

// A key reported as a code point with modifiers (CSI k;m u, CSI 27;m;k ~).
int CodePointKey(long code, int mods) {
  if (code < 0) return kNoKey;
  mods &= ~kLockBits;
  if (const KeyEntry* e = Find(kCodePointKeys, static_cast<int>(code))) {
    return WithModifiers(e->key, mods);
  }
  if (code < 0x20) return ControlByteKey(static_cast<unsigned char>(code));
  // The private-use area: kitty's codes for keys we have no use for
  // (Caps Lock, media keys, F13 and up).
  if (code >= 0xE000 && code <= 0xF8FF) return kNoKey;
  if (mods & (kAlt | kSuper | kHyper | kMeta)) return kNoKey;
  if (mods & kCtrl) {
    if (code >= 'a' && code <= 'z')
      return ControlByteKey(static_cast<unsigned char>(code - 'a' + 1));
    if (code >= '@' && code <= '_') return ControlByteKey(static_cast<unsigned char>(code & 0x1F));
    if (code == '?') return ControlByteKey(0x7F);
    return kNoKey;
  }
  if ((mods & kShift) && code >= 'a' && code <= 'z') code -= 'a' - 'A';
  if (code > 0x10FFFF) return kUnmappable;
  return TypedCharacter(static_cast<char32_t>(code));
}

// Parameters of a sequence: numbers separated by ';' (sub-parameters after
// ':' are ignored); -1 for an empty one.
std::vector<long> Numbers(const std::string& params) {
  std::vector<long> out{-1};
  bool in_sub = false;
  for (char ch : params) {
    if (ch == ';') {
      out.push_back(-1);
      in_sub = false;
    } else if (ch == ':') {
      in_sub = true;
    } else if (ch >= '0' && ch <= '9' && !in_sub) {
      long& v = out.back();
      v = std::min<long>((v < 0 ? 0 : v) * 10 + (ch - '0'), 10'000'000);
    }
  }
  return out;
}

long At(const std::vector<long>& v, size_t i) { return i < v.size() ? v[i] : -1; }

int ModifierBits(long param) { return param > 1 ? static_cast<int>(param - 1) : 0; }

void Push(std::vector<int>& keys, int key) {
  if (key != kNoKey) keys.push_back(key);
}

// A code-point key; with Alt (and no Super, Hyper or Meta) a character or
// control key is Esc followed by the key without Alt, as ESC x is.
void PushCodePointKey(std::vector<int>& keys, long code, int mods) {
  mods &= ~kLockBits;
  bool alt_only = (mods & kAlt) && !(mods & (kSuper | kHyper | kMeta));
  if (alt_only && code >= 0 && code < 0xE000) {
    int key = CodePointKey(code, mods & ~kAlt);
    if (key != kNoKey) {
      keys.push_back(kEsc);
      keys.push_back(key);
    }
    return;
  }
  Push(keys, CodePointKey(code, mods));
}

}  // namespace

int ControlByteKey(unsigned char b) {
  switch (b) {
    case 0x04:
      return kCtrlPgDn;
    case 0x07:
      return kF1;
    case 0x08:
    case 0x7F:
      return kBackspace;
    case 0x09:
      return kTab;
    case 0x0A:
      return kCtrlEnter;
    case 0x0D:
      return kEnter;
    case 0x15:
      return kCtrlPgUp;
    case 0x18:
      return kCtrlEsc;
    case 0x1B:
      return kEsc;
    default:
      if (b >= 0x01 && b <= 0x1A) return kCtrlA + (b - 0x01);
      return kNoKey;
  }
}

void KeyDecoder::feed(std::string_view bytes, std::vector<int>& keys) {
  for (char ch : bytes) step(static_cast<unsigned char>(ch), keys);
}

int KeyDecoder::wait_ms() const {
  switch (state_) {
    case State::kGround:
      return -1;
    case State::kEsc:
      return esc_delay_ms_;
    default:
      return std::max(esc_delay_ms_, kSequenceWaitMs);
  }
}

void KeyDecoder::timeout(std::vector<int>& keys) {
  switch (state_) {
    case State::kEsc:
    case State::kStringEsc:  // an Esc after a string cut short
      keys.push_back(kEsc);
      break;
    case State::kUtf8:
      keys.push_back(kUnmappable);
      break;
    case State::kCsi:
    case State::kSs3:
      if (introducer_ && params_.empty()) {
        keys.push_back(kEsc);
        keys.push_back(introducer_);
      }
      break;
    case State::kString:
      if (introducer_ && string_empty_) {
        keys.push_back(kEsc);
        keys.push_back(introducer_);
      }
      break;
    default:
      break;
  }
  state_ = State::kGround;
}

void KeyDecoder::c1(char32_t code, bool raw, std::vector<int>& keys) {
  params_.clear();
  unknown_ = false;
  introducer_ = 0;
  switch (code) {
    case 0x9B:
      state_ = State::kCsi;
      return;
    case 0x8F:
      state_ = State::kSs3;
      return;
    case 0x90:  // DCS
    case 0x98:  // SOS
    case 0x9D:  // OSC
    case 0x9E:  // PM
    case 0x9F:  // APC
      state_ = State::kString;
      string_raw_c1_ = raw;
      string_empty_ = true;
      string_last_ = 0;
      return;
    default:
      state_ = State::kGround;  // any other C1 control is not a key
      keys.push_back(kUnmappable);
      return;
  }
}

void KeyDecoder::step(unsigned char b, std::vector<int>& keys) {
  switch (state_) {
    case State::kGround:
      if (b == 0x1B) {
        state_ = State::kEsc;
      } else if (b < 0x20 || b == 0x7F) {
        Push(keys, ControlByteKey(b));
      } else if (b < 0x80) {
        keys.push_back(b);
      } else if (b <= 0x9F) {
        c1(b, true, keys);
      } else if (b >= 0xC2 && b <= 0xF4) {
        utf8_length_ = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        utf8_needed_ = utf8_length_ - 1;
        code_point_ = b & (b < 0xE0 ? 0x1F : b < 0xF0 ? 0x0F : 0x07);
        state_ = State::kUtf8;
      } else {
        keys.push_back(kUnmappable);
      }
      return;

    case State::kEsc:
      params_.clear();
      unknown_ = false;
      introducer_ = static_cast<char>(b);
      if (b == '[') {
        state_ = State::kCsi;
      } else if (b == 'O') {
        state_ = State::kSs3;
      } else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') {
        state_ = State::kString;
        string_raw_c1_ = false;
        string_empty_ = true;
        string_last_ = 0;
      } else if (b == 0x1B) {
        keys.push_back(kEsc);  // Esc pressed twice: the first one was alone
      } else {
        // Alt with a character or a control byte: Esc, then that key.
        keys.push_back(kEsc);
        state_ = State::kGround;
        step(b, keys);
      }
      return;

    case State::kCsi:
      if (params_.empty() && b == '[') {
        state_ = State::kCsiLinux;
      } else if (b == '$' && !params_.empty() && params_[0] >= '0' && params_[0] <= '9' &&
                 params_.find_first_of(" !\"#$%&'()*+,-./") == std::string::npos) {
        finish_csi(b, keys);  // rxvt: CSI n $ is the Shift form of CSI n ~
      } else if (b >= 0x20 && b <= 0x3F) {
        if (params_.size() < 32) {
          params_ += static_cast<char>(b);
        } else {
          unknown_ = true;
        }
      } else if (b >= 0x40 && b <= 0x7E) {
        finish_csi(b, keys);
      } else {
        broken_off(b, keys);
      }
      return;

    case State::kCsiLinux:
      if (b >= 0x20 && b <= 0x3F) {
        unknown_ = true;  // the console's own form has no parameters
      } else if (b >= 0x40 && b <= 0x7E) {
        state_ = State::kGround;
        const KeyEntry* e = Find(kLinuxKeys, b);
        if (e && !unknown_) keys.push_back(e->key);
      } else {
        state_ = State::kGround;
        step(b, keys);
      }
      return;

    case State::kSs3:
      if (b >= 0x30 && b <= 0x3F && params_.size() < 32) {
        params_ += static_cast<char>(b);
      } else if (b >= 0x40 && b <= 0x7E) {
        finish_ss3(b, keys);
      } else {
        broken_off(b, keys);
      }
      return;

    case State::kUtf8:
      if ((b & 0xC0) != 0x80) {
        keys.push_back(kUnmappable);
        state_ = State::kGround;
        step(b, keys);
        return;
      }
      code_point_ = (code_point_ << 6) | (b & 0x3F);
      if (--utf8_needed_ == 0) finish_utf8(keys);
      return;

    case State::kString:
      if (b == 0x07 || (b == 0x9C && (string_raw_c1_ || string_last_ == 0xC2))) {
        state_ = State::kGround;  // BEL, or ST raw or UTF-8 encoded: the end
      } else if (b == 0x1B) {
        state_ = State::kStringEsc;
      } else {
        string_empty_ = false;
        string_last_ = b;
      }
      return;

    case State::kStringEsc:
      if (b == '\\') {
        state_ = State::kGround;  // ESC \ is the string terminator
      } else {
        state_ = State::kEsc;  // the string was cut short; this ESC starts anew
        step(b, keys);
      }
      return;
  }
}

void KeyDecoder::broken_off(unsigned char b, std::vector<int>& keys) {
  // ESC [ or ESC O and then a byte that cannot go on a sequence: the
  // operator typed Esc and the character quickly. Anything longer is a
  // broken sequence and is dropped.
  if (introducer_ && params_.empty()) {
    keys.push_back(kEsc);
    keys.push_back(introducer_);
  }
  state_ = State::kGround;
  step(b, keys);
}

void KeyDecoder::finish_csi(unsigned char final_byte, std::vector<int>& keys) {
  state_ = State::kGround;
  // Private (CSI ? ..., CSI > ...) and intermediate forms are replies and
  // modes, never keys; an overlong sequence is nothing we know.
  if (unknown_) return;
  if (!params_.empty() && (params_[0] < '0' || params_[0] > ';')) return;
  if (params_.find_first_of(" !\"#$%&'()*+,-./<=>?") != std::string::npos) return;
  std::vector<long> n = Numbers(params_);

  int implied = final_byte == '^'   ? kCtrl
                : final_byte == '$' ? kShift
                : final_byte == '@' ? kCtrl | kShift
                                    : 0;
  if (final_byte == '~' || implied != 0) {
    if (At(n, 0) == 27) {
      PushCodePointKey(keys, At(n, 2), ModifierBits(At(n, 1)) | implied);
    } else if (const KeyEntry* e = Find(kTildeKeys, static_cast<int>(At(n, 0)))) {
      Push(keys, WithModifiers(e->key, ModifierBits(At(n, 1)) | implied));
    }
  } else if (final_byte == 'u') {
    PushCodePointKey(keys, At(n, 0), ModifierBits(At(n, 1)));
  } else if (const KeyEntry* e = Find(kCsiLetterKeys, final_byte)) {
    // Only the bare form and "1;m" are keys; CSI 12;5R and the like are replies.
    if (At(n, 0) <= 1) Push(keys, WithModifiers(e->key, ModifierBits(At(n, 1)) | e->implied));
  }
}

void KeyDecoder::finish_ss3(unsigned char final_byte, std::vector<int>& keys) {
  state_ = State::kGround;
  if (const KeyEntry* e = Find(kSs3Keys, final_byte)) {
    std::vector<long> n = Numbers(params_);
    Push(keys, WithModifiers(e->key, ModifierBits(n.back()) | e->implied));
  }
}

void KeyDecoder::finish_utf8(std::vector<int>& keys) {
  state_ = State::kGround;
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point_ < kSmallest[utf8_length_] || code_point_ > 0x10FFFF) {
    keys.push_back(kUnmappable);
    return;
  }
  if (code_point_ >= 0x80 && code_point_ <= 0x9F) {
    c1(code_point_, false, keys);  // a C1 control, UTF-8 encoded
    return;
  }
  keys.push_back(TypedCharacter(code_point_));
}

}  // namespace inv::ui
