/*
 * Applies one key at a time to a typed line and tells the caller what came of it. edit_line
 * answers Enter and Ctrl+C first, leaving the line untouched, and hands the cursor and block-erase
 * keys to move_key. Characters, TAB and a Right at the end go through put, which alone makes the
 * line grow and so alone checks its capacity.
 */
#include "app/line_edit.h"

namespace {

bool is_word_character(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
}

bool is_printable(Key key) { return !key.is_extended() && key.character >= 32 && key.character != 127; }

EditResult put(LineEdit& edit, char32_t c) {
    const bool replaces = !edit.insert && edit.cursor < edit.text.size();
    // Replacing keeps the length, so a full line of 255 still accepts characters before its end;
    // only growth is refused.
    if (!replaces && edit.text.size() >= LineEdit::capacity) return EditResult::refused;
    if (replaces) edit.text[edit.cursor] = c;
    else edit.text.insert(edit.cursor, 1, c);
    ++edit.cursor;
    return EditResult::changed;
}

std::size_t previous_word(const std::u32string& text, std::size_t at) {
    while (at > 0 && !is_word_character(text[at - 1])) --at;
    while (at > 0 && is_word_character(text[at - 1])) --at;
    // From the end of "G01 X12" the first loop passes nothing and the second stops at 4, just
    // before the X.
    return at;
}

std::size_t next_word(const std::u32string& text, std::size_t at) {
    while (at < text.size() && is_word_character(text[at])) ++at;
    while (at < text.size() && !is_word_character(text[at])) ++at;
    return at;
}

// The keys that move the cursor or erase in a block end insert mode.
EditResult move_key(LineEdit& edit, Key key) {
    edit.insert = false;
    if (key == keys::left) {
        if (edit.cursor > 0) --edit.cursor;
    } else if (key == keys::right) {
        // At the end of the text Right types a blank, which a full line refuses.
        if (edit.cursor == edit.text.size()) return put(edit, U' ');
        ++edit.cursor;
    } else if (key == keys::ctrl_left) {
        edit.cursor = previous_word(edit.text, edit.cursor);
    } else if (key == keys::ctrl_right) {
        edit.cursor = next_word(edit.text, edit.cursor);
    } else if (key == keys::home) {
        edit.cursor = 0;
    } else if (key == keys::end) {
        edit.cursor = edit.text.size();
    } else if (key == keys::escape) {
        edit.text.clear();
        edit.cursor = 0;
    } else if (key == keys::ctrl_end) {
        edit.text.erase(edit.cursor);
    }
    return EditResult::changed;
}

bool is_move_key(Key key) {
    for (Key move : {keys::left, keys::right, keys::ctrl_left, keys::ctrl_right, keys::home, keys::end, keys::escape,
                     keys::ctrl_end})
        if (key == move) return true;
    return false;
}

}  // namespace

EditResult edit_line(LineEdit& edit, Key key) {
    if (key == keys::enter) return EditResult::ended;
    if (key == keys::ctrl_c) return EditResult::interrupted;
    if (is_move_key(key)) return move_key(edit, key);
    if (key == keys::ins) {
        edit.insert = !edit.insert;
    } else if (key == keys::backspace) {
        if (edit.cursor > 0) edit.text.erase(--edit.cursor, 1);
    } else if (key == keys::del) {
        if (edit.cursor < edit.text.size()) edit.text.erase(edit.cursor, 1);
    } else if (key == keys::tab) {
        // From cursor 5 three blanks lead to 8, from 8 eight lead to 16; if the line fills up
        // midway, the blanks already put stay.
        do {
            if (put(edit, U' ') == EditResult::refused) return EditResult::refused;
        } while (edit.cursor % 8 != 0);
    } else if (is_printable(key)) {
        return put(edit, key.character);
    }
    return EditResult::changed;
}
