#pragma once
// A program state on fakes in a fresh current directory, as the menu leaves it
// for a files operation: the function keys enabled, white on black in force.
// Child programs are stand-in scripts of the test's own bin directory, which
// is the whole PATH, so no real editor, shell or spooler ever runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "tests/support/temp_dir.h"
#include "tests/support/test_state.h"

class FilesTest : public ::testing::Test {
protected:
    FilesTest()
        : bin_(dir.path() / ".fixture/bin"),
          path_("PATH", bin_.string()),
          comspec_("COMSPEC", std::nullopt),
          shell_("SHELL", std::nullopt),
          visual_("VISUAL", std::nullopt),
          editor_("EDITOR", std::nullopt),
          printer_("NAVETTE_PRN", std::nullopt),
          drive_a_("NAVETTE_DRIVE_A", floppy('a').string()),
          drive_b_("NAVETTE_DRIVE_B", floppy('b').string()) {
        std::filesystem::create_directories(bin_);
        std::filesystem::create_directories(floppy('a'));
        std::filesystem::create_directories(floppy('b'));
        t.keyboard.enable_function_keys();
        t.screen.set_colours(white_on_black);
    }

    // A stand-in program on PATH: a shell script that writes each of its
    // arguments on its own line into <name>.args, then does what body says.
    std::filesystem::path stand_in(const std::string& name, const std::string& body = "") {
        const auto path = bin_ / name;
        std::ofstream script(path);
        script << "#!/bin/sh\n"
               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (bin_ / (name + ".args")).string()
               << "'\n"
               << body << "\n";
        script.close();
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    // The arguments a stand-in got, or nothing when it did not run.
    std::optional<std::vector<std::string>> arguments_of(const std::string& name) {
        if (!std::filesystem::exists(bin_ / (name + ".args"))) return std::nullopt;
        std::vector<std::string> arguments;
        std::ifstream in(bin_ / (name + ".args"));
        for (std::string line; std::getline(in, line);) arguments.push_back(line);
        return arguments;
    }

    const TextScreen& screen_at(Millis time) { return looks_.at(time); }
    void TearDown() override { EXPECT_TRUE(looks_.all_taken()) << "a look at the screen was not taken"; }

    // The drives' directories; their names hold a dot, so that no listing of
    // the current directory shows them.
    std::filesystem::path floppy(char drive) const { return dir.path() / ".fixture" / (drive == 'a' ? "floppy-a" : "floppy-b"); }
    std::filesystem::path bin() const { return bin_; }

    TempDir dir;
    TestState t;

private:
    std::filesystem::path bin_;
    ScopedEnv path_, comspec_, shell_, visual_, editor_, printer_, drive_a_, drive_b_;
    ScreenLooks looks_{t.events, t.screen};
};
