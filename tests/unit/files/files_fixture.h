#pragma once
// A program state on fakes in a fresh current directory, as the menu leaves it
// for a files operation: the function keys enabled, white on black in force,
// and stand-ins for every child program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_state.h"
#include "platform/error_code.h"
#include "tests/support/failure_of.h"
#include "tests/support/operation_runner.h"
#include "tests/support/scoped_env.h"
#include "tests/support/screen_checks.h"
#include "tests/support/screen_looks.h"
#include "tests/support/stand_ins.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_state.h"

class FilesTest : public ::testing::Test {
protected:
    FilesTest()
        : programs_(dir.path() / ".fixture/bin"),
          comspec_("COMSPEC", std::nullopt),
          shell_("SHELL", std::nullopt),
          visual_("VISUAL", std::nullopt),
          editor_("EDITOR", std::nullopt),
          printer_("NAVETTE_PRN", std::nullopt),
          drive_a_("NAVETTE_DRIVE_A", floppy('a').string()),
          drive_b_("NAVETTE_DRIVE_B", floppy('b').string()) {
        std::filesystem::create_directories(floppy('a'));
        std::filesystem::create_directories(floppy('b'));
        t.keyboard.enable_function_keys();
        t.screen.set_colours(white_on_black);
    }

    std::filesystem::path stand_in(const std::string& name, const std::string& body = "") {
        return programs_.stand_in(name, body);
    }
    std::optional<std::vector<std::string>> arguments_of(const std::string& name) const {
        return programs_.arguments_of(name);
    }

    const TextScreen& screen_at(Millis time) { return looks_.at(time); }
    void TearDown() override { EXPECT_TRUE(looks_.all_taken()) << "a look at the screen was not taken"; }

    // The drives' directories; their names hold a dot, so that no listing of
    // the current directory shows them.
    std::filesystem::path floppy(char drive) const { return dir.path() / ".fixture" / (drive == 'a' ? "floppy-a" : "floppy-b"); }
    const std::filesystem::path& bin() const { return programs_.bin(); }

    TempDir dir;
    TestState t;

private:
    StandIns programs_;
    ScopedEnv comspec_, shell_, visual_, editor_, printer_, drive_a_, drive_b_;
    ScreenLooks looks_{t.events, t.screen};
};
