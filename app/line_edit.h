#pragma once
// The typed line as a pure state machine over (text, cursor, mode, key); the
// screen echo follows its state.
#include <cstddef>
#include <string>

#include "platform/key.h"

struct LineEdit {
    static constexpr std::size_t capacity = 255;

    std::u32string text;
    std::size_t cursor = 0;  // 0 to text.size()
    bool insert = false;     // the line starts in overwrite mode
    friend bool operator==(const LineEdit&, const LineEdit&) = default;
};

enum class EditResult {
    changed,      // the key did what it does (possibly nothing)
    refused,      // the line is full: beep
    ended,        // Enter
    interrupted,  // Ctrl+C
};

EditResult edit_line(LineEdit& edit, Key key);
