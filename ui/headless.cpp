// The headless backend: script keys in, text snapshots out.
#include "ui/headless.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "data/cp437.h"
#include "ui/key_decoder.h"

namespace inv::ui {

namespace {

// A queue entry that asks for a snapshot instead of delivering a key.
constexpr int kDumpMarker = -1;

bool IsDumpName(std::string_view name) {
  if (name.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != "dump"[i]) return false;
  return true;
}

}  // namespace

HeadlessBackend::HeadlessBackend(std::ostream* out, bool attributes)
    : out_(out), attributes_(attributes) {}

void HeadlessBackend::feed(std::string_view script) {
  size_t i = 0;
  while (i < script.size()) {
    char ch = script[i];
    if (ch == '\n' || ch == '\r') {
      ++i;
      continue;
    }
    if (ch == '{') {
      if (i + 1 < script.size() && script[i + 1] == '{') {
        keys_.push_back('{');
        i += 2;
        continue;
      }
      size_t close = script.find('}', i + 1);
      if (close == std::string_view::npos)
        throw std::invalid_argument("key script: '{' without '}' at offset " + std::to_string(i));
      std::string_view name = script.substr(i + 1, close - i - 1);
      if (IsDumpName(name)) {
        keys_.push_back(kDumpMarker);
      } else {
        int key = KeyFromName(name);
        if (key == kNoKey)
          throw std::invalid_argument("key script: unknown key {" + std::string(name) + "}");
        // A Ctrl-letter is what the terminal makes of it: {Ctrl-X} is
        // Ctrl-Esc, {Ctrl-M} is Enter, as when typed.
        if (key >= kCtrlA && key <= kCtrlZ) key = ControlByteKey(key - kCtrlA + 1);
        keys_.push_back(key);
      }
      i = close + 1;
      continue;
    }
    if (ch == '\t') {
      keys_.push_back(kTab);
      ++i;
      continue;
    }
    char32_t c = 0;
    size_t len = DecodeUtf8(script, i, c);
    std::optional<uint8_t> pc = UnicodeToCp437(c);
    if (c < 32 || c == 0x7F || !pc || *pc < 32 || *pc == 255)
      throw std::invalid_argument("key script: character at offset " + std::to_string(i) +
                                  " cannot be typed");
    keys_.push_back(*pc);
    i += len;
  }
}

void HeadlessBackend::feed_key(int key) { keys_.push_back(key); }

void HeadlessBackend::present(const Grid& grid, int cursor_row, int cursor_col) {
  last_ = grid;
  cursor_row_ = cursor_row;
  cursor_col_ = cursor_col;
}

int HeadlessBackend::read_key(int) {
  while (!keys_.empty() && keys_.front() == kDumpMarker) {
    keys_.pop_front();
    if (out_) *out_ << snapshot() << std::flush;
  }
  if (keys_.empty()) throw ProgramExit{0};
  int k = keys_.front();
  keys_.pop_front();
  return k;
}

int HeadlessBackend::peek_key() {
  // A pending snapshot counts as "no key waiting": what was typed before it
  // is handled in full before the screen is written.
  if (keys_.empty() || keys_.front() == kDumpMarker) return kNoKey;
  return keys_.front();
}

std::string HeadlessBackend::row(int r) const {
  std::string out;
  if (r < 1 || r > kRows) return out;
  for (int c = 1; c <= kCols; ++c) out += Cp437Glyph(last_.at(r, c).ch);
  return out;
}

std::string HeadlessBackend::snapshot() const {
  std::string s = "--- beeps " + std::to_string(beeps_) + "\n";
  for (int r = 1; r <= kRows; ++r) s += row(r) + "\n";
  if (attributes_) {
    char hex[3];
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) {
        std::snprintf(hex, sizeof hex, "%02X", last_.at(r, c).attr);
        s += hex;
      }
      s += "\n";
    }
  }
  return s;
}

}  // namespace inv::ui
