/*
 * Checks the editing of a single input line without keyboard or screen. edit_line applies one key
 * to a LineEdit, which holds the text, the cursor and the insert flag, and its result tells
 * whether the line goes on, has ended, was interrupted or had no room. A table gives the final
 * state for short key sequences; further tests cover the two ending keys, the limit of 255
 * characters and a long pseudo-random run.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/line_edit.h"
#include "platform/cp850.h"

namespace {

std::vector<Key> typed(std::u32string_view text) {
    std::vector<Key> keys_typed;
    for (char32_t c : text) keys_typed.push_back(Key::of(c));
    return keys_typed;
}

// Describes the line after the last key. The cursor is an index from 0 up to the text's length,
// where the length means just behind the last character.
struct EditCase {
    const char* name;
    std::vector<Key> keys;
    std::u32string text;
    std::size_t cursor;
    bool insert;
};

// Lets the table chain typed text and control keys. The left operand is taken by value, so it can
// be extended without changing the caller's vector.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(LineEdit, KeyTable) {
    using namespace keys;
    // Worked cases: in ABCDEFGHIJ with the cursor at 1, Tab in overwrite mode blanks indexes 1 to
    // 7 and stops at 8, leaving IJ. In insert mode it pushes the text right instead. Left, Escape
    // and Ctrl+End switch insert mode off, while Backspace keeps it. For the word moves a dot or
    // an accented letter separates words, so in "é1 x" the second Ctrl+Left stops at index 1.
    const EditCase cases[] = {
        {"typing appends", typed(U"ABC"), U"ABC", 3, false},
        {"overwrite replaces", typed(U"ABC") + std::vector{home} + typed(U"xy"), U"xyC", 2, false},
        {"insert pushes right", typed(U"ABC") + std::vector{home, ins} + typed(U"xy"), U"xyABC", 2, true},
        {"ins switches back", typed(U"AB") + std::vector{home, ins, ins} + typed(U"x"), U"xB", 1, false},
        {"left moves back", typed(U"ABC") + std::vector{left, left}, U"ABC", 1, false},
        {"left at start stays", typed(U"A") + std::vector{left, left}, U"A", 0, false},
        {"right moves on", typed(U"ABC") + std::vector{home, right}, U"ABC", 1, false},
        {"right at end adds a blank", typed(U"AB") + std::vector{right}, U"AB ", 3, false},
        {"left ends insert mode", typed(U"AB") + std::vector{ins, left}, U"AB", 1, false},
        {"home and end", typed(U"ABC") + std::vector{home, end}, U"ABC", 3, false},
        {"backspace removes left of cursor", typed(U"ABC") + std::vector{left, backspace}, U"AC", 1, false},
        {"backspace at start does nothing", typed(U"AB") + std::vector{home, backspace}, U"AB", 0, false},
        {"backspace keeps insert mode", typed(U"AB") + std::vector{ins, backspace}, U"A", 1, true},
        {"del removes at cursor", typed(U"ABC") + std::vector{home, del}, U"BC", 0, false},
        {"del at end does nothing", typed(U"AB") + std::vector{del}, U"AB", 2, false},
        {"escape erases all", typed(U"ABC") + std::vector{ins, escape}, U"", 0, false},
        {"ctrl+end erases to the end", typed(U"ABCD") + std::vector{left, left, ins, ctrl_end}, U"AB", 2, false},
        {"tab to the next multiple of 8", typed(U"AB") + std::vector{tab}, U"AB      ", 8, false},
        {"tab at a multiple of 8 goes 8 on", std::vector{tab, tab}, U"                ", 16, false},
        {"tab overwrites in overwrite mode", typed(U"ABCDEFGHIJ") + std::vector{home, right, tab},
         U"A       IJ", 8, false},
        {"tab inserts in insert mode", typed(U"AB") + std::vector{home, ins, tab}, U"        AB", 8, true},
        {"ctrl+left to start of word", typed(U"ab cd.ef") + std::vector{ctrl_left}, U"ab cd.ef", 6, false},
        {"ctrl+left twice", typed(U"ab cd.ef") + std::vector{ctrl_left, ctrl_left}, U"ab cd.ef", 3, false},
        {"ctrl+left from inside a word", typed(U"ab cdef") + std::vector{left, ctrl_left}, U"ab cdef", 3, false},
        {"ctrl+left at start stays", typed(U"  ab") + std::vector{home, ctrl_left}, U"  ab", 0, false},
        {"ctrl+right to next word", typed(U"ab  cd") + std::vector{home, ctrl_right}, U"ab  cd", 4, false},
        {"ctrl+right past last word to end", typed(U"ab cd") + std::vector{home, ctrl_right, ctrl_right},
         U"ab cd", 5, false},
        {"accents are not word characters", typed(U"é1 x") + std::vector{ctrl_left, ctrl_left}, U"é1 x", 1, false},
        {"unlisted control keys do nothing", typed(U"AB") + std::vector{Key::of(1), Key::of(127), up, down, page_up},
         U"AB", 2, false},
        {"accented letters are typed", typed(U"à é"), U"à é", 3, false},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineEdit edit;
        // Keys that have no effect also report changed; refused is kept for a lack of room.
        for (Key key : c.keys) EXPECT_EQ(edit_line(edit, key), EditResult::changed);
        EXPECT_EQ(encode_utf8(edit.text), encode_utf8(c.text));
        EXPECT_EQ(edit.cursor, c.cursor);
        EXPECT_EQ(edit.insert, c.insert);
    }
}

TEST(LineEdit, EnterAndCtrlCEndTheLineUnchanged) {
    // The cursor in mid-text and insert mode switched on would reveal a key that resets either of
    // them.
    LineEdit edit{U"AB", 1, true};
    EXPECT_EQ(edit_line(edit, keys::enter), EditResult::ended);
    EXPECT_EQ(edit_line(edit, keys::ctrl_c), EditResult::interrupted);
    EXPECT_EQ(edit, (LineEdit{U"AB", 1, true}));
}

TEST(LineEdit, HoldsAtMost255Characters) {
    LineEdit edit;
    for (int i = 0; i < 255; ++i) ASSERT_EQ(edit_line(edit, Key::of(U'x')), EditResult::changed);
    const LineEdit full = edit;

    EXPECT_EQ(edit_line(edit, Key::of(U'y')), EditResult::refused);
    // At the end of the text Right would add a blank, so it needs room just as typing does.
    EXPECT_EQ(edit_line(edit, keys::right), EditResult::refused);
    EXPECT_EQ(edit_line(edit, keys::tab), EditResult::refused);
    EXPECT_EQ(edit, full);

    edit_line(edit, keys::home);
    edit_line(edit, keys::ins);
    // Inserting is refused at the start of a full line too, rather than pushing the last character
    // out.
    EXPECT_EQ(edit_line(edit, Key::of(U'y')), EditResult::refused);
    EXPECT_EQ(edit.text, full.text);

    // Overwriting keeps the length, so it is still allowed.
    edit_line(edit, keys::ins);
    EXPECT_EQ(edit_line(edit, Key::of(U'y')), EditResult::changed);
    EXPECT_EQ(edit.text.size(), 255u);
    EXPECT_EQ(edit.text.front(), U'y');
}

// From 250 the next tab stop is 256, which takes 6 blanks where only 5 fit. The line is filled to
// 255 and the key still reports refused, so that result does not always mean an unchanged line.
TEST(LineEdit, TabStopsWhereTheLineIsFull) {
    LineEdit edit;
    for (int i = 0; i < 250; ++i) edit_line(edit, Key::of(U'x'));
    EXPECT_EQ(edit_line(edit, keys::tab), EditResult::refused);
    EXPECT_EQ(edit.text.size(), 255u);
    EXPECT_EQ(edit.cursor, 255u);
}

TEST(LineEdit, CursorNeverLeavesTheText) {
    // Every key from every state keeps the cursor within the text and the text
    // within its capacity.
    const Key all_keys[] = {keys::left,  keys::right, keys::ctrl_left, keys::ctrl_right, keys::home,
                            keys::end,   keys::escape, keys::ctrl_end, keys::backspace, keys::del,
                            keys::tab,   keys::ins,   Key::of(U'a'),   Key::of(U' '),   Key::of(U'.')};
    LineEdit edit;
    // A fixed seed repeats the same key sequence on each run, so a failure can be reproduced.
    unsigned seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245 + 12345;
        // The generator relies on unsigned wrap-around. Its upper bits choose the key, as the low
        // bits of such a generator repeat after short cycles. The result is ignored because a
        // refusal is as valid here as a change.
        edit_line(edit, all_keys[(seed >> 16) % std::size(all_keys)]);
        ASSERT_LE(edit.cursor, edit.text.size());
        ASSERT_LE(edit.text.size(), LineEdit::capacity);
    }
}

}  // namespace
