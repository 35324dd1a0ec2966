#pragma once
// Turns the key events of a Windows console into the program's keys. Pure, so
// that every key of the table is tested without a console.
#include <cstdint>
#include <optional>

#include "platform/key.h"

// The fields of a console KEY_EVENT_RECORD that matter here.
struct ConsoleKeyEvent {
    bool key_down = true;
    std::uint16_t virtual_key = 0;
    char16_t character = 0;
    std::uint32_t control_state = 0;
};

// The console's numbers for the keys and the modifier flags read here.
namespace console_keys {
inline constexpr std::uint16_t vk_tab = 0x09;
inline constexpr std::uint16_t vk_return = 0x0D;
inline constexpr std::uint16_t vk_prior = 0x21;
inline constexpr std::uint16_t vk_next = 0x22;
inline constexpr std::uint16_t vk_end = 0x23;
inline constexpr std::uint16_t vk_home = 0x24;
inline constexpr std::uint16_t vk_left = 0x25;
inline constexpr std::uint16_t vk_up = 0x26;
inline constexpr std::uint16_t vk_right = 0x27;
inline constexpr std::uint16_t vk_down = 0x28;
inline constexpr std::uint16_t vk_insert = 0x2D;
inline constexpr std::uint16_t vk_delete = 0x2E;
inline constexpr std::uint16_t vk_f1 = 0x70;  // F2 to F12 follow
inline constexpr std::uint32_t right_alt = 0x0001;
inline constexpr std::uint32_t left_alt = 0x0002;
inline constexpr std::uint32_t right_ctrl = 0x0004;
inline constexpr std::uint32_t left_ctrl = 0x0008;
inline constexpr std::uint32_t shift = 0x0010;
}  // namespace console_keys

// Nothing for a key release, a modifier alone, or a character the program has
// no use for (half of a surrogate pair, the C1 range).
std::optional<Key> decode_console_key(const ConsoleKeyEvent& event);
