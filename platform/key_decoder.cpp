#include "platform/key_decoder.h"

#include <curses.h>

namespace {

struct FunctionKeyEntry {
    int code;
    Key key;
};

// PC scan codes of the extended keys.
constexpr FunctionKeyEntry function_keys[] = {
    {KEY_UP, keys::up},
    {KEY_DOWN, keys::down},
    {KEY_LEFT, keys::left},
    {KEY_RIGHT, keys::right},
    {KEY_HOME, keys::home},
    {KEY_END, keys::end},
    {KEY_IC, keys::ins},
    {KEY_DC, keys::del},
    {KEY_PPAGE, keys::page_up},
    {KEY_NPAGE, keys::page_down},
    // The corners of the numeric keypad, as some terminals send them.
    {KEY_A1, keys::home},
    {KEY_A3, keys::page_up},
    {KEY_C1, keys::end},
    {KEY_C3, keys::page_down},
    {KEY_F(1), keys::f1},
    {KEY_F(2), keys::f2},
    {KEY_F(3), Key::extended(61)},
    {KEY_F(4), Key::extended(62)},
    {KEY_F(5), Key::extended(63)},
    {KEY_F(6), Key::extended(64)},
    {KEY_F(7), Key::extended(65)},
    {KEY_F(8), Key::extended(66)},
    {KEY_F(9), Key::extended(67)},
    {KEY_F(10), Key::extended(68)},
    {KEY_F(11), Key::extended(133)},
    {KEY_F(12), Key::extended(134)},
    {KEY_BTAB, Key::extended(15)},
    {KEY_BACKSPACE, keys::backspace},
    {KEY_ENTER, keys::enter},
};

std::optional<Key> decode_character(int code) {
    switch (code) {
    case 10:
    case 13:
        return keys::enter;
    case 8:
    case 127:
        return keys::backspace;
    default:
        break;
    }
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
    // Other control characters (Ctrl+letters, Tab, Escape, Ctrl+C) are keys in
    // their own right; the C1 range is never typed.
    if (code >= 0x80 && code <= 0x9F) return std::nullopt;
    return Key::of(static_cast<char32_t>(code));
}

}  // namespace

std::optional<Key> decode_key(TerminalInput input, const ModifiedKeyCodes& modified) {
    if (!input.function_key) return decode_character(input.code);
    for (const auto& entry : function_keys)
        if (entry.code == input.code) return entry.key;
    if (input.code == 0) return std::nullopt;
    if (input.code == modified.ctrl_left) return keys::ctrl_left;
    if (input.code == modified.ctrl_right) return keys::ctrl_right;
    if (input.code == modified.ctrl_end) return keys::ctrl_end;
    return std::nullopt;
}
