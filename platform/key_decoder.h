#pragma once
// Turns what ncurses reads into the program's keys. Pure, so that every key of
// the table is tested without a terminal.
#include <optional>

#include "platform/key.h"

// One read of wget_wch: a character, or a function-key code (KEY_CODE_YES).
struct TerminalInput {
    bool function_key = false;
    int code = 0;
};

// The codes ncurses gives Ctrl+Left, Ctrl+Right and Ctrl+End. They have no
// fixed KEY_ constant: they come from the terminal description at start-up,
// and are 0 where the terminal does not describe them.
struct ModifiedKeyCodes {
    int ctrl_left = 0;
    int ctrl_right = 0;
    int ctrl_end = 0;
};

// Nothing for a code the program has no use for (an unknown sequence, a mouse
// report, a code point that is not a character).
std::optional<Key> decode_key(TerminalInput input, const ModifiedKeyCodes& modified);
