/*
 * Runs receive_from_pc on simulated keys, screen, clock and ports, and checks the stored file, the
 * screen and what is left open. Each test first puts the keys, the arriving bytes and its looks at
 * the screen on one time line, then makes a single call that plays them out, so whatever is
 * scheduled must come before that call. Receptions that should succeed call the operation
 * directly; failures go through run or run_operation, which give back the error code, and the F1
 * cases through dispatch_operation. Typed names are relative, so the files land in the test's
 * temporary directory.
 */
#include <string>
#include <vector>

#include "app/operations.h"
#include "platform/outcome.h"
#include "tests/unit/pclink/pc_link_fixture.h"

namespace {

using namespace std::string_literals;

const std::string wait_message = "TAPEZ SUR  T  ET METTEZ LE PC EN MODE EMISSION";
const std::string overwrite_question = "FICHIER EXISTANT,ECRASER O/N ?";

class ReceiveFromPc : public PcLinkTest {
protected:
    // The operator names the file at once and presses T at 50 ms; the other
    // PC's pieces arrive from 200 ms on, 100 ms apart.
    void operator_answers(std::string_view name, std::string_view keys_before_t = "") {
        t.events.type_at(0, std::string(name) + "\r");
        // Answers whatever is asked between the name and the T, such as the overwrite question; 10
        // ms later comes the T itself.
        t.events.type_at(40, keys_before_t);
        t.events.type_at(50, "t");
    }
    // Piece i arrives at 200 + 100 * i ms, so looks at 250, 350 and 450 each fall midway between
    // two pieces. An end mark must be among the pieces unless the test ends the reception by F1 or
    // a fault.
    void other_pc_sends(const std::vector<std::string>& pieces) {
        Millis time = 200;
        for (const std::string& piece : pieces) {
            com1.send_at(time, piece);
            time += 100;
        }
    }
};

struct StorageCase {
    const char* what;
    std::vector<std::string> pieces;
    std::string stored;
};

TEST_F(ReceiveFromPc, StoresEveryLineUpToTheEndMarkWithCrLf) {
    const std::string long_line(5000, 'L');
    // A CR ends a line unless it comes right after an LF: in "A\n\rB\r" the first CR is kept as
    // data and the second ends the line, which gives "A\n\rB\r\n". An LF after a line's CR is not
    // swallowed but opens the next line. The split literal "\x1a" "CD" keeps C and D, both hex
    // digits, out of the escape.
    const StorageCase cases[] = {
        {"lines ended by CR, as the sender sends them", {"N10 G00\rN20 X5\r\x1a\r\x1a"}, "N10 G00\r\nN20 X5\r\n"},
        {"an empty file: the end mark comes first", {"\x1a\r\x1a"}, ""},
        {"empty lines", {"\r\rA\r\x1a\r\x1a"}, "\r\n\r\nA\r\n"},
        {"an LF after a CR begins the next line", {"AB\r\nCD\r\x1a"}, "AB\r\n\nCD\r\n"},
        {"a leading LF", {"\nAB\r\x1a"}, "\nAB\r\n"},
        {"a CR right after an LF stays inside the line", {"A\n\rB\r\x1a"}, "A\n\rB\r\n"},
        {"NUL bytes are dropped", {"A\0B\r\0C\r\x1a"s}, "AB\r\nC\r\n"},
        {"other bytes are stored as they come", {"\x01\t\x7f\xe9\xff\r\x1a"}, "\x01\t\x7f\xe9\xff\r\n"},
        {"nothing after the end mark", {"AB\r\x1a" "CD\rEF\r\x1a", "GH\r\x1a"}, "AB\r\n"},
        {"a last line without CR ends at the end mark", {"AB\rCD\x1a"}, "AB\r\nCD\r\n"},
        {"lines cut anywhere by the line's timing", {"A", "B\rC", "D\r", "\x1a"}, "AB\r\nCD\r\n"},
        {"a line far longer than the screen", {long_line + "\r", "\x1a"}, long_line + "\r\n"},
    };
    for (const StorageCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir case_dir;
        // Each case on its own program state, in its own directory.
        TestState fresh;
        // The same preparation as the fixture's constructor, repeated because that one only sets
        // up the fixture's own t.
        fresh.state.settings = CommSettings{"4800", "COM1"};
        fresh.keyboard.enable_function_keys();
        fresh.screen.set_colours(white_on_black);
        fresh.events.type_at(0, "RECU\r");
        fresh.events.type_at(50, "t");
        Millis time = 200;
        for (const std::string& piece : c.pieces) {
            fresh.ports.port(1).send_at(time, piece);
            time += 100;
        }

        receive_from_pc(fresh.state);

        EXPECT_EQ(case_dir.read("RECU"), c.stored);
        // The operation itself must close the file, the channel and the port when it succeeds; no
        // cleanup has run at this point.
        EXPECT_FALSE(fresh.state.file.has_value());
        EXPECT_FALSE(fresh.state.channel.is_open());
        EXPECT_FALSE(fresh.ports.port(1).is_open());
    }
}

TEST_F(ReceiveFromPc, ListensAt9600BaudsNoParity8BitsInTextModeWhateverTheCncSpeed) {
    operator_answers("RECU");
    other_pc_sends({"\x1a"});

    receive_from_pc(t.state);

    const LineSettings& line = com1.settings();
    EXPECT_EQ(line.port, 1);
    // The fixture's settings say 4800, the speed for the CNC; the PC link must not take it over.
    EXPECT_EQ(line.speed, 9600u);
    EXPECT_EQ(line.parity, Parity::none);
    EXPECT_EQ(line.data_bits, 8);
    EXPECT_EQ(line.stop_bits, StopBits::one);
    EXPECT_TRUE(line.ascii);
    EXPECT_TRUE(line.rts_off);
    EXPECT_EQ(line.receive_buffer, 16384u);
    EXPECT_EQ(line.cts_timeout, 100);
    EXPECT_EQ(line.dsr_timeout, 100);
    EXPECT_EQ(line.dcd_timeout, 100);
    EXPECT_EQ(com1.transmitted(), "") << "an input channel sends nothing, not even at its close";
}

TEST_F(ReceiveFromPc, TheSecondPortIsUsedWhenItIsTheChosenOne) {
    t.state.settings.port_name = "COM2";
    operator_answers("RECU");
    t.ports.port(2).send_at(200, "AB\r\x1a");

    receive_from_pc(t.state);

    EXPECT_EQ(dir.read("RECU"), "AB\r\n");
    // opens() counts openings, so COM1 would be caught even if it had been opened and closed
    // again.
    EXPECT_EQ(com1.opens(), 0);
}

TEST_F(ReceiveFromPc, AsksBesideItsEntryAndShowsTheWaitMessageOnRow22) {
    // These 17 characters fill columns 1 to 17, while the wait message starts at column 17.
    // Columns 1 to 16 can therefore be blank only if the row was cleared first, not just written
    // over.
    t.screen.move_to(22, 1);
    t.screen.write("ANCIENNE CONSIGNE");
    operator_answers("RECU");
    // 45 ms lies between the name at 0 and the T at 50. The reference is taken before the run and
    // its contents are read only after it.
    const TextScreen& at_t_wait = screen_at(45);
    other_pc_sends({"\x1a"});

    receive_from_pc(t.state);

    // The prompt and name take 24 columns, and 15 blanks fill the 39-column field from column 41
    // to column 79.
    EXPECT_EQ(at_t_wait.text(14, 41, 39), "Fichier de stockage RECU" + std::string(15, ' '));
    EXPECT_EQ(at_t_wait.text(22, 1, 16), std::string(16, ' '));
    EXPECT_EQ(at_t_wait.text(22, 17, 46), wait_message);
    EXPECT_EQ(at_t_wait.at(22, 17).colours, white_on_black);
    EXPECT_EQ(at_t_wait.at(22, 1).colours, black_on_cyan) << "row 22 was blanked in 0/11 first";
    EXPECT_EQ(t.state.file_name, "RECU");
}

TEST_F(ReceiveFromPc, EchoesEachLineAloneOnRow22InWhiteOnBlack) {
    operator_answers("RECU");
    // The looks follow the time line: 150 is after the T but before any data, 250, 350 and 450
    // each follow one piece, and 600 comes after the last piece at 500, in the pause before the
    // screen is cleared.
    const TextScreen& after_wait = screen_at(150);
    const TextScreen& after_first = screen_at(250);
    const TextScreen& after_empty = screen_at(350);
    const TextScreen& after_accented = screen_at(450);
    const TextScreen& during_pause = screen_at(600);
    // The bytes of a UTF-8 "é" are two code page 850 glyphs.
    other_pc_sends({"PREMIERE LIGNE\r", "\r", "\x82t\xc3\xa9\r", "DERNIERE\r\x1a"});

    receive_from_pc(t.state);

    EXPECT_EQ(after_wait.row_text(22), row_of("")) << "the wait message is gone once T is pressed";
    EXPECT_EQ(after_first.row_text(22), row_of("PREMIERE LIGNE"));
    EXPECT_TRUE(row_in(after_first, 22, white_on_black));
    EXPECT_EQ(after_empty.row_text(22), row_of("")) << "an empty line is a blank row";
    EXPECT_TRUE(row_in(after_empty, 22, white_on_black));
    // Byte \x82 is é in code page 850, while \xc3 and \xa9 are ├ and ®, so four bytes give four
    // glyphs and no UTF-8 decoding takes place.
    EXPECT_EQ(after_accented.row_text(22), row_of("ét├®")) << "line bytes are code page 850 glyphs";
    EXPECT_EQ(during_pause.row_text(22), row_of("DERNIERE")) << "the last line stays during the pause";
    EXPECT_EQ(t.screen.row_text(22), row_of(""));
    EXPECT_EQ(t.screen.at(22, 1).colours, black_on_cyan) << "the operation ends on a cleared screen";
}

TEST_F(ReceiveFromPc, ALongLineIsEchoedFromRow22OverTheFollowingRows) {
    operator_answers("RECU");
    const TextScreen& after_line = screen_at(250);
    // 100 characters: the first 80 fill row 22 and the other 20 run on to row 23.
    other_pc_sends({std::string(80, 'A') + std::string(20, 'B') + "\r", "\x1a"});

    receive_from_pc(t.state);

    EXPECT_EQ(after_line.row_text(22), std::string(80, 'A'));
    EXPECT_EQ(after_line.row_text(23), row_of(std::string(20, 'B')));
}

TEST_F(ReceiveFromPc, AnExistingFileIsEmptiedAfterOAndTheQuestionStaysOnScreen) {
    dir.write("RECU", "ANCIEN CONTENU\r\n");
    // The x, ? and T must be passed over at the question; above all, this T must not count as the
    // one that starts the reception. The lower-case o then accepts.
    operator_answers("RECU", "x?To");
    const TextScreen& during_reception = screen_at(250);
    other_pc_sends({"NOUVEAU\r", "\x1a"});

    receive_from_pc(t.state);

    EXPECT_EQ(during_reception.text(15, 45, 30), overwrite_question);
    EXPECT_EQ(during_reception.at(15, 45).colours, white_on_black);
    EXPECT_EQ(dir.read("RECU"), "NOUVEAU\r\n");
}

TEST_F(ReceiveFromPc, NAtTheQuestionKeepsTheFileAndAsksTheNameAgain) {
    dir.write("GARDE", "A GARDER\r\n");
    // operator_answers gives only one name, so the keys are laid out here: a name, the refusal at
    // 20, a look at 25 while the second entry is open, then the new name at 30.
    t.events.type_at(0, "GARDE\r");
    t.events.type_at(20, "n");
    const TextScreen& asked_again = screen_at(25);
    t.events.type_at(30, "NEUF\r");
    t.events.type_at(50, "t");
    other_pc_sends({"LIGNE\r\x1a"});

    receive_from_pc(t.state);

    EXPECT_EQ(dir.read("GARDE"), "A GARDER\r\n");
    EXPECT_EQ(dir.read("NEUF"), "LIGNE\r\n");
    // The refusal must wipe the 30 columns of the question and put back the colours around it, and
    // the entry field must be empty again behind its prompt.
    EXPECT_EQ(asked_again.text(15, 45, 30), std::string(30, ' '));
    EXPECT_EQ(asked_again.at(15, 45).colours, black_on_cyan);
    EXPECT_EQ(asked_again.text(14, 41, 39), "Fichier de stockage " + std::string(19, ' '));
    EXPECT_EQ(t.state.file_name, "NEUF");
}

TEST_F(ReceiveFromPc, ArmsTheGeneralHandlerBeforeOpeningTheFile) {
    operator_answers("RECU");
    // Starts at a value other than the expected one, so the test fails if the callback never runs.
    Handler at_t_wait = Handler::startup;
    t.events.at(45, [&] { at_t_wait = t.state.error_trap.armed(); });
    other_pc_sends({"\x1a"});

    receive_from_pc(t.state);

    EXPECT_EQ(at_t_wait, Handler::general);
    EXPECT_EQ(t.state.error_trap.armed(), Handler::general);
}

TEST_F(ReceiveFromPc, F1AtTheTWaitLeavesTheFileEmptyAndOpensNoPort) {
    dir.write("RECU", "ANCIEN CONTENU\r\n");
    t.events.type_at(0, "RECU\r");
    // The o empties the file at once, before the T wait, which is why F1 at 50 finds the old
    // contents already gone.
    t.events.type_at(20, "o");
    t.events.press_at(50, {keys::f1});
    // Arrives 150 ms after F1; none of it may reach the file.
    other_pc_sends({"TROP TARD\r\x1a"});

    dispatch_operation(receive_from_pc);

    EXPECT_EQ(dir.read("RECU"), "");
    EXPECT_FALSE(t.state.file.has_value());
    EXPECT_EQ(com1.opens(), 0);
}

TEST_F(ReceiveFromPc, F1WhileNothingArrivesGivesUpAndKeepsTheLinesStored) {
    operator_answers("RECU");
    other_pc_sends({"PREMIERE\r", "DEUXIEME\r"});
    // No end mark was sent, and the last piece came at 300, so the program has long been waiting
    // on a silent line when F1 comes.
    t.events.press_at(2000, {keys::f1});

    dispatch_operation(receive_from_pc);

    EXPECT_EQ(dir.read("RECU"), "PREMIERE\r\nDEUXIEME\r\n");
    EXPECT_FALSE(t.state.file.has_value());
    EXPECT_FALSE(t.state.channel.is_open());
    EXPECT_FALSE(com1.is_open());
}

// file_made tells how far the operation gets: a bad name fails before a file is made, whereas a
// port that cannot be opened fails after the T wait, when the empty file already exists.
struct FailureCase {
    const char* what;
    std::string name;
    std::string port_name;
    std::optional<ErrorCode> open_failure;
    ErrorCode expected;
    bool file_made;
};

TEST_F(ReceiveFromPc, FailuresBeforeTheReceptionLeaveAnEmptyFileAtMost) {
    const FailureCase cases[] = {
        {"an empty name", "", "COM1", std::nullopt, ErrorCode::bad_file_name_or_number, false},
        {"a name DOS cannot hold", "A*B", "COM1", std::nullopt, ErrorCode::bad_file_name, false},
        {"a directory that is not there", "NULLEPART\\RECU", "COM1", std::nullopt, ErrorCode::path_not_found, false},
        {"no port chosen", "RECU", "", std::nullopt, ErrorCode::bad_file_name, true},
        {"a port the machine does not have", "RECU", "COM1", ErrorCode::device_unavailable,
         ErrorCode::device_unavailable, true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir case_dir;
        TestState fresh;
        fresh.state.settings = CommSettings{"4800", c.port_name};
        fresh.keyboard.enable_function_keys();
        // Only the last case carries an error here; the others hold nullopt and fail on the name
        // or on the missing port name.
        fresh.ports.port(1).fail_open(c.open_failure);
        fresh.events.type_at(0, c.name + "\r");
        fresh.events.type_at(50, "t");

        const std::optional<ErrorCode> failure = run_operation(fresh.state, receive_from_pc);

        EXPECT_EQ(failure, c.expected);
        EXPECT_EQ(fresh.state.error_trap.armed(), Handler::general);
        if (c.file_made) {
            EXPECT_EQ(case_dir.read("RECU"), "");
        }
        // Leaves nothing open before fresh, and after it case_dir, are destroyed at the end of the
        // pass.
        fresh.state.close_everything();
    }
}

TEST_F(ReceiveFromPc, ALineErrorDuringTheReceptionKeepsTheLinesBefore) {
    operator_answers("RECU");
    other_pc_sends({"BONNE\r"});
    // The damaged byte starts a second line that never gets its CR, since the one at 400 comes
    // after the failure. Only the complete line from 200 may be in the file, without the x.
    com1.send_faulty_at(300, 'x', Fault::framing);
    com1.send_at(400, "\r\x1a");

    EXPECT_EQ(run(receive_from_pc), ErrorCode::device_io_error);

    EXPECT_EQ(dir.read("RECU"), "BONNE\r\n");
    EXPECT_FALSE(com1.is_open());
}

TEST_F(ReceiveFromPc, ARefusedEndOfFileWriteIsReported) {
    // /dev/full takes the open but refuses the data.
    t.events.type_at(0, "/dev/full\r");
    // The device exists, so the overwrite question comes up and needs an answer before the T.
    t.events.type_at(20, "o");
    t.events.type_at(50, "t");
    other_pc_sends({"LIGNE\r\x1a"});

    EXPECT_EQ(run(receive_from_pc), ErrorCode::disk_full);
}

}  // namespace
