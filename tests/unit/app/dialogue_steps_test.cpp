/*
 * Drives the steps that an operation's dialogue is built from: typed names, the overwrite
 * question, the wait for T, pauses and the closing clear of the screen. Keys are scripted at
 * simulated times before a step is called, and the step moves the fake clock on while it waits;
 * when nothing more is to come, the wait ends in Stalled. F1 and F2 leave a step as the exceptions
 * Abandon and ShowHelp, at once during a wait or pause but only after Enter while a line is being
 * typed.
 */
#include <string>

#include <gtest/gtest.h>

#include "app/dialogue_steps.h"
#include "platform/outcome.h"
#include "tests/support/test_state.h"
#include "tests/support/screen_checks.h"

namespace {

class DialogueSteps : public ::testing::Test {
protected:
    // The screen is cleared in black on cyan and white on black is then put in force, so the
    // colours of a cell tell whether a step wrote to it.
    DialogueSteps() {
        t.keyboard.enable_function_keys();
        screen.set_colours(black_on_cyan);
        screen.clear();
        screen.set_colours(white_on_black);
    }
    TestState t;
    ProgramState& state = t.state;
    TextScreen& screen = t.screen;
};

TEST_F(DialogueSteps, ClearFieldBlanksInTheColoursInForce) {
    screen.move_to(22, 1);
    screen.write("XXXXXXXXXX");
    screen.set_colours(black_on_cyan);
    clear_field(state, 22, 3, 5);
    // Five cells from column 3 go blank, that is 3 to 7, and the cursor is left just after them at
    // column 8.
    EXPECT_EQ(screen.text(22, 1, 10), "XX     XXX");
    EXPECT_TRUE(span_has_colours(screen, 22, 3, 5, black_on_cyan));
    EXPECT_EQ(screen.cursor(), (Position{22, 8}));
}

TEST_F(DialogueSteps, AskTextPromptsBesideTheEntryAndEchoesAfterThePrompt) {
    screen.move_to(15, 41);
    screen.write("old text in the field");
    t.events.type("PROG1\r");
    EXPECT_EQ(ask_text(state, 15, "Fichier de stockage "), "PROG1");
    // The field runs from column 41 to 79. The prompt has 20 characters, so typing starts at 61,
    // and what is left of the old text is blanked.
    EXPECT_EQ(screen.text(15, 41, 39), "Fichier de stockage PROG1              ");
    EXPECT_TRUE(span_has_colours(screen, 15, 41, 39, white_on_black));
    // Columns 40 and 80 lie just outside the field and must keep the colours of the screen.
    EXPECT_EQ(screen.at(15, 40).colours, black_on_cyan);
    EXPECT_EQ(screen.at(15, 80).colours, black_on_cyan);
    EXPECT_EQ(screen.cursor(), (Position{16, 1}));
}

struct PromptCase {
    int row;
    const char* prompt;
    // This is 41 plus the length of the prompt in characters, not bytes: "Chemin d'accès " has 15
    // characters, though è takes two bytes in UTF-8, so typing starts at 56.
    int typing_column;
};

TEST_F(DialogueSteps, TypingStartsRightAfterEachPrompt) {
    const PromptCase cases[] = {
        {6, "Chemin d'accès ", 56},       {7, "Fichier à charger ", 59},   {8, "Fichier à transférer ", 62},
        {11, "Fichier à éditer ", 58},     {12, "Fichier à imprimer ", 60}, {13, "Fichier de stockage ", 61},
        {17, "Fichier à transférer ", 62},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.prompt);
        t.events.type("Z\r");
        ask_text(state, c.row, c.prompt);
        EXPECT_EQ(screen.text(c.row, c.typing_column, 1), "Z");
        EXPECT_EQ(screen.text(c.row, c.typing_column - 1, 1), " ");
    }
}

TEST_F(DialogueSteps, AskTextRefusesACommaAndAsksAgainBelow) {
    t.events.type("A,B\r");
    t.events.type_at(100, "  PROG  \r");
    EXPECT_EQ(ask_text(state, 15, "Fichier de stockage "), "PROG");
    EXPECT_EQ(screen.text(15, 41, 24), "Fichier de stockage A,B ");
    // After a refusal on row 15, row 16 stays blank, the request to start again goes on row 17 and
    // the second prompt on row 18, now from column 1 instead of 41.
    EXPECT_EQ(screen.row_text(16), blank_text(80));
    EXPECT_EQ(screen.text(17, 1, 28), "Recommencer depuis le début ");
    // The echo keeps the blanks as typed; only the returned answer is trimmed.
    EXPECT_EQ(screen.text(18, 1, 29), "Fichier de stockage   PROG   ");
    EXPECT_EQ(screen.cursor(), (Position{19, 1}));
}

