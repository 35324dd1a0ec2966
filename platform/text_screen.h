#pragma once
// The 80x25 colour text screen as a plain value. Every rule about rows, columns
// and colours is a rule about this model; the terminal backend only mirrors it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct Colours {
    std::uint8_t foreground = 7;  // 0-15
    std::uint8_t background = 0;  // 0-15; only the low three bits show
    friend constexpr bool operator==(Colours, Colours) = default;
};

// The colour pairs the program draws in.
inline constexpr Colours black_on_cyan{0, 11};   // the screen's ground
inline constexpr Colours white_on_black{15, 0};  // titles, the highlight, questions and echoes
inline constexpr Colours black_on_grey{0, 7};    // the menu's entries
inline constexpr Colours red_on_grey{4, 7};      // failure reports
inline constexpr Colours grey_on_black{7, 0};    // listings and the operator's shell

struct Cell {
    char32_t glyph = U' ';
    Colours colours;
    friend constexpr bool operator==(Cell, Cell) = default;
};

struct Position {
    int row = 1;     // 1-25
    int column = 1;  // 1-80
    friend constexpr bool operator==(Position, Position) = default;
};

class TextScreen {
public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;

    void set_colours(Colours colours);
    Colours colours() const { return colours_; }

    void move_to(int row, int column);
    Position cursor() const;

    // The program's own texts, in UTF-8. The cursor moves past the text; a text
    // that passes column 80 goes on at the start of the next row, and a row past
    // 25 scrolls the screen up.
    void write(std::string_view utf8);
    // write, then the cursor to the start of the next row.
    void write_line(std::string_view utf8 = {});
    // Bytes from outside (serial data, file contents): each byte is its code
    // page 850 glyph, except CR and LF, which move to the start of the next row
    // and BEL, which shows nothing.
    void write_bytes(std::string_view bytes);
    void write_glyph(char32_t glyph);
    void write_glyphs(std::u32string_view glyphs);
    void blanks(int count);
    // Every cell blank in the colours in force, cursor at (1, 1).
    void clear();
    void new_line();

    const Cell& at(int row, int column) const { return cells_[index(row, column)]; }
    // Row text in UTF-8, for tests and for the terminal backend.
    std::string row_text(int row) const;
    std::string text(int row, int column, int width) const;

    // Counts every change, so that a renderer can skip unchanged frames.
    std::uint64_t version() const { return version_; }

private:
    static int index(int row, int column) { return (row - 1) * columns + (column - 1); }
    void scroll_up();
    void take_pending_wrap();
    void end_run();

    std::array<Cell, rows * columns> cells_{};
    Colours colours_{};
    int row_ = 1;
    int column_ = 1;
    // The cursor has just passed column 80: the next glyph goes to the next row.
    // Kept lazy so that filling row 25 up to column 80 does not scroll.
    bool wrap_pending_ = false;
    std::uint64_t version_ = 0;
};
