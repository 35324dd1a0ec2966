/*
 * Drives receive_from_cnc along a scripted timeline: the operator's keys and the controller's
 * bytes are laid down first, each at its time in milliseconds, and the operation then runs through
 * them. Afterwards the tests compare the stored file, the echo on the screen, the simulated port
 * and the failure code. A look at the screen must be requested before the run, because it is a
 * reference that is read only once its time has passed. Tests that end in an Abandon call the
 * operation directly and close everything themselves before they read the file.
 */
#include <string>

#include "app/operations.h"
#include "platform/outcome.h"
#include "tests/unit/cnc/cnc_fixture.h"

namespace {

using namespace std::string_literals;

constexpr Key t_key = Key::of('T');

class ReceiveFromCnc : public CncTest {
protected:
    // The operator names the file and presses T; the controller sends from 20 ms.
    void name_and_start(std::string_view name = "PROG") {
        // The name goes in at 0 ms and T at 10 ms, so bytes scheduled from 20 ms on find the port
        // already opened; the port is not opened before T.
        t.events.type_at(0, std::string(name) + "\r");
        t.events.press_at(10, {t_key});
    }
};

TEST_F(ReceiveFromCnc, StoresTheProgramWithoutNulsAndDc3AndEchoesEachLine) {
    name_and_start();
    // The s suffix makes a std::string of the full literal. As a plain C string it would end at
    // the first NUL and nothing would be sent.
    com1.send_at(20, "\0\0%\r\n"s);
    const TextScreen& first_echo = screen_at(25);
    com1.send_at(30, "N10 G00 X1 Y2\r\n");
    const TextScreen& second_echo = screen_at(35);
    com1.send_at(40, "\x13");

    EXPECT_EQ(run(receive_from_cnc), std::nullopt);

    EXPECT_EQ(dir.read("PROG"), "%\r\nN10 G00 X1 Y2\r\n");
    // The line just completed stands on row 22 at both looks, with the row below it still blank at
    // the first one.
    EXPECT_EQ(first_echo.row_text(22), row_of("%"));
    EXPECT_EQ(first_echo.row_text(23), row_of(""));
    EXPECT_EQ(second_echo.row_text(22), row_of("N10 G00 X1 Y2"));
    // Column 80 lies far beyond the 13 characters of the line, so this checks that the echo
    // colours reach the end of the row.
    EXPECT_EQ(second_echo.at(22, 80).colours, white_on_black);
    // The controller's line: the speed of config.dat, even parity on 7 bits.
    EXPECT_EQ(com1.settings().speed, 9600u);
    EXPECT_EQ(com1.settings().parity, Parity::even);
    EXPECT_EQ(com1.settings().data_bits, 7);
    EXPECT_TRUE(com1.settings().ascii);
    EXPECT_FALSE(com1.is_open());
    EXPECT_EQ(com1.transmitted(), "");
    // Ends with the 1-second pause and a cleared black-on-cyan screen.
    EXPECT_GE(t.events.now(), 40 + 900);
    EXPECT_EQ(t.screen.row_text(22), row_of(""));
    EXPECT_EQ(t.screen.at(22, 1).colours, black_on_cyan);
}

// One reception sent in a single burst, with the file it must leave and the code it must end with;
// an empty failure stands for a normal end.
struct LineCase {
    const char* what;
    std::string sent;  // all of it waiting at once
    std::string stored;
    std::optional<ErrorCode> failure;
};

// A line reaches the file only when its LF has arrived. In "%\r\nN1\r\nN2 X3" followed by DC3, the
// first two lines are stored and "N2 X3" is dropped. A CTRL+Z makes the operation fail on either
// side of DC3, but the lines completed before it stay stored.
TEST_F(ReceiveFromCnc, StoresExactlyTheCompleteLinesBeforeDc3) {
    const LineCase cases[] = {
        {"LF-only lines stay LF-only", "%\nN1\nN2\n\x13", "%\nN1\nN2\n", {}},
        {"empty lines and a lone CR are data", "\r\n\n\rN1\r\n\x13", "\r\n\n\rN1\r\n", {}},
        {"a NUL inside a line", "N1\0\0 X2\r\n\x13"s, "N1 X2\r\n", {}},
        {"a line unfinished at DC3 is not stored", "%\r\nN1\r\nN2 X3\x13", "%\r\nN1\r\n", {}},
        {"bytes after DC3 are drained", "%\r\n\x13N9\r\nmore\r\n", "%\r\n", {}},
        {"a CTRL+Z after DC3 fails the drain once the file is complete", "%\r\nN1\r\n\x13N9\x1aZ",
         "%\r\nN1\r\n", ErrorCode::input_past_end},
        {"a CTRL+Z before DC3 keeps the lines before it", "%\r\nN1\r\nN2\x1a\x13", "%\r\nN1\r\n",
         ErrorCode::input_past_end},
        {"DC3 at once leaves an empty file", "\x13", "", {}},
    };
    // A speed other than the fixture's 9600 shows that the port takes it from the settings.
    configure("4800", "COM1");
    int number = 0;
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name for each case, P1, P2 and so on, keeps the overwrite question from coming up
        // and swallowing the T.
        const std::string name = "P" + std::to_string(++number);
        // The state and its timeline serve all the cases, so each one is scheduled after the end
        // of what the earlier ones scripted.
        const Millis start = t.events.end_of_script();
        t.events.type_at(start, name + "\r");
        t.events.press_at(start + 10, {t_key});
        com1.send_at(start + 20, c.sent);

        EXPECT_EQ(run(receive_from_cnc), c.failure);
        EXPECT_EQ(dir.read(name), c.stored);
        EXPECT_EQ(com1.settings().speed, 4800u);
        EXPECT_FALSE(com1.is_open());
    }
}

