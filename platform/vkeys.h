// Windows virtual-key codes: the indexes of the 256-byte keyboard snapshot that
// every backend fills. Letters and digits are their upper-case ASCII codes
// ('A' = 0x41, '0' = 0x30). The generic Shift, Control and Alt codes are down
// while either key of the pair is down; the left/right codes tell them apart.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::uint8_t vk_back = 0x08;
inline constexpr std::uint8_t vk_tab = 0x09;
inline constexpr std::uint8_t vk_return = 0x0D;
inline constexpr std::uint8_t vk_shift = 0x10;
inline constexpr std::uint8_t vk_control = 0x11;
inline constexpr std::uint8_t vk_menu = 0x12;  // Alt
inline constexpr std::uint8_t vk_capital = 0x14;
inline constexpr std::uint8_t vk_escape = 0x1B;
inline constexpr std::uint8_t vk_space = 0x20;
inline constexpr std::uint8_t vk_prior = 0x21;  // Page Up
inline constexpr std::uint8_t vk_next = 0x22;   // Page Down
inline constexpr std::uint8_t vk_end = 0x23;
inline constexpr std::uint8_t vk_home = 0x24;
inline constexpr std::uint8_t vk_left = 0x25;
inline constexpr std::uint8_t vk_up = 0x26;
inline constexpr std::uint8_t vk_right = 0x27;
inline constexpr std::uint8_t vk_down = 0x28;
inline constexpr std::uint8_t vk_insert = 0x2D;
inline constexpr std::uint8_t vk_delete = 0x2E;
inline constexpr std::uint8_t vk_lwin = 0x5B;
inline constexpr std::uint8_t vk_rwin = 0x5C;
inline constexpr std::uint8_t vk_f1 = 0x70;  // F1..F12 are 0x70..0x7B
inline constexpr std::uint8_t vk_lshift = 0xA0;
inline constexpr std::uint8_t vk_rshift = 0xA1;
inline constexpr std::uint8_t vk_lcontrol = 0xA2;
inline constexpr std::uint8_t vk_rcontrol = 0xA3;
inline constexpr std::uint8_t vk_lmenu = 0xA4;
inline constexpr std::uint8_t vk_rmenu = 0xA5;

// Bits of a snapshot entry.
inline constexpr std::uint8_t keydown = 0x80;
inline constexpr std::uint8_t keytoggle = 0x01;

}  // namespace platform
