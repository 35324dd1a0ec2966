/*
 * Asks the operator for the port or the speed on the main screen's own rows. Both dialogues put
 * the choice into state.settings, save it and blank their prompt.
 */
#include <array>
#include <string_view>

#include "app/config.h"
#include "app/dialogue_steps.h"
#include "app/operations.h"
#include "app/program_state.h"

namespace {

constexpr std::array<std::string_view, 6> speed_cycle{"300", "600", "1200", "2400", "4800", "9600"};

// The speed field at (18, 45): four blanks, then the text.
void show_speed(ProgramState& state) {
    state.screen.move_to(18, 45);
    // Without the blanks, 300 written over 9600 would read 3000.
    state.screen.blanks(4);
    state.screen.move_to(18, 45);
    state.screen.write_line(state.settings.speed_text);
}

}  // namespace

void choose_port(ProgramState& state) {
    TextScreen& screen = state.screen;
    screen.move_to(19, 50);
    screen.write_line("(COM1-> 1 COM2-> 2)");
    Key key = next_key(state);
    while (!key.is('1') && !key.is('2')) key = next_key(state);
    state.settings.port_name = key.is('1') ? "COM1" : "COM2";
    save_settings(state);
    screen.set_colours(black_on_cyan);
    // Takes in the old name at 45 and the prompt, which starts at 50.
    clear_field(state, 19, 45, 30);
    screen.move_to(19, 45);
    screen.write_line(state.settings.port_name);
}

void choose_speed(ProgramState& state) {
    TextScreen& screen = state.screen;
    screen.set_colours(white_on_black);
    screen.move_to(18, 55);
    screen.write_line("(barre espace et <─┘)");
    screen.move_to(18, 45);
    screen.write_line("300 ");
    // The cycle always starts at 300, whatever the speed was.
    std::size_t index = 0;
    Key key;
    do {
        key = next_key(state);
        // Space after 9600 gives (5 + 1) % 6 = 0, so 300 again.
        if (key == keys::space) index = (index + 1) % speed_cycle.size();
        // Runs for Enter too, so Enter as the first key chooses 300; nothing is saved before the
        // loop ends.
        state.settings.speed_text = speed_cycle[index];
        show_speed(state);
    } while (key != keys::enter);
    screen.set_colours(black_on_cyan);
    show_speed(state);
    save_settings(state);
    clear_field(state, 18, 55, 25);
}
