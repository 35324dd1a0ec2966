#pragma once
// Runs one step of the menu (a key loop and the operation it starts) and turns
// what it threw into what happens next: a Failure goes to the handler that the
// error trap holds, F1 leaves for the menu, F2 shows the help panel. A report
// or a panel cut short by another function key is handled in the same loop, so
// the stack never grows with the number of operations run. ExitProgram passes.
#include <functional>

class ProgramState;

void dispatch(ProgramState& state, const std::function<void()>& step);
