// The journal as the operations and the menu's dispatcher write it: one line
// per transfer, whatever ended it, read back from the file.
#include "app/transfer_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/main_menu.h"
#include "app/operations.h"
#include "files/command_shell.h"
#include "platform/outcome.h"
#include "tests/unit/cnc/cnc_fixture.h"

namespace {

using namespace std::string_literals;

constexpr Key t_key = Key::of('T');
const std::string cnc_settings = "COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100";
const std::string pc_settings = "COM1:9600,n,8,1,asc,rb16384,rs,cs100,cd100,ds100";

struct Line {
    std::string start, duration, label, port, device, settings, typed, resolved, bytes, lines, sha256, outcome, detail;
};

std::string sha256_of(std::string_view bytes) {
    Sha256 sha;
    sha.add(bytes);
    return sha.hex();
}

class TransferJournal : public CncTest {
protected:
    TransferJournal() {
        t.state.journal.path = (dir.path() / "navette.log").string();
        t.state.journal.ports = {"/tmp/usb-adapter", "rfc2217://127.0.0.1:7000"};
    }

    // The operation of the menu row, run as the menu runs it.
    void run_entry(int row, void (*operation)(ProgramState&)) {
        t.state.menu_row = row;
        label_for_row(t.state);
        dispatch(t.state, [&] { operation(t.state); });
    }

    // The journal's lines after its header, split into their fields.
    std::vector<Line> journal() {
        std::vector<Line> lines;
        const std::string text = dir.read("navette.log");
        std::size_t at = text.find('\n');
        EXPECT_EQ(text.substr(0, at + 1), journal_header());
        for (++at; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            std::vector<std::string> f;
            for (std::size_t from = at;;) {
                const std::size_t tab = text.find('\t', from);
                if (tab == std::string::npos || tab > end) {
                    f.push_back(text.substr(from, end - from));
                    break;
                }
                f.push_back(text.substr(from, tab - from));
                from = tab + 1;
            }
            EXPECT_EQ(f.size(), 13u);
            f.resize(13);
            lines.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12]});
            at = end + 1;
        }
        return lines;
    }

    // The journal's form of the file's full name (a Windows one has back-slashes, doubled there).
    std::string absolute(const std::string& name) const {
        return escape_field((dir.path() / name).lexically_normal().string());
    }
};

TEST_F(TransferJournal, ACncReceptionIsRecordedWithEveryField) {
    const std::string sent = "\0\0%\r\nN10 G00 X1 Y2\r\n\x13"s;
    t.events.type_at(0, "PROG\r");
    t.events.press_at(10, {t_key});
    com1.send_at(20, sent);
    run_entry(15, receive_from_cnc);

    const std::vector<Line> lines = journal();
    ASSERT_EQ(lines.size(), 1u);
    const Line& line = lines[0];
    EXPECT_TRUE(std::regex_match(line.start, std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d")))
        << line.start;
    // From the name's Enter (4 ms) to the closed channel (20 ms); the pause
    // that follows is no part of it.
    EXPECT_EQ(line.duration, "0.016");
    EXPECT_EQ(line.label, "RECEPTION DEPUIS LE DCN");
    EXPECT_EQ(line.port, "COM1");
    EXPECT_EQ(line.device, "/tmp/usb-adapter");
    EXPECT_EQ(line.settings, cnc_settings);
    EXPECT_EQ(line.typed, "PROG");
    EXPECT_EQ(line.resolved, absolute("PROG"));
    EXPECT_EQ(line.bytes, std::to_string(sent.size()));
    EXPECT_EQ(line.lines, "2");
    EXPECT_EQ(line.sha256, sha256_of(dir.read("PROG")));
    EXPECT_EQ(line.outcome, "ok");
    EXPECT_EQ(line.detail, "");
}

TEST_F(TransferJournal, APcSendRecordsTheDigestOfTheFileAsSent) {
    const std::string file = "%\r\n\tN10 X1\r\nN20\r\n";
    dir.write("ENVOI", file);
    t.events.type_at(0, "ENVOI\r");
    t.events.press_at(10, {t_key});
    run_entry(16, send_to_pc);

    const std::vector<Line> lines = journal();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].label, "EMISSION VERS UN PC");
    EXPECT_EQ(lines[0].settings, pc_settings);
    EXPECT_EQ(lines[0].sha256, sha256_of(file));
    EXPECT_EQ(lines[0].lines, "3");
    // The tab went out as blanks; the end mark and the closing CTRL+Z count too.
    EXPECT_EQ(lines[0].bytes, std::to_string(com1.transmitted().size()));
    EXPECT_EQ(lines[0].outcome, "ok");
}

