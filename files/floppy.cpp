#include <string>

#include "app/answer.h"
#include "app/dialogue_steps.h"
#include "app/operations.h"
#include "app/program_state.h"
#include "files/command_shell.h"

namespace {

// Asked again, with no message, until the answer is one drive letter.
std::string ask_drive(ProgramState& state, int row) {
    for (;;) {
        clear_field(state, row, 41, 15);
        state.screen.move_to(row, 41);
        state.screen.write("Lecteur A/B ");
        const auto answer = parse_answer(line_editor(state));
        if (answer == "a" || answer == "A" || answer == "b" || answer == "B") return *answer;
    }
}

struct FloppyCopy {
    int row;
    std::string_view file_prompt;
};

// Both copies share their steps; only the row, the prompt and the order of the
// copy's two names differ.
template <class Line>
void copy_with_floppy(ProgramState& state, FloppyCopy copy, Line line_for) {
    clear_to_ground_then_white_on_black(state, 22, 1, 78);
    const std::string drive = ask_drive(state, copy.row);
    const std::string name = ask_text(state, copy.row, copy.file_prompt);
    state.screen.move_to(22, 30);
    run_command(state, line_for(drive, name));
    finish_operation(state, Pause::one_second);
}

}  // namespace

void load_from_floppy(ProgramState& state) {
    copy_with_floppy(state, {7, "Fichier à charger "},
                     [](const std::string& drive, const std::string& name) { return "copy " + drive + ":" + name; });
}

void store_to_floppy(ProgramState& state) {
    copy_with_floppy(state, {8, "Fichier à transférer "}, [](const std::string& drive, const std::string& name) {
        return "copy " + name + " " + drive + ":";
    });
}
