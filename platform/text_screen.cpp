#include "platform/text_screen.h"

#include <algorithm>

#include "platform/cp850.h"

void TextScreen::set_colours(int foreground, int background) {
    colours_ = Colours{static_cast<std::uint8_t>(foreground & 15), static_cast<std::uint8_t>(background & 15)};
}

void TextScreen::move_to(int row, int column) {
    row_ = std::clamp(row, 1, rows);
    column_ = std::clamp(column, 1, columns);
    wrap_pending_ = false;
    ++version_;
}

Position TextScreen::cursor() const {
    if (wrap_pending_) return Position{row_ == rows ? rows : row_ + 1, 1};
    return Position{row_, column_};
}

void TextScreen::write(std::string_view utf8) {
    for (char32_t glyph : decode_utf8(utf8)) write_glyph(glyph);
}

void TextScreen::write_line(std::string_view utf8) {
    write(utf8);
    new_line();
}

void TextScreen::write_bytes(std::string_view bytes) {
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte == 13 || byte == 10) {
            new_line();
        } else if (byte != 7) {
            write_glyph(cp850_glyph(byte));
        }
    }
}

void TextScreen::write_glyph(char32_t glyph) {
    if (wrap_pending_) {
        wrap_pending_ = false;
        column_ = 1;
        if (row_ == rows) scroll_up(); else ++row_;
    }
    cells_[index(row_, column_)] = Cell{glyph, colours_};
    if (column_ == columns) wrap_pending_ = true; else ++column_;
    ++version_;
}

void TextScreen::blanks(int count) {
    for (int i = 0; i < count; ++i) write_glyph(U' ');
}

void TextScreen::clear() {
    cells_.fill(Cell{U' ', colours_});
    row_ = column_ = 1;
    wrap_pending_ = false;
    ++version_;
}

void TextScreen::new_line() {
    wrap_pending_ = false;
    column_ = 1;
    if (row_ == rows) scroll_up(); else ++row_;
    ++version_;
}

void TextScreen::scroll_up() {
    std::copy(cells_.begin() + columns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - columns, cells_.end(), Cell{U' ', colours_});
}

std::string TextScreen::row_text(int row) const { return text(row, 1, columns); }

std::string TextScreen::text(int row, int column, int width) const {
    std::u32string glyphs;
    for (int c = column; c < column + width && c <= columns; ++c) glyphs.push_back(at(row, c).glyph);
    return encode_utf8(glyphs);
}
