#include <gtest/gtest.h>

#include "app/operations.h"
#include "platform/outcome.h"
#include "tests/unit/files/files_fixture.h"

namespace {

using Operation = void (*)(ProgramState&);

// Adds the running of an operation and the typing of its answers to the fixture's state.
class OperationsTest : public FilesTest {
protected:
    // Runs an operation to its end or to the failure it throws.
    std::optional<ErrorCode> run(Operation operation) {
        return failure_of([&] { operation(t.state); });
    }
    // The answers typed one after the other, each ended by Enter.
    void answers(std::initializer_list<std::string> typed) {
        // Each answer starts its length plus 10 after the one before: with 19 letters first, at
        // +1, the second begins at +30. The gap lets a test look at the screen between two
        // answers.
        Millis at = t.events.now() + 1;
        for (const auto& answer : typed) {
            t.events.type_at(at, answer + "\r");
            at += static_cast<Millis>(answer.size()) + 10;
        }
    }
    std::string printer() const { return (dir.path() / "printer.out").string(); }
};

// --- the lines the operations build, at the length limit of the interpreter

TEST_F(OperationsTest, EachOperationRefusesANameThatMakesItsLineTooLong) {
    stand_in("editeur");
    struct Case {
        const char* what;
        Operation operation;
        std::vector<std::string> before;  // answers before the name
        std::size_t longest;              // the longest name whose line is run
    };
    // Each limit makes a line of 124 characters: "copy a:" has 7 and leaves 117 for the name,
    // while "copy " and " prn:" have 10 and leave 114. One more character is refused.
    const Case cases[] = {
        {"list", list_programs, {}, 115}, {"load", load_from_floppy, {"a"}, 117},
        {"store", store_to_floppy, {"b"}, 116}, {"edit", edit_program, {}, 116},
        {"print", print_file, {}, 114},
    };
    for (const auto& [what, operation, before, longest] : cases) {
        for (std::size_t length : {longest, longest + 1}) {
            std::vector<std::string> typed = before;
            typed.push_back(std::string(length, 'N'));
            Millis at = t.events.now() + 1;
            for (const auto& answer : typed) {
                t.events.type_at(at, answer + "\r");
                at += static_cast<Millis>(answer.size()) + 10;
            }
            // The listing's wait for a key, when it runs.
            t.events.press_at(at + 100, {Key::of('x')});
            // Both sides of the limit are run, the longest name first.
            const bool refused = length > longest;
            std::optional<ErrorCode> outcome;
            try {
                outcome = run(operation);
            } catch (const Stalled&) {
                // A run left waiting for a key is reported here, and the remaining cases still go
                // on.
                ADD_FAILURE() << what << " " << length << " stalled";
            }
            EXPECT_EQ(outcome, refused ? std::optional(ErrorCode::illegal_function_call) : std::nullopt)
                << what << " " << length;
            while (!t.events.idle()) t.events.wait_until(t.events.end_of_script());
            // A refused line never waits for the x, so that key is still due. It is played out and
            // read away here, or the next case would take it as part of its answer.
            while (t.keyboard.read()) {
            }
        }
    }
    // The name of 117 came after that of 116 and would have replaced this record, so the refused
    // line started no editor.
    EXPECT_EQ(arguments_of("editeur"), std::vector<std::string>{std::string(116, 'N')});
}

// --- listing

TEST_F(OperationsTest, ListingShowsTheProgramsThenWaitsForAKeyThatStaysForTheMenu) {
    dir.write("PROG1", "");
    dir.write("PROG2.TXT", "");
    std::filesystem::create_directory("CN");
    dir.write("CN/P9", "");
    struct Case {
        std::string answer;
        std::string listed;
        std::string not_listed;
    };
    // An empty answer lists the current directory; CN with or without its final backslash gives
    // the same listing.
    const Case cases[] = {{"", "PROG1", "PROG2"}, {"CN", "P9", "PROG1"}, {"CN\\", "P9", "PROG1"}};
    for (const auto& [answer, listed, not_listed] : cases) {
        answers({answer});
        const Millis after_typing = t.events.end_of_script();
        // Taken between the answer and the Enter at +100, while the listing waits; once the
        // operation returns, the screen is already cleared.
        const TextScreen& listing = screen_at(after_typing + 50);
        t.events.press_at(after_typing + 100, {keys::enter});
        EXPECT_EQ(run(list_programs), std::nullopt);
        EXPECT_TRUE(shows(listing, listed)) << answer;
        EXPECT_FALSE(shows(listing, not_listed)) << answer;
        EXPECT_EQ(listing.at(1, 1).colours, grey_on_black);
        // Cleared in black on cyan, Enter left for the menu.
        EXPECT_EQ(rows_of(t.screen), std::vector<std::string>(25, ""));
        EXPECT_EQ(t.screen.at(1, 1).colours, black_on_cyan);
        // Reading the Enter also empties the keyboard for the next case.
        EXPECT_EQ(t.keyboard.read(), keys::enter);
    }
}

TEST_F(OperationsTest, F1DuringTheListingsWaitGoesBackToTheMenu) {
    answers({""});
    t.events.press_at(t.events.end_of_script() + 100, {keys::f1});
    // Called directly and not through run, because leaving by F1 is the exception Abandon and not
    // an error code.
    EXPECT_THROW(list_programs(t.state), Abandon);
}

// --- floppies

TEST_F(OperationsTest, LoadAndStoreCopyWithTheFloppyInTheDriveNamed) {
    dir.write(".fixture/floppy-a/PROG1", "from a");
    dir.write("PROG2", "to b");
    // "x" and "A:" are refused and the drive is asked again; only the bare letter is taken.
    answers({"x", "A:", "a", "PROG1"});
    const TextScreen& message = screen_at(t.events.end_of_script() + 100);
    EXPECT_EQ(run(load_from_floppy), std::nullopt);
    EXPECT_EQ(dir.read("PROG1"), "from a");
    // The message starts at column 30 of row 22, hence index 21 and offset 29.
    EXPECT_EQ(rows_of(message)[21].substr(29), "        1 fichier(s) copié(s)");

    // Blanks around the letter and its case do not matter.
    answers({"  B  ", "PROG2"});
    EXPECT_EQ(run(store_to_floppy), std::nullopt);
    EXPECT_EQ(dir.read(".fixture/floppy-b/PROG2"), "to b");
    EXPECT_EQ(t.screen.at(1, 1).colours, black_on_cyan);
}

TEST_F(OperationsTest, TheDriveQuestionBlanksOnlyItsOwnFifteenColumns) {
    answers({"ABCDEFGHIJKLMNOPQRS", "b", ""});
    // The 19 letters start at +1 and "b" at +30, so +29 is the last moment before the new answer
    // is typed.
    const TextScreen& asked_again = screen_at(t.events.now() + 29);
    const TextScreen& file_prompt = screen_at(t.events.now() + 45);
    EXPECT_EQ(run(store_to_floppy), std::nullopt);
    // The refused answer ran from column 53 to 71: what lies past column 55 stays.
    EXPECT_EQ(asked_again.text(8, 41, 31), "Lecteur A/B    DEFGHIJKLMNOPQRS");
    EXPECT_EQ(asked_again.at(8, 41).colours, white_on_black);
    // The file prompt is checked over 39 columns, 41 to 79, so nothing of the refused answer may
    // remain there.
    EXPECT_EQ(file_prompt.text(8, 41, 39), "Fichier à transférer                   ");
}

// --- printing, editing, the shell

TEST_F(OperationsTest, PrintingCopiesTheFileToThePrinterAndPausesOneSecond) {
    dir.write("PROG1", "N10\r\n");
    ScopedEnv prn("NAVETTE_PRN", printer());
    answers({"PROG1"});
    const Millis typed = t.events.end_of_script();
    // Half a second after the typing falls within the pause, while the message is still shown.
    const TextScreen& message = screen_at(typed + 500);
    EXPECT_EQ(run(print_file), std::nullopt);
    EXPECT_EQ(dir.read("printer.out"), "N10\r\n");
    EXPECT_EQ(message.text(22, 30, 29), "        1 fichier(s) copié(s)");
    EXPECT_EQ(message.at(22, 1).colours, black_on_cyan);
    // The fake clock must have moved on by nearly a second, which shows that the pause took place.
    EXPECT_GE(t.events.now(), typed + 900);
}

TEST_F(OperationsTest, EditingHandsTheNameToTheEditorWithoutAPause) {
    stand_in("editeur");
    answers({"CN\\PROG."});
    EXPECT_EQ(run(edit_program), std::nullopt);
    // The editor gets the name in the host's form: the backslash becomes a slash and the final dot
    // goes.
    EXPECT_EQ(arguments_of("editeur"), std::vector<std::string>{"CN/PROG"});
    EXPECT_EQ(t.terminal.cursors, (std::vector<Position>{{12, 1}}));
    EXPECT_EQ(t.screen.at(1, 1).colours, black_on_cyan);
    answers({""});
    EXPECT_EQ(run(edit_program), std::nullopt);
    // An empty list means that the editor ran without arguments; had it not run, there would be no
    // list at all.
    EXPECT_EQ(arguments_of("editeur"), std::vector<std::string>{});
}

TEST_F(OperationsTest, DosAccessRunsTheShellOnAClearedScreen) {
    const auto shell = stand_in("shell");
    ScopedEnv set_shell("SHELL", shell.string());
    EXPECT_EQ(run(dos_access), std::nullopt);
    EXPECT_EQ(arguments_of("shell"), std::vector<std::string>{});
    // The cursor is at the top left when the shell gets the terminal, unlike the editor, which
    // starts at row 12.
    EXPECT_EQ(t.terminal.cursors, (std::vector<Position>{{1, 1}}));
    EXPECT_EQ(t.screen.at(1, 1).colours, black_on_cyan);
    // The terminal is taken back once after the shell, or the program could not go on using the
    // screen.
    EXPECT_EQ(t.terminal.taken_back, 1);
}

TEST_F(OperationsTest, NamesHoldingShellMetacharactersRunNothing) {
    ScopedEnv prn("NAVETTE_PRN", printer());
    stand_in("editeur");
    // 72 characters, well under the line limits, so the name reaches each command and is not
    // refused for its length.
    const std::string name = "x; touch PWNED $(touch PWNED) `touch PWNED` & touch PWNED && touch PWNED";
    answers({name});
    // No file has this name, so print and load end with a message on the screen and not with a
    // failure.
    EXPECT_EQ(run(print_file), std::nullopt);
    answers({"a", name});
    EXPECT_EQ(run(load_from_floppy), std::nullopt);
    answers({name});
    EXPECT_EQ(run(edit_program), std::nullopt);
    EXPECT_EQ(arguments_of("editeur"), std::vector<std::string>{name});
    // A name no DOS file can have starts no editor at all.
    std::filesystem::remove(bin() / "editeur.args");
    answers({"x | touch PWNED"});
    EXPECT_EQ(run(edit_program), std::nullopt);
    // The earlier record was removed, so its absence proves that the editor did not start.
    EXPECT_EQ(arguments_of("editeur"), std::nullopt);
    EXPECT_FALSE(dir.exists("PWNED"));
    // The printer file is not even created when the source is missing.
    EXPECT_FALSE(dir.exists("printer.out"));
}

}  // namespace
