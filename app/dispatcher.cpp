#include "app/dispatcher.h"

#include <variant>

#include "app/error_report.h"
#include "app/help_panels.h"
#include "app/program_state.h"
#include "platform/error_code.h"
#include "platform/outcome.h"

namespace {

using Outcome = std::variant<std::monostate, Failure, Abandon, ShowHelp>;

Outcome attempt(const std::function<void()>& step) {
    try {
        step();
    } catch (const Failure& failure) {
        return failure;
    } catch (const Abandon& abandon) {
        return abandon;
    } catch (const ShowHelp& help) {
        return help;
    }
    return std::monostate{};
}

void handle_failure(ProgramState& state, Failure failure) {
    // The probe keeps its own failures; one that reaches here while the probe
    // handler is armed comes from a later step, and goes to the handler that
    // was in force before the probe.
    state.error_trap.operation_left();
    switch (state.error_trap.armed()) {
    case Handler::general:
        report_failure(state, failure.code);
        break;
    case Handler::startup:
    case Handler::existence_probe:
        break;
    }
}

void handle(ProgramState& state, const Outcome& outcome) {
    if (const Failure* failure = std::get_if<Failure>(&outcome)) {
        handle_failure(state, *failure);
    } else if (std::holds_alternative<Abandon>(outcome)) {
        state.close_everything();
        state.error_trap.operation_left();
        state.screen.set_colours(black_on_cyan);
        state.screen.clear();
    } else if (std::holds_alternative<ShowHelp>(outcome)) {
        state.close_everything();
        state.error_trap.operation_left();
        show_help_panel(state);
    }
}

}  // namespace

void dispatch(ProgramState& state, const std::function<void()>& step) {
    Outcome outcome = attempt(step);
    while (!std::holds_alternative<std::monostate>(outcome)) {
        const Outcome current = outcome;
        outcome = attempt([&] { handle(state, current); });
    }
}
