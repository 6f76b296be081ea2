// Code page 437 (the PC character set) and UTF-8. Text inside the program
// is PC characters, one byte each; the database and the terminal speak
// UTF-8. Bytes 0x00-0x1F and 0x7F convert to their PC glyphs, so no byte of
// data ever becomes a control character on the way out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace inv {

// The Unicode code point drawn for a PC character.
char32_t Cp437ToUnicode(uint8_t ch);
// The UTF-8 bytes of that code point.
const std::string& Cp437Glyph(uint8_t ch);
// The PC character of a code point; nullopt when the set has none.
std::optional<uint8_t> UnicodeToCp437(char32_t c);

std::string Cp437ToUtf8(std::string_view text);
// Characters outside the set become '?'.
std::string Utf8ToCp437(std::string_view text);

// Decodes one UTF-8 sequence at s[at] into c; returns its length (1 and
// U+FFFD for a malformed byte).
size_t DecodeUtf8(std::string_view s, size_t at, char32_t& c);

}  // namespace inv