TEST_F(DialogueSteps, AskTextRefusesUntilAccepted) {
    t.events.type("\"A\"B\r");
    t.events.type_at(100, "A,\r");
    // Inside quotes the comma is accepted and the trailing space is kept.
    t.events.type_at(200, "\"A,B \"\r");
    EXPECT_EQ(ask_text(state, 6, "Chemin d'accès "), "A,B ");
    // Each refusal moves the dialogue down three rows, so the prompts stand on rows 6, 9 and 12.
    EXPECT_EQ(screen.text(8, 1, 27), "Recommencer depuis le début");
    EXPECT_EQ(screen.text(9, 1, 17), "Chemin d'accès A,");
    EXPECT_EQ(screen.text(11, 1, 27), "Recommencer depuis le début");
    EXPECT_EQ(screen.text(12, 1, 22), "Chemin d'accès \"A,B \" ");
}

TEST_F(DialogueSteps, AskTextReturnsAnEmptyAnswer) {
    t.events.type("\r");
    EXPECT_EQ(ask_text(state, 14, "Fichier de stockage "), "");
}

TEST_F(DialogueSteps, EchoWrapsPastColumn80) {
    t.events.type(std::string(30, 'x') + "\r");
    std::string answer = ask_text(state, 17, "Fichier à transférer ");
    EXPECT_EQ(answer, std::string(30, 'x'));
    // The 21-character prompt puts the first x at column 62. Nineteen fit up to column 80 and the
    // other eleven go on at the start of row 18, so Enter leaves the cursor on row 19.
    EXPECT_EQ(screen.text(17, 62, 19), std::string(19, 'x'));
    EXPECT_EQ(screen.text(18, 1, 12), std::string(11, 'x') + " ");
    EXPECT_EQ(screen.cursor(), (Position{19, 1}));
}

TEST_F(DialogueSteps, EchoFollowsEditsAndBlanksWhatWasErased) {
    using namespace keys;
    t.events.type("ABCDEF");
    // Three lefts put the cursor on D and backspace removes C, giving ABDEF. With insert on, xy
    // goes in before D, giving ABxyDEF; End and two backspaces then take off F and E.
    t.events.press_at(50, {left, left, left, backspace, ins});
    t.events.type_at(80, "xy");
    t.events.press_at(90, {end, backspace, backspace, enter});
    EXPECT_EQ(ask_text(state, 13, "Fichier de stockage "), "ABxyD");
    // The three blanks show that cells freed by the erasing are cleared on the screen too.
    EXPECT_EQ(screen.text(13, 61, 8), "ABxyD   ");
}

TEST_F(DialogueSteps, TheCursorShowsInsertModeWhileTheLineIsTyped) {
    using namespace keys;
    // Both flags start at the opposite of what is expected, so the test also fails if a scheduled
    // check never runs.
    bool while_inserting = false;
    bool after_cursor_key = true;
    t.events.press_at(10, {ins});
    t.events.at(20, [&] { while_inserting = t.terminal.insert_mode; });
    t.events.press_at(30, {left});
    t.events.at(40, [&] { after_cursor_key = t.terminal.insert_mode; });
    // Insert is switched on again just before Enter, so that the last check proves that ending the
    // line resets it.
    t.events.press_at(50, {ins, enter});
    ask_text(state, 13, "Fichier de stockage ");
    EXPECT_TRUE(while_inserting);
    EXPECT_FALSE(after_cursor_key);  // cursor keys go back to overwriting
    EXPECT_FALSE(t.terminal.insert_mode);  // the next prompt starts overwriting
}

TEST_F(DialogueSteps, EchoAtTheBottomScrollsTheScreen) {
    screen.move_to(1, 1);
    screen.write("top row");
    screen.move_to(25, 70);
    t.events.type(std::string(15, 'q') + "\r");
    EXPECT_EQ(line_editor(state), std::string(15, 'q'));
    EXPECT_EQ(screen.row_text(1).substr(0, 7), blank_text(7));
    // The line starts on row 25 with eleven characters up to column 80. The wrap scrolls the
    // screen by one row and Enter by another, so they end on row 23 and the other four on row 24.
    EXPECT_EQ(screen.text(23, 70, 11), std::string(11, 'q'));
    EXPECT_EQ(screen.text(24, 1, 5), "qqqq ");
    EXPECT_EQ(screen.cursor(), (Position{25, 1}));
}

TEST_F(DialogueSteps, The256thCharacterBeeps) {
    t.events.type(std::string(256, 'a') + "\r");
    // The character past the limit of 255 is dropped, and Enter still ends the line normally.
    EXPECT_EQ(ask_text(state, 15, "Fichier de stockage "), std::string(255, 'a'));
    EXPECT_EQ(t.terminal.beeps, 1);
}