// The file is read in blocks: lines that straddle two blocks, and a CR LF cut
// between them, are digested once each.
TEST_F(TransferJournal, ALargeFileIsDigestedAcrossItsBlocks) {
    std::string file;
    for (int i = 0; file.size() < 40'000; ++i) file += "N" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x') + "\r\n";
    file.insert(16383, "\r\n");
    dir.write("GRAND", file);
    t.events.type_at(0, "GRAND\r");
    t.events.press_at(10, {t_key});
    run_entry(16, send_to_pc);
    EXPECT_EQ(journal().at(0).sha256, sha256_of(file));
}

// What a sender leaves unread after a CTRL+Z was not sent, and is not in the digest.
TEST_F(TransferJournal, ThePcSendDigestStopsWhereTheFileEnds) {
    dir.write("ENVOI", "N1\r\nN2\r\n\x1aold tail"s);
    t.events.type_at(0, "ENVOI\r");
    t.events.press_at(10, {t_key});
    run_entry(16, send_to_pc);
    EXPECT_EQ(journal().at(0).sha256, sha256_of("N1\r\nN2\r\n"));
}

TEST_F(TransferJournal, APcReceptionAndAHardCopyRecordTheFileAsStored) {
    t.events.type_at(0, "RECU\r");
    t.events.press_at(10, {t_key});
    com1.send_at(20, "L1\rL2\r\x1a\r\x1a");
    run_entry(14, receive_from_pc);

    std::string copy;
    for (int i = 0; i < 24'920; ++i) copy += static_cast<char>(i % 251);
    t.events.type_at(t.events.now() + 10, "COPIE\r");
    t.events.press_at(t.events.now() + 20, {t_key});
    // In pieces, as a line at 9600 bit/s brings them: no overflow of the ring.
    for (std::size_t at = 0; at < copy.size(); at += 4096)
        com1.send_at(t.events.now() + 30 + static_cast<Millis>(at / 512), copy.substr(at, 4096));
    t.events.press_at(t.events.now() + 200, {Key::of('N')});
    run_entry(13, capture_hardcopy);

    const std::vector<Line> lines = journal();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].label, "RECEPTION DEPUIS UN PC");
    EXPECT_EQ(lines[0].sha256, sha256_of("L1\r\nL2\r\n"));
    EXPECT_EQ(lines[0].lines, "2");
    EXPECT_EQ(lines[0].outcome, "ok");
    EXPECT_EQ(lines[1].label, "HARD-COPY DIDACNUM");
    EXPECT_EQ(lines[1].settings, "COM1:9600,n,8,1,rb16384,rs,cs100,cd100,ds100");
    EXPECT_EQ(lines[1].bytes, "24920");
    EXPECT_EQ(lines[1].sha256, sha256_of(dir.read("COPIE")));
    EXPECT_EQ(lines[1].outcome, "ok");
}

TEST_F(TransferJournal, ACncSendCountsTheCopysBytesWithTheEndOfProgram) {
    const std::string program = "%\r\nN10 G00 X1\r\nN20 M30\r\n";
    dir.write("PROG", program);
    t.events.type_at(0, "PROG\r");
    t.events.press_at(10, {t_key});
    run_entry(17, send_to_cnc);

    const Line line = journal().at(0);
    EXPECT_EQ(line.label, "EMISSION VERS LE DCN");
    EXPECT_EQ(line.resolved, absolute("PROG"));
    // The copy's bytes, then DC3, CR and the CTRL+Z of the closing.
    EXPECT_EQ(line.bytes, std::to_string(program.size() + 3));
    EXPECT_EQ(line.lines, "3");
    EXPECT_EQ(line.sha256, sha256_of(program));
    EXPECT_EQ(line.outcome, "ok");
}

TEST_F(TransferJournal, F1InMidReceptionRecordsTheLinesStoredSoFar) {
    t.events.type_at(0, "PROG\r");
    t.events.press_at(10, {t_key});
    com1.send_at(20, "%\r\nN1\r\n");
    t.events.press_at(30, {keys::f1});
    com1.send_at(40, "N2\r\n");
    run_entry(15, receive_from_cnc);

    const Line line = journal().at(0);
    EXPECT_EQ(line.outcome, "F1");
    EXPECT_EQ(line.lines, "2");
    EXPECT_EQ(line.sha256, sha256_of("%\r\nN1\r\n"));
    EXPECT_EQ(dir.read("PROG"), "%\r\nN1\r\n");
    // Ended by F1 at 30 ms, the name having been typed by 4 ms.
    EXPECT_EQ(line.duration, "0.026");
}

