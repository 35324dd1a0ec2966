#pragma once
// A program state on fakes as the menu leaves it for a PC exchange: COM1 chosen,
// the function keys enabled, white on black in force. The simulated COM1 is the
// other PC's end of the cable.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "app/dispatcher.h"
#include "app/program_state.h"
#include "platform/error_code.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_state.h"

inline constexpr Colours white_on_black{15, 0};
inline constexpr Colours black_on_cyan{0, 11};

class PcLinkTest : public ::testing::Test {
protected:
    PcLinkTest() {
        t.state.settings = CommSettings{"4800", "COM1"};
        t.keyboard.enable_function_keys();
        t.screen.set_colours(15, 0);
    }

    // Runs the operation up to what it throws: the code of a failure (everything
    // then closed, as the general handler does), or nothing when it ran to its end.
    std::optional<ErrorCode> run(void (*operation)(ProgramState&)) {
        try {
            operation(t.state);
        } catch (const Failure& failure) {
            t.state.close_everything();
            return failure.code;
        }
        return std::nullopt;
    }

    // Runs the operation as the menu does, its report or F1 included.
    void dispatch_operation(void (*operation)(ProgramState&)) {
        dispatch(t.state, [this, operation] { operation(t.state); });
    }

    // The whole screen model as it stands at a time of the timeline, for what an
    // operation shows before it clears the screen at its end. A look that the
    // operation never waited long enough to take fails the test.
    const TextScreen& screen_at(Millis time) {
        TextScreen& seen = snapshots_.emplace_back();
        t.events.at(time, [this, &seen] {
            seen = t.screen;
            ++snapshots_taken_;
        });
        return seen;
    }

    void TearDown() override { EXPECT_EQ(snapshots_taken_, snapshots_.size()) << "a look at the screen was not taken"; }

    // A screen row: the text (UTF-8) at a column, blanks elsewhere.
    static std::string row_of(std::string_view text, int column = 1) {
        int glyphs = column - 1;
        for (char c : text)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++glyphs;
        return std::string(static_cast<std::size_t>(column - 1), ' ') + std::string(text) +
               std::string(static_cast<std::size_t>(TextScreen::columns - glyphs), ' ');
    }

    static bool row_in(const TextScreen& screen, int row, Colours colours) {
        for (int column = 1; column <= TextScreen::columns; ++column)
            if (screen.at(row, column).colours != colours) return false;
        return true;
    }

    TempDir dir;
    TestState t;
    SimulatedPort& com1 = t.ports.port(1);

private:
    std::deque<TextScreen> snapshots_;
    std::size_t snapshots_taken_ = 0;
};