TEST_F(DialogueSteps, A255CharacterLineIsAccepted) {
    t.events.type(std::string(255, 'a') + "\r");
    EXPECT_EQ(ask_text(state, 15, "Fichier de stockage "), std::string(255, 'a'));
    EXPECT_EQ(t.terminal.beeps, 0);
}

TEST_F(DialogueSteps, CtrlCWritesRuptureAtTheCursorAndEndsTheProgram) {
    t.events.type("ABCD");
    // Two lefts put the cursor on C, so the text written there covers CD and AB stays.
    t.events.press_at(50, {keys::left, keys::left, keys::ctrl_c});
    try {
        ask_text(state, 15, "Fichier de stockage ");
        FAIL() << "the program goes on";
    } catch (const ExitProgram& exit) {
        EXPECT_EQ(exit.status, 130);
    }
    EXPECT_EQ(screen.text(15, 61, 11), "AB*Rupture*");
}

TEST_F(DialogueSteps, F1WhileTypingActsOnlyAfterEnter) {
    t.events.type("AB");
    t.events.press_at(10, {keys::f1});
    t.events.type_at(20, "C\r");
    EXPECT_THROW(ask_text(state, 15, "Fichier de stockage "), Abandon);
    // F1 came at 10, but the clock has run on to the Enter that ends the line.
    EXPECT_EQ(t.events.now(), 21);
    EXPECT_EQ(screen.text(15, 61, 3), "ABC");
    // F1 must not stay queued, or the next reader would act on it a second time.
    EXPECT_TRUE(t.keyboard.empty());
}

TEST_F(DialogueSteps, F2WhileTypingActsAfterEnterEvenOnARefusedLine) {
    t.events.type("A,");
    t.events.press_at(10, {keys::f2});
    t.events.type_at(20, "\r");
    EXPECT_THROW(ask_text(state, 15, "Fichier de stockage "), ShowHelp);
    // Without F2 the line "A," would be refused and row 17 would show the request to start again.
    EXPECT_EQ(screen.row_text(17), blank_text(80));
}

TEST_F(DialogueSteps, ConfirmOverwriteAcceptsOAndIgnoresOtherKeys) {
    for (const char* answer : {"o", "O"}) {
        SCOPED_TRACE(answer);
        t.events.type(std::string("xy\r") + answer);
        EXPECT_EQ(confirm_overwrite(state, 16), Overwrite::go_on);
        EXPECT_EQ(screen.text(16, 45, 30), "FICHIER EXISTANT,ECRASER O/N ?");
        EXPECT_TRUE(span_has_colours(screen, 16, 45, 30, white_on_black));
        // The key is kept as it was typed, with no change of case.
        EXPECT_EQ(state.last_key, Key::of(static_cast<unsigned char>(answer[0])));
        EXPECT_TRUE(t.keyboard.empty());
    }
}

TEST_F(DialogueSteps, ConfirmOverwriteNBlanksTheQuestion) {
    for (const char* answer : {"n", "N"}) {
        SCOPED_TRACE(answer);
        t.events.type(answer);
        EXPECT_EQ(confirm_overwrite(state, 15), Overwrite::start_again);
        EXPECT_EQ(screen.text(15, 45, 30), blank_text(30));
        // The question is wiped in the colours of the screen, while white on black is back in
        // force for what is written next.
        EXPECT_TRUE(span_has_colours(screen, 15, 45, 30, black_on_cyan));
        EXPECT_EQ(screen.colours(), white_on_black);
    }
}

TEST_F(DialogueSteps, ConfirmOverwriteWaitsForAnAnswer) {
    t.events.type("x\r1");
    // None of these keys is an answer, so the question keeps waiting until the script runs out.
    EXPECT_THROW(confirm_overwrite(state, 16), Stalled);
}

TEST_F(DialogueSteps, F1AtTheOverwriteQuestionActsAtOnce) {
    t.events.press_at(10, {keys::f1});
    t.events.type_at(20, "o");
    EXPECT_THROW(confirm_overwrite(state, 16), Abandon);
    // The clock stops at F1, before the o at 20 could be taken as consent.
    EXPECT_EQ(t.events.now(), 10);
}

