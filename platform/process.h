#pragma once
// Child programs (the editor, the operator's shell, the print spooler), started
// with an argument vector and waited for. Nothing is ever handed to a shell to
// parse: each argument reaches the child exactly as given.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_code.h"

// The program a name stands for: the name itself when it holds a "/", otherwise
// the first executable file of that name in the directories of PATH.
std::optional<std::string> find_program(std::string_view name);

// The editors to try when neither "editeur" nor VISUAL or EDITOR names one
// that is there, in order: the system's own plain editors.
std::vector<std::string> fallback_editors();

enum class ChildOutput {
    // The child shares the terminal: standard streams, interrupt and quit keys.
    terminal,
    // Standard input from /dev/null; standard output and error captured.
    captured,
};

// Whether a child started, and if not, why, in terms a caller can act on.
enum class ChildStart {
    ran,
    // No such program, or none that can be run: what was asked for is wrong.
    unusable,
    // The system had no memory or no process to spare: nothing asked for is wrong.
    out_of_memory,
    out_of_processes,
};

struct ChildRun {
    ChildStart start = ChildStart::ran;
    std::string output;  // what it wrote, when captured (the first few kilobytes)
};

constexpr bool lacks_resources(ChildStart start) {
    return start == ChildStart::out_of_memory || start == ChildStart::out_of_processes;
}

// The failure a child that could not start stands for where that is an error:
// out_of_memory when memory was short, illegal_function_call otherwise.
constexpr ErrorCode start_failure(ChildStart start) {
    return start == ChildStart::out_of_memory ? ErrorCode::out_of_memory : ErrorCode::illegal_function_call;
}

// Starts arguments[0] (looked up on PATH when it holds no "/") with the
// program's environment and waits until it has ended. Its exit status is not
// looked at.
ChildRun run_child(const std::vector<std::string>& arguments, ChildOutput output);
