#include "platform/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/stand_ins.h"
#include "tests/support/temp_dir.h"

namespace {

class ProcessTest : public ::testing::Test {
protected:
    TempDir dir;
    // Must stay below dir: members are built in declaration order and this one takes its path from
    // dir.
    StandIns programs{dir.path() / "bin"};
};

TEST_F(ProcessTest, ArgumentsReachTheChildExactlyAsGiven) {
    programs.stand_in("echoer");
    // A shell would split, expand or run these; two of them would create PWNED.
    const std::vector<std::string> arguments = {"echoer", "a b", "; touch PWNED", "$(touch PWNED)", "`id`", "\"'", "|&>"};
    const ChildRun run = run_child(arguments, ChildOutput::captured);
    EXPECT_EQ(run.start, ChildStart::ran);
    EXPECT_EQ(programs.arguments_of("echoer"), std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    EXPECT_FALSE(dir.exists("PWNED"));
}

TEST_F(ProcessTest, CapturedOutputHoldsStandardOutputAndError) {
    programs.stand_in("talker", "printf 'out\\n'; printf 'err\\n' >&2");
    const ChildRun run = run_child({"talker"}, ChildOutput::captured);
    EXPECT_EQ(run.start, ChildStart::ran);
    EXPECT_EQ(run.output, "out\nerr\n");
}

TEST_F(ProcessTest, CapturedOutputIsBoundedAndTheChildStillEnds) {
    // 2000 lines of 41 bytes make 82,000, far past the 4096 kept. A parent that stopped reading
    // but held the pipe open could leave the child blocked in its write and wait forever.
    programs.stand_in("flood", "i=0; while [ $i -lt 2000 ]; do printf '0123456789012345678901234567890123456789\\n'; i=$((i+1)); done");
    const ChildRun run = run_child({"flood"}, ChildOutput::captured);
    EXPECT_EQ(run.start, ChildStart::ran);
    EXPECT_EQ(run.output.size(), 4096u);
}

TEST_F(ProcessTest, AProgramThatCannotStartGivesItsReason) {
    dir.write("bin/not-executable", "#!/bin/sh\n");
    EXPECT_EQ(run_child({"no-such-program"}, ChildOutput::captured).start, ChildStart::unusable);
    EXPECT_EQ(run_child({(dir.path() / "nowhere/prog").string()}, ChildOutput::terminal).start, ChildStart::unusable);
    EXPECT_EQ(run_child({"not-executable"}, ChildOutput::terminal).start, ChildStart::unusable);
    EXPECT_EQ(run_child({""}, ChildOutput::terminal).start, ChildStart::unusable);
    // With no arguments at all there is not even a program name, which must be reported like any
    // other failed start.
    EXPECT_EQ(run_child({}, ChildOutput::terminal).start, ChildStart::unusable);
}

TEST_F(ProcessTest, FindProgramLooksOnPathForExecutableFiles) {
    const auto editor = programs.stand_in("editeur");
    dir.write("bin/plain", "text");
    // Directories normally carry execute permission, so testing that alone would accept this one.
    std::filesystem::create_directories(dir.path() / "bin/folder");
    EXPECT_EQ(find_program("editeur"), editor.string());
    EXPECT_EQ(find_program(editor.string()), editor.string());
    EXPECT_EQ(find_program("plain"), std::nullopt);
    EXPECT_EQ(find_program("folder"), std::nullopt);
    EXPECT_EQ(find_program("missing"), std::nullopt);
    EXPECT_EQ(find_program(""), std::nullopt);
}

}  // namespace
