/*
 * Builds the French notice for a window that is too small, wrapping each paragraph separately so
 * that each starts on a new line.
 */
#include "platform/size_notice.h"

#include <string_view>

#include "platform/cp850.h"

namespace {

// The paragraph as lines of at most `width` glyphs, broken at blanks where
// it can be.
void wrap(const std::string& paragraph, int width, std::vector<std::string>& lines) {
    // Widths are counted in decoded glyphs, not UTF-8 bytes: the "ê" of "Fenêtre" is two bytes but
    // one glyph.
    const std::u32string glyphs = decode_utf8(paragraph);
    const auto room = static_cast<std::size_t>(width);
    std::size_t start = 0;
    while (start < glyphs.size()) {
        std::size_t end = glyphs.size();
        if (end - start > room) {
            end = start + room;
            // The search includes the glyph just past the room, so "abcde fgh" at width 5 keeps
            // "abcde" whole. A word longer than the line finds no blank after start and is cut at
            // the width.
            const std::size_t blank = glyphs.rfind(U' ', end);
            if (blank != std::u32string::npos && blank > start) end = blank;
        }
        lines.push_back(encode_utf8(glyphs.substr(start, end - start)));
        start = end;
        while (start < glyphs.size() && glyphs[start] == U' ') ++start;
    }
}

}  // namespace

std::vector<std::string> size_notice(int columns, int rows, bool under_tmux) {
    std::vector<std::string> paragraphs = {
        "Fenêtre trop petite : 80 colonnes sur 25 lignes au minimum ; elle en a " + std::to_string(columns) + " sur " +
            std::to_string(rows) + ".",
        "Ctrl+C quitte le programme.",
    };
    if (under_tmux)
        paragraphs.push_back(
            "Sous tmux, la barre d'état prend une ligne : agrandissez la fenêtre d'une ligne ou masquez la "
            "barre (tmux set status off).");
    paragraphs.push_back("Dès que la fenêtre est assez grande, le programme reprend là où il en était.");
    std::vector<std::string> lines;
    // The width is at least 1: with no room at all, wrap() would never advance.
    for (const auto& paragraph : paragraphs) wrap(paragraph, columns < 1 ? 1 : columns, lines);
    return lines;
}
