/*
 * Opens the operator's text editor on a file as a child process that takes over the terminal. The
 * typed name is first turned into a host path, then the candidate editors are tried in order, and
 * the first one found is run. A bad name or a missing editor ends in a message on the screen,
 * while a lack of resources is thrown as a Failure.
 */
#include "files/editor.h"

#include <cstdlib>
#include <optional>

#include "app/program_state.h"
#include "files/dos_messages.h"
#include "platform/dos_name.h"
#include "platform/error_code.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace {

// $VISUAL and $EDITOR may carry options ("emacs -nw"): words at blanks, never
// handed to a shell.
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while ((start = text.find_first_not_of(" \t", start)) != std::string_view::npos) {
        const auto end = text.find_first_of(" \t", start);
        words.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // At the last word end is npos, and searching from npos finds nothing, which ends the
        // loop: "emacs -nw" gives "emacs", then "-nw".
        start = end;
    }
    return words;
}

std::optional<std::string> file_to_edit(ProgramState& state, const EditCommand& command) {
    // An empty string means an editor without a file; nullopt means the name was refused and the
    // message is already written.
    if (command.name.empty()) return std::string{};
    // A name the interpreter cannot use is answered in its own words.
    try {
        return host_path(command.name);
    } catch (const Failure&) {
        state.screen.write_line(dos_message::bad_file_name);
        return std::nullopt;
    }
}

}  // namespace

std::vector<std::string> editor_arguments(const std::string& path) {
    std::vector<std::vector<std::string>> candidates{{"editeur"}};
    for (const char* variable : {"VISUAL", "EDITOR"})
        if (const char* value = std::getenv(variable)) candidates.push_back(words_of(value));
    for (const auto& editor : fallback_editors()) candidates.push_back({editor});
    for (auto& arguments : candidates) {
        // A variable that is set but blank gives no words, so emptiness is tested before front()
        // is used.
        if (arguments.empty() || !find_program(arguments.front())) continue;
        if (!path.empty()) arguments.push_back(path);
        return arguments;
    }
    return {};
}

void run_editor(ProgramState& state, const EditCommand& command) {
    const auto path = file_to_edit(state, command);
    if (!path) return;
    const std::vector<std::string> arguments = editor_arguments(*path);
    if (arguments.empty()) {
        state.screen.write_line(dos_message::bad_command);
        return;
    }
    ChildRun run;
    {
        // The inner scope gives the terminal back before anything below writes to the screen or
        // throws.
        TerminalHandOver hand_over(state.terminal, state.screen.cursor());
        run = run_child(arguments, ChildOutput::terminal);
    }
    if (lacks_resources(run.start)) throw Failure{start_failure(run.start)};
    if (run.start != ChildStart::ran) state.screen.write_line(dos_message::bad_command);
}
