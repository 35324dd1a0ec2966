// Child programs on Windows: started by CreateProcessW with a command line
// that the child's C runtime cuts back into exactly the arguments given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "tests/support/temp_dir.h"

namespace {

// The helper built beside this test prints each of its arguments between
// brackets, one a line.
std::string shown(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& argument : arguments) text += "[" + argument + "]\n";
    return text;
}

TEST(WindowsProcess, EveryArgumentReachesTheChildAsGiven) {
    const std::vector<std::string> arguments = {
        "PROG1", "mon programme", "", "say \"hi\"", "C:\\dossier avec blanc\\", "a\\\"b",
        "a & b | c > d", "%PATH%", "^x", "tab\there", "caf\xc3\xa9",
    };
    std::vector<std::string> command{NAVETTE_SHOW_ARGUMENTS};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const ChildRun run = run_child(command, ChildOutput::captured);
    ASSERT_EQ(run.start, ChildStart::ran);
    EXPECT_EQ(run.output, shown(arguments));
}

TEST(WindowsProcess, TheShellRunsAndItsOutputIsCaptured) {
    const ChildRun run = run_child({"cmd.exe", "/c", "echo", "navette"}, ChildOutput::captured);
    ASSERT_EQ(run.start, ChildStart::ran);
    EXPECT_EQ(run.output, "navette\r\n");
}

TEST(WindowsProcess, ProgramsAreFoundOnPathWithOrWithoutTheirExtension) {
    EXPECT_TRUE(find_program("cmd").has_value());
    EXPECT_TRUE(find_program("cmd.exe").has_value());
    EXPECT_TRUE(find_program("CMD.EXE").has_value());
    EXPECT_TRUE(find_program(NAVETTE_SHOW_ARGUMENTS).has_value());
    EXPECT_FALSE(find_program("navette-no-such-program").has_value());
    EXPECT_FALSE(find_program("").has_value());
}

TEST(WindowsProcess, AProgramThatIsNotThereIsUnusable) {
    EXPECT_EQ(run_child({"navette-no-such-program"}, ChildOutput::captured).start, ChildStart::unusable);
    EXPECT_EQ(run_child({}, ChildOutput::captured).start, ChildStart::unusable);
}

TEST(WindowsProcess, ABatchFileIsNeverStarted) {
    // cmd.exe would read its command line by rules of its own: an argument
    // could run commands.
    TempDir dir;
    dir.write("editeur.bat", "@echo off\r\necho ran\r\n");
    EXPECT_FALSE(find_program((dir.path() / "editeur.bat").string()).has_value());
    EXPECT_FALSE(find_program((dir.path() / "editeur").string()).has_value());
}

}  // namespace
