#include "platform/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr ModifiedKeyCodes modified{600, 601, 602};

std::optional<Key> function_key(int code) { return decode_key(TerminalInput{true, code}, modified); }
std::optional<Key> character(int code) { return decode_key(TerminalInput{false, code}, modified); }

struct KeyCase {
    int code;
    Key key;
};

TEST(KeyDecoder, FunctionKeysGiveTheirPcScanCodes) {
    const KeyCase cases[] = {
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
        {KEY_A1, keys::home},
        {KEY_C1, keys::end},
        {KEY_A3, keys::page_up},
        {KEY_C3, keys::page_down},
        {KEY_F(1), keys::f1},
        {KEY_F(2), keys::f2},
        {KEY_F(3), Key::extended(61)},
        {KEY_F(10), Key::extended(68)},
        {KEY_F(11), Key::extended(133)},
        {KEY_F(12), Key::extended(134)},
        {KEY_BTAB, Key::extended(15)},
        {KEY_BACKSPACE, keys::backspace},
        {KEY_ENTER, keys::enter},
        {600, keys::ctrl_left},
        {601, keys::ctrl_right},
        {602, keys::ctrl_end},
    };
    for (const auto& [code, key] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(function_key(code), key);
    }
}

TEST(KeyDecoder, CharactersGiveTheProgramsKeyTexts) {
    const KeyCase cases[] = {
        {10, keys::enter},   {13, keys::enter},       {127, keys::backspace}, {8, keys::backspace},
        {9, keys::tab},      {27, keys::escape},      {3, keys::ctrl_c},      {' ', keys::space},
        {'t', Key::of('t')}, {'T', Key::of('T')},     {'0', Key::of('0')},    {0xE9, Key::of(U'é')},
        {0xC7, Key::of(U'Ç')}, {0x20AC, Key::of(U'€')}, {26, Key::of(26)},
    };
    for (const auto& [code, key] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(character(code), key);
    }
}

TEST(KeyDecoder, WhatIsNoKeyGivesNothing) {
    // Codes a terminal can send that the program has no use for.
    for (int code : {KEY_MOUSE, KEY_F(13), KEY_F(63), KEY_SLEFT, KEY_MAX + 900, 0, -1}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(function_key(code), std::nullopt);
    }
    // Not characters: C1 controls, surrogates, past the last code point.
    for (int code : {0x80, 0x9B, 0xD800, 0xDFFF, 0x110000, -5}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(character(code), std::nullopt);
    }
}

TEST(KeyDecoder, UndescribedModifiedKeysMatchNothing) {
    // A terminal without Ctrl+arrows leaves their codes at 0; a stray code 0
    // must not turn into one of them.
    const ModifiedKeyCodes none{};
    EXPECT_EQ(decode_key(TerminalInput{true, 0}, none), std::nullopt);
    EXPECT_EQ(decode_key(TerminalInput{true, 600}, none), std::nullopt);
}

}  // namespace
