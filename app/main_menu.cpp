/*
 * Runs the main screen: menu_loop draws it, then has the dispatcher run one visit of
 * choose_and_run, which moves the highlight until Enter starts an operation, and draws again
 * afterwards. The selection lives in state.menu_row, with current_label derived from it, so
 * label_for_row must follow a change of row before the label is painted. Entries and operations
 * are matched by index, through entry_index.
 */
#include "app/main_menu.h"

#include <algorithm>

#include "app/dispatcher.h"
#include "app/dialogue_steps.h"
#include "app/operations.h"
#include "app/program_state.h"
#include "platform/cp850.h"
#include "platform/outcome.h"

namespace {

// Each value must be a row of main_menu: one left out would be filled with 0, for which there is
// no entry.
constexpr std::array<int, main_menu.size()> label_drawing_order{19, 18, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 21};

// Row 11 gives 4, since row 10 holds no entry. A row outside the table gives main_menu.size(),
// past the last entry, so callers must pass entry rows only.
std::size_t entry_index(int row) {
    return static_cast<std::size_t>(
        std::ranges::find(main_menu, row, &MenuEntry::row) - main_menu.begin());
}

// A setting read from "config.dat" is outside bytes: each byte is shown as its
// glyph, and only what fits on the rest of the row, so that a hand-edited value
// of any length cannot wrap over the menu or scroll the screen.
void write_setting(TextScreen& screen, std::string_view value) {
    const Position at = screen.cursor();
    const std::size_t room = static_cast<std::size_t>(TextScreen::columns - at.column + 1);
    for (char byte : value.substr(0, room)) screen.write_glyph(cp850_glyph(static_cast<unsigned char>(byte)));
    // Back to the starting row first, so that the new line does not depend on where the last glyph
    // left the cursor.
    screen.move_to(at.row, 1);
    screen.new_line();
}

void write_label(ProgramState& state) {
    state.screen.move_to(state.menu_row, 13);
    state.screen.write_line(state.current_label);
}

void move_highlight(ProgramState& state, int step) {
    label_for_row(state);
    // The old row is repainted before menu_row changes; choose_and_run paints the new one in the
    // highlight colours on its next turn.
    state.screen.set_colours(black_on_grey);
    write_label(state);
    state.menu_row = row_after_move(state.menu_row, step);
    label_for_row(state);
}

// One visit of the menu: keys until Enter, then the operation of the entry.
void choose_and_run(ProgramState& state, const MenuOperations& operations) {
    for (;;) {
        state.screen.set_colours(white_on_black);
        write_label(state);
        Key key = next_key(state);
        if (key == keys::up) move_highlight(state, -1);
        if (key == keys::down) move_highlight(state, +1);
        if (key == keys::enter) {
            operations[entry_index(state.menu_row)](state);
            state.screen.set_colours(black_on_cyan);
            return;
        }
    }
}

}  // namespace

MenuOperations standard_operations() {
    // Same order as main_menu: row 18 is index 11 in both, hence choose_speed.
    return {list_programs,    load_from_floppy, store_to_floppy, dos_access,  edit_program,
            print_file,       capture_hardcopy, receive_from_pc, receive_from_cnc, send_to_pc,
            send_to_cnc,      choose_speed,     choose_port,     confirm_quit};
}

void label_for_row(ProgramState& state) { state.current_label = main_menu[entry_index(state.menu_row)].label; }

int row_after_move(int row, int step) {
    row += step;
    if (row < main_menu.front().row) row = main_menu.back().row;
    if (row > main_menu.back().row) row = main_menu.front().row;
    // Down from 9 gives 10, then 11; the gaps are one row high, so one more step is enough.
    if (row == 10 || row == 20) row += step;
    return row;
}

void draw_main_screen(ProgramState& state) {
    TextScreen& screen = state.screen;
    screen.set_colours(black_on_cyan);
    screen.move_to(4, 22);
    screen.write_line("(édition / transfert programme C.N.)");

    screen.set_colours(white_on_black);
    screen.move_to(1, 22);
    screen.write_line("╔══════════════════════════════════╗");
    screen.move_to(2, 22);
    screen.write_line("║             NAVETTE              ║");
    screen.move_to(3, 22);
    screen.write_line("╚══════════════════════════════════╝");

    // No move to the next row after this one: the screen must not scroll.
    screen.move_to(25, 2);
    screen.write(" F1:retour menu | F2:info. | Déplacements:flèches haut et bas | Validation:<─┘");

    screen.set_colours(black_on_grey);
    for (int row : label_drawing_order) {
        screen.move_to(row, 13);
        screen.write_line(main_menu[entry_index(row)].label);
    }

    screen.set_colours(black_on_cyan);
    screen.move_to(18, 45);
    write_setting(screen, state.settings.speed_text);
    // Written after the speed, so that it covers columns 50 to 54 of a longer value.
    screen.move_to(18, 50);
    screen.write_line("bauds");
    screen.move_to(19, 45);
    write_setting(screen, state.settings.port_name);
}

void menu_loop(ProgramState& state, const MenuOperations& operations) {
    for (;;) {
        draw_main_screen(state);
        dispatch(state, [&] { choose_and_run(state, operations); });
    }
}

void confirm_quit(ProgramState& state) {
    state.screen.move_to(21, 45);
    state.screen.write_line("QUITTER (O/N) ?");
    // A key other than O or N, in either case, just waits for the next.
    for (;;) {
        Key key = next_key(state);
        if (key.is('o') || key.is('O')) {
            state.screen.clear();
            throw ExitProgram{0};
        }
        if (key.is('n') || key.is('N')) {
            finish_operation(state, Pause::none);
            return;
        }
    }
}
