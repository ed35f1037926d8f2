#pragma once
// Key codes as getKey returns them: the character when the key has one, else scan code * 256.
#include <cstdint>

namespace menus::keys {

inline constexpr uint16_t kClick = 0;  // a left mouse click
inline constexpr uint16_t kTab = 9;
inline constexpr uint16_t kEnter = 13;
inline constexpr uint16_t kEsc = 27;
inline constexpr uint16_t kShiftTab = 0x0F00;
inline constexpr uint16_t kHome = 0x4700;
inline constexpr uint16_t kUp = 0x4800;
inline constexpr uint16_t kPgUp = 0x4900;
inline constexpr uint16_t kLeft = 0x4B00;
inline constexpr uint16_t kRight = 0x4D00;
inline constexpr uint16_t kEnd = 0x4F00;
inline constexpr uint16_t kDown = 0x5000;
inline constexpr uint16_t kPgDn = 0x5100;
inline constexpr uint16_t kCtrlPgDn = 0x7600;
inline constexpr uint16_t kCtrlPgUp = 0x8400;

}  // namespace menus::keys