TEST_F(TransferJournal, F1AtTheTWaitRecordsAnEmptiedFile) {
    dir.write("PROG", "old program\r\n");
    t.events.type_at(0, "PROG\r");
    t.events.press_at(10, {Key::of('O')});
    t.events.press_at(20, {keys::f1});
    run_entry(15, receive_from_cnc);

    const Line line = journal().at(0);
    EXPECT_EQ(line.outcome, "F1");
    EXPECT_EQ(line.bytes, "0");
    EXPECT_EQ(line.sha256, sha256_of(""));
}

TEST_F(TransferJournal, AFailureRecordsItsNumberAndAdviceAtOnce) {
    t.events.type_at(0, "ABSENT\r");
    run_entry(16, send_to_pc);

    const Line line = journal().at(0);
    EXPECT_EQ(line.outcome, "erreur 53");
    EXPECT_EQ(line.detail, "Fichier introuvable !");
    // Ended when the failure came, not after the 3-second report.
    EXPECT_EQ(line.duration, "0.000");
    EXPECT_EQ(line.resolved, absolute("ABSENT"));
}

struct TimeoutCase {
    const char* what;
    std::function<void(SimulatedPort&, Millis)> line;  // from the start of the run
    void (*operation)(ProgramState&);
    int row;
    std::string detail;
};

// The modem line, how long it was waited for and after how many bytes: what
// tells a cable fault from a controller that was not ready.
TEST_F(TransferJournal, ATimeOutNamesTheLineThatStayedOff) {
    std::string file;
    for (int i = 0; i < 100; ++i) file += "N" + std::to_string(1000 + i) + " G01 X10 Y20\r\n";
    dir.write("PROG", file);
    const std::string advice = "Vérifier connection et périphérique ! ; ";
    const TimeoutCase cases[] = {
        {"DSR off at the opening",
         [](SimulatedPort& port, Millis) { port.set_lines({.cts = true, .dsr = false, .dcd = true}); },
         receive_from_cnc, 15, advice + "DSR absent depuis 1000 ms, après 0 octets"},
        {"DCD off at the opening",
         [](SimulatedPort& port, Millis) { port.set_lines({.cts = true, .dsr = true, .dcd = false}); }, send_to_pc,
         16, advice + "DCD absent depuis 1000 ms, après 0 octets"},
        {"CTS dropped while the transmitter is full",
         [](SimulatedPort& port, Millis start) {
             port.stop_transmitter(true);
             port.lines_at(start + 50, {.cts = false, .dsr = true, .dcd = true});
         },
         send_to_pc, 16, advice + "CTS absent depuis 100 ms, après 512 octets"},
    };
    for (const TimeoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        com1.set_lines({});
        com1.stop_transmitter(false);
        const Millis start = t.events.now() + 1;
        c.line(com1, start);
        t.events.type_at(start, c.row == 15 ? "RECU\r" : "PROG\r");
        t.events.press_at(start + 10, {t_key});
        run_entry(c.row, c.operation);
        const Line line = journal().back();
        EXPECT_EQ(line.outcome, "erreur 24");
        EXPECT_EQ(line.detail, c.detail);
    }
}

// The copy waits on a controller that holds CTS off until Ctrl+C; the end of
// program then times out, and the line says so after the copy's bytes.
TEST_F(TransferJournal, ACopyHeldByCtsEndsInATimeOutAfterTheCopysBytes) {
    dir.write("PROG", "%\r\n");
    com1.set_lines({.cts = false, .dsr = true, .dcd = true});
    t.events.type_at(0, "PROG\r");
    t.events.press_at(10, {t_key});
    t.events.press_at(5000, {keys::ctrl_c});
    run_entry(17, send_to_cnc);
    const Line line = journal().at(0);
    EXPECT_EQ(line.outcome, "erreur 24");
    EXPECT_EQ(line.detail, "Vérifier connection et périphérique ! ; CTS absent depuis 100 ms, après 0 octets");
}

