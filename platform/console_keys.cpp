#include "platform/console_keys.h"

namespace {

using namespace console_keys;

struct ExtendedKey {
    std::uint16_t virtual_key;
    Key key;
    Key with_ctrl;  // the same key when Ctrl is held
};

// PC scan codes of the extended keys.
constexpr ExtendedKey extended_keys[] = {
    {vk_up, keys::up, keys::up},
    {vk_down, keys::down, keys::down},
    {vk_left, keys::left, keys::ctrl_left},
    {vk_right, keys::right, keys::ctrl_right},
    {vk_home, keys::home, keys::home},
    {vk_end, keys::end, keys::ctrl_end},
    {vk_insert, keys::ins, keys::ins},
    {vk_delete, keys::del, keys::del},
    {vk_prior, keys::page_up, keys::page_up},
    {vk_next, keys::page_down, keys::page_down},
    {vk_f1, keys::f1, keys::f1},
    {vk_f1 + 1, keys::f2, keys::f2},
    {vk_f1 + 2, Key::extended(61), Key::extended(61)},
    {vk_f1 + 3, Key::extended(62), Key::extended(62)},
    {vk_f1 + 4, Key::extended(63), Key::extended(63)},
    {vk_f1 + 5, Key::extended(64), Key::extended(64)},
    {vk_f1 + 6, Key::extended(65), Key::extended(65)},
    {vk_f1 + 7, Key::extended(66), Key::extended(66)},
    {vk_f1 + 8, Key::extended(67), Key::extended(67)},
    {vk_f1 + 9, Key::extended(68), Key::extended(68)},
    {vk_f1 + 10, Key::extended(133), Key::extended(133)},
    {vk_f1 + 11, Key::extended(134), Key::extended(134)},
};

}  // namespace

std::optional<Key> decode_console_key(const ConsoleKeyEvent& event) {
    if (!event.key_down) return std::nullopt;
    const bool ctrl = (event.control_state & (left_ctrl | right_ctrl)) != 0;
    // The keypad's digits with Num Lock on come with their character and are
    // typed; the navigation keys come without one.
    if (event.character == 0) {
        for (const auto& entry : extended_keys)
            if (entry.virtual_key == event.virtual_key) return ctrl ? entry.with_ctrl : entry.key;
        if (event.virtual_key == vk_tab && (event.control_state & shift) != 0) return Key::extended(15);
        return std::nullopt;  // a modifier alone, a dead key
    }
    const char32_t c = event.character;
    switch (c) {
    case 10:
    case 13: return keys::enter;
    case 8:
    case 127: return keys::backspace;
    default: break;
    }
    if (event.virtual_key == vk_tab && (event.control_state & shift) != 0) return Key::extended(15);
    // A lone half of a surrogate pair is no character of the screen's; the C1
    // range is never typed.
    if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 0x80 && c <= 0x9F)) return std::nullopt;
    return Key::of(c);
}
