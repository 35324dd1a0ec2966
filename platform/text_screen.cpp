#include "platform/text_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/cp850.h"

namespace {

// The cell of every byte's glyph, and a row of blanks, in one pair of colours.
// Copied whole into the screen they cost one store a cell. Kept for the pair
// last asked for, which stays the same during a whole transfer.
struct ColouredCells {
    Colours colours;
    std::array<Cell, 256> glyphs;
    std::array<Cell, TextScreen::columns> blanks;

    explicit ColouredCells(Colours in) : colours(in) {
        for (int byte = 0; byte < 256; ++byte) glyphs[byte] = Cell{cp850_glyph(static_cast<unsigned char>(byte)), in};
        blanks.fill(Cell{U' ', in});
    }
};

const ColouredCells& coloured_cells(Colours colours) {
    thread_local ColouredCells cells{colours};
    if (cells.colours != colours) cells = ColouredCells{colours};
    return cells;
}

}  // namespace

void TextScreen::set_colours(Colours colours) {
    colours_ = Colours{static_cast<std::uint8_t>(colours.foreground & 15),
                       static_cast<std::uint8_t>(colours.background & 15)};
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
    const ColouredCells& cells = coloured_cells(colours_);
    bool wrote = false;
    for (std::size_t at = 0; at < bytes.size();) {
        auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == 13 || byte == 10) {
            new_line();
            ++at;
            continue;
        }
        if (byte == 7) {
            ++at;
            continue;
        }
        // The glyphs that stay on this row, straight into its cells.
        take_pending_wrap();
        const std::size_t start = at;
        const std::size_t end = std::min(bytes.size(), at + static_cast<std::size_t>(columns - column_ + 1));
        Cell* out = &cells_[index(row_, column_)];
        for (; at < end; ++at) {
            byte = static_cast<unsigned char>(bytes[at]);
            if (byte == 13 || byte == 10 || byte == 7) break;
            // A whole cell, one store.
            std::memcpy(out++, &cells.glyphs[byte], sizeof(Cell));
        }
        column_ += static_cast<int>(at - start);
        end_run();
        wrote = true;
    }
    if (wrote) ++version_;
}

void TextScreen::write_glyphs(std::u32string_view glyphs) {
    for (char32_t glyph : glyphs) write_glyph(glyph);
}

void TextScreen::write_glyph(char32_t glyph) {
    take_pending_wrap();
    cells_[index(row_, column_)] = Cell{glyph, colours_};
    if (column_ == columns) wrap_pending_ = true; else ++column_;
    ++version_;
}

void TextScreen::blanks(int count) {
    if (count <= 0) return;
    const ColouredCells& cells = coloured_cells(colours_);
    while (count > 0) {
        take_pending_wrap();
        const int run = std::min(count, columns - column_ + 1);
        std::copy_n(cells.blanks.begin(), run, cells_.begin() + index(row_, column_));
        column_ += run;
        count -= run;
        end_run();
    }
    ++version_;
}

// A glyph after column 80 goes to the start of the next row, scrolling at row 25.
void TextScreen::take_pending_wrap() {
    if (!wrap_pending_) return;
    wrap_pending_ = false;
    column_ = 1;
    if (row_ == rows) scroll_up(); else ++row_;
}

// After a run of glyphs that ended past column 80: the wrap stays lazy.
void TextScreen::end_run() {
    if (column_ <= columns) return;
    column_ = columns;
    wrap_pending_ = true;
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
