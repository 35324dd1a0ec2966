#include "app/dispatcher.h"

#include <variant>

#include "app/error_report.h"
#include "app/help_panels.h"
#include "app/program_state.h"
#include "app/transfer_journal.h"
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

// What ended the operation ends its transfer's entry, at once: the report and
// the help panel that follow are no part of the transfer.
void end_transfer_by(ProgramState& state, const Outcome& outcome) {
    if (const Failure* failure = std::get_if<Failure>(&outcome))
        end_transfer_failed(state, failure->code);
    else if (std::holds_alternative<Abandon>(outcome))
        end_transfer_left(state, "F1");
    else if (std::holds_alternative<ShowHelp>(outcome))
        end_transfer_left(state, "F2");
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
    Outcome outcome;
    try {
        outcome = attempt(step);
    } catch (const ExitProgram& exit) {
        // A signal in mid-transfer: what was done so far is recorded before
        // the program ends.
        end_transfer_exiting(state, exit.status);
        throw;
    }
    end_transfer_by(state, outcome);
    while (!std::holds_alternative<std::monostate>(outcome)) {
        const Outcome current = outcome;
        outcome = attempt([&] { handle(state, current); });
    }
    tell_journal_failure(state);
}
