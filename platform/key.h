#pragma once
// A key as the program reads it: one character, or an extended key (character 0)
// with its PC scan code. This mirrors the two-character key texts of a PC keyboard.
#include <compare>
#include <cstdint>

struct Key {
    char32_t character = 0;  // 0 for an extended key
    std::uint8_t scan = 0;   // scan code of an extended key, 0 otherwise

    constexpr bool is_extended() const { return character == 0; }
    constexpr bool is(char c) const { return !is_extended() && character == static_cast<unsigned char>(c); }
    friend constexpr bool operator==(Key, Key) = default;

    static constexpr Key of(char32_t c) { return Key{c, 0}; }
    static constexpr Key extended(std::uint8_t scan) { return Key{0, scan}; }
};

namespace keys {
inline constexpr Key enter = Key::of(13);
inline constexpr Key escape = Key::of(27);
inline constexpr Key tab = Key::of(9);
inline constexpr Key backspace = Key::of(8);
inline constexpr Key ctrl_c = Key::of(3);
inline constexpr Key space = Key::of(' ');
inline constexpr Key f1 = Key::extended(59);
inline constexpr Key f2 = Key::extended(60);
inline constexpr Key home = Key::extended(71);
inline constexpr Key up = Key::extended(72);
inline constexpr Key page_up = Key::extended(73);
inline constexpr Key left = Key::extended(75);
inline constexpr Key right = Key::extended(77);
inline constexpr Key end = Key::extended(79);
inline constexpr Key down = Key::extended(80);
inline constexpr Key page_down = Key::extended(81);
inline constexpr Key ins = Key::extended(82);
inline constexpr Key del = Key::extended(83);
inline constexpr Key ctrl_left = Key::extended(115);
inline constexpr Key ctrl_right = Key::extended(116);
inline constexpr Key ctrl_end = Key::extended(117);
}  // namespace keys
