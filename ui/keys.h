// Key codes of the program. Printable characters (32 to 254, PC character
// set) are their own codes; the named keys below are what the terminal
// backend and the key scripts deliver.
#pragma once

#include <string_view>

namespace inv::ui {

enum Key : int {
  kNoKey = 0,
  kEsc = 256,
  kEnter = 257,
  kBackspace = 258,
  kTab = 259,
  kLeft = 260,
  kRight = 261,
  kUp = 262,
  kPgUp = 263,
  kHome = 264,
  kEnd = 265,
  kShiftTab = 266,
  kCtrlLeft = 267,
  kCtrlRight = 268,
  kDown = 269,
  kPgDn = 270,
  kIns = 271,
  kDel = 272,
  kCtrlHome = 273,
  kCtrlEnd = 274,
  kCtrlEsc = 279,
  kCtrlEnter = 280,
  kCtrlPgUp = 284,
  kCtrlPgDn = 288,
  kCtrlA = 513,  // Ctrl-A ... Ctrl-Z are kCtrlA + 0 ... kCtrlA + 25
  kCtrlQ = kCtrlA + 16,
  kCtrlZ = kCtrlA + 25,
  kF1 = 2049,
  kF2 = 2050,
  kF3 = 2051,
  kF4 = 2052,
  kF5 = 2053,
  kF6 = 2054,
  kF7 = 2055,
  kF8 = 2056,
  kF9 = 2057,
  kF10 = 2058,
};

inline bool IsTyped(int key) { return key >= 32 && key <= 254; }

// "Enter", "Ctrl-PgDn", "a" ...: the names the key scripts use. A typed
// character is its UTF-8 glyph; an unknown code is "Unknown".
const char* KeyName(int key);
// The key of a script name ("Enter", "ctrl-pgdn": letter case is ignored);
// kNoKey when there is no such key. Names of typed characters are not
// accepted here: they are typed as they stand.
int KeyFromName(std::string_view name);

}  // namespace inv::ui
