/*
 * Checks the help texts of the menu entries and the panel that shows them to the right of the
 * menu. help_panel_for gives the lines for a menu row, and show_help_panel draws them from that
 * row downwards, waits for a key, then blanks the same cells. The key that ends the wait stays in
 * the keyboard for the next reader. Function keys count as ordinary keys during the wait and are
 * enabled again afterwards.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/help_panels.h"
#include "app/main_menu.h"
#include "platform/cp850.h"
#include "tests/support/test_state.h"
#include "tests/support/screen_checks.h"

namespace {

// An entry without help has zero lines, and its first and last texts are not looked at.
struct PanelCase {
    int menu_row;
    std::size_t lines;
    const char* first;
    const char* last;
};

TEST(HelpPanels, EachEntryHasItsLines) {
    const PanelCase cases[] = {
        {6, 6, "   Cette option liste uniquement les   ", "  (retour par une touche quelconque)   "},
        {7, 6, "   Permet de copier un fichier d'une   ", "  indiquer l'unité(ex: \\REPERT\\PROG.)  "},
        {8, 6, "   Permet de copier un fichier d'un    ", "        (ex: C:\\REPERT\\PROG.)          "},
        {9, 4, "    Permet de retourner au système     ", " (retour au programme en tapant EXIT)  "},
        {11, 8, "   Appelle l'éditeur de texte ASCII    ", "    création d'un nouveau fichier)     "},
        {12, 5, "   Liste un fichier sur imprimante.    ", "     (ex: C:\\REPERT\\FICHIER.EXT)       "},
        {13, 9, "  Permet d'obtenir une copie d'écran   ", "     est prédéfinie à 9600 bauds)      "},
        {14, 8, "  Copie d'un fichier ASCII provenant   ", "     est prédéfinie à 9600 bauds)      "},
        {15, 7, "   Copie d'un programme CN provenant   ", " (définir une vitesse de transmission) "},
        {16, 8, "   Envoi d'un fichier ASCII vers un    ", "     est prédéfinie à 9600 bauds)      "},
        {17, 7, "       Envoi d'un programme CN         ", " (définir une vitesse de transmission) "},
        {18, 5, "  Choix de la vitesse de transmission  ", "  (300,600,1200,2400,4800,9600 bauds)  "},
        {19, 2, "Selection de la sortie série(RS232) sur", " laquelle est relié la câble de liaison"},
        {21, 0, "", ""},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.menu_row);
        auto lines = help_panel_for(c.menu_row);
        ASSERT_EQ(lines.size(), c.lines);
        // front() and back() need at least one line, so the quit entry on row 21 stops here.
        if (lines.empty()) continue;
        EXPECT_EQ(lines.front(), c.first);
        EXPECT_EQ(lines.back(), c.last);
        // The panel grows downwards from its entry and must end by row 23: 8 lines from row 16
        // fill rows 16 to 23 exactly.
        EXPECT_LE(c.menu_row + static_cast<int>(lines.size()) - 1, 23);
        for (std::string_view line : lines) EXPECT_EQ(decode_utf8(line).size(), 39u) << line;
    }
}

class HelpPanel : public ::testing::Test {
protected:
    HelpPanel() {
        t.keyboard.enable_function_keys();
        screen.set_colours(black_on_cyan);
        screen.clear();
        // Drawing the menu with real settings puts the speed and port on rows 18 and 19, in
        // columns that some panels cover.
        state.settings = {"9600", "COM1"};
        draw_main_screen(state);
        screen.set_colours(white_on_black);
    }
    TestState t;
    ProgramState& state = t.state;
    TextScreen& screen = t.screen;
};

TEST_F(HelpPanel, ShownAtColumn41UntilAKeyThenErased) {
    for (const MenuEntry& entry : main_menu) {
        auto lines = help_panel_for(entry.row);
        if (lines.empty()) continue;
        SCOPED_TRACE(entry.row);
        state.menu_row = entry.row;
        // Set again on each round, because the panel is expected in white on black.
        screen.set_colours(white_on_black);
        // The clock runs on from one entry to the next, so event times are counted from here.
        const Millis start = t.events.now();
        TextScreen during;
        t.events.at(start + 10, [&] { during = screen; });
        t.events.press_at(start + 20, {Key::of('x')});
        show_help_panel(state);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int row = entry.row + static_cast<int>(i);
            EXPECT_EQ(during.text(row, 41, 39), lines[i]);
            EXPECT_TRUE(span_has_colours(during, row, 41, 39, white_on_black));
            // Erasing leaves blanks in the background colours and does not bring back what the
            // panel covered, such as the speed on row 18.
            EXPECT_EQ(screen.text(row, 41, 39), blank_text(39));
            EXPECT_TRUE(span_has_colours(screen, row, 41, 39, black_on_cyan));
        }
        EXPECT_EQ(t.events.now(), start + 20);
        // Reading the x also empties the keyboard; otherwise it would still be waiting when the
        // next panel opens.
        EXPECT_EQ(t.keyboard.read(), Key::of('x'));
        EXPECT_TRUE(t.keyboard.function_keys_enabled());
    }
}

// Row 6 has a panel of 6 lines, which takes rows 6 to 11 from column 41. The markers sit just
// outside it: on row 5, on row 12, and left of column 41 on row 8.
TEST_F(HelpPanel, OnlyThePanelsOwnRowsAreErased) {
    screen.move_to(5, 41);
    screen.write("above");
    screen.move_to(12, 41);
    screen.write("below");
    screen.move_to(8, 30);
    screen.write("left");
    state.menu_row = 6;
    t.events.press({keys::enter});
    show_help_panel(state);
    EXPECT_EQ(screen.text(5, 41, 5), "above");
    EXPECT_EQ(screen.text(12, 41, 5), "below");
    EXPECT_EQ(screen.text(8, 30, 4), "left");
    EXPECT_EQ(screen.text(11, 41, 39), blank_text(39));
}

TEST_F(HelpPanel, FunctionKeysAreOrdinaryKeysWhileItIsShown) {
    state.menu_row = 18;
    t.events.press_at(50, {keys::f1});
    show_help_panel(state);
    EXPECT_EQ(t.events.now(), 50);
    // F1 must not be held apart as a pending function key: it comes out of read() like any other
    // key.
    EXPECT_EQ(t.keyboard.pending(), std::nullopt);
    EXPECT_EQ(t.keyboard.read(), keys::f1);
    EXPECT_TRUE(t.keyboard.function_keys_enabled());
}

TEST_F(HelpPanel, QuitEntryShowsNothingAndDoesNotWait) {
    state.menu_row = 21;
    const TextScreen before = screen;
    show_help_panel(state);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.row_text(row), before.row_text(row));
    // A clock still at 0 shows that no wait took place.
    EXPECT_EQ(t.events.now(), 0);
    EXPECT_TRUE(t.keyboard.function_keys_enabled());
}

}  // namespace
