/*
 * Checks what send_to_cnc puts on the line and when. The channel opens the port after T, the copy
 * command borrows it to write the file, and the channel then takes it back to send the end of the
 * program. The tests script the keys first and run the operation afterwards, comparing the
 * transmitted bytes, the screen and the failure code. Failures are placed before the opening,
 * during the copy and at the refusal of the command line, because each leaves different bytes on
 * the line.
 */
#include <string>

#include "app/operations.h"
#include "platform/outcome.h"
#include "tests/unit/cnc/cnc_fixture.h"

namespace {

using namespace std::string_literals;

constexpr Key t_key = Key::of('t');
// What the program itself puts on the line after the copy: DC3, CR, and the
// CTRL+Z of the closing.
constexpr char end_of_program[] = "\x13\r\x1a";

class SendToCnc : public CncTest {
protected:
    // T is placed after everything scripted so far, which lets it follow a name of any length.
    // Events meant to come later, such as a CTRL+C, must therefore be scripted after this call.
    void name_and_start(std::string_view name) {
        t.events.type_at(0, std::string(name) + "\r");
        t.events.press_at(t.events.end_of_script() + 5, {t_key});
    }
};

TEST_F(SendToCnc, CopiesTheFileToThePortThenSendsDc3CrAndCtrlZ) {
    dir.write("PROG", "%\r\nN10 G00 X1\r\n");
    t.events.type_at(0, "PROG\r");
    const TextScreen& instruction = screen_at(5);
    // The x is ignored at the wait; only the t starts the transfer.
    t.events.press_at(6, {Key::of('x'), t_key});
    const TextScreen& notice = screen_at(20);

    EXPECT_EQ(run(send_to_cnc), std::nullopt);

    EXPECT_EQ(instruction.row_text(22), row_of("METTEZ LE NUM EN MODE CHARGEMENT ET TAPEZ SUR  T", 17));
    EXPECT_EQ(notice.row_text(23).substr(16, 48), " TRANSFERT EN COURS VEUILLEZ PATIENTER S.V.P. ! ");
    // The copy wrote the file through the suspended port, taken back for the
    // while; the channel took it back after and sent the end of the program.
    EXPECT_EQ(com1.transmitted(), "%\r\nN10 G00 X1\r\n"s + end_of_program);
    // The port starts once for the channel, once for the copy and once more when the channel takes
    // it back.
    EXPECT_EQ(com1.starts(), 3);
    EXPECT_FALSE(com1.is_open());
    EXPECT_TRUE(com1.settings().ascii);
    EXPECT_EQ(com1.settings().parity, Parity::even);
    EXPECT_EQ(com1.settings().data_bits, 7);
    EXPECT_EQ(com1.settings().speed, 9600u);
    EXPECT_EQ(t.state.error_trap.armed(), Handler::general);
    // This is the first cell of the notice, which must have gone from the final screen.
    EXPECT_EQ(t.screen.at(23, 17).colours, black_on_cyan);
}

// The copy reports a missing file on the screen and not as a failure, so the operation carries on
// and the controller still receives an end of program.
TEST_F(SendToCnc, AMissingFileIsReportedByTheCopyAndTheEndOfProgramStillGoesOut) {
    name_and_start("ABSENT");
    const TextScreen& screen = screen_at(500);

    EXPECT_EQ(run(send_to_cnc), std::nullopt);
    EXPECT_TRUE(shows(screen, "introuvable"));
    EXPECT_EQ(com1.transmitted(), end_of_program);
}

TEST_F(SendToCnc, TheCopyGoesToThePortOfConfigDat) {
    dir.write("PROG", "%\r\n");
    configure("2400", "COM2");
    name_and_start("PROG");

    EXPECT_EQ(run(send_to_cnc), std::nullopt);
    EXPECT_EQ(t.ports.port(2).transmitted(), "%\r\n"s + end_of_program);
    EXPECT_EQ(t.ports.port(2).settings().speed, 2400u);
    EXPECT_EQ(com1.opens(), 0);
}

TEST_F(SendToCnc, F1AtTheTWaitSendsNothing) {
    dir.write("PROG", "%\r\n");
    t.events.type_at(0, "PROG\r");
    t.events.press_at(10, {keys::f1});

    EXPECT_THROW(send_to_cnc(t.state), Abandon);
    EXPECT_EQ(com1.opens(), 0);
}

struct FailureCase {
    const char* what;
    std::string port_name;
    bool config_read;
    ErrorCode code;
};

// Sending asks no overwrite question and leaves the file unchanged, so one PROG written before the
// loop serves both cases.
TEST_F(SendToCnc, APortThatCannotBeOpenedFailsBeforeAnythingIsSent) {
    const FailureCase cases[] = {
        {"no config.dat: no line settings at all", "", false, ErrorCode::bad_file_name_or_number},
        {"config.dat without a port", "", true, ErrorCode::bad_file_name},
    };
    dir.write("PROG", "%\r\n");
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        configure("9600", c.port_name);
        if (!c.config_read) t.state.cnc_line_settings.clear();
        const Millis start = t.events.end_of_script();
        t.events.type_at(start, "PROG\r");
        t.events.press_at(start + 10, {t_key});

        EXPECT_EQ(run(send_to_cnc), c.code);
        EXPECT_EQ(t.state.error_trap.armed(), Handler::general);
    }
    EXPECT_EQ(com1.opens(), 0);
}

TEST_F(SendToCnc, AControllerThatHoldsCtsOffHoldsTheCopyUntilCtrlCThenFailsWith24) {
    dir.write("PROG", "%\r\n");
    com1.set_lines({.cts = false, .dsr = true, .dcd = true});
    name_and_start("PROG");
    // The copy waits on the line as long as it takes: minutes here.
    t.events.press_at(300000, {keys::ctrl_c});
    const TextScreen& screen = screen_at(300050);

    // The copy itself does not time out. Once CTRL+C has stopped it, CTS is still off, so the
    // operation fails with a timeout and not even the end of the program goes out.
    EXPECT_EQ(run(send_to_cnc), ErrorCode::device_timeout);
    EXPECT_TRUE(shows(screen, "^C  Copie interrompue"));
    EXPECT_EQ(com1.transmitted(), "");
    EXPECT_FALSE(com1.is_open());
}

// "copy ", 120 letters and " COM1" make 130 characters, above the 124 that a command line may
// have. The port is already open at that point, which is why its closing still sends a CTRL+Z, but
// no DC3 and CR.
TEST_F(SendToCnc, ATooLongCommandLineIsRefusedAndNoEndOfProgramIsSent) {
    name_and_start(std::string(120, 'P'));

    EXPECT_EQ(run(send_to_cnc), ErrorCode::illegal_function_call);
    // Only the CTRL+Z of the closing that the failure leads to.
    EXPECT_EQ(com1.transmitted(), "\x1a");
}

}  // namespace
