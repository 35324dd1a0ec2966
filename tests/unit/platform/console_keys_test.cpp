#include "platform/console_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace console_keys;

std::optional<Key> pressed(std::uint16_t virtual_key, char16_t character = 0, std::uint32_t control = 0) {
    return decode_console_key(ConsoleKeyEvent{true, virtual_key, character, control});
}

struct KeyCase {
    std::uint16_t virtual_key;
    char16_t character;
    std::uint32_t control;
    Key key;
};

TEST(ConsoleKeys, NavigationAndFunctionKeysGiveTheirPcScanCodes) {
    const KeyCase cases[] = {
        {vk_up, 0, 0, keys::up},
        {vk_down, 0, 0, keys::down},
        {vk_left, 0, 0, keys::left},
        {vk_right, 0, 0, keys::right},
        {vk_home, 0, 0, keys::home},
        {vk_end, 0, 0, keys::end},
        {vk_insert, 0, 0, keys::ins},
        {vk_delete, 0, 0, keys::del},
        {vk_prior, 0, 0, keys::page_up},
        {vk_next, 0, 0, keys::page_down},
        {vk_f1, 0, 0, keys::f1},
        {vk_f1 + 1, 0, 0, keys::f2},
        {vk_f1 + 2, 0, 0, Key::extended(61)},
        {vk_f1 + 9, 0, 0, Key::extended(68)},
        {vk_f1 + 10, 0, 0, Key::extended(133)},
        {vk_f1 + 11, 0, 0, Key::extended(134)},
        // Ctrl changes three of them; the arrows of the other hand too.
        {vk_left, 0, left_ctrl, keys::ctrl_left},
        {vk_right, 0, right_ctrl, keys::ctrl_right},
        {vk_end, 0, left_ctrl, keys::ctrl_end},
        {vk_up, 0, left_ctrl, keys::up},
        // Shift alone leaves them as they are.
        {vk_left, 0, shift, keys::left},
        {vk_tab, u'\t', shift, Key::extended(15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "vk " << c.virtual_key << " control " << c.control);
        EXPECT_EQ(pressed(c.virtual_key, c.character, c.control), c.key);
    }
}

TEST(ConsoleKeys, CharactersAreKeysOfTheirOwn) {
    const KeyCase cases[] = {
        {0x0D, u'\r', 0, keys::enter},
        {0x0D, u'\n', left_ctrl, keys::enter},  // Ctrl+Enter
        {0x08, u'\b', 0, keys::backspace},
        {0x08, 0x7F, left_ctrl, keys::backspace},
        {0x1B, 0x1B, 0, keys::escape},
        {vk_tab, u'\t', 0, keys::tab},
        {'C', 3, left_ctrl, keys::ctrl_c},  // Ctrl+C on a console without processed input
        {'A', u'a', 0, Key::of(U'a')},
        {'A', u'A', shift, Key::of(U'A')},
        {0x20, u' ', 0, keys::space},
        // Accented letters come with no virtual key (wine) or with the key's own.
        {0, u'é', 0, Key::of(U'é')},
        {0, u'à', 0, Key::of(U'à')},
        {'2', u'é', 0, Key::of(U'é')},
        // AltGr is Ctrl+Alt: the character it makes is what counts.
        {'E', u'€', right_alt | left_ctrl, Key::of(U'€')},
        // Keypad digits with Num Lock on are typed digits, not navigation.
        {0x67, u'7', 0, Key::of(U'7')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "vk " << c.virtual_key << " char " << int(c.character));
        EXPECT_EQ(pressed(c.virtual_key, c.character, c.control), c.key);
    }
}

TEST(ConsoleKeys, ReleasesModifiersAndStrayUnitsAreNoKeys) {
    EXPECT_EQ(decode_console_key(ConsoleKeyEvent{false, 'A', u'a', 0}), std::nullopt);
    EXPECT_EQ(decode_console_key(ConsoleKeyEvent{false, vk_f1, 0, 0}), std::nullopt);
    EXPECT_EQ(pressed(0x10, 0, shift), std::nullopt);      // Shift alone
    EXPECT_EQ(pressed(0x11, 0, left_ctrl), std::nullopt);  // Ctrl alone
    EXPECT_EQ(pressed(0x12, 0, left_alt), std::nullopt);   // Alt alone
    EXPECT_EQ(pressed(0, 0), std::nullopt);                // nothing at all
    EXPECT_EQ(pressed(0, 0xD83D), std::nullopt);           // half of a surrogate pair
    EXPECT_EQ(pressed(0, 0x85), std::nullopt);             // C1 control
}

}  // namespace
