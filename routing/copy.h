// The copy of a report file to a destination: blocks of at most 255 bytes,
// printer control markers (byte 7 and a code byte 1 to 35) replaced by the
// printer's control strings, every other byte passed unchanged.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "routing/ports.h"

namespace inv {

inline constexpr size_t kCopyBlock = 255;
inline constexpr char kControlMarker = 7;
// Written to the destination when the operator cancels a copy: the 13
// characters "((Cancelled))", byte 18, a form feed.
inline constexpr std::string_view kCancellationTrailer{"((Cancelled))\x12\x0C", 15};

struct CopyHooks {
  // Asked before each block: true when the operator pressed Esc (keys
  // other than Esc that were waiting are taken and dropped).
  std::function<bool()> esc;
  // The control string of a code (any byte value 0 to 255); the copy
  // removes its trailing blanks before writing it.
  std::function<std::string(int code)> control;
  // A write failed (out.state(), out.error() say why): true to try the
  // buffered bytes again, false to give up. Empty: give up.
  std::function<bool(Output& out)> retry;
};

enum class CopyEnd {
  kComplete,   // the whole report went into `out` (buffered: finish it)
  kCancelled,  // Esc: what was copied so far and the trailer went out
  kFailed,     // a write failed and was not retried (out.error() says why)
};

// One copy of `report` (rewound to its start first) into `out`. An empty
// report writes nothing. A marker whose code byte lies in the next block
// takes it from there; a marker at the very end of the file writes
// nothing.
CopyEnd CopyReport(std::FILE* report, Output& out, const CopyHooks& hooks);

}  // namespace inv
