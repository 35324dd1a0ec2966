#include "app/dialogue_steps.h"

#include <algorithm>
#include <vector>

#include "app/answer.h"
#include "app/existence_probe.h"
#include "app/line_edit.h"
#include "app/program_state.h"
#include "platform/cp850.h"
#include "platform/outcome.h"

namespace {

// The system timer of a PC: pauses are counted in its ticks.
// 18.2065 ticks a second, as ticks per millisecond: numerator / denominator.
constexpr Millis tick_numerator = 182065;
constexpr Millis tick_denominator = 10'000'000;

Millis ticks_at(Millis time) { return time * tick_numerator / tick_denominator; }
// The first millisecond at which the tick counter has reached `tick`.
Millis time_of_tick(Millis tick) { return (tick * tick_denominator + tick_numerator - 1) / tick_numerator; }
// Rounded: 18 ticks for 1 second, 55 for 3.
Millis ticks_for(int seconds) { return (seconds * tick_numerator * 1000 + tick_denominator / 2) / tick_denominator; }

// The echo of a typed line, drawn from where typing started. The echo goes on
// at the start of the next row past column 80, and scrolls the screen when it
// would pass row 25.
class Echo {
public:
    explicit Echo(TextScreen& screen) : screen_(screen), start_(screen.cursor()) {}

    void show(const LineEdit& edit) {
        const std::size_t last = std::max({edit.text.size(), shown_, edit.cursor + 1}) - 1;
        make_room(place(last).row);
        screen_.move_to(start_.row, start_.column);
        for (char32_t glyph : edit.text) screen_.write_glyph(glyph);
        if (shown_ > edit.text.size()) screen_.blanks(static_cast<int>(shown_ - edit.text.size()));
        shown_ = edit.text.size();
        move_to(edit.cursor);
    }

    void move_to(std::size_t index) {
        Position at = place(index);
        screen_.move_to(at.row, at.column);
    }

    // The cursor to the start of the row after the typed text.
    void end_line(const LineEdit& edit) {
        move_to(edit.text.empty() ? 0 : edit.text.size() - 1);
        screen_.new_line();
    }

private:
    Position place(std::size_t index) const {
        const std::size_t cell =
            static_cast<std::size_t>((start_.row - 1) * TextScreen::columns + start_.column - 1) + index;
        return {static_cast<int>(cell / TextScreen::columns) + 1, static_cast<int>(cell % TextScreen::columns) + 1};
    }

    void make_room(int row) {
        for (; row > TextScreen::rows; --row) {
            screen_.move_to(TextScreen::rows, 1);
            screen_.new_line();
            --start_.row;
        }
    }

    TextScreen& screen_;
    Position start_;
    std::size_t shown_ = 0;
};

}  // namespace

Key next_key(ProgramState& state) {
    for (;;) {
        step_boundary(state.keyboard);
        if (auto key = state.keyboard.read()) {
            state.last_key = *key;
            return *key;
        }
        state.events.wait_until(forever);
    }
}

Key wait_for_key(ProgramState& state) {
    for (;;) {
        if (auto key = state.keyboard.read()) return *key;
        state.events.wait_until(forever);
    }
}

bool ctrl_c_typed(ProgramState& state) {
    // A wait whose deadline has passed still takes the keys typed meanwhile.
    state.events.wait_until(state.events.now());
    std::vector<Key> typed;
    while (auto key = state.keyboard.read()) typed.push_back(*key);
    for (Key key : typed)
        if (key == keys::ctrl_c) return true;
    for (Key key : typed) state.keyboard.press(key);
    return false;
}

void clear_field(ProgramState& state, int row, int column, int width) {
    state.screen.move_to(row, column);
    state.screen.blanks(width);
}

void clear_to_ground_then_white_on_black(ProgramState& state, int row, int column, int width) {
    state.screen.set_colours(black_on_cyan);
    clear_field(state, row, column, width);
    state.screen.set_colours(white_on_black);
}

std::string line_editor(ProgramState& state) {
    LineEdit edit;
    Echo echo(state.screen);
    for (;;) {
        const EditResult result = edit_line(edit, wait_for_key(state));
        state.terminal.show_insert_mode(edit.insert && result != EditResult::ended);
        switch (result) {
        case EditResult::changed:
            echo.show(edit);
            break;
        case EditResult::refused:
            state.terminal.beep();
            break;
        case EditResult::interrupted:
            echo.move_to(edit.cursor);
            state.screen.write("*Rupture*");
            throw ExitProgram{130};
        case EditResult::ended:
            echo.end_line(edit);
            // F1 or F2 pressed while the line was typed act now, before the
            // line is used.
            step_boundary(state.keyboard);
            return encode_utf8(edit.text);
        }
    }
}

std::string ask_text(ProgramState& state, int row, std::string_view prompt) {
    clear_field(state, row, 41, 39);
    state.screen.move_to(row, 41);
    state.screen.write(prompt);
    for (;;) {
        if (auto answer = parse_answer(line_editor(state))) return *answer;
        state.screen.new_line();
        state.screen.write_line("Recommencer depuis le début");
        state.screen.write(prompt);
    }
}

Overwrite confirm_overwrite(ProgramState& state, int row) {
    state.screen.move_to(row, 45);
    state.screen.write_line("FICHIER EXISTANT,ECRASER O/N ?");
    for (;;) {
        Key key = next_key(state);
        if (key.is('o') || key.is('O')) return Overwrite::go_on;
        if (key.is('n') || key.is('N')) {
            clear_to_ground_then_white_on_black(state, row, 45, 30);
            return Overwrite::start_again;
        }
    }
}

void ask_storage_name(ProgramState& state, int row) {
    for (;;) {
        clear_to_ground_then_white_on_black(state, 22, 1, 78);
        state.file_name = ask_text(state, row, "Fichier de stockage ");
        if (!existence_probe(state, state.file_name)) return;
        if (confirm_overwrite(state, row + 1) == Overwrite::go_on) return;
    }
}

void wait_for_t(ProgramState& state, int row, int column, std::string_view message) {
    state.screen.move_to(row, column);
    state.screen.write_line(message);
    for (;;) {
        Key key = next_key(state);
        if (key.is('t') || key.is('T')) return;
    }
}

void pause_for(ProgramState& state, int seconds) {
    const std::uint64_t presses_before = state.keyboard.presses();
    const Millis deadline =
        seconds == 0 ? forever : time_of_tick(ticks_at(state.events.now()) + ticks_for(seconds));
    for (;;) {
        // A press of F1 or F2 ends the pause like any key, and is acted on here.
        step_boundary(state.keyboard);
        if (state.keyboard.presses() != presses_before) return;
        if (state.events.now() >= deadline) return;
        state.events.wait_until(deadline);
    }
}

void finish_operation(ProgramState& state, Pause pause) {
    if (pause == Pause::one_second) pause_for(state, 1);
    if (pause == Pause::until_key) pause_for(state, 0);
    state.screen.set_colours(black_on_cyan);
    state.screen.clear();
}