TEST_F(DialogueSteps, WaitForTShowsTheMessageAndTakesOnlyT) {
    for (const char* key : {"t", "T"}) {
        SCOPED_TRACE(key);
        t.events.type(std::string("ab\r ") + key);
        wait_for_t(state, 22, 16, "TAPER SUR  T  ET METTEZ LE NUM EN MODE DECHARGEMENT");
        EXPECT_EQ(screen.text(22, 16, 51), "TAPER SUR  T  ET METTEZ LE NUM EN MODE DECHARGEMENT");
        EXPECT_EQ(screen.cursor(), (Position{23, 1}));
        EXPECT_TRUE(t.keyboard.empty());
    }
    t.events.type("xyz");
    EXPECT_THROW(wait_for_t(state, 22, 17, "METTEZ LE PC EN MODE RECEPTION ET TAPEZ SUR  T"), Stalled);
}

TEST_F(DialogueSteps, F1DuringTheTWaitActsAtOnce) {
    t.events.press_at(30, {keys::f1});
    EXPECT_THROW(wait_for_t(state, 22, 17, "TAPEZ SUR  T  ET METTEZ LE PC EN MODE EMISSION"), Abandon);
    EXPECT_EQ(t.events.now(), 30);
}

struct PauseCase {
    int seconds;
    long long ticks;
    Millis start;
};

TEST_F(DialogueSteps, PauseCountsSystemTicks) {
    // A pause is measured in whole system ticks, 18 for one second and 55 for three, and the count
    // must not depend on where it starts.
    const PauseCase cases[] = {{1, 18, 0}, {3, 55, 0}, {1, 18, 500}, {3, 55, 12'345}};
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.seconds);
        TestState fresh;
        // An event that does nothing, and the wait for it, bring the clock to the start time of
        // the case.
        fresh.events.at(c.start, [] {});
        fresh.events.wait_until(c.start);
        pause_for(fresh.state, c.seconds);
        const Millis end = fresh.events.now();
        EXPECT_EQ(system_ticks(end) - system_ticks(c.start), c.ticks);
        // One millisecond earlier the count is still one short, so the pause ends as soon as its
        // last tick begins.
        EXPECT_EQ(system_ticks(end - 1) - system_ticks(c.start), c.ticks - 1);
    }
}

TEST_F(DialogueSteps, AKeyEndsThePauseAndStaysQueued) {
    t.events.press_at(100, {keys::enter});
    pause_for(state, 3);
    EXPECT_EQ(t.events.now(), 100);
    // The pause only looks at the key and leaves it for whoever reads the keyboard next.
    EXPECT_EQ(t.keyboard.peek(), keys::enter);
}

TEST_F(DialogueSteps, AKeyQueuedBeforeThePauseDoesNotEndIt) {
    t.keyboard.press(Key::of('a'));
    pause_for(state, 1);
    // The full 18 ticks go by although a key was waiting: only a key that comes after the pause
    // began ends it.
    EXPECT_EQ(system_ticks(t.events.now()), 18);
    EXPECT_EQ(t.keyboard.read(), Key::of('a'));
    EXPECT_TRUE(t.keyboard.empty());
}

TEST_F(DialogueSteps, PauseWithoutLimitWaitsForANewKey) {
    t.keyboard.press(Key::of('a'));
    t.events.press_at(60'000, {keys::down});
    // Zero seconds means no time limit.
    pause_for(state, 0);
    EXPECT_EQ(t.events.now(), 60'000);
    EXPECT_EQ(t.keyboard.read(), Key::of('a'));
    EXPECT_EQ(t.keyboard.read(), keys::down);
}

TEST_F(DialogueSteps, F1OrF2EndThePauseAndAreActedOn) {
    t.events.press_at(200, {keys::f1});
    EXPECT_THROW(pause_for(state, 3), Abandon);
    EXPECT_EQ(t.events.now(), 200);
    t.events.press_at(300, {keys::f2});
    EXPECT_THROW(pause_for(state, 0), ShowHelp);
    // Unlike other keys, F1 and F2 are taken from the queue when they end a pause.
    EXPECT_TRUE(t.keyboard.empty());
}

TEST_F(DialogueSteps, FinishOperationClearsInBlackOnCyanAfterItsPause) {
    screen.move_to(22, 1);
    screen.write("echo");
    finish_operation(state, Pause::none);
    // Pause::none clears at once, without moving the clock.
    EXPECT_EQ(t.events.now(), 0);
    EXPECT_EQ(screen.row_text(22), blank_text(80));
    EXPECT_TRUE(span_has_colours(screen, 25, 1, 80, black_on_cyan));
    EXPECT_EQ(screen.colours(), black_on_cyan);

    finish_operation(state, Pause::one_second);
    EXPECT_EQ(system_ticks(t.events.now()), 18);

    t.events.press_at(5'000, {Key::of('x')});
    finish_operation(state, Pause::until_key);
    EXPECT_EQ(t.events.now(), 5'000);
    // The key that ends the pause is still there after the screen has been cleared.
    EXPECT_EQ(t.keyboard.peek(), Key::of('x'));
}

}  // namespace
