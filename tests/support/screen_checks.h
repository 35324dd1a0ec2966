#pragma once
// Small checks on the screen model shared by the tests.
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp850.h"
#include "platform/text_screen.h"

// True when every cell of the span has these colours.
inline bool span_has_colours(const TextScreen& screen, int row, int column, int width, Colours colours) {
    for (int c = column; c < column + width; ++c)
        if (screen.at(row, c).colours != colours) return false;
    return true;
}

// Every row of a screen, trailing blanks dropped.
inline std::vector<std::string> rows_of(const TextScreen& screen) {
    std::vector<std::string> rows;
    for (int row = 1; row <= TextScreen::rows; ++row) {
        std::string text = screen.row_text(row);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    return rows;
}
inline bool shows(const TextScreen& screen, std::string_view text) {
    for (const auto& row : rows_of(screen))
        if (row.find(text) != std::string::npos) return true;
    return false;
}

inline std::string blank_text(int width) { return std::string(static_cast<std::size_t>(width), ' '); }

// A whole screen row: the text (UTF-8) at a column, blanks elsewhere.
inline std::string row_of(std::string_view text, int column = 1) {
    const auto glyphs = static_cast<int>(decode_utf8(text).size());
    return blank_text(column - 1) + std::string(text) + blank_text(TextScreen::columns + 1 - column - glyphs);
}

// The ticks of the PC's system timer at a time of the test clock.
inline long long system_ticks(long long millis) { return millis * 182065 / 10'000'000; }
