/*
 * Runs the whole program from its start to the menu and checks what it leaves on the screen and in
 * the state for different contents of config.dat. run_program reads the file, draws the main
 * screen and waits for a key; with none scripted, the simulated wait throws Stalled, which the
 * tests take as having reached the menu. Only then are the screen and the state examined. The quit
 * test scripts its keys instead and expects ExitProgram.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/program.h"
#include "platform/cp850.h"
#include "platform/outcome.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_state.h"
#include "tests/support/screen_checks.h"

namespace {

// Outside bytes as the screen shows them.
std::string glyphs(std::string_view bytes) {
    std::u32string shown;
    // Without the cast a byte such as 0xff would be negative where char is signed, and would not
    // select its glyph. Each byte gives one glyph, so column counts are kept.
    for (char byte : bytes) shown += cp850_glyph(static_cast<unsigned char>(byte));
    return encode_utf8(shown);
}

// The references point into t, so what the program drew and stored can still be read after the
// exception has ended it.
class StartUp : public ::testing::Test {
protected:
    // Runs the program until it waits at the menu with no key to come.
    void start() { EXPECT_THROW(run_program(state), Stalled); }

    TempDir dir;
    TestState t;
    ProgramState& state = t.state;
    TextScreen& screen = t.screen;
};

TEST_F(StartUp, WithoutConfigTheMainScreenShowsNoSettings) {
    // Old text is put on a row the menu leaves blank, so the blank row afterwards shows that
    // start-up cleared it.
    screen.move_to(10, 1);
    screen.write("terminal junk");
    start();
    EXPECT_EQ(screen.row_text(10), blank_text(80));
    EXPECT_TRUE(span_has_colours(screen, 10, 1, 80, black_on_cyan));
    EXPECT_EQ(screen.text(2, 22, 36), "║             NAVETTE              ║");
    // The highlight starts on the port entry, whose 27-column label covers columns 13 to 39 of row
    // 19.
    EXPECT_EQ(state.menu_row, 19);
    EXPECT_EQ(state.current_label, "  PORT DE COMMUNICATION    ");
    EXPECT_TRUE(span_has_colours(screen, 19, 13, 27, white_on_black));
    // Columns 40 to 80: ten blanks, "bauds" at 50 to 54, then 26 blanks. The unit is drawn even
    // when no speed is known.
    EXPECT_EQ(screen.text(18, 40, 41), blank_text(10) + "bauds" + blank_text(26));
    EXPECT_EQ(screen.text(19, 40, 41), blank_text(41));
    EXPECT_TRUE(state.cnc_line_settings.empty());
    EXPECT_EQ(state.error_trap.armed(), Handler::startup);
    EXPECT_TRUE(t.keyboard.function_keys_enabled());
    EXPECT_FALSE(dir.exists("config.dat"));
    // Row 22 is the error row, so a missing file is not reported.
    EXPECT_EQ(screen.row_text(22), blank_text(80));
}

// The texts are std::string because one case holds NUL bytes, at which a plain C string would end.
struct StartCase {
    const char* name;
    std::string bytes;
    std::string speed_shown;  // columns 45 to 49 of row 18
    std::string port_shown;   // columns 45 to 48 of row 19
    std::string cnc_line_settings;
};

TEST_F(StartUp, ReadsConfigSilently) {
    const std::string options = ",e,7,1,asc,rb16384,rs,cs100,cd100,ds100";
    // A missing second line leaves the line settings empty, but an empty quoted one still builds
    // ":300" and the options. In the binary case the comma parts the two values: three bytes of
    // speed, padded to five columns, and four of port.
    const StartCase cases[] = {
        {"written form", "\"9600\"\r\n\"COM1\"\r\n", "9600 ", "COM1", "COM1:9600" + options},
        {"one line", "\"2400\"\r\n", "2400 ", "    ", ""},
        {"empty", "", "     ", "    ", ""},
        {"empty port", "\"300\"\r\n\"\"\r\n", "300  ", "    ", ":300" + options},
        {"CTRL+Z first", "\x1a", "     ", "    ", ""},
        {"binary", std::string("\0\x01\xff,\x1b[2J\r\n", 10), std::string("\0\x01\xff  ", 5), "\x1b[2J",
         "\x1b[2J:" + std::string("\0\x01\xff", 3) + options},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own state, since a run ends at the menu with its settings loaded.
        // The directory is shared and config.dat is written anew.
        TestState fresh;
        dir.write("config.dat", c.bytes);
        EXPECT_THROW(run_program(fresh.state), Stalled);
        EXPECT_EQ(fresh.state.cnc_line_settings, c.cnc_line_settings);
        EXPECT_EQ(fresh.screen.row_text(22), blank_text(80));
        EXPECT_EQ(fresh.screen.text(18, 45, 5), glyphs(c.speed_shown));
        EXPECT_EQ(fresh.screen.text(18, 50, 5), "bauds");
        EXPECT_EQ(fresh.screen.text(19, 45, 4), glyphs(c.port_shown));
        EXPECT_EQ(fresh.state.error_trap.armed(), Handler::startup);
    }
}

TEST_F(StartUp, ShowsTheSettingsOfTheFile) {
    dir.write("config.dat", "\"4800\"\r\n\"COM2\"\r\n");
    start();
    EXPECT_EQ(screen.text(18, 45, 10), "4800 bauds");
    EXPECT_EQ(screen.text(19, 45, 5), "COM2 ");
}

TEST_F(StartUp, DirectoryNamedConfigIsIgnoredSilently) {
    // The name exists but cannot be read as a file, and start-up treats that like having no file.
    std::filesystem::create_directory(dir.path() / "config.dat");
    start();
    EXPECT_TRUE(state.cnc_line_settings.empty());
    EXPECT_EQ(screen.text(18, 45, 10), "     bauds");
}

TEST_F(StartUp, QuitEndsTheProgramWithStatus0) {
    // Down moves from the port entry to the quit entry and Enter chooses it; the "O" at 10 ms
    // answers the confirmation.
    t.events.press({keys::down, keys::enter});
    t.events.type_at(10, "O");
    try {
        run_program(state);
        // Reached only if run_program returns normally. Any other exception, Stalled included,
        // escapes and fails the test as well.
        FAIL() << "the program goes on";
    } catch (const ExitProgram& exit) {
        EXPECT_EQ(exit.status, 0);
    }
    // Row 2 held the title, so this shows the main screen was cleared on the way out.
    EXPECT_EQ(screen.row_text(2), blank_text(80));
    EXPECT_TRUE(span_has_colours(screen, 2, 1, 80, white_on_black));
}

}  // namespace
