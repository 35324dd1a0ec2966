/*
 * Checks the 25 by 80 text screen kept in memory: where the cursor goes after writing, when the
 * screen scrolls, and how bytes from outside turn into glyphs. Rows and columns count from 1. A
 * glyph in column 80 leaves a wrap pending, and the next glyph carries it out. The last two tests
 * run the fast block writes and plain glyph-by-glyph writes from the same start, then compare
 * cursor, cells and version.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp850.h"

TEST(TextScreen, WriteLeavesCursorAfterText) {
    TextScreen screen;
    screen.move_to(4, 22);
    screen.write("(édition / transfert programme C.N.)");
    // 36 characters from column 22 end at 57, leaving the cursor on 58; the é counts as one column
    // although it is two bytes.
    EXPECT_EQ(screen.cursor(), (Position{4, 58}));
    EXPECT_EQ(screen.text(4, 22, 36), "(édition / transfert programme C.N.)");
}

TEST(TextScreen, WriteLineMovesToNextRowStart) {
    TextScreen screen;
    screen.move_to(21, 45);
    screen.write_line("QUITTER (O/N) ?");
    EXPECT_EQ(screen.cursor(), (Position{22, 1}));
}

TEST(TextScreen, TextPastColumn80GoesOnNextRow) {
    TextScreen screen;
    screen.move_to(22, 79);
    screen.write("abc");
    EXPECT_EQ(screen.text(22, 79, 2), "ab");
    EXPECT_EQ(screen.text(23, 1, 1), "c");
}

TEST(TextScreen, FillingRow25DoesNotScrollButTheNextGlyphDoes) {
    TextScreen screen;
    screen.move_to(1, 1);
    screen.write("top");
    screen.move_to(25, 1);
    // 79 blanks and the x fill row 25 exactly. The scroll waits for the y, which moves the x up to
    // row 24 and pushes "top" off the screen.
    screen.blanks(79);
    screen.write("x");
    EXPECT_EQ(screen.text(1, 1, 3), "top");
    screen.write("y");
    EXPECT_EQ(screen.text(24, 80, 1), "x");
    EXPECT_EQ(screen.text(25, 1, 1), "y");
    EXPECT_EQ(screen.text(1, 1, 3), "   ");
}

TEST(TextScreen, ClearUsesColoursInForceAndHomesCursor) {
    TextScreen screen;
    screen.set_colours(black_on_cyan);
    screen.move_to(10, 10);
    screen.clear();
    EXPECT_EQ(screen.cursor(), (Position{1, 1}));
    // The far corner is checked because clearing must reach the last cell and give it the colours
    // in force, not the default ones.
    EXPECT_EQ(screen.at(25, 80), (Cell{U' ', Colours{0, 11}}));
}

TEST(TextScreen, OutsideBytesBecomeGlyphsAndNeverEscapes) {
    TextScreen screen;
    screen.move_to(22, 1);
    // The length is given so that exactly six bytes go in. The escape byte is drawn as an arrow,
    // and the rest of the sequence shows as plain text.
    screen.write_bytes(std::string("\x1b[2J\x9b\x01", 6));
    EXPECT_EQ(screen.text(22, 1, 6), "←[2Jø☺");
}

TEST(TextScreen, OutsideCarriageReturnMovesToNextRow) {
    TextScreen screen;
    screen.move_to(22, 5);
    screen.write_bytes("A\rB");
    EXPECT_EQ(screen.text(22, 5, 1), "A");
    EXPECT_EQ(screen.text(23, 1, 1), "B");
}

// write_bytes and blanks fill whole runs of a row at once: the screen they
// leave must be the one that writing glyph after glyph leaves.
namespace {

struct Start {
    int row;
    int column;
    bool wrap_pending;  // reached by writing up to column 80
};

TextScreen screen_at(Start start) {
    TextScreen screen;
    // The row letters get colours of their own, so a cell left untouched differs from one written
    // later in white on black.
    screen.set_colours({1, 2});
    for (int row = 1; row <= TextScreen::rows; ++row) {
        screen.move_to(row, 1);
        // Row 1 gets b and row 25 gets z, so a scroll by one row too many or too few shows up.
        screen.write(std::string(1, static_cast<char>('a' + row)));  // to see scrolling
    }
    screen.set_colours(white_on_black);
    screen.move_to(start.row, start.column);
    // Writing a glyph in column 80 is what makes the wrap pending; moving the cursor there does
    // not.
    if (start.wrap_pending) screen.write_glyph(U'#');
    return screen;
}

// The assertion leaves this helper at the first cell that differs, which keeps one fault from
// printing up to 2000 failures.
void expect_same(const TextScreen& fast, const TextScreen& slow, const std::string& what) {
    EXPECT_EQ(fast.cursor(), slow.cursor()) << what;
    for (int row = 1; row <= TextScreen::rows; ++row)
        for (int column = 1; column <= TextScreen::columns; ++column)
            ASSERT_EQ(fast.at(row, column), slow.at(row, column)) << what << " at " << row << "," << column;
}

// The starts cover the top, the middle, the end of a row and the last row, with and without a
// pending wrap, where a run of glyphs has to be split or has to scroll.
const Start starts[] = {{1, 1, false}, {22, 1, false}, {22, 79, false}, {24, 80, true},
                        {25, 1, false}, {25, 75, false}, {25, 80, false}, {25, 80, true}};

}  // namespace

TEST(TextScreen, WriteBytesLeavesTheScreenThatGlyphByGlyphLeaves) {
    std::string every;
    for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
    const std::string texts[] = {"", "x", "\r", "\a\a", std::string(80, 'A'), std::string(81, 'B'),
                                 std::string(250, 'C') + "\n" + std::string(170, 'D'), every,
                                 "ab\r\ncd\a\rE" + std::string(79, 'F') + "\nG"};
    for (Start start : starts) {
        for (const std::string& text : texts) {
            TextScreen fast = screen_at(start);
            TextScreen slow = screen_at(start);
            const auto before = fast.version();
            fast.write_bytes(text);
            for (char c : text) {
                auto byte = static_cast<unsigned char>(c);
                // Carriage return and line feed each start a new row, so "\r\n" moves down two.
                // The bell, byte 7, leaves no trace.
                if (byte == 13 || byte == 10) slow.new_line();
                else if (byte != 7) slow.write_glyph(cp850_glyph(byte));
            }
            const std::string what = std::to_string(start.row) + "," + std::to_string(start.column) + " " +
                                     std::to_string(text.size()) + " bytes";
            expect_same(fast, slow, what);
            // Only text that is empty or all bells may keep the version. A lone "\r" counts as a
            // change, since it moves the cursor.
            const bool changes = text.find_first_not_of('\a') != std::string::npos;
            EXPECT_EQ(fast.version() != before, changes) << what;
        }
    }
}

TEST(TextScreen, BlanksLeaveTheScreenThatGlyphByGlyphLeaves) {
    for (Start start : starts) {
        // Counts of zero or less must do nothing. 2100 is more than the 2000 cells of the screen,
        // so it scrolls everything away from any start.
        for (int count : {-1, 0, 1, 2, 78, 80, 81, 160, 400, 2100}) {
            TextScreen fast = screen_at(start);
            TextScreen slow = screen_at(start);
            const auto before = fast.version();
            fast.blanks(count);
            for (int i = 0; i < count; ++i) slow.write_glyph(U' ');
            const std::string what = std::to_string(start.row) + "," + std::to_string(start.column) + " " +
                                     std::to_string(count) + " blanks";
            expect_same(fast, slow, what);
            EXPECT_EQ(fast.version() != before, count > 0) << what;
        }
    }
}
