/*
 * Copies a report file to an output block by block. Plain bytes go on as they stand, while a
 * marker and the code byte after it are replaced by the control string that a hook supplies.
 * Writes that fail go to the retry hook, and the cancel hook is asked once before each block.
 */
#include "routing/copy.h"

#include <cstring>

namespace inv {

namespace {

std::string_view WithoutTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

CopyEnd CopyReport(std::FILE* report, Output& out, const CopyHooks& hooks) {
  // After a refusal the bytes are not put a second time: each agreed retry just flushes the
  // output.
  auto put = [&](std::string_view bytes) {
    if (out.put(bytes)) return true;
    while (hooks.retry && hooks.retry(out))
      if (out.flush()) return true;
    return false;
  };
  std::rewind(report);
  char block[kCopyBlock];
  size_t n = std::fread(block, 1, kCopyBlock, report);
  if (n == 0) return CopyEnd::kComplete;
  // Kept across blocks, because a marker can be the last byte of one block and its code the first
  // byte of the next.
  bool marker = false;
  while (n > 0) {
    if (hooks.esc && hooks.esc()) {
      if (put(kCancellationTrailer)) out.flush();
      return CopyEnd::kCancelled;
    }
    size_t pos = 0;
    while (pos < n) {
      if (marker) {
        marker = false;
        int code = static_cast<unsigned char>(block[pos++]);
        std::string s = hooks.control ? hooks.control(code) : std::string();
        std::string_view v = WithoutTrailingBlanks(s);
        if (!v.empty() && !put(v)) return CopyEnd::kFailed;
        continue;
      }
      const void* seven = std::memchr(block + pos, kControlMarker, n - pos);
      size_t at = seven ? static_cast<size_t>(static_cast<const char*>(seven) - block) : n;
      if (at > pos && !put(std::string_view(block + pos, at - pos))) return CopyEnd::kFailed;
      pos = at;
      if (pos < n) {
        marker = true;
        ++pos;
      }
    }
    n = std::fread(block, 1, kCopyBlock, report);
  }
  return CopyEnd::kComplete;
}

}  // namespace inv
