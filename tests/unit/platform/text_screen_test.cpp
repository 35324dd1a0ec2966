#include "platform/text_screen.h"

#include <gtest/gtest.h>

TEST(TextScreen, WriteLeavesCursorAfterText) {
    TextScreen screen;
    screen.move_to(4, 22);
    screen.write("(édition / transfert programme C.N.)");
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
    screen.set_colours(0, 11);
    screen.move_to(10, 10);
    screen.clear();
    EXPECT_EQ(screen.cursor(), (Position{1, 1}));
    EXPECT_EQ(screen.at(25, 80), (Cell{U' ', Colours{0, 11}}));
}

TEST(TextScreen, OutsideBytesBecomeGlyphsAndNeverEscapes) {
    TextScreen screen;
    screen.move_to(22, 1);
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
