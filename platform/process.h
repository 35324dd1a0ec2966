#pragma once
// Child programs (the editor, the operator's shell, the print spooler), started
// with an argument vector and waited for. Nothing is ever handed to a shell to
// parse: each argument reaches the child exactly as given.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program a name stands for: the name itself when it holds a "/", otherwise
// the first executable file of that name in the directories of PATH.
std::optional<std::string> find_program(std::string_view name);

enum class ChildOutput {
    // The child shares the terminal: standard streams, interrupt and quit keys.
    terminal,
    // Standard input from /dev/null; standard output and error captured.
    captured,
};

struct ChildRun {
    int start_error = 0;  // 0 when the child ran, otherwise why it could not start
    std::string output;   // what it wrote, when captured (the first few kilobytes)
};

// Starts arguments[0] (looked up on PATH when it holds no "/") with the
// program's environment and waits until it has ended. Its exit status is not
// looked at.
ChildRun run_child(const std::vector<std::string>& arguments, ChildOutput output);
