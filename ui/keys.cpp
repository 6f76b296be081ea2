// Names of the keys, as the key scripts and messages write them.
#include "ui/keys.h"

#include <cctype>
#include <string>

#include "data/cp437.h"

namespace inv::ui {

namespace {

struct NamedKey {
  int key;
  const char* name;
};

// Both lookups scan this table from the top, so codes and names must each stay unique. A key left
// out, unless it is a Ctrl-letter, reads as "Unknown" and cannot be found by name.
const NamedKey kNamedKeys[] = {
    {kEsc, "Esc"},
    {kEnter, "Enter"},
    {kBackspace, "Backspace"},
    {kTab, "Tab"},
    {kLeft, "Left"},
    {kRight, "Right"},
    {kUp, "Up"},
    {kDown, "Down"},
    {kPgUp, "PgUp"},
    {kPgDn, "PgDn"},
    {kHome, "Home"},
    {kEnd, "End"},
    {kShiftTab, "Shift-Tab"},
    {kCtrlLeft, "Ctrl-Left"},
    {kCtrlRight, "Ctrl-Right"},
    {kIns, "Ins"},
    {kDel, "Del"},
    {kCtrlHome, "Ctrl-Home"},
    {kCtrlEnd, "Ctrl-End"},
    {kCtrlEsc, "Ctrl-Esc"},
    {kCtrlEnter, "Ctrl-Enter"},
    {kCtrlPgUp, "Ctrl-PgUp"},
    {kCtrlPgDn, "Ctrl-PgDn"},
    {kF1, "F1"},
    {kF2, "F2"},
    {kF3, "F3"},
    {kF4, "F4"},
    {kF5, "F5"},
    {kF6, "F6"},
    {kF7, "F7"},
    {kF8, "F8"},
    {kF9, "F9"},
    {kF10, "F10"},
};

// Indexed by key - kCtrlA, so the order must stay alphabetical: kCtrlQ is 529, and 529 - 513 = 16
// gives "Ctrl-Q".
const char* const kCtrlLetterNames[26] = {
    "Ctrl-A", "Ctrl-B", "Ctrl-C", "Ctrl-D", "Ctrl-E", "Ctrl-F", "Ctrl-G", "Ctrl-H", "Ctrl-I",
    "Ctrl-J", "Ctrl-K", "Ctrl-L", "Ctrl-M", "Ctrl-N", "Ctrl-O", "Ctrl-P", "Ctrl-Q", "Ctrl-R",
    "Ctrl-S", "Ctrl-T", "Ctrl-U", "Ctrl-V", "Ctrl-W", "Ctrl-X", "Ctrl-Y", "Ctrl-Z",
};

bool SameName(std::string_view a, std::string_view b) {
  // Equal lengths keep b[i] in range and stop "F1" from matching "F10".
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

const char* KeyName(int key) {
  // The range check, 32 to 254, means the cast to uint8_t loses nothing.
  if (IsTyped(key)) return Cp437Glyph(static_cast<uint8_t>(key)).c_str();
  if (key >= kCtrlA && key <= kCtrlZ) return kCtrlLetterNames[key - kCtrlA];
  for (const NamedKey& k : kNamedKeys)
    if (k.key == key) return k.name;
  return "Unknown";
}

int KeyFromName(std::string_view name) {
  for (const NamedKey& k : kNamedKeys)
    if (SameName(k.name, name)) return k.key;
  // "ctrl-j" gives 522 (513 + 9), not the kCtrlEnter that the decoder delivers for that control
  // byte.
  for (int i = 0; i < 26; ++i)
    if (SameName(kCtrlLetterNames[i], name)) return kCtrlA + i;
  return kNoKey;
}

}  // namespace inv::ui
