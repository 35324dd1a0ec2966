/*
 * Checks the main menu: its screen, the moves of the highlight, and the running of the operation
 * behind the highlighted entry. menu_loop draws the screen, takes keys and calls the entry of the
 * operations array that has the same index as the row's entry in main_menu. It leaves only by an
 * exception in these tests: Stalled once the scripted events are used up, or ExitProgram when
 * quitting is confirmed. The highlighted row and its label live in the program state, so a second
 * run goes on where the first one stopped.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/dialogue_steps.h"
#include "app/main_menu.h"
#include "app/operations.h"
#include "platform/cp850.h"
#include "platform/outcome.h"
#include "tests/support/test_state.h"
#include "tests/support/screen_checks.h"

namespace {

// The state start-up leaves, and operations that only record that they ran.
class MainMenu : public ::testing::Test {
protected:
    MainMenu() {
        screen.set_colours(black_on_cyan);
        screen.clear();
        // label_for_row takes the label from menu_row, so the row has to be set first.
        state.menu_row = 19;
        label_for_row(state);
        t.keyboard.enable_function_keys();
        for (std::size_t i = 0; i < operations.size(); ++i)
            operations[i] = [this, i](ProgramState&) { ran.push_back(main_menu[i].row); };
    }

    // Events must be scheduled before this call, since the loop runs until nothing is left to
    // happen.
    void run_menu() { EXPECT_THROW(menu_loop(state, operations), Stalled); }

    TestState t;
    // The references bind into t, which must stay declared ahead of them.
    ProgramState& state = t.state;
    TextScreen& screen = t.screen;
    MenuOperations operations;
    std::vector<int> ran;
};

TEST_F(MainMenu, LabelsAre27Characters) {
    for (const MenuEntry& entry : main_menu) {
        SCOPED_TRACE(entry.row);
        // A label fills columns 13 to 39, so a shorter or longer one would give the highlight a
        // ragged edge.
        EXPECT_EQ(decode_utf8(entry.label).size(), 27u);
    }
}

TEST_F(MainMenu, ScreenCellForCell) {
    state.settings = {"9600", "COM1"};
    draw_main_screen(state);

    EXPECT_EQ(screen.text(1, 22, 36), "╔══════════════════════════════════╗");
    EXPECT_EQ(screen.text(2, 22, 36), "║             NAVETTE              ║");
    EXPECT_EQ(screen.text(3, 22, 36), "╚══════════════════════════════════╝");
    for (int row = 1; row <= 3; ++row) {
        EXPECT_TRUE(span_has_colours(screen, row, 22, 36, white_on_black));
        // The cells on either side of the box, columns 21 and 58, must keep the background
        // colours.
        EXPECT_EQ(screen.at(row, 21).colours, black_on_cyan);
        EXPECT_EQ(screen.at(row, 58).colours, black_on_cyan);
    }
    EXPECT_EQ(screen.text(4, 22, 36), "(édition / transfert programme C.N.)");
    EXPECT_TRUE(span_has_colours(screen, 4, 1, 80, black_on_cyan));

    EXPECT_EQ(screen.text(25, 2, 78),
              " F1:retour menu | F2:info. | Déplacements:flèches haut et bas | Validation:<─┘");
    EXPECT_TRUE(span_has_colours(screen, 25, 2, 78, white_on_black));
    EXPECT_EQ(screen.at(25, 1).colours, black_on_cyan);
    EXPECT_EQ(screen.at(25, 80).colours, black_on_cyan);
    EXPECT_EQ(screen.at(1, 1).glyph, U' ');

    for (const MenuEntry& entry : main_menu) {
        SCOPED_TRACE(entry.row);
        EXPECT_EQ(screen.text(entry.row, 13, 27), entry.label);
        EXPECT_TRUE(span_has_colours(screen, entry.row, 13, 27, black_on_grey));
        EXPECT_EQ(screen.at(entry.row, 12).colours, black_on_cyan);
        EXPECT_EQ(screen.at(entry.row, 40).colours, black_on_cyan);
    }
    EXPECT_EQ(screen.row_text(10), blank_text(80));
    EXPECT_EQ(screen.row_text(20), blank_text(80));

    // Columns 40 to 80 are compared: 5 blanks, the speed from column 45, then "bauds" from column
    // 50, which leaves 26 blanks.
    EXPECT_EQ(screen.text(18, 40, 41), "     9600 bauds" + blank_text(26));
    EXPECT_EQ(screen.text(19, 40, 41), "     COM1" + blank_text(32));
    EXPECT_TRUE(span_has_colours(screen, 18, 45, 10, black_on_cyan));
}

TEST_F(MainMenu, EmptySettingsShowOnlyBauds) {
    draw_main_screen(state);
    // The first 10 blanks are columns 40 to 49, so the unit keeps its place when there is no
    // speed.
    EXPECT_EQ(screen.text(18, 40, 41), blank_text(10) + "bauds" + blank_text(26));
    EXPECT_EQ(screen.text(19, 40, 41), blank_text(41));
}

TEST_F(MainMenu, BaudsStaysAtColumn50WhateverTheSpeed) {
    state.settings = {"19200", "COM3"};
    draw_main_screen(state);
    // Five digits fill columns 45 to 49, so no blank is left before the unit.
    EXPECT_EQ(screen.text(18, 45, 10), "19200bauds");
    EXPECT_EQ(screen.text(19, 45, 4), "COM3");
}

TEST_F(MainMenu, LongOrControlSettingsStayOnTheirRow) {
    state.settings = {"1\n2\r3", std::string(200, 'P')};
    draw_main_screen(state);
    // The line feed and the carriage return are drawn as glyphs in columns 46 and 48 and do not
    // move the cursor.
    EXPECT_EQ(screen.at(18, 46).glyph, cp850_glyph('\n'));
    EXPECT_EQ(screen.at(18, 48).glyph, cp850_glyph('\r'));
    // From column 45 only 36 cells are left on the row. The rest of the 200 characters is cut: it
    // neither wraps onto row 20 nor scrolls the title away.
    EXPECT_EQ(screen.text(19, 45, 36), std::string(36, 'P'));
    EXPECT_EQ(screen.row_text(20), blank_text(80));
    EXPECT_EQ(screen.text(1, 22, 1), "╔");
}

// Removing an operation's leftovers is therefore a separate step that has to come before the
// redraw.
TEST_F(MainMenu, DrawingDoesNotClear) {
    screen.move_to(23, 5);
    screen.write("left by the operation");
    draw_main_screen(state);
    EXPECT_EQ(screen.text(23, 5, 21), "left by the operation");
}

TEST_F(MainMenu, HighlightStartsOnThePortEntry) {
    run_menu();
    EXPECT_EQ(screen.text(19, 13, 27), "  PORT DE COMMUNICATION    ");
    EXPECT_TRUE(span_has_colours(screen, 19, 13, 27, white_on_black));
    EXPECT_TRUE(span_has_colours(screen, 18, 13, 27, black_on_grey));
    EXPECT_EQ(state.current_label, "  PORT DE COMMUNICATION    ");
}

struct MoveCase {
    int row;
    int up;
    int down;
};

// Rows 10 and 20 hold no entry, so down from 9 gives 11 and up from 21 gives 19. The ends join: up
// from 6 gives 21, down from 21 gives 6.
TEST_F(MainMenu, MovesSkipRows10And20AndWrap) {
    const MoveCase cases[] = {{6, 21, 7},   {7, 6, 8},    {8, 7, 9},    {9, 8, 11},   {11, 9, 12},
                              {12, 11, 13}, {13, 12, 14}, {14, 13, 15}, {15, 14, 16}, {16, 15, 17},
                              {17, 16, 18}, {18, 17, 19}, {19, 18, 21}, {21, 19, 6}};
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(row_after_move(c.row, -1), c.up);
        EXPECT_EQ(row_after_move(c.row, +1), c.down);
    }
}

TEST_F(MainMenu, ArrowsMoveTheHighlightOnScreen) {
    t.events.press({keys::down});
    run_menu();
    EXPECT_EQ(state.menu_row, 21);
    EXPECT_EQ(state.current_label, "         QUITTER           ");
    EXPECT_TRUE(span_has_colours(screen, 21, 13, 27, white_on_black));
    // The row that is left goes back to its normal colours with its text intact.
    EXPECT_TRUE(span_has_colours(screen, 19, 13, 27, black_on_grey));
    EXPECT_EQ(screen.text(19, 13, 27), "  PORT DE COMMUNICATION    ");
}

TEST_F(MainMenu, AFullTourDownComesBackToTheStart) {
    // There are 14 entries, so 14 steps down end on the starting row.
    for (int i = 0; i < 14; ++i) t.events.press_at(i, {keys::down});
    run_menu();
    EXPECT_EQ(state.menu_row, 19);
    for (const MenuEntry& entry : main_menu) {
        SCOPED_TRACE(entry.row);
        EXPECT_TRUE(span_has_colours(screen, entry.row, 13, 27, entry.row == 19 ? white_on_black : black_on_grey));
    }
    // The second run starts from row 19, and three steps up lead through 18 and 17 to 16.
    for (int i = 0; i < 3; ++i) t.events.press_at(100 + i, {keys::up});
    run_menu();
    EXPECT_EQ(state.menu_row, 16);
    EXPECT_EQ(state.current_label, "  EMISSION VERS UN PC      ");
}

TEST_F(MainMenu, OtherKeysDoNothing) {
    t.events.press({keys::left, keys::right, keys::page_up, keys::page_down, keys::escape, keys::home, Key::of('a'),
                    Key::of('5'), Key::extended(61)});
    run_menu();
    EXPECT_EQ(state.menu_row, 19);
    EXPECT_TRUE(ran.empty());
}

TEST_F(MainMenu, EnterRunsTheHighlightedEntryAndComesBackToIt) {
    // Index 12 is the entry on row 19. The operation starts in white on black and calls
    // finish_operation itself; its text on row 22 must be gone when the menu is back.
    operations[12] = [this](ProgramState& s) {
        ran.push_back(19);
        EXPECT_EQ(s.screen.colours(), white_on_black);
        s.screen.move_to(22, 1);
        s.screen.write("operation's text");
        finish_operation(s, Pause::none);
    };
    t.events.press({keys::up, keys::down, keys::enter});
    run_menu();
    EXPECT_EQ(ran, (std::vector<int>{19}));
    EXPECT_EQ(state.menu_row, 19);
    EXPECT_EQ(screen.row_text(22), blank_text(80));
    EXPECT_EQ(screen.text(1, 22, 1), "╔");
    EXPECT_TRUE(span_has_colours(screen, 19, 13, 27, white_on_black));
}

TEST_F(MainMenu, EveryRowRunsItsOwnOperation) {
    Millis time = 0;
    // Each pair runs the current entry and moves down one. Starting on 19, the tour passes 21,
    // wraps to 6 and ends by running 18.
    for (std::size_t i = 0; i < main_menu.size(); ++i) t.events.press_at(time += 10, {keys::enter, keys::down});
    run_menu();
    EXPECT_EQ(ran, (std::vector<int>{19, 21, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18}));
}

// The second Enter falls within the one-second pause and cuts it short. Were the key swallowed
// there, the operation would have run only once.
TEST_F(MainMenu, AKeyThatEndedAPauseIsTheMenusNextKey) {
    operations[12] = [this](ProgramState& s) {
        ran.push_back(19);
        finish_operation(s, Pause::one_second);
    };
    t.events.press_at(0, {keys::enter});
    t.events.press_at(100, {keys::enter});
    run_menu();
    EXPECT_EQ(ran, (std::vector<int>{19, 19}));
}

TEST_F(MainMenu, StandardOperationsFollowTheTable) {
    const MenuOperations standard = standard_operations();
    using Fn = void (*)(ProgramState&);
    const Fn expected[] = {list_programs, load_from_floppy, store_to_floppy,  dos_access, edit_program,
                           print_file,    capture_hardcopy, receive_from_pc, receive_from_cnc, send_to_pc,
                           send_to_cnc,   choose_speed,     choose_port,     confirm_quit};
    for (std::size_t i = 0; i < standard.size(); ++i) {
        SCOPED_TRACE(main_menu[i].row);
        // target() gives a null pointer when the std::function holds another type than Fn, so this
        // must hold before the pointer is followed.
        ASSERT_NE(standard[i].target<Fn>(), nullptr);
        EXPECT_EQ(*standard[i].target<Fn>(), expected[i]);
    }
}

TEST_F(MainMenu, QuitAnsweredNRedrawsTheMenu) {
    operations[13] = confirm_quit;
    // The x and the second Enter come ahead of the real answer. The question is still on screen at
    // 10 ms, so neither of them has answered it.
    t.events.press({keys::down, keys::enter, Key::of('x'), keys::enter});
    bool asked = false;
    t.events.at(10, [&] {
        asked = screen.text(21, 45, 15) == "QUITTER (O/N) ?" && span_has_colours(screen, 21, 45, 15, white_on_black);
    });
    t.events.type_at(20, "N");
    run_menu();
    EXPECT_TRUE(asked);
    EXPECT_EQ(state.menu_row, 21);
    // The question is wiped back to blanks in the background colours, while its entry stays
    // highlighted.
    EXPECT_EQ(screen.text(21, 41, 20), blank_text(20));
    EXPECT_TRUE(span_has_colours(screen, 21, 41, 40, black_on_cyan));
    EXPECT_TRUE(span_has_colours(screen, 21, 13, 27, white_on_black));
}

TEST_F(MainMenu, QuitAnsweredOClearsInWhiteOnBlackAndEndsWithStatus0) {
    for (const char* answer : {"o", "O"}) {
        SCOPED_TRACE(answer);
        operations[13] = confirm_quit;
        // Both answers share one state, so the quit entry is selected again for each round.
        state.menu_row = 21;
        label_for_row(state);
        t.events.press({keys::enter});
        // The clock keeps running between the rounds, so the answer is timed from now: 10 ms after
        // the Enter, when the question is waiting.
        t.events.type_at(t.events.now() + 10, answer);
        try {
            menu_loop(state, operations);
        } catch (const ExitProgram& exit) {
            EXPECT_EQ(exit.status, 0);
        }
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(screen.row_text(row), blank_text(80));
            // Leaving the program clears to white on black and not to the menu's cyan background.
            EXPECT_TRUE(span_has_colours(screen, row, 1, 80, white_on_black));
        }
    }
}

}  // namespace
