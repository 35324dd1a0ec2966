// Choosing the port and the speed from the main screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/operations.h"
#include "platform/error_code.h"
#include "platform/outcome.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_state.h"

namespace {

// Begins with a comma because the tests put it straight after the speed: "COM1:9600" plus this
// tail is the whole line setting.
constexpr const char* cnc_options = ",e,7,1,asc,rb16384,rs,cs100,cd100,ds100";

// Each test runs one operation against a simulated screen, clock and keyboard. The operations are
// not handed dir, yet config.dat is read back through it, so the directory must be in place before
// they run. state refers into t and has to be declared after it.
class SelectionTest : public ::testing::Test {
protected:
    TempDir dir;
    TestState t;
    ProgramState& state = t.state;

    void SetUp() override {
        // The speed comes first and the port second, the same order as the two lines of
        // config.dat.
        state.settings = {"9600", "COM1"};
        state.cnc_line_settings = std::string("COM1:9600") + cnc_options;
        // The menu calls the operations with its highlight colours in force.
        t.screen.set_colours(white_on_black);
    }

    Colours colours_at(int row, int column) const { return t.screen.at(row, column).colours; }
};

TEST_F(SelectionTest, ChoosePortIgnoresEveryKeyButOneAndTwo) {
    std::string hint_while_waiting;
    // Runs at 0 ms, before the first key at 1 ms, so it sees the hint while choose_port is still
    // waiting.
    t.events.at(0, [&] { hint_while_waiting = t.screen.text(19, 50, 19); });
    // The keys come one per millisecond: the five ignored ones at 1 to 5 ms, "2" at 6 ms and "1"
    // at 7 ms. The last is there to be left over, which the idle check relies on.
    t.events.press_at(1, {Key::of('x'), keys::down, keys::enter, Key::of('3'), keys::f2, Key::of('2'), Key::of('1')});
    choose_port(state);
    EXPECT_EQ(hint_while_waiting, "(COM1-> 1 COM2-> 2)");
    EXPECT_EQ(state.settings.port_name, "COM2");
    EXPECT_EQ(dir.read("config.dat"), "\"9600\"\r\n\"COM2\"\r\n");
    EXPECT_EQ(state.cnc_line_settings, std::string("COM2:9600") + cnc_options);
    EXPECT_FALSE(t.events.idle());  // it stopped reading keys at the "2"
}

TEST_F(SelectionTest, ChoosePortRedrawsItsFieldInTheNormalColours) {
    t.events.type("1");
    choose_port(state);
    // The field runs from column 45 to 74: four columns of name and 26 blanks, which also wipe the
    // hint that stood from column 50.
    EXPECT_EQ(t.screen.text(19, 45, 30), "COM1" + std::string(26, ' '));
    for (int column = 45; column <= 74; ++column) EXPECT_EQ(colours_at(19, column), black_on_cyan) << column;
    // The current colours must change back too, since SetUp left white on black in force and later
    // writing would use it.
    EXPECT_EQ(t.screen.colours(), black_on_cyan);
}

TEST_F(SelectionTest, ChoosePortWithoutASpeedWritesAnEmptyFirstLine) {
    // Neither a speed nor a port is known, as when there is no config.dat to read.
    state.settings = {};
    state.cnc_line_settings.clear();
    t.events.type("1");
    choose_port(state);
    // The unknown speed still takes its line, so the port stays on the second one, where start-up
    // looks for it.
    EXPECT_EQ(dir.read("config.dat"), "\"\"\r\n\"COM1\"\r\n");
    EXPECT_EQ(state.cnc_line_settings, std::string("COM1:") + cnc_options);
}

TEST_F(SelectionTest, F1DuringChoosePortLeavesEverythingUnchanged) {
    // The fixture does not turn these keys on, whereas run_program does so itself before the menu.
    t.keyboard.enable_function_keys();
    t.events.press_at(5, {keys::f1});
    // Abandon leaves choose_port before the new port is stored or the file is written.
    EXPECT_THROW(choose_port(state), Abandon);
    EXPECT_EQ(state.settings.port_name, "COM1");
    EXPECT_FALSE(dir.exists("config.dat"));
}

struct SpeedCase {
    const char* keys;  // ' ' space, '>' right arrow, '\r' Enter
    const char* speed;
};

// The settings hold 9600, but the cycle ignores that and begins at index 0. The result is the
// number of spaces modulo six: seven spaces give index 1, which is 600.
TEST_F(SelectionTest, TheSpeedCycleAlwaysStartsAt300) {
    const SpeedCase cases[] = {
        {"\r", "300"},
        {" \r", "600"},
        {"  \r", "1200"},
        {"   \r", "2400"},
        {"    \r", "4800"},
        {"     \r", "9600"},
        {"      \r", "300"},  // six spaces come back round
        {"       \r", "600"},
        {" x>5 \r", "1200"},  // other keys leave the index where it is
    };
    for (auto [presses, speed] : cases) {
        // A new directory and a new state for each case, so a config.dat or a speed left by the
        // case before cannot satisfy the checks. The new clock also starts at 0, as at does.
        TempDir case_dir;
        TestState local;
        local.state.settings = {"9600", "COM2"};
        Millis at = 0;
        for (const char* c = presses; *c; ++c)
            local.events.press_at(at++, {*c == '>' ? keys::right : Key::of(static_cast<unsigned char>(*c))});
        choose_speed(local.state);
        EXPECT_EQ(local.state.settings.speed_text, speed) << presses;
        EXPECT_EQ(case_dir.read("config.dat"), "\"" + std::string(speed) + "\"\r\n\"COM2\"\r\n") << presses;
        EXPECT_EQ(local.state.cnc_line_settings, "COM2:" + std::string(speed) + cnc_options) << presses;
    }
}

TEST_F(SelectionTest, ChooseSpeedShowsEachStepInTheHighlightColours) {
    std::vector<std::string> shown;
    // The samples at 0, 2 and 4 ms fall between the keys at 1 and 3 ms: before any key, after the
    // space, and after the "a" that must change nothing.
    t.events.at(0, [&] { shown.push_back(t.screen.text(18, 45, 4)); });
    t.events.press_at(1, {keys::space});
    t.events.at(2, [&] { shown.push_back(t.screen.text(18, 45, 4)); });
    t.events.press_at(3, {Key::of('a')});
    t.events.at(4, [&] { shown.push_back(t.screen.text(18, 45, 4)); });
    // Two more spaces go from 600 through 1200 to 2400, and Enter at 7 ms takes it.
    t.events.press_at(5, {keys::space, keys::space, keys::enter});
    std::string hint;
    Colours hint_colours;
    t.events.at(1, [&] {
        hint = t.screen.text(18, 55, 21);
        hint_colours = colours_at(18, 55);
    });
    choose_speed(state);
    // text counts columns, not bytes: the hint fills 21 columns, though its two line-drawing
    // characters take three bytes each in UTF-8.
    EXPECT_EQ(hint, "(barre espace et <─┘)");
    EXPECT_EQ(hint_colours, white_on_black);
    EXPECT_EQ(shown, (std::vector<std::string>{"300 ", "600 ", "600 "}));
    // Once chosen: the speed in the normal colours, the hint gone.
    EXPECT_EQ(t.screen.text(18, 45, 4), "2400");
    EXPECT_EQ(colours_at(18, 45), black_on_cyan);
    EXPECT_EQ(t.screen.text(18, 55, 25), std::string(25, ' '));
    for (int column = 55; column <= 79; ++column) EXPECT_EQ(colours_at(18, column), black_on_cyan) << column;
}

TEST_F(SelectionTest, ChooseSpeedWithoutAPortWritesAnEmptySecondLine) {
    state.settings = {"", ""};
    t.events.press({keys::space, keys::enter});
    choose_speed(state);
    EXPECT_EQ(dir.read("config.dat"), "\"600\"\r\n\"\"\r\n");
    EXPECT_EQ(state.cnc_line_settings, std::string(":600") + cnc_options);
    // The line is built without a check on the port. The lack of a name before the colon only
    // shows when the channel is opened.
    EXPECT_THROW(state.channel.open_serial(state.cnc_line_settings, Direction::input), Failure);
}

TEST_F(SelectionTest, F1DuringChooseSpeedKeepsTheFileAndTheLineSettings) {
    t.keyboard.enable_function_keys();
    t.events.press({keys::space});
    // At 10 ms the space has already been handled, so F1 arrives with 600 on the screen and not
    // yet confirmed.
    t.events.press_at(10, {keys::f1});
    EXPECT_THROW(choose_speed(state), Abandon);
    // Each space stores the speed in memory at once, while the file and the line settings wait for
    // Enter.
    EXPECT_EQ(state.settings.speed_text, "600");  // what the screen shows
    EXPECT_FALSE(dir.exists("config.dat"));
    EXPECT_EQ(state.cnc_line_settings, std::string("COM1:9600") + cnc_options);
}

TEST_F(SelectionTest, AFailedRewriteGoesToTheHandlerWithTheNewValueInMemory) {
    std::filesystem::create_directory(dir.path() / "config.dat");  // cannot be written as a file
    t.events.type("2");
    // Caught by hand rather than with EXPECT_THROW, to look at the code. Which code it is does not
    // matter here, only that a Failure came.
    std::optional<ErrorCode> failed;
    try {
        choose_port(state);
    } catch (const Failure& failure) {
        failed = failure.code;
    }
    EXPECT_TRUE(failed.has_value());
    EXPECT_EQ(state.settings.port_name, "COM2");
    // This fixes the order of the steps: the port in memory first, then the file, then the line
    // settings. A failed write therefore leaves the old COM1 line in place beside the new COM2.
    EXPECT_EQ(state.cnc_line_settings, std::string("COM1:9600") + cnc_options);
}

}  // namespace