TEST_F(ReceiveFromCnc, LinesStoredBeforeALineErrorStayInTheFile) {
    name_and_start();
    com1.send_at(20, "%\r\nN1\r\n");
    // The damaged byte opens the third line. The "2\r\n" sent after it would complete that line,
    // but the operation has failed by then and stores nothing more.
    com1.send_faulty_at(30, 'N', Fault::framing);
    com1.send_at(40, "2\r\n\x13");

    EXPECT_EQ(run(receive_from_cnc), ErrorCode::device_io_error);
    EXPECT_EQ(dir.read("PROG"), "%\r\nN1\r\n");
    EXPECT_FALSE(com1.is_open());
}

TEST_F(ReceiveFromCnc, ALineLongerThanTheScreenIsStoredWholeAndEchoedOverTheNextRows) {
    const std::string block(100'000, 'X');
    name_and_start();
    // The line has 3 + 87 = 90 characters. On 80 columns, row 22 takes "N1 " and 77 of the Y, and
    // the remaining 10 go to row 23.
    com1.send_at(20, "N1 " + std::string(87, 'Y') + "\r\n");
    const TextScreen& echo = screen_at(25);
    // Longer than the receive buffer: it comes in pieces, as over a real line.
    for (int piece = 0; piece < 10; ++piece) com1.send_at(30 + piece, block.substr(piece * 10'000, 10'000));
    // The ten pieces arrive from 30 to 39 ms, so the line end and DC3 at 50 ms come after the last
    // of them.
    com1.send_at(50, "\r\n\x13");

    EXPECT_EQ(run(receive_from_cnc), std::nullopt);
    EXPECT_TRUE(same_bytes(dir.read("PROG"), "N1 " + std::string(87, 'Y') + "\r\n" + block + "\r\n"));
    EXPECT_EQ(echo.row_text(22), "N1 " + std::string(77, 'Y'));
    EXPECT_EQ(echo.row_text(23), row_of(std::string(10, 'Y')));
}

TEST_F(ReceiveFromCnc, ControlBytesOfTheLineAreShownAsGlyphsNeverRaw) {
    name_and_start();
    // Written raw to a terminal, ESC [2J would clear the screen. The echo shows the ESC as an
    // arrow, while the file keeps the byte itself.
    com1.send_at(20, "\x1b[2J\r\n\x13");
    const TextScreen& echo = screen_at(25);

    EXPECT_EQ(run(receive_from_cnc), std::nullopt);
    EXPECT_EQ(dir.read("PROG"), "\x1b[2J\r\n");
    EXPECT_EQ(echo.row_text(22), row_of("←[2J"));
}

TEST_F(ReceiveFromCnc, AnExistingFileIsOverwrittenAfterO) {
    dir.write("PROG", "OLD CONTENTS\r\n");
    t.events.type_at(0, "PROG\r");
    const TextScreen& question = screen_at(5);
    // The x is no answer to the question and is passed over; the o after it accepts. The look at 5
    // ms falls between the name and these keys.
    t.events.press_at(6, {Key::of('x'), Key::of('o')});
    t.events.press_at(10, {t_key});
    const TextScreen& during_reception = screen_at(15);
    com1.send_at(20, "%\r\n\x13");

    EXPECT_EQ(run(receive_from_cnc), std::nullopt);
    EXPECT_EQ(question.row_text(16), row_of("FICHIER EXISTANT,ECRASER O/N ?", 45));
    EXPECT_EQ(during_reception.row_text(16), row_of(""));
    EXPECT_EQ(dir.read("PROG"), "%\r\n");
}

TEST_F(ReceiveFromCnc, NAtTheOverwriteQuestionAsksForTheNameAgain) {
    dir.write("PROG", "OLD CONTENTS\r\n");
    t.events.type_at(0, "PROG\r");
    // Refusing leads back to the name prompt, so a second name is scripted. The old file must stay
    // as it was, and the state must hold the name accepted last.
    t.events.press_at(6, {Key::of('n')});
    const TextScreen& asked_again = screen_at(8);
    t.events.type_at(10, "NEW\r");
    t.events.press_at(20, {t_key});
    com1.send_at(30, "%\n\x13");

    EXPECT_EQ(run(receive_from_cnc), std::nullopt);
    EXPECT_EQ(asked_again.row_text(16), row_of(""));
    EXPECT_EQ(asked_again.row_text(15).substr(40, 20), "Fichier de stockage ");
    EXPECT_EQ(dir.read("PROG"), "OLD CONTENTS\r\n");
    EXPECT_EQ(dir.read("NEW"), "%\n");
    EXPECT_EQ(t.state.file_name, "NEW");
}

// The file is emptied as soon as the overwriting is accepted, before the wait for T. Giving up at
// that wait therefore loses the old contents, although the port was not touched.
TEST_F(ReceiveFromCnc, F1AtTheTWaitLeavesAnEmptyFileAndNeverOpensThePort) {
    dir.write("PROG", "OLD CONTENTS\r\n");
    t.events.type_at(0, "PROG\r");
    t.events.press_at(6, {Key::of('O')});
    const TextScreen& instruction = screen_at(8);
    t.events.press_at(10, {keys::f1});

    EXPECT_THROW(receive_from_cnc(t.state), Abandon);
    // Abandon leaves the operation with its file possibly still open, so the closing comes before
    // the contents are checked.
    t.state.close_everything();
    EXPECT_EQ(instruction.row_text(22), row_of("TAPER SUR  T  ET METTEZ LE NUM EN MODE DECHARGEMENT", 16));
    EXPECT_TRUE(dir.exists("PROG"));
    EXPECT_EQ(dir.read("PROG"), "");
    EXPECT_EQ(com1.opens(), 0);
}

TEST_F(ReceiveFromCnc, F1GivesUpAReceptionThatWaitsForBytesThatNeverCome) {
    name_and_start();
    // "N1 X" has no line end when F1 comes, so only the "%" line is found in the file.
    com1.send_at(20, "%\r\nN1 X");
    t.events.press_at(100, {keys::f1});

    EXPECT_THROW(receive_from_cnc(t.state), Abandon);
    t.state.close_everything();
    EXPECT_EQ(dir.read("PROG"), "%\r\n");
    EXPECT_FALSE(com1.is_open());
}

TEST_F(ReceiveFromCnc, F1PressedWhileBytesKeepComingActsAfterTheNextCharacter) {
    name_and_start();
    com1.send_at(20, "%\r\n");
    // The bytes and F1 arrive in one event, so both are waiting at once. The complete lines behind
    // the key must not be stored.
    t.events.at(30, [&] {
        com1.send("N1 X0\r\nN2 X1\r\n\x13");
        t.keyboard.press(keys::f1);
    });

    EXPECT_THROW(receive_from_cnc(t.state), Abandon);
    t.state.close_everything();
    EXPECT_EQ(dir.read("PROG"), "%\r\n");
}

TEST_F(ReceiveFromCnc, AReceptionAfterAnAbandonedOneStartsWithAnEmptyLine) {
    name_and_start();
    // This text is still unfinished at F1. If it survived into the second reception, the file
    // would begin with "N1 UNFINISHED%".
    com1.send_at(20, "N1 UNFINISHED");
    t.events.press_at(30, {keys::f1});
    EXPECT_THROW(receive_from_cnc(t.state), Abandon);
    t.state.close_everything();

    // The abandoned reception left PROG in place: overwrite it.
    const Millis start = t.events.end_of_script();
    t.events.type_at(start, "PROG\r");
    t.events.press_at(start + 10, {Key::of('o'), t_key});
    com1.send_at(start + 20, "%\r\n\x13");
    EXPECT_EQ(run(receive_from_cnc), std::nullopt);
    EXPECT_EQ(dir.read("PROG"), "%\r\n");
}

struct OpenFailureCase {
    const char* what;
    std::string port_name;
    bool config_read;
    ErrorCode code;
};

// The file is emptied before the channel is opened, so a failed opening still costs the old
// contents. The general handler must be armed again and the file closed.
TEST_F(ReceiveFromCnc, AChannelThatCannotOpenFailsAfterTheFileWasEmptied) {
    const OpenFailureCase cases[] = {
        {"no config.dat: no line settings at all", "", false, ErrorCode::bad_file_name_or_number},
        {"config.dat without a port", "", true, ErrorCode::bad_file_name},
    };
    for (const OpenFailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("PROG", "OLD");
        configure("9600", c.port_name);
        // The clearing has to follow configure, which composes the line settings anew.
        if (!c.config_read) t.state.cnc_line_settings.clear();
        const Millis start = t.events.end_of_script();
        t.events.type_at(start, "PROG\r");
        t.events.press_at(start + 10, {Key::of('o'), t_key});

        EXPECT_EQ(run(receive_from_cnc), c.code);
        EXPECT_EQ(dir.read("PROG"), "");
        EXPECT_EQ(t.state.error_trap.armed(), Handler::general);
        EXPECT_FALSE(t.state.file.has_value());
    }
}

TEST_F(ReceiveFromCnc, AMissingPortFailsWith68) {
    com1.fail_open(ErrorCode::device_unavailable);
    name_and_start();
    EXPECT_EQ(run(receive_from_cnc), ErrorCode::device_unavailable);
    EXPECT_EQ(dir.read("PROG"), "");
}

TEST_F(ReceiveFromCnc, AnEmptyNameIsNotAskedAboutAndFailsAtTheOpeningWith52) {
    // No T is scripted, since the failure comes at the opening of the file, before that wait.
    t.events.type_at(0, "\r");
    EXPECT_EQ(run(receive_from_cnc), ErrorCode::bad_file_name_or_number);
    EXPECT_EQ(com1.opens(), 0);
}

}  // namespace
