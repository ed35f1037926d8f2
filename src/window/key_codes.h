#pragma once
// Key codes as getKey returns them: the character when the key has one, else scan code * 256.
// Everyone above the platform matches on these; the BIOS words they come from stay in
// platform/terminal/key_codes.h, where the input parser makes them.
#include <cstdint>

namespace window::keys {

inline constexpr uint16_t kClick = 0;  // a left mouse click
inline constexpr uint16_t kBackspace = 8;
inline constexpr uint16_t kTab = 9;
inline constexpr uint16_t kEnter = 13;
inline constexpr uint16_t kEsc = 27;
inline constexpr uint16_t kShiftTab = 0x0F00;
inline constexpr uint16_t kF1 = 0x3B00;  // F1..F10 are 0x3B00..0x4400
inline constexpr uint16_t kF3 = 0x3D00;
inline constexpr uint16_t kF10 = 0x4400;
inline constexpr uint16_t kHome = 0x4700;
inline constexpr uint16_t kUp = 0x4800;
inline constexpr uint16_t kPgUp = 0x4900;
inline constexpr uint16_t kLeft = 0x4B00;
inline constexpr uint16_t kRight = 0x4D00;
inline constexpr uint16_t kEnd = 0x4F00;
inline constexpr uint16_t kDown = 0x5000;
inline constexpr uint16_t kPgDn = 0x5100;
inline constexpr uint16_t kIns = 0x5200;
inline constexpr uint16_t kDel = 0x5300;
inline constexpr uint16_t kCtrlLeft = 0x7300;
inline constexpr uint16_t kCtrlRight = 0x7400;
inline constexpr uint16_t kCtrlEnd = 0x7500;
inline constexpr uint16_t kCtrlPgDn = 0x7600;
inline constexpr uint16_t kCtrlHome = 0x7700;
inline constexpr uint16_t kCtrlPgUp = 0x8400;
inline constexpr uint16_t kF11 = 0x8500;
inline constexpr uint16_t kF12 = 0x8600;
// One notch of the mouse wheel, from getKeyOrWheel only; no key gives these words.
inline constexpr uint16_t kWheelUp = 0xFE00;
inline constexpr uint16_t kWheelDown = 0xFF00;
// Queued by the program itself (queueKey) when what a screen shows has changed under it:
// a wait that is not ready for it passes over it; no key gives this word.
inline constexpr uint16_t kRefresh = 0xFD00;

}  // namespace window::keys
