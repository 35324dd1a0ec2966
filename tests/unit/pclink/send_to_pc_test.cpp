/*
 * Runs send_to_pc on simulated keys, screen, clock and ports, and compares the bytes COM1
 * transmitted with the file that was sent. As in the reception tests, files, keys, line conditions
 * and looks at the screen are all set up before the single call that plays them out. The operation
 * opens the file before it waits for T and opens the port only after it, so the tests tell an
 * early failure from a late one by the number of port openings. Stopping the simulated transmitter
 * holds the program in the middle of a line.
 */
#include <string>

#include "app/operations.h"
#include "tests/unit/pclink/pc_link_fixture.h"

namespace {

using namespace std::string_literals;

// After the last line: the end mark as a line of its own, then the CTRL+Z of
// the channel's close.
const std::string end_of_file = "\x1a\r\x1a";
const std::string wait_message = "METTEZ LE PC EN MODE RECEPTION ET TAPEZ SUR  T";

class SendToPc : public PcLinkTest {
protected:
    // The operator names the file at once and presses T at 50 ms.
    void operator_answers(std::string_view name) {
        t.events.type_at(0, std::string(name) + "\r");
        t.events.type_at(50, "t");
    }

    // The other PC has stopped reading for minutes: F1 is the way out. It
    // reads again at back_at.
    void f1_while_the_other_pc_stops_reading(Millis back_at) {
        // With its CR the first line is 601 bytes, more than the 512-byte transmit buffer, so the
        // program cannot hand it over whole while the transmitter is stopped and is still held
        // there when F1 comes.
        dir.write("PROG", std::string(600, 'x') + "\r\nDEUXIEME\r\nTROISIEME\r\n");
        operator_answers("PROG");
        com1.stop_transmitter(true);
        t.events.press_at(120000, {keys::f1});
        t.events.at(back_at, [this] { com1.stop_transmitter(false); });
        dispatch_operation(send_to_pc);
        EXPECT_FALSE(com1.is_open());
        EXPECT_FALSE(t.state.file.has_value());
        // F1 must end the operation within 1100 ms, even when the other PC reads again only much
        // later.
        EXPECT_LT(t.events.now(), 121100);
    }
};

struct LineCase {
    const char* what;
    std::string file;
    std::string on_the_line;
};

TEST_F(SendToPc, SendsEachLineWithCrThenTheEndMark) {
    // Only a CR ends a line, so "A\nB\n" is one line that the end of the file closes, and it gets
    // a CR after its last LF. A TAB fills up to the next multiple of 8: at column 3 it becomes 5
    // spaces, at column 8 a full 8. A CTRL+Z ends the file wherever it stands, and a line cut by
    // it still goes out with its CR.
    const LineCase cases[] = {
        {"lines ended by CR LF", "N10 G00\r\nN20 X5\r\n", "N10 G00\rN20 X5\r" + end_of_file},
        {"lines ended by CR alone", "N10\rN20\r", "N10\rN20\r" + end_of_file},
        {"lines ended by LF alone are one line", "A\nB\n", "A\nB\n\r" + end_of_file},
        {"an LF then a CR stay inside the line", "A\n\rB\r\n", "A\n\rB\r" + end_of_file},
        {"a last line without an end", "A\r\nB", "A\rB\r" + end_of_file},
        {"a TAB at column 0 and at column 3", "\tX\r\nabc\tY\r\n", "        X\rabc     Y\r" + end_of_file},
        {"a TAB at column 8", "12345678\tZ\r\n", "12345678        Z\r" + end_of_file},
        {"NUL bytes are not sent", "A\0B\r\nC\0\r\n"s, "AB\rC\r" + end_of_file},
        {"nothing from a CTRL+Z on", "A\r\nB\x1a" "C\r\n", "A\rB\r" + end_of_file},
        {"a DOS text file ended by CTRL+Z", "A\r\nB\r\n\x1a", "A\rB\r" + end_of_file},
        {"an empty file", "", end_of_file},
        {"other bytes go out unchanged", "\x01\x7f\xe9\xff\r\n", "\x01\x7f\xe9\xff\r" + end_of_file},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on its own program state, in its own directory.
        TempDir case_dir;
        TestState fresh;
        fresh.state.settings = CommSettings{"4800", "COM1"};
        fresh.keyboard.enable_function_keys();
        fresh.screen.set_colours(white_on_black);
        case_dir.write("PROG", c.file);
        fresh.events.type_at(0, "PROG\r");
        fresh.events.type_at(50, "t");

        send_to_pc(fresh.state);

        // Compares the whole output, so a stray LF, a second end mark or anything after the close
        // would show.
        EXPECT_EQ(fresh.ports.port(1).transmitted(), c.on_the_line);
        EXPECT_FALSE(fresh.state.file.has_value());
        EXPECT_FALSE(fresh.ports.port(1).is_open());
        EXPECT_EQ(case_dir.read("PROG"), c.file) << "the file sent is left as it was";
    }
}

TEST_F(SendToPc, SpeaksAt9600BaudsNoParity8BitsInTextModeWhateverTheCncSpeed) {
    dir.write("PROG", "A\r\n");
    operator_answers("PROG");

    send_to_pc(t.state);

    const LineSettings& line = com1.settings();
    EXPECT_EQ(line.speed, 9600u);
    EXPECT_EQ(line.parity, Parity::none);
    EXPECT_EQ(line.data_bits, 8);
    EXPECT_EQ(line.stop_bits, StopBits::one);
    EXPECT_TRUE(line.ascii);
    EXPECT_TRUE(line.rts_off);
    // Goes with the bytes expected by SendsEachLineWithCrThenTheEndMark, where a CR stands alone
    // at the end of each line.
    EXPECT_FALSE(line.lf_after_cr);
    EXPECT_EQ(line.transmit_buffer, 512u);
}

TEST_F(SendToPc, AsksBesideItsEntryAndOpensTheFileBeforeTheTWait) {
    dir.write("PROG", "A\r\n");
    // The old text fills columns 1 to 17, so blanks in columns 1 to 16 prove that the row was
    // cleared and not just overwritten from column 17 on.
    t.screen.move_to(22, 1);
    t.screen.write("ANCIENNE CONSIGNE");
    operator_answers("PROG");
    const TextScreen& at_t_wait = screen_at(45);
    // Both start at values other than the expected ones, so a callback that never ran would fail
    // the test.
    bool file_open_at_t_wait = false;
    Handler armed_at_t_wait = Handler::startup;
    t.events.at(45, [&] {
        file_open_at_t_wait = t.state.file.has_value();
        armed_at_t_wait = t.state.error_trap.armed();
    });

    send_to_pc(t.state);

    // 25 columns of prompt and name and 14 blanks make 39; the accented letters count as one
    // column each, though they take two bytes in the source.
    EXPECT_EQ(at_t_wait.text(16, 41, 39), "Fichier à transférer PROG" + std::string(14, ' '));
    EXPECT_EQ(at_t_wait.text(22, 1, 16), std::string(16, ' '));
    EXPECT_EQ(at_t_wait.at(22, 1).colours, black_on_cyan) << "row 22 was blanked in 0/11 first";
    EXPECT_EQ(at_t_wait.text(22, 17, 46), wait_message);
    EXPECT_EQ(at_t_wait.at(22, 17).colours, white_on_black);
    EXPECT_TRUE(file_open_at_t_wait);
    EXPECT_EQ(armed_at_t_wait, Handler::general);
    EXPECT_EQ(t.state.file_name, "PROG");
}

TEST_F(SendToPc, EchoesTheLineJustSentFromRow22) {
    // The first line runs past column 80 and ends in the bytes of a UTF-8 "é",
    // which are two code page 850 glyphs on the screen; the second is more
    // than the transmitter takes at once, so the program waits while the
    // first is on the screen.
    dir.write("PROG", std::string(80, 'A') + "\x82t\xc3\xa9\r\n" + std::string(9000, 'x') + "\r\nFIN\r\n");
    operator_answers("PROG");
    com1.stop_transmitter(true);
    // At 200 the first line has been handed over and echoed and the 9000-byte line is held up; the
    // transmitter starts again at 300. The first line is 84 bytes, so 80 fill row 22 and the last
    // four stand on row 23.
    const TextScreen& while_waiting = screen_at(200);
    t.events.at(300, [this] { com1.stop_transmitter(false); });

    send_to_pc(t.state);

    EXPECT_EQ(while_waiting.row_text(22), std::string(80, 'A'));
    EXPECT_EQ(while_waiting.row_text(23), row_of("ét├®"));
    EXPECT_TRUE(row_in(while_waiting, 22, white_on_black));
}

TEST_F(SendToPc, Row22IsBlankInWhiteOnBlackAfterTheLastLine) {
    dir.write("PROG", "PREMIERE\r\nDERNIERE\r\n");
    operator_answers("PROG");
    // Falls in the pause after the transfer. Here the row is already blank, unlike a reception,
    // which leaves its last line on show until the pause ends.
    const TextScreen& during_pause = screen_at(600);

    send_to_pc(t.state);

    EXPECT_EQ(during_pause.row_text(22), row_of(""));
    EXPECT_TRUE(row_in(during_pause, 22, white_on_black));
    EXPECT_EQ(t.screen.at(22, 1).colours, black_on_cyan) << "the operation ends on a cleared screen";
}

TEST_F(SendToPc, AMissingFileIsFailure53AndNothingIsSent) {
    operator_answers("ABSENT");

    EXPECT_EQ(run(send_to_pc), ErrorCode::file_not_found);

    EXPECT_EQ(t.state.error_trap.armed(), Handler::general);
    EXPECT_EQ(com1.opens(), 0);
    EXPECT_EQ(com1.transmitted(), "");
    // run gives back the error without drawing the report, so text in these columns could only be
    // the wait message.
    EXPECT_EQ(t.screen.text(22, 17, 46), std::string(46, ' ')) << "no T wait for a file that is not there";
}

TEST_F(SendToPc, AMissingFileIsReportedOnRow22) {
    // No T: a key would end the report's pause.
    t.events.type_at(0, "ABSENT\r");
    // Taken while the report is still up; the operation starts at 0 and the missing file is found
    // as soon as the name is entered.
    const TextScreen& during_report = screen_at(1000);

    dispatch_operation(send_to_pc);

    EXPECT_EQ(during_report.text(22, 10, 37), "(erreur N° 53 ) Fichier introuvable !");
    EXPECT_EQ(during_report.at(22, 10).colours, red_on_grey);
}

struct NameCase {
    const char* what;
    std::string name;
    ErrorCode expected;
};

TEST_F(SendToPc, NamesThatCannotBeOpenedFailBeforeTheTWait) {
    const NameCase cases[] = {
        {"an empty name", "", ErrorCode::bad_file_name_or_number},
        {"a name DOS cannot hold", "A?B", ErrorCode::bad_file_name},
        {"a directory that is not there", "NULLEPART\\PROG", ErrorCode::path_not_found},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestState fresh;
        fresh.state.settings = CommSettings{"4800", "COM1"};
        fresh.events.type_at(0, c.name + "\r");
        // If a bad name did get as far as the T wait, this key would let the operation go on to
        // the port, and the count of openings would show it.
        fresh.events.type_at(50, "t");

        const std::optional<ErrorCode> failure = run_operation(fresh.state, send_to_pc);

        EXPECT_EQ(failure, c.expected);
        EXPECT_EQ(fresh.ports.port(1).opens(), 0);
    }
}

TEST_F(SendToPc, NoPortChosenIsFailure64AndTheFileIsClosed) {
    dir.write("PROG", "A\r\n");
    // The port name is looked at only after the T, when the file is already open, so the failure
    // path has to close that file.
    t.state.settings.port_name = "";
    operator_answers("PROG");

    EXPECT_EQ(run(send_to_pc), ErrorCode::bad_file_name);

    EXPECT_FALSE(t.state.file.has_value());
}

TEST_F(SendToPc, ACtsThatStaysOffIsFailure24) {
    dir.write("PROG", "A\r\nB\r\n");
    // DSR and DCD stay on, so the timeout can come from CTS alone.
    com1.set_lines({.cts = false, .dsr = true, .dcd = true});
    operator_answers("PROG");

    EXPECT_EQ(run(send_to_pc), ErrorCode::device_timeout);

    EXPECT_EQ(com1.transmitted(), "");
    EXPECT_FALSE(com1.is_open());
    EXPECT_FALSE(t.state.file.has_value());
}

TEST_F(SendToPc, F1AtTheTWaitSendsNothing) {
    // Even an empty file sends its end mark in a normal run, so an empty transmission shows that
    // F1 stopped the operation before the port.
    dir.write("PROG", "");
    t.events.type_at(0, "PROG\r");
    t.events.press_at(50, {keys::f1});

    dispatch_operation(send_to_pc);

    EXPECT_EQ(com1.opens(), 0);
    EXPECT_EQ(com1.transmitted(), "");
    EXPECT_FALSE(t.state.file.has_value());
}

TEST_F(SendToPc, F1WhileTheLineTakesNothingGivesTheLineUnderWayAMomentThenEndsTheFile) {
    // The other PC reads again 300 ms after F1, soon enough for the line under way to go out
    // whole.
    f1_while_the_other_pc_stops_reading(120300);
    // The second and third lines are dropped, and a single CTRL+Z follows instead of the usual end
    // mark line and closing CTRL+Z.
    EXPECT_EQ(com1.transmitted(), std::string(600, 'x') + "\r\x1a");
}

TEST_F(SendToPc, F1WhileTheLineTakesNothingSendsNoEndMarkAfterALineThatStaysCut) {
    // No CTRL+Z makes the other PC take the part it got for a whole file.
    f1_while_the_other_pc_stops_reading(200000);
    EXPECT_EQ(com1.transmitted(), "");
}

}  // namespace
