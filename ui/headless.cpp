// The headless backend: script keys in, text snapshots out.
#include "ui/headless.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "data/cp437.h"
#include "ui/key_decoder.h"

namespace inv::ui {

namespace {

// A queue entry that asks for a snapshot instead of delivering a key.
constexpr int kDumpMarker = -1;

// The longest key name a script may hold; a longer one is an error, so a
// stream with an open brace cannot make the backend keep it all.
constexpr size_t kLongestName = 32;

// The length of a UTF-8 sequence from its first byte (1 for a byte that
// cannot start one: DecodeUtf8 takes it alone).
size_t Utf8Length(char first) {
  auto b = static_cast<unsigned char>(first);
  return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

bool IsDumpName(std::string_view name) {
  if (name.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != "dump"[i]) return false;
  return true;
}

}  // namespace

HeadlessBackend::HeadlessBackend(std::ostream* out, bool attributes)
    : out_(out), attributes_(attributes) {}

void HeadlessBackend::feed(std::string_view script) { parse(script, true, 0); }

size_t HeadlessBackend::parse(std::string_view script, bool final, size_t offset) {
  size_t i = 0;
  while (i < script.size()) {
    char ch = script[i];
    if (ch == '\n' || ch == '\r') {
      ++i;
      continue;
    }
    if (ch == '{') {
      if (i + 1 >= script.size() && !final) break;  // "{" or "{{": wait for more
      if (i + 1 < script.size() && script[i + 1] == '{') {
        keys_.push_back('{');
        i += 2;
        continue;
      }
      size_t close = script.find('}', i + 1);
      if (close == std::string_view::npos || close - i > kLongestName + 1) {
        if (!final && close == std::string_view::npos && script.size() - i <= kLongestName + 1)
          break;  // the name may still come
        throw KeyScriptError("key script: '{' without '}' at offset " + std::to_string(offset + i));
      }
      std::string_view name = script.substr(i + 1, close - i - 1);
      if (IsDumpName(name)) {
        keys_.push_back(kDumpMarker);
      } else {
        int key = KeyFromName(name);
        if (key == kNoKey)
          throw KeyScriptError("key script: unknown key {" + std::string(name) + "}");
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
    if (!final && i + Utf8Length(ch) > script.size()) break;  // the rest of it is to come
    char32_t c = 0;
    size_t len = DecodeUtf8(script, i, c);
    std::optional<uint8_t> pc = UnicodeToCp437(c);
    if (c < 32 || c == 0x7F || !pc || *pc < 32 || *pc == 255)
      throw KeyScriptError("key script: character at offset " + std::to_string(offset + i) +
                           " cannot be typed");
    keys_.push_back(*pc);
    i += len;
  }
  return i;
}

void HeadlessBackend::stream_from(int fd) {
  stream_ = fd;
  partial_.clear();
  stream_at_ = 0;
}

bool HeadlessBackend::fill(int timeout_ms) {
  while (stream_ >= 0) {
    pollfd p{stream_, POLLIN, 0};
    int ready = ::poll(&p, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    char block[4096];
    ssize_t n = ready < 0 ? -1 : ::read(stream_, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    const bool end = n <= 0;
    if (end)
      stream_ = -1;
    else
      partial_.append(block, static_cast<size_t>(n));
    const size_t before = keys_.size();
    size_t used = parse(partial_, end, stream_at_);
    partial_.erase(0, used);
    stream_at_ += used;
    if (keys_.size() > before) return true;
  }
  return false;
}
void HeadlessBackend::feed_key(int key) { keys_.push_back(key); }

void HeadlessBackend::present(const Grid& grid, int cursor_row, int cursor_col) {
  last_ = grid;
  cursor_row_ = cursor_row;
  cursor_col_ = cursor_col;
}

int HeadlessBackend::read_key(int timeout_ms) {
  for (;;) {
    while (!keys_.empty() && keys_.front() == kDumpMarker) {
      keys_.pop_front();
      if (out_) *out_ << snapshot() << std::flush;
    }
    if (!keys_.empty()) break;
    if (stream_ < 0) throw ProgramExit{0};
    // Nothing within the wait: the caller's idle work runs (a stream's
    // writer may be slow).
    if (!fill(timeout_ms) && stream_ >= 0) return kNoKey;
  }
  int k = keys_.front();
  keys_.pop_front();
  return k;
}

int HeadlessBackend::peek_key() {
  // What the stream already holds counts as waiting, as typed-ahead keys do.
  if (keys_.empty()) fill(0);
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
