#pragma once
// BIOS key words (scan code << 8 | character) as the PC keyboard gives them; the window
// library matches on these, so every backend must produce the same words.
#include <cstdint>

namespace platform::keys {

inline constexpr uint16_t kEsc = 0x011B;
inline constexpr uint16_t kBackspace = 0x0E08;
inline constexpr uint16_t kTab = 0x0F09;
inline constexpr uint16_t kShiftTab = 0x0F00;
inline constexpr uint16_t kEnter = 0x1C0D;
inline constexpr uint16_t kKeypadEnter = 0xE00D;
inline constexpr uint16_t kUp = 0x4800;
inline constexpr uint16_t kDown = 0x5000;
inline constexpr uint16_t kLeft = 0x4B00;
inline constexpr uint16_t kRight = 0x4D00;
inline constexpr uint16_t kHome = 0x4700;
inline constexpr uint16_t kEnd = 0x4F00;
inline constexpr uint16_t kPgUp = 0x4900;
inline constexpr uint16_t kPgDn = 0x5100;
inline constexpr uint16_t kIns = 0x5200;
inline constexpr uint16_t kDel = 0x5300;
inline constexpr uint16_t kCtrlPgUp = 0x8400;
inline constexpr uint16_t kCtrlPgDn = 0x7600;
inline constexpr uint16_t kCtrlHome = 0x7700;
inline constexpr uint16_t kCtrlEnd = 0x7500;
inline constexpr uint16_t kCtrlLeft = 0x7300;
inline constexpr uint16_t kCtrlRight = 0x7400;
inline constexpr uint16_t kF1 = 0x3B00;  // F1..F10 are 0x3B00..0x4400
inline constexpr uint16_t kF11 = 0x8500;
inline constexpr uint16_t kF12 = 0x8600;

// F1..F12 (n 1-based); 0 for any other n.
uint16_t functionKey(int n);

// The key word a keyboard gives for a typed byte: ASCII with its US-layout scan code,
// control characters as their Ctrl+letter keys (^H and DEL as Backspace, CR and LF as
// Enter), bytes 128-255 with scan code 0 as Alt+keypad entry gives them. 0 for byte 0.
uint16_t keyForByte(uint8_t byte);

// The key word of a key typed with Alt (Meta), as an enhanced keyboard gives it: the scan
// code alone, no character, so no screen types it (Alt+A 0x1E00, Alt+1 0x7800, Alt+Enter
// 0x1C00, Alt+Backspace 0x0E00, Alt+Tab 0xA500). 0 for a byte that has no such key.
uint16_t altKey(uint8_t byte);

}  // namespace platform::keys
