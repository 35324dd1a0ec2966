/*
 * Checks run_command and run_interactive_shell: which lines are refused, what is handed over while
 * a command runs and taken back afterwards, and which program gets started with which arguments.
 * Fake programs record their arguments: no value from arguments_of means the program did not run,
 * and an empty list means it ran without any. The fake terminal notes the cursor at each start and
 * counts how often it was taken back. Environment variables are set within scopes, so a block's
 * end restores them for the next step.
 */
#include "files/command_shell.h"

#include <gtest/gtest.h>

#include "files/editor.h"
#include "platform/cp850.h"
#include "tests/unit/files/files_fixture.h"

namespace {

using CommandShellTest = FilesTest;

std::string repeat(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// --- the length of a line

TEST_F(CommandShellTest, ALineOfMoreThan124CharactersIsRefusedAndNothingRuns) {
    struct Case {
        std::string line;
        bool refused;
    };
    // The cases stand on both sides of the limit: "dir " and 120 characters make 124, and so do
    // "copy ", 114 characters and " prn:". One more character is refused.
    const Case cases[] = {
        {"dir " + repeat("x", 120), false},
        {"dir " + repeat("x", 121), true},
        // Characters are counted, not the bytes of their encoding.
        {"dir " + repeat("é", 120), false},
        {"dir " + repeat("é", 121), true},
        {"copy " + repeat("z", 114) + " prn:", false},
        {"copy " + repeat("z", 115) + " prn:", true},
    };
    for (const auto& [line, refused] : cases) {
        t.screen.clear();
        // A copy, not a reference, so that it keeps the screen as it was before the command.
        const TextScreen before = t.screen;
        EXPECT_EQ(failure_of([&] { run_command(t.state, line); }),
                  refused ? std::optional(ErrorCode::illegal_function_call) : std::nullopt)
            << line;
        // A line that ran has the interpreter's answer on the screen.
        EXPECT_EQ(rows_of(t.screen) == rows_of(before), refused) << line;
    }
}

TEST_F(CommandShellTest, ARefusedEditorLineStartsNoEditor) {
    stand_in("editeur");
    // "editeur " and 117 letters make 125 characters, one too many; with the 116 below, the line
    // is exactly 124 long and the editor starts.
    EXPECT_EQ(failure_of([&] { run_command(t.state, "editeur " + repeat("y", 117)); }),
              ErrorCode::illegal_function_call);
    EXPECT_EQ(arguments_of("editeur"), std::nullopt);
    EXPECT_TRUE(t.terminal.cursors.empty());
    run_command(t.state, "editeur " + repeat("y", 116));
    EXPECT_EQ(arguments_of("editeur"), std::vector<std::string>{repeat("y", 116)});
}

// --- around every command

TEST_F(CommandShellTest, FunctionKeysAreOrdinaryKeysWhileTheCommandRunsAndThePortIsHandedOver) {
    SimulatedPort& com1 = t.ports.port(1);
    t.state.channel.open_serial("COM1:9600,n,8,1,asc,rb16384,rs,cs100,cd100,ds100", Direction::output);
    // Thirty files make a listing longer than the 25-row screen, so the paged dir stops and waits
    // for a key while the events below take place.
    for (int i = 0; i < 30; ++i) dir.write("P" + std::to_string(10 + i), "");
    // Both flags start with the opposite of what is expected, so the test also fails if the event
    // that sets them does not run.
    bool keys_enabled_meanwhile = true;
    bool suspended_meanwhile = false;
    const Millis start = t.events.now();
    t.events.at(start + 1000, [&] {
        keys_enabled_meanwhile = t.keyboard.function_keys_enabled();
        suspended_meanwhile = com1.is_suspended();
    });
    // F1 ends the screenful's stop like any key; it abandons nothing.
    t.events.press_at(start + 1001, {keys::f1});
    EXPECT_EQ(failure_of([&] { run_command(t.state, "dir *./p"); }), std::nullopt);
    EXPECT_FALSE(keys_enabled_meanwhile);
    EXPECT_TRUE(suspended_meanwhile);
    EXPECT_TRUE(t.keyboard.function_keys_enabled());
    // The F1 was used up by the stop of the listing; nothing of it may remain for the menu to take
    // as an abandonment.
    EXPECT_FALSE(t.keyboard.pending());
    EXPECT_TRUE(t.keyboard.empty());
    EXPECT_FALSE(com1.is_suspended());
    EXPECT_TRUE(com1.is_open());
    // One start for the opening and one for taking the port back after the command.
    EXPECT_EQ(com1.starts(), 2);
}

TEST_F(CommandShellTest, AnUnknownCommandIsAnsweredByTheInterpreter) {
    t.screen.move_to(22, 30);
    run_command(t.state, "format c:");
    EXPECT_EQ(t.screen.row_text(22).substr(29, 36), "Commande ou nom de fichier incorrect");
}

// --- the interactive shell

TEST_F(CommandShellTest, TheShellIsComspecThenShellWithNoArguments) {
    const auto comspec = stand_in("comspec-shell");
    const auto login = stand_in("login-shell");
    {
        // COMSPEC wins while both variables are set. It is gone at the end of this block, which
        // lets the second block reach SHELL.
        ScopedEnv set_comspec("COMSPEC", comspec.string());
        ScopedEnv set_shell("SHELL", login.string());
        t.screen.move_to(1, 1);
        run_interactive_shell(t.state);
    }
    EXPECT_EQ(arguments_of("comspec-shell"), std::vector<std::string>{});
    EXPECT_EQ(arguments_of("login-shell"), std::nullopt);
    {
        ScopedEnv set_shell("SHELL", login.string());
        run_interactive_shell(t.state);
    }
    EXPECT_EQ(arguments_of("login-shell"), std::vector<std::string>{});
    // Both shells start with the cursor at (1, 1), so the first one left the program's own cursor
    // where it was.
    EXPECT_EQ(t.terminal.cursors, (std::vector<Position>{{1, 1}, {1, 1}}));
    EXPECT_EQ(t.terminal.taken_back, 2);
    EXPECT_FALSE(t.terminal.handed_over);
    EXPECT_TRUE(t.keyboard.function_keys_enabled());
}

TEST_F(CommandShellTest, AShellThatCannotBeStartedIsFailure5AndEverythingIsTakenBack) {
    SimulatedPort& com1 = t.ports.port(1);
    t.state.channel.open_serial("COM1:9600,n,8,1,asc,rb16384,rs,cs100,cd100,ds100", Direction::output);
    // This file exists but is only text, so it fails in a different way from COMMAND.COM, which is
    // not there at all.
    dir.write(".fixture/bin/not-a-program", "text");
    for (std::string comspec : {(dir.path() / "COMMAND.COM").string(), (dir.path() / ".fixture/bin/not-a-program").string(),
                                std::string()}) {
        ScopedEnv set_comspec("COMSPEC", comspec);
        EXPECT_EQ(failure_of([&] { run_interactive_shell(t.state); }), ErrorCode::illegal_function_call) << comspec;
        EXPECT_FALSE(t.terminal.handed_over);
        EXPECT_TRUE(t.keyboard.function_keys_enabled());
        EXPECT_FALSE(com1.is_suspended());
    }
    // The terminal is taken back once for each of the three attempts, although no shell ever ran.
    EXPECT_EQ(t.terminal.taken_back, 3);
}

// --- the editor

TEST_F(CommandShellTest, TheEditorGetsTheHostPathAsItsOneArgument) {
    stand_in("editeur");
    struct Case {
        std::string line;
        std::vector<std::string> arguments;
    };
    // The rest of the line stays one argument, blanks included. Backslashes become slashes and the
    // final dot goes, so "CN\\PROG." arrives as "CN/PROG"; an empty name gives no argument at all.
    const Case cases[] = {
        {"editeur PROG1", {"PROG1"}},
        {"editeur CN\\PROG.", {"CN/PROG"}},
        {"editeur ", {}},
        {"editeur mon prog; touch PWNED", {"mon prog; touch PWNED"}},
        {"editeur $(touch PWNED) `touch PWNED` & x", {"$(touch PWNED) `touch PWNED` & x"}},
    };
    for (const auto& [line, arguments] : cases) {
        t.screen.move_to(11, 58);
        run_command(t.state, line);
        EXPECT_EQ(arguments_of("editeur"), arguments) << line;
        EXPECT_EQ(t.terminal.cursors.back(), (Position{11, 58}));
        EXPECT_FALSE(t.terminal.handed_over);
    }
    // Had a shell interpreted one of these lines, touch would have created this file.
    EXPECT_FALSE(dir.exists("PWNED"));
}

// The order is editeur, VISUAL, EDITOR, nano, then vi. The programs are added from the last choice
// to the first, so each new one must take over from the one before.
TEST_F(CommandShellTest, WithoutEditeurTheEditorComesFromTheEnvironment) {
    const auto visual = stand_in("visual-editor");
    const auto plain = stand_in("plain-editor");
    {
        // The value is split at blanks into a program and its options, and the double blank yields
        // no empty argument.
        ScopedEnv set_visual("VISUAL", visual.string() + " -nw  --flag");
        ScopedEnv set_editor("EDITOR", plain.string());
        EXPECT_EQ(editor_arguments("P"), (std::vector<std::string>{visual.string(), "-nw", "--flag", "P"}));
    }
    {
        // A VISUAL that cannot be found is passed over for EDITOR, and the empty file name adds no
        // argument.
        ScopedEnv set_visual("VISUAL", "not-installed-anywhere");
        ScopedEnv set_editor("EDITOR", "plain-editor");
        EXPECT_EQ(editor_arguments(""), (std::vector<std::string>{"plain-editor"}));
    }
    stand_in("vi");
    EXPECT_EQ(editor_arguments("P"), (std::vector<std::string>{"vi", "P"}));
    stand_in("nano");
    EXPECT_EQ(editor_arguments("P"), (std::vector<std::string>{"nano", "P"}));
    stand_in("editeur");
    ScopedEnv set_visual("VISUAL", visual.string());
    EXPECT_EQ(editor_arguments("P"), (std::vector<std::string>{"editeur", "P"}));
}

TEST_F(CommandShellTest, NoEditorAtAllIsAnsweredByTheInterpreter) {
    t.screen.move_to(22, 1);
    EXPECT_EQ(failure_of([&] { run_command(t.state, "editeur PROG1"); }), std::nullopt);
    EXPECT_EQ(t.screen.row_text(22).substr(0, 36), "Commande ou nom de fichier incorrect");
    // The terminal was not handed over, since there was no program to start.
    EXPECT_TRUE(t.terminal.cursors.empty());
}

}  // namespace
