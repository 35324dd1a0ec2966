#pragma once
// A program state on fakes as the menu leaves it for a PC exchange: COM1 chosen,
// the function keys enabled, white on black in force. The simulated COM1 is the
// other PC's end of the cable.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/dispatcher.h"
#include "app/program_state.h"
#include "platform/error_code.h"
#include "tests/support/operation_runner.h"
#include "tests/support/screen_checks.h"
#include "tests/support/screen_looks.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_state.h"

class PcLinkTest : public ::testing::Test {
protected:
    PcLinkTest() {
        t.state.settings = CommSettings{"4800", "COM1"};
        t.keyboard.enable_function_keys();
        t.screen.set_colours(white_on_black);
    }

    std::optional<ErrorCode> run(void (*operation)(ProgramState&)) { return run_operation(t.state, operation); }

    // Runs the operation as the menu does, its report or F1 included.
    void dispatch_operation(void (*operation)(ProgramState&)) {
        dispatch(t.state, [this, operation] { operation(t.state); });
    }

    const TextScreen& screen_at(Millis time) { return looks_.at(time); }
    void TearDown() override { EXPECT_TRUE(looks_.all_taken()) << "a look at the screen was not taken"; }

    static bool row_in(const TextScreen& screen, int row, Colours colours) {
        for (int column = 1; column <= TextScreen::columns; ++column)
            if (screen.at(row, column).colours != colours) return false;
        return true;
    }

    TempDir dir;
    TestState t;
    SimulatedPort& com1 = t.ports.port(1);

private:
    ScreenLooks looks_{t.events, t.screen};
};
