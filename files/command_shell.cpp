#include "files/command_shell.h"

#include <cstdlib>
#include <string>
#include <variant>

#include "app/program_state.h"
#include "files/dos_messages.h"
#include "files/command_line.h"
#include "files/copy_command.h"
#include "files/dir_command.h"
#include "files/editor.h"
#include "platform/cp850.h"
#include "platform/error_code.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace {

// The longest command line the interpreter takes, in characters.
constexpr std::size_t longest_line = 124;

// For the time a command runs: F1 and F2 are ordinary keys, and an open serial
// port belongs to the system.
class InterpreterRun {
public:
    explicit InterpreterRun(ProgramState& state)
        : state_(state), function_keys_were_on_(state.keyboard.function_keys_enabled()) {
        state_.keyboard.disable_function_keys();
        state_.channel.suspend_ports();
    }
    ~InterpreterRun() {
        state_.channel.resume_ports();
        if (function_keys_were_on_) state_.keyboard.enable_function_keys();
    }
    InterpreterRun(const InterpreterRun&) = delete;
    InterpreterRun& operator=(const InterpreterRun&) = delete;

private:
    ProgramState& state_;
    bool function_keys_were_on_;
};

// The operator's interpreter: COMSPEC when the environment has it (even a
// wrong one: that interpreter cannot be started), otherwise the login shell.
std::string interactive_interpreter() {
    if (const char* comspec = std::getenv("COMSPEC")) return comspec;
    if (const char* shell = std::getenv("SHELL"); shell != nullptr && *shell != '\0') return shell;
    return "/bin/sh";
}

template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

}  // namespace

void run_command(ProgramState& state, std::string_view line) {
    if (decode_utf8(line).size() > longest_line) throw Failure{ErrorCode::illegal_function_call};
    const Command command = parse_command(line);
    InterpreterRun run(state);
    std::visit(Overloaded{
                   [&](const DirCommand& dir) { run_dir(state, dir); },
                   [&](const CopyCommand& copy) { run_copy(state, copy); },
                   [&](const EditCommand& edit) { run_editor(state, edit); },
                   [&](const UnknownCommand&) { state.screen.write_line(dos_message::bad_command); },
               },
               command);
}

void run_interactive_shell(ProgramState& state) {
    InterpreterRun run(state);
    ChildRun child;
    {
        TerminalHandOver hand_over(state.terminal, state.screen.cursor());
        child = run_child({interactive_interpreter()}, ChildOutput::terminal);
    }
    if (child.start != ChildStart::ran) throw Failure{start_failure(child.start)};
}