// A copy line that names a port outside any transfer (a name typed to a
// floppy entry can make one) records itself.
TEST_F(TransferJournal, ACopyToAPortOutsideATransferIsATransferOfItsOwn) {
    dir.write("PROG", "%\r\nN1\r\n");
    t.state.menu_row = 7;
    label_for_row(t.state);
    run_command(t.state, "copy PROG COM2");
    t.ports.port(2).fail_open(ErrorCode::device_unavailable);
    run_command(t.state, "copy PROG COM2");

    const std::vector<Line> lines = journal();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].label, "CHARG. PROG. SUR DISQUETTE");
    EXPECT_EQ(lines[0].port, "COM2");
    EXPECT_EQ(lines[0].device, "rfc2217://127.0.0.1:7000");
    EXPECT_EQ(lines[0].settings, "");
    EXPECT_EQ(lines[0].typed, "PROG");
    EXPECT_EQ(lines[0].resolved, absolute("PROG"));
    EXPECT_EQ(lines[0].bytes, "7");
    EXPECT_EQ(lines[0].lines, "2");
    EXPECT_EQ(lines[0].sha256, sha256_of("%\r\nN1\r\n"));
    EXPECT_EQ(lines[0].outcome, "ok");
    // The interpreter says the port is not there; the journal keeps the number.
    EXPECT_EQ(lines[1].outcome, "erreur 68");
    EXPECT_EQ(lines[1].bytes, "0");
}

TEST_F(TransferJournal, CtrlCThatStopsTheCopyIsTheOutcome) {
    dir.write("PROG", std::string(5000, 'x'));
    t.events.type_at(0, "PROG\r");
    // Both keys at once: the copy finds the Ctrl+C after its first block.
    t.events.at(10, [&] {
        t.keyboard.press(t_key);
        t.keyboard.press(keys::ctrl_c);
    });
    run_entry(17, send_to_cnc);

    const Line line = journal().at(0);
    EXPECT_EQ(line.outcome, "Ctrl+C");
    // What the copy sent before it stopped, then DC3, CR and CTRL+Z.
    const std::string copied = com1.transmitted().substr(0, com1.transmitted().size() - 3);
    EXPECT_EQ(line.bytes, std::to_string(com1.transmitted().size()));
    EXPECT_LT(copied.size(), 5000u);
    EXPECT_EQ(line.sha256, sha256_of(copied));
}

TEST_F(TransferJournal, ASignalInMidReceptionRecordsWhatWasDoneSoFar) {
    t.events.type_at(0, "PROG\r");
    t.events.press_at(10, {t_key});
    com1.send_at(20, "%\r\nN1\r\nN2");
    t.events.at(30, [] { throw ExitProgram{128 + 15}; });
    t.state.menu_row = 15;
    label_for_row(t.state);
    EXPECT_THROW(dispatch(t.state, [&] { receive_from_cnc(t.state); }), ExitProgram);

    const Line line = journal().at(0);
    EXPECT_EQ(line.outcome, "signal 15");
    EXPECT_EQ(line.lines, "2");
    EXPECT_EQ(line.bytes, "9");
    EXPECT_EQ(line.sha256, sha256_of("%\r\nN1\r\n"));
}

// The transfer goes on and ends well; the operator is told once, on the
// error row, where the notice stays until the next operation blanks it.
TEST_F(TransferJournal, AJournalThatCannotBeWrittenIsToldOnceAndFailsNothing) {
    t.state.journal.path = (dir.path() / "missing" / "navette.log").string();
    for (int transfer = 0; transfer < 2; ++transfer) {
        SCOPED_TRACE(transfer);
        const Millis start = t.events.now() + 1;
        const std::string name = "PROG" + std::to_string(transfer);
        t.events.type_at(start, name + "\r");
        t.events.press_at(start + 10, {t_key});
        com1.send_at(start + 20, "%\r\nN1\r\n\x13");
        run_entry(15, receive_from_cnc);
        EXPECT_EQ(dir.read(name), "%\r\nN1\r\n");
        if (transfer == 0) {
            EXPECT_EQ(t.screen.row_text(22), row_of("(journal) Impossible d'écrire le journal des transferts !", 10));
            EXPECT_TRUE(span_has_colours(t.screen, 22, 10, 57, red_on_grey));
        } else {
            EXPECT_EQ(t.screen.row_text(22), row_of(""));
        }
    }
}

TEST_F(TransferJournal, NoJournalIsKeptWhenItIsTurnedOff) {
    t.state.journal.path.reset();
    t.events.type_at(0, "PROG\r");
    t.events.press_at(10, {t_key});
    com1.send_at(20, "%\r\n\x13");
    run_entry(15, receive_from_cnc);
    EXPECT_EQ(dir.read("PROG"), "%\r\n");
    EXPECT_FALSE(dir.exists("navette.log"));
}

TEST_F(TransferJournal, OperationsThatMoveNoDataAreNotRecorded) {
    dir.write("PROG", "%\r\n");
    t.events.type_at(0, "PROG\r");
    t.events.press_at(t.events.end_of_script() + 1, {Key::of('x')});
    run_entry(12, print_file);
    EXPECT_FALSE(dir.exists("navette.log"));
}

}  // namespace
