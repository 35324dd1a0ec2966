/*
 * Checks how the two settings are loaded from and saved to config.dat, and how the line string is
 * composed from them. Each fixture test runs in a fresh current directory, so the relative name
 * config.dat reaches the file the test itself put there. A load fills the settings item by item
 * and composes the line only when both have been read, so a failed load can leave a speed but no
 * line string. A failed save leaves the line string as it was.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/config.h"
#include "platform/error_code.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_state.h"

namespace {

// Starts with a comma because it is joined straight onto the speed text.
const std::string cnc_options = ",e,7,1,asc,rb16384,rs,cs100,cd100,ds100";

struct LoadCase {
    const char* name;
    std::string bytes;
    std::string speed_text;
    std::string port_name;
    // False expects the load to fail with input_past_end and to leave the line settings empty.
    bool composed;
};

class ConfigFile : public ::testing::Test {
protected:
    // Declared before the state, so it is destroyed after it: a file the state still holds is
    // closed before the directory is removed.
    TempDir dir;
    TestState t;
    ProgramState& state = t.state;
};

TEST_F(ConfigFile, LoadReadsEveryForm) {
    // With bare LF line ends the two lines run together: an unquoted item drops the LF inside it,
    // so the first item is 9600COM1, no second one is left and the load fails.
    const LoadCase cases[] = {
        {"written form", "\"9600\"\r\n\"COM1\"\r\n", "9600", "COM1", true},
        {"unquoted on two lines", "9600\r\nCOM1\r\n", "9600", "COM1", true},
        {"unquoted without final line end", "9600\r\nCOM1", "9600", "COM1", true},
        {"both on one line", "9600,COM1\r\n", "9600", "COM1", true},
        {"both quoted on one line", "\"9600\",\"COM1\"\r\n", "9600", "COM1", true},
        {"leading blanks", "   9600\r\n\t COM1\r\n", "9600", "COM1", true},
        {"trailing spaces of unquoted values", "9600  \r\nCOM1   \r\n", "9600", "COM1", true},
        {"quoted keeps trailing spaces", "\"9600 \"\r\n\" COM1\"\r\n", "9600 ", " COM1", true},
        {"LF line ends", "9600\nCOM1\n", "9600COM1", "", false},
        {"empty second value", "\"9600\"\r\n\"\"\r\n", "9600", "", true},
        {"empty first line", "\r\nCOM1\r\n", "", "COM1", true},
        {"out-of-list values", "19200\r\nCOM3\r\n", "19200", "COM3", true},
        {"CTRL+Z after the values", "\"9600\"\r\n\"COM1\"\r\n\x1a garbage", "9600", "COM1", true},
        {"CTRL+Z before the second value", "\"9600\"\r\n\x1a\"COM1\"\r\n", "9600", "", false},
        {"CTRL+Z first", "\x1a\"9600\"\r\n\"COM1\"\r\n", "", "", false},
        {"one line", "\"9600\"\r\n", "9600", "", false},
        {"empty file", "", "", "", false},
        {"binary bytes", std::string("\xff\xfe\x01\x02\r\x80\x90", 7), "\xff\xfe\x01\x02", "\x80\x90", true},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("config.dat", c.bytes);
        // Emptied for each case, or a value from the case before could hide one that this load did
        // not read.
        state.settings = {};
        state.cnc_line_settings.clear();
        if (c.composed) {
            load_config(state);
        } else {
            try {
                load_config(state);
                // ADD_FAILURE lets the loop go on, where FAIL would return and skip the remaining
                // cases.
                ADD_FAILURE() << "no failure";
            } catch (const Failure& failure) {
                EXPECT_EQ(failure.code, ErrorCode::input_past_end);
            }
        }
        // Checked after a failure too: a file with the single line "9600" leaves the speed at 9600
        // and the port empty.
        EXPECT_EQ(state.settings.speed_text, c.speed_text);
        EXPECT_EQ(state.settings.port_name, c.port_name);
        // The file holds the speed first, but the line string starts with the port.
        EXPECT_EQ(state.cnc_line_settings, c.composed ? c.port_name + ":" + c.speed_text + cnc_options : "");
    }
}

TEST_F(ConfigFile, MissingFileFailsWithFileNotFound) {
    try {
        load_config(state);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, ErrorCode::file_not_found);
    }
    EXPECT_EQ(state.settings, (CommSettings{}));
    EXPECT_TRUE(state.cnc_line_settings.empty());
    // A load that finds no file must not create one.
    EXPECT_FALSE(dir.exists("config.dat"));
}

TEST_F(ConfigFile, DirectoryOfThatNameFails) {
    std::filesystem::create_directory(dir.path() / "config.dat");
    EXPECT_THROW(load_config(state), Failure);
    EXPECT_TRUE(state.cnc_line_settings.empty());
}

#ifndef _WIN32  // Windows has no named pipes among its files
// A plain blocking open of a pipe for reading waits until a writer comes, which would hang here.
// The load must return at once and see the end of the data, as with an empty file.
TEST_F(ConfigFile, APipeOfThatNameWithNoWriterReadsAsEmptyAtOnce) {
    ASSERT_EQ(::mkfifo((dir.path() / "config.dat").c_str(), 0600), 0);
    try {
        load_config(state);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, ErrorCode::input_past_end);
    }
    EXPECT_TRUE(state.cnc_line_settings.empty());
}
#endif

TEST_F(ConfigFile, MegabyteLineIsRead) {
    std::string speed(1 << 20, '9');
    dir.write("config.dat", speed + "\r\nCOM2\r\n");
    load_config(state);
    EXPECT_EQ(state.settings.speed_text, speed);
    EXPECT_EQ(state.settings.port_name, "COM2");
}

TEST_F(ConfigFile, NulBytesEverywhereDoNotStopTheReader) {
    dir.write("config.dat", std::string(100'000, '\0'));
    // All the NUL bytes make up one unquoted item, which becomes the speed; the load then fails
    // because there is no second item.
    EXPECT_THROW(load_config(state), Failure);
    EXPECT_EQ(state.settings.speed_text, std::string(100'000, '\0'));
    EXPECT_EQ(state.cnc_line_settings, "");
}

struct SaveCase {
    CommSettings settings;
    std::string bytes;
};

TEST_F(ConfigFile, SaveWritesTheTwoQuotedLines) {
    const SaveCase cases[] = {
        {{"9600", "COM1"}, "\"9600\"\r\n\"COM1\"\r\n"},
        {{"300", ""}, "\"300\"\r\n\"\"\r\n"},
        {{"", "COM2"}, "\"\"\r\n\"COM2\"\r\n"},
        {{"", ""}, "\"\"\r\n\"\"\r\n"},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Longer than any of the saved forms, so old bytes would show after the new ones if the
        // save did not cut the file.
        dir.write("config.dat", "\"19200\"\r\n\"COM3\"\r\nand a much longer tail that must go\r\n");
        state.settings = c.settings;
        save_settings(state);
        EXPECT_EQ(dir.read("config.dat"), c.bytes);
        EXPECT_EQ(state.cnc_line_settings, c.settings.port_name + ":" + c.settings.speed_text + cnc_options);
    }
}

TEST_F(ConfigFile, SavedFileReadsBack) {
    state.settings = {"4800", "COM2"};
    save_settings(state);
    // Emptied so that the values checked below can come only from the file.
    state.settings = {};
    load_config(state);
    EXPECT_EQ(state.settings, (CommSettings{"4800", "COM2"}));
    EXPECT_EQ(state.cnc_line_settings, "COM2:4800" + cnc_options);
}

TEST_F(ConfigFile, FailedSaveKeepsTheLineSettings) {
    state.cnc_line_settings = "COM1:9600" + cnc_options;
    // A directory of that name makes the write fail.
    std::filesystem::create_directory(dir.path() / "config.dat");
    state.settings = {"1200", "COM2"};
    EXPECT_THROW(save_settings(state), Failure);
    EXPECT_EQ(state.settings, (CommSettings{"1200", "COM2"}));
    // The settings already hold the new values, but the line string still describes the old ones,
    // as it changes only once the file is written.
    EXPECT_EQ(state.cnc_line_settings, "COM1:9600" + cnc_options);
}

TEST(ComposeCncLineSettings, JoinsPortSpeedAndOptions) {
    EXPECT_EQ(compose_cnc_line_settings({"9600", "COM1"}), "COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100");
    // An empty port is not refused; the line then starts with the colon.
    EXPECT_EQ(compose_cnc_line_settings({"9600", ""}), ":9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100");
}

}  // namespace
