#pragma once
// A program state on fakes, set up as the menu leaves it for a CNC exchange:
// COM1 at 9600 bit/s in "config.dat", the function keys enabled, 15/0 in force.
// The simulated COM1 is the controller's end of the cable; what a COPY writes
// to the port goes through it like every other byte.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/config.h"
#include "app/program_state.h"
#include "platform/cp850.h"
#include "platform/error_code.h"
#include "tests/support/operation_runner.h"
#include "tests/support/screen_checks.h"
#include "tests/support/screen_looks.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_state.h"

class CncTest : public ::testing::Test {
protected:
    CncTest() {
        configure("9600", "COM1");
        t.keyboard.enable_function_keys();
        t.screen.set_colours(white_on_black);
    }

    void configure(std::string speed, std::string port) {
        t.state.settings = CommSettings{std::move(speed), std::move(port)};
        t.state.cnc_line_settings = compose_cnc_line_settings(t.state.settings);
    }

    // Runs an operation as the menu's dispatcher would, up to what it throws.
    std::optional<ErrorCode> run(void (*operation)(ProgramState&)) { return run_operation(t.state, operation); }

    // The whole screen as it stands at a time of the timeline.
    const TextScreen& screen_at(Millis time) { return looks_.at(time); }
    void TearDown() override { EXPECT_TRUE(looks_.all_taken()) << "a look at the screen was not taken"; }

    TempDir dir;
    TestState t;
    SimulatedPort& com1 = t.ports.port(1);

private:
    ScreenLooks looks_{t.events, t.screen};
};

// Equal byte strings; on a difference, where it starts and the sizes, rather
// than kilobytes of binary.
inline ::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected; they differ from offset " << at;
}

