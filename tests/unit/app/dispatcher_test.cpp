/*
 * Runs the menu loop with scripted keys and operations supplied by each test, and checks how
 * control comes back to the menu when an operation ends, is left by F1 or F2, or fails. F1 clears
 * and redraws the screen, while F2 shows the panel of the current row and then draws over what is
 * there. A failure goes to the handler armed at that moment, and an armed handler stays in force
 * for later operations. ExitProgram passes through everything. Most tests run until the script is
 * used up and then look at the screen and the state left behind.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/dialogue_steps.h"
#include "app/dispatcher.h"
#include "app/existence_probe.h"
#include "app/help_panels.h"
#include "app/main_menu.h"
#include "platform/outcome.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_state.h"
#include "tests/support/screen_checks.h"

namespace {

class Dispatcher : public ::testing::Test {
protected:
    Dispatcher() {
        screen.set_colours(black_on_cyan);
        screen.clear();
        state.menu_row = 19;
        // Tests that set menu_row call label_for_row straight after it, so that the label belongs
        // to the new row.
        label_for_row(state);
        t.keyboard.enable_function_keys();
        state.settings = {"9600", "COM1"};
        // Entries that a test does not replace do nothing when started.
        for (auto& operation : operations) operation = [](ProgramState&) {};
    }

    // The operation of the entry at a row.
    Operation& at_row(int row) {
        // The operations are in the order of main_menu, so the index of an entry is also that of
        // its operation.
        for (std::size_t i = 0; i < main_menu.size(); ++i)
            if (main_menu[i].row == row) return operations[i];
        throw std::out_of_range("no such row");
    }

    // The loop does not return by itself: it ends with Stalled once it waits and no scripted event
    // is left. State, screen and clock carry over, so a test may add events and run it again.
    void run_menu() { EXPECT_THROW(menu_loop(state, operations), Stalled); }

    TempDir dir;
    TestState t;
    ProgramState& state = t.state;
    TextScreen& screen = t.screen;
    MenuOperations operations;
};

TEST_F(Dispatcher, F1AtTheMenuRedrawsOnAClearedScreen) {
    screen.move_to(23, 1);
    screen.write("left over");
    state.menu_row = 15;
    label_for_row(state);
    t.events.press({keys::f1});
    run_menu();
    EXPECT_EQ(screen.row_text(23), blank_text(80));
    EXPECT_EQ(screen.text(1, 22, 1), "╔");
    // F1 redraws the menu without moving it: row 15 stays current and highlighted.
    EXPECT_EQ(state.menu_row, 15);
    EXPECT_TRUE(span_has_colours(screen, 15, 13, 27, white_on_black));
}

TEST_F(Dispatcher, F1AtTheOverwriteQuestionLeavesTheOperation) {
    bool went_on = false;
    at_row(19) = [&](ProgramState& s) {
        s.screen.move_to(22, 1);
        s.screen.write("operation");
        confirm_overwrite(s, 16);
        went_on = true;
    };
    t.events.press({keys::enter});
    // The o comes right behind F1 and must not be taken as a yes to the overwrite question.
    t.events.press_at(10, {keys::f1, Key::of('o')});
    run_menu();
    EXPECT_FALSE(went_on);
    EXPECT_EQ(screen.row_text(22), blank_text(80));
    EXPECT_EQ(screen.text(16, 45, 30), blank_text(30));
    // The O typed after F1 reached the menu, which ignores it.
    EXPECT_TRUE(t.keyboard.empty());
}

TEST_F(Dispatcher, F1DuringTheTWaitClosesTheFileItOpened) {
    at_row(15) = [](ProgramState& s) {
        s.error_trap.arm(Handler::general);
        // The file is held by the state, not by the operation, so leaving the operation by an
        // exception does not close it. The menu side has to do that, or the file would stay open
        // into the next operation.
        s.file = DiskFile::open("PROG", DiskFile::Mode::write);
        wait_for_t(s, 22, 16, "TAPER SUR  T  ET METTEZ LE NUM EN MODE DECHARGEMENT");
        s.file->write_line("never");
    };
    state.menu_row = 15;
    label_for_row(state);
    t.events.press({keys::enter});
    t.events.press_at(10, {keys::f1});
    run_menu();
    EXPECT_FALSE(state.file.has_value());
    EXPECT_EQ(dir.read("PROG"), "");
    EXPECT_EQ(screen.row_text(22), blank_text(80));
    EXPECT_EQ(state.menu_row, 15);
}

TEST_F(Dispatcher, F1WhileANameIsTypedEndsTheOperationBeforeTheNameIsUsed) {
    std::string used;
    at_row(17) = [&](ProgramState& s) { used = ask_text(s, 17, "Fichier à transférer "); };
    state.menu_row = 17;
    label_for_row(state);
    t.events.press({keys::enter});
    t.events.type_at(10, "PR");
    t.events.press_at(20, {keys::f1});
    bool screen_kept_while_typing = false;
    // At 30 F1 has been pressed but Enter has not, so the typed PR must still stand after the
    // prompt, from column 62.
    t.events.at(30, [&] { screen_kept_while_typing = screen.text(17, 62, 2) == "PR"; });
    t.events.type_at(40, "OG\r");
    run_menu();
    EXPECT_TRUE(screen_kept_while_typing);
    // ask_text threw instead of returning, so the assignment never took place.
    EXPECT_EQ(used, "");
    EXPECT_EQ(screen.text(17, 41, 39), blank_text(39));
}

TEST_F(Dispatcher, F2AtTheMenuOnRow18CoversAndThenRestoresTheSettings) {
    state.menu_row = 18;
    label_for_row(state);
    draw_main_screen(state);
    TextScreen during;
    t.events.press({keys::f2});
    // Copies the whole screen while the panel is up; the x at 20 then closes it.
    t.events.at(10, [&] { during = screen; });
    t.events.press_at(20, {Key::of('x')});
    run_menu();
    // The panel starts on the current row and covers the speed on row 18 and the port on row 19,
    // which must both be back after it closes.
    EXPECT_EQ(during.text(18, 41, 39), "  Choix de la vitesse de transmission  ");
    EXPECT_EQ(during.text(19, 41, 39), "sur le port série selectionné pour les ");
    EXPECT_EQ(during.text(22, 41, 39), "  (300,600,1200,2400,4800,9600 bauds)  ");
    EXPECT_EQ(screen.text(18, 45, 10), "9600 bauds");
    EXPECT_EQ(screen.text(19, 45, 4), "COM1");
    EXPECT_EQ(screen.text(21, 13, 27), "         QUITTER           ");
    // These rows show no setting, so closing the panel leaves them blank.
    for (int row = 20; row <= 22; ++row) EXPECT_EQ(screen.text(row, 41, 39), blank_text(39));
    EXPECT_TRUE(span_has_colours(screen, 18, 13, 27, white_on_black));
    EXPECT_TRUE(t.keyboard.empty());
}

TEST_F(Dispatcher, F2OnTheQuitRowOnlyRedraws) {
    state.menu_row = 21;
    label_for_row(state);
    screen.move_to(23, 1);
    screen.write("left over");
    t.events.press({keys::f2});
    run_menu();
    // The old text is still there because F2 redraws without clearing first, unlike F1.
    EXPECT_EQ(screen.text(23, 1, 9), "left over");
    for (int row = 20; row <= 23; ++row) EXPECT_EQ(screen.text(row, 41, 39), blank_text(39));
    // The clock has not moved, so no panel was waiting for a key.
    EXPECT_EQ(t.events.now(), 0);
}

TEST_F(Dispatcher, EnterThatClosesAPanelStartsTheEntry) {
    int runs = 0;
    at_row(6) = [&](ProgramState&) { ++runs; };
    state.menu_row = 6;
    label_for_row(state);
    t.events.press({keys::f2});
    // The panel closes on Enter but leaves it in the queue, so the menu reads the same key and
    // starts row 6.
    t.events.press_at(10, {keys::enter});
    run_menu();
    EXPECT_EQ(runs, 1);
}

TEST_F(Dispatcher, F1OrF2ThatClosePanelAreIgnoredByTheMenu) {
    int runs = 0;
    at_row(6) = [&](ProgramState&) { ++runs; };
    state.menu_row = 6;
    label_for_row(state);
    // F2 opens the panel and F1 closes it at 10; F2 opens it again at 20 and closes it at 30, so
    // the F1 at 40 comes to the menu with no panel up.
    t.events.press({keys::f2});
    t.events.press_at(10, {keys::f1});
    t.events.press_at(20, {keys::f2});
    t.events.press_at(30, {keys::f2});
    t.events.press_at(40, {keys::f1});
    run_menu();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(state.menu_row, 6);
    EXPECT_EQ(screen.text(6, 41, 39), blank_text(39));
    EXPECT_TRUE(t.keyboard.empty());
}

TEST_F(Dispatcher, F2DuringAnOperationShowsItsPanelAndLeavesIt) {
    bool went_on = false;
    at_row(14) = [&](ProgramState& s) {
        s.error_trap.arm(Handler::general);
        s.file = DiskFile::open("RECU", DiskFile::Mode::write);
        s.screen.move_to(23, 1);
        s.screen.write("operation's row");
        wait_for_t(s, 22, 17, "TAPEZ SUR  T  ET METTEZ LE PC EN MODE EMISSION");
        went_on = true;
    };
    state.menu_row = 14;
    label_for_row(state);
    TextScreen during;
    t.events.press({keys::enter});
    t.events.press_at(10, {keys::f2});
    t.events.at(20, [&] { during = screen; });
    // This t only closes the panel. It must not count as the T that the operation was waiting for,
    // which has already been left.
    t.events.press_at(30, {Key::of('t')});
    run_menu();
    EXPECT_FALSE(went_on);
    EXPECT_EQ(during.text(14, 41, 39), "  Copie d'un fichier ASCII provenant   ");
    // The panel is drawn over the operation's screen from column 41 on, so the message on row 22
    // is compared only for its 24 characters in columns 17 to 40.
    EXPECT_EQ(during.text(22, 17, 24), "TAPEZ SUR  T  ET METTEZ ");
    // Not cleared: the main screen is drawn over what the operation left.
    EXPECT_EQ(screen.text(23, 1, 15), "operation's row");
    EXPECT_EQ(screen.text(14, 41, 39), blank_text(39));
    // The file is closed on the way out through F2 just as it is with F1.
    EXPECT_FALSE(state.file.has_value());
    EXPECT_FALSE(state.channel.is_open());
}

TEST_F(Dispatcher, FailureUnderTheStartupHandlerIsSilent) {
    at_row(6) = [](ProgramState& s) {
        s.screen.move_to(23, 1);
        s.screen.write("operation's row");
        throw Failure{ErrorCode::illegal_function_call};
    };
    state.menu_row = 6;
    label_for_row(state);
    t.events.press({keys::enter});
    run_menu();
    // The text on row 23 survives, row 22 stays blank and no time passes: no clear, no report and
    // no pause.
    EXPECT_EQ(screen.text(23, 1, 15), "operation's row");
    EXPECT_EQ(screen.row_text(22), blank_text(80));
    EXPECT_EQ(t.events.now(), 0);
    EXPECT_EQ(state.error_trap.armed(), Handler::startup);
}

TEST_F(Dispatcher, FailureUnderTheGeneralHandlerIsReported) {
    at_row(17) = [](ProgramState& s) {
        s.error_trap.arm(Handler::general);
        throw Failure{ErrorCode::bad_file_name_or_number};
    };
    state.menu_row = 17;
    label_for_row(state);
    TextScreen during;
    t.events.press({keys::enter});
    // Taken while the report is still on the screen, since it is gone by the end of the run.
    t.events.at(100, [&] { during = screen; });
    run_menu();
    EXPECT_EQ(during.text(22, 10, 15), "(erreur N° 52 )");
    EXPECT_EQ(during.text(23, 1, 20), " Port et/ou vitesse ");
    // The report stays for 55 ticks, as long as a three-second pause, and then the screen is
    // cleared and the menu redrawn on the same row.
    EXPECT_EQ(system_ticks(t.events.now()), 55);
    EXPECT_EQ(screen.row_text(22), blank_text(80));
    EXPECT_EQ(screen.row_text(23), blank_text(80));
    EXPECT_EQ(state.menu_row, 17);
    EXPECT_TRUE(span_has_colours(screen, 17, 13, 27, white_on_black));
    // Reporting does not disarm the handler, so the next failure is reported as well.
    EXPECT_EQ(state.error_trap.armed(), Handler::general);
}

TEST_F(Dispatcher, LaterOperationsThatArmNothingGoToTheGeneralHandler) {
    at_row(17) = [](ProgramState& s) { s.error_trap.arm(Handler::general); };
    at_row(6) = [](ProgramState&) { throw Failure{ErrorCode::illegal_function_call}; };
    state.menu_row = 6;
    label_for_row(state);
    t.events.press({keys::enter});
    run_menu();
    // Nothing has armed the general handler yet, so the first failure passes without a report.
    EXPECT_EQ(t.events.now(), 0);

    state.menu_row = 17;
    label_for_row(state);
    // This operation only arms the general handler and ends normally; the arming outlasts it.
    t.events.press({keys::enter});
    run_menu();
    state.menu_row = 6;
    label_for_row(state);
    TextScreen during;
    // The clock goes on from the earlier runs, so later events are placed relative to the present
    // time.
    const Millis start = t.events.now();
    t.events.press_at(start, {keys::enter});
    t.events.at(start + 100, [&] { during = screen; });
    run_menu();
    // The same operation with the same failure is now reported, only because another entry armed
    // the handler before it.
    EXPECT_EQ(during.text(22, 10, 33), "(erreur N° 5 ) Traiter l'erreur !");
}

TEST_F(Dispatcher, EnterDuringAReportStartsTheSameEntryAgain) {
    int runs = 0;
    at_row(16) = [&](ProgramState& s) {
        ++runs;
        s.error_trap.arm(Handler::general);
        // Only the first run fails, so the second ends the test without another report.
        if (runs == 1) throw Failure{ErrorCode::file_not_found};
    };
    state.menu_row = 16;
    label_for_row(state);
    t.events.press({keys::enter});
    // Enter cuts the report short and stays queued, and the menu, still on row 16, takes it as a
    // new start.
    t.events.press_at(500, {keys::enter});
    run_menu();
    EXPECT_EQ(runs, 2);
}

TEST_F(Dispatcher, F1DuringAReportEndsItAndTheNextFailureIsReportedAgain) {
    int runs = 0;
    at_row(15) = [&](ProgramState& s) {
        ++runs;
        s.error_trap.arm(Handler::general);
        s.file = DiskFile::open("PROG", DiskFile::Mode::write);
        throw Failure{ErrorCode::device_timeout};
    };
    state.menu_row = 15;
    label_for_row(state);
    t.events.press({keys::enter});
    t.events.press_at(500, {keys::f1});
    run_menu();
    // The report ended at the key, not after its full 55 ticks.
    EXPECT_EQ(t.events.now(), 500);
    EXPECT_FALSE(state.file.has_value());
    EXPECT_EQ(screen.row_text(22), blank_text(80));
    EXPECT_EQ(screen.text(1, 22, 1), "╔");

    TextScreen during;
    // The first report was left by F1 halfway through; a second failure must still get a report of
    // its own.
    t.events.press_at(1'000, {keys::enter});
    t.events.at(1'100, [&] { during = screen; });
    run_menu();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(during.text(22, 10, 53), "(erreur N° 24 ) Vérifier connection et périphérique !");
}

TEST_F(Dispatcher, F2DuringAReportShowsThePanel) {
    at_row(15) = [&](ProgramState& s) {
        s.error_trap.arm(Handler::general);
        throw Failure{ErrorCode::device_timeout};
    };
    state.menu_row = 15;
    label_for_row(state);
    TextScreen during;
    t.events.press({keys::enter});
    t.events.press_at(500, {keys::f2});
    t.events.at(600, [&] { during = screen; });
    t.events.press_at(700, {Key::of('x')});
    run_menu();
    EXPECT_EQ(during.text(15, 41, 39), "   Copie d'un programme CN provenant   ");
    // The report is still on row 22 beside the panel, because F2 does not clear the screen.
    EXPECT_EQ(during.text(22, 10, 15), "(erreur N° 24 )");
    // Once the x has closed the panel the menu is back at once; the rest of the report's pause is
    // not made up.
    EXPECT_EQ(t.events.now(), 700);
    EXPECT_EQ(screen.text(15, 41, 39), blank_text(39));
}

TEST_F(Dispatcher, AbandonAtTheProbeRestoresTheHandlerBeforeIt) {
    dir.write("PROG", "N10\r\n");
    const Handler before[] = {Handler::startup, Handler::general};
    for (Handler handler : before) {
        SCOPED_TRACE(static_cast<int>(handler));
        state.error_trap.arm(handler);
        // Holds another value than the one expected, so the check below also fails if the
        // operation did not get past the probe.
        Handler during = Handler::startup;
        at_row(15) = [&](ProgramState& s) {
            if (!existence_probe(s, "PROG")) return;
            // When the file exists, the probe returns with its own handler still armed, and it
            // stays so during the overwrite question. Leaving from there must put back the handler
            // armed before, or later failures would go to the probe's handler.
            during = s.error_trap.armed();
            confirm_overwrite(s, 16);
        };
        state.menu_row = 15;
        label_for_row(state);
        // The second round starts where the clock stood after the first.
        const Millis start = t.events.now();
        t.events.press_at(start, {keys::enter});
        t.events.press_at(start + 10, {keys::f1});
        run_menu();
        EXPECT_EQ(during, Handler::existence_probe);
        EXPECT_EQ(state.error_trap.armed(), handler);
    }
}

TEST_F(Dispatcher, F2AtTheProbeRestoresTheHandlerBeforeIt) {
    dir.write("PROG", "N10\r\n");
    state.error_trap.arm(Handler::general);
    at_row(13) = [](ProgramState& s) {
        if (existence_probe(s, "PROG")) confirm_overwrite(s, 14);
    };
    state.menu_row = 13;
    label_for_row(state);
    t.events.press({keys::enter});
    t.events.press_at(10, {keys::f2});
    // Closes the panel that F2 opened, so that the loop gets back to the menu.
    t.events.press_at(20, {Key::of('x')});
    run_menu();
    EXPECT_EQ(state.error_trap.armed(), Handler::general);
}

TEST_F(Dispatcher, ExistenceProbeTakesAnyFailureAsNotThere) {
    dir.write("PROG", "");
    EXPECT_TRUE(existence_probe(state, "PROG"));
    EXPECT_FALSE(existence_probe(state, "MISSING"));
    // An empty name and a directory cannot be opened as a file either; both give false instead of
    // letting a failure out.
    EXPECT_FALSE(existence_probe(state, ""));
    std::filesystem::create_directory(dir.path() / "SUB");
    EXPECT_FALSE(existence_probe(state, "SUB"));
    // The probe leaves its handler armed after a negative result too.
    EXPECT_EQ(state.error_trap.armed(), Handler::existence_probe);
}

TEST_F(Dispatcher, ExitProgramPassesThrough) {
    // This runs under the startup handler, which is silent about failures but must let ExitProgram
    // out.
    EXPECT_THROW(dispatch(state, [] { throw ExitProgram{3}; }), ExitProgram);
    state.error_trap.arm(Handler::general);
    // The report's own step cannot swallow the end of the program either.
    t.events.at(20, [] { throw ExitProgram{1}; });
    // disk_full starts a report, and its pause is still running when the event at 20 throws.
    EXPECT_THROW(dispatch(state, [] { throw Failure{ErrorCode::disk_full}; }), ExitProgram);
}

TEST_F(Dispatcher, ManyFailedOperationsDoNotGrowTheStack) {
    constexpr int runs = 10'000;
    std::vector<std::uintptr_t> depths;
    depths.reserve(runs);
    at_row(19) = [&](ProgramState& s) {
        int here = 0;
        // The address of a local shows how deep the stack is. If each operation were started from
        // inside the handling of the one before, the addresses would move from run to run.
        depths.push_back(reinterpret_cast<std::uintptr_t>(&here));
        // Checked before the switch, so the last run ends the program whichever case it would have
        // come to.
        if (depths.size() == runs) throw ExitProgram{0};
        // Alternate the silent handler, the report cut by a key, and F1.
        switch (depths.size() % 3) {
        case 0: throw Failure{ErrorCode::disk_full};
        case 1: s.error_trap.arm(Handler::general); throw Failure{ErrorCode::file_not_found};
        // The step boundary finds the F1 just pressed and leaves the operation through Abandon.
        default: s.keyboard.press(keys::f1); step_boundary(s.keyboard);
        }
    };
    // Each Enter comes 10 after the one before, so it cuts short a report still on the screen and
    // starts the next run.
    for (int i = 0; i < runs; ++i) t.events.press_at(i * 10, {keys::enter});
    EXPECT_THROW(menu_loop(state, operations), ExitProgram);
    ASSERT_EQ(depths.size(), static_cast<std::size_t>(runs));
    // ASSERT stops at the first address that differs instead of printing thousands of failures.
    for (std::uintptr_t depth : depths) ASSERT_EQ(depth, depths.front());
}

}  // namespace
