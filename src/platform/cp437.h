#pragma once
// Code page 437 <-> Unicode. Bytes 0-31 and 127 map to their graphic glyphs, so no
// nodelist byte can ever reach a terminal as a control character.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Unicode code point shown for a CP437 byte (byte 0 shows as a blank).
char32_t cp437ToUnicode(uint8_t byte);

// CP437 byte for a code point; 0 when the code point has no CP437 form.
// Code points below 128 map to themselves; the glyphs of bytes 1-31 and 127 map back to them.
uint8_t unicodeToCp437(char32_t codePoint);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t codePoint);

// UTF-8 text of CP437 bytes.
std::string cp437ToUtf8(const std::string& bytes);

// CP437 bytes of a UTF-8 text; nothing when the text is not UTF-8 or holds a character CP437
// has no byte for.
std::optional<std::string> utf8ToCp437(std::string_view utf8);

}  // namespace platform
