// The key codes of the PC keyboard beyond those console.h names, which the
// bindings deliver for the keys with Shift, Ctrl and Alt. Constants only.
#pragma once

#include <cstdint>

namespace spectro {

inline constexpr std::uint8_t KEY_CTRL_ENTER = 10;       // line feed
inline constexpr std::uint8_t KEY_CTRL_BACKSPACE = 127;  // DEL
inline constexpr std::uint8_t CONTROL_CODE_OF_A = 1;  // Ctrl+A; the letters follow up to Ctrl+Z, 26
// Ctrl+[ gives the Esc code, 27; Ctrl+\, Ctrl+], Ctrl+6 and Ctrl+- follow up to 31.
inline constexpr std::uint8_t CONTROL_CODE_OF_LEFT_BRACKET = 27;

// Scan codes of the extended keys that console.h does not name.
inline constexpr std::uint8_t SCAN_ALT_ESC = 0x01;
inline constexpr std::uint8_t SCAN_ALT_BACKSPACE = 0x0E;
inline constexpr std::uint8_t SCAN_SHIFT_TAB = 0x0F;
inline constexpr std::uint8_t SCAN_ALT_Q = 0x10;
inline constexpr std::uint8_t SCAN_ALT_A = 0x1E;
inline constexpr std::uint8_t SCAN_ALT_Z = 0x2C;
inline constexpr std::uint8_t SCAN_SHIFT_F1 = 0x54;
inline constexpr std::uint8_t SCAN_CTRL_F1 = 0x5E;
inline constexpr std::uint8_t SCAN_ALT_F1 = 0x68;
inline constexpr std::uint8_t SCAN_CTRL_END = 0x75;
inline constexpr std::uint8_t SCAN_CTRL_PGDN = 0x76;
inline constexpr std::uint8_t SCAN_CTRL_HOME = 0x77;
inline constexpr std::uint8_t SCAN_ALT_1 = 0x78;  // Alt+1 to Alt+9 in a row, then Alt+0
inline constexpr std::uint8_t SCAN_ALT_0 = 0x81;
inline constexpr std::uint8_t SCAN_ALT_MINUS = 0x82;
inline constexpr std::uint8_t SCAN_ALT_EQUALS = 0x83;
inline constexpr std::uint8_t SCAN_CTRL_PGUP = 0x84;
inline constexpr std::uint8_t SCAN_F11 = 0x85;
inline constexpr std::uint8_t SCAN_F12 = 0x86;
inline constexpr std::uint8_t SCAN_SHIFT_F11 = 0x87;
inline constexpr std::uint8_t SCAN_SHIFT_F12 = 0x88;
inline constexpr std::uint8_t SCAN_CTRL_F11 = 0x89;
inline constexpr std::uint8_t SCAN_CTRL_F12 = 0x8A;
inline constexpr std::uint8_t SCAN_ALT_F11 = 0x8B;
inline constexpr std::uint8_t SCAN_ALT_F12 = 0x8C;
inline constexpr std::uint8_t SCAN_CTRL_UP = 0x8D;
inline constexpr std::uint8_t SCAN_CTRL_DOWN = 0x91;
inline constexpr std::uint8_t SCAN_CTRL_INS = 0x92;
inline constexpr std::uint8_t SCAN_CTRL_DEL = 0x93;
inline constexpr std::uint8_t SCAN_CTRL_TAB = 0x94;
inline constexpr std::uint8_t SCAN_ALT_HOME = 0x97;
inline constexpr std::uint8_t SCAN_ALT_UP = 0x98;
inline constexpr std::uint8_t SCAN_ALT_PGUP = 0x99;
inline constexpr std::uint8_t SCAN_ALT_LEFT = 0x9B;
inline constexpr std::uint8_t SCAN_ALT_RIGHT = 0x9D;
inline constexpr std::uint8_t SCAN_ALT_END = 0x9F;
inline constexpr std::uint8_t SCAN_ALT_DOWN = 0xA0;
inline constexpr std::uint8_t SCAN_ALT_PGDN = 0xA1;
inline constexpr std::uint8_t SCAN_ALT_INS = 0xA2;
inline constexpr std::uint8_t SCAN_ALT_DEL = 0xA3;
inline constexpr std::uint8_t SCAN_ALT_TAB = 0xA5;

}  // namespace spectro
