/*
 * Plays a screen copy into capture_hardcopy over the simulated COM1 and checks the file, the
 * messages and the way each run ends. The operation asks for a name, empties the file, waits for
 * T, opens the port, stores the bytes in blocks of 256, adds a printer reset and a line end, and
 * asks whether to print. It drives the simulated clock itself, so keys, bytes and screen snapshots
 * are all scripted before the call. run gives back the error code, or nothing on success; the F1
 * tests call the operation directly to see Abandon and then close everything themselves.
 */
#include <string>

#include "app/operations.h"
#include "platform/outcome.h"
#include "tests/support/scoped_env.h"
#include "tests/unit/cnc/cnc_fixture.h"

namespace {

constexpr Key t_key = Key::of('T');
// The capture ends at this count, since any byte value may be data and none can mark the end. It
// makes 97 blocks of 256 bytes and a last one of 88.
constexpr std::size_t hardcopy_size = 24'920;
// Fills all 80 columns, so it is compared with the row as it stands, while the two texts below go
// through row_of.
const std::string status_line =
    "           STOCKAGE HARD-COPY SUR DISQUE EN COURS : PATIENTEZ S.V.P !           ";
const std::string print_question =
    "                             IMPRIMER O/N ?                                  ";
const std::string printer_instruction =
    "               METTEZ L'IMPRIMANTE EN SERVICE ET TAPEZ SUR T                 ";

// A screen copy in which every byte value occurs, CTRL+Z, NUL, CR and LF among them.
std::string hardcopy(std::size_t size = hardcopy_size) {
    std::string bytes;
    // 7 and 256 share no factor, so 256 steps in a row give 256 different values: 3, 10, 17 and so
    // on.
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((i * 7 + 3) % 256);
    return bytes;
}

// What the file holds after a complete capture of data.
std::string stored(const std::string& data) { return data.substr(0, hardcopy_size) + "\x1b@\r\r\n"; }

class CaptureHardcopy : public CncTest {
protected:
    CaptureHardcopy() {
        // The CNC speed of config.dat is not the printer line's.
        configure("2400", "COM1");
    }

    // For "COPIE" the Enter falls at 5 ms and T at 10 ms, which leaves room for snapshots and
    // extra keys in between. A longer name must still end before 10 ms.
    void name_and_start(std::string_view name = "COPIE") {
        t.events.type_at(0, std::string(name) + "\r");
        t.events.press_at(10, {t_key});
    }

    // As over the line: a piece every millisecond, never more than the
    // receive buffer holds.
    void send_in_pieces(Millis from, const std::string& bytes) {
        // substr shortens the last piece by itself. A full copy takes 98 pieces, so one begun at
        // 20 ms is over at 117 ms, well before the keys the tests script at 200 ms.
        for (std::size_t at = 0; at < bytes.size(); at += 256) com1.send_at(from + Millis(at / 256), bytes.substr(at, 256));
    }
};

TEST_F(CaptureHardcopy, StoresTheCopyUnchangedThenThePrinterResetAndALineEnd) {
    // The 300 bytes beyond the fixed size must not reach the file; stored cuts them from the
    // expected contents.
    const std::string data = hardcopy(hardcopy_size + 300);
    name_and_start();
    // A reference to a snapshot that is only filled when the clock reaches 5 ms, so it must not be
    // read before run.
    const TextScreen& at_t_wait = screen_at(5);
    send_in_pieces(20, data);
    const TextScreen& question = screen_at(190);
    t.events.press_at(200, {Key::of('x'), Key::of('N')});

    EXPECT_EQ(run(capture_hardcopy), std::nullopt);

    const std::string file = dir.read("COPIE");
    // 24,920 bytes of data and five more: ESC, @, CR, CR and LF.
    EXPECT_EQ(file.size(), 24'925u);
    EXPECT_TRUE(same_bytes(file, stored(data)));
    EXPECT_EQ(file.substr(24'920), "\x1b@\r\r\n");
    EXPECT_EQ(at_t_wait.row_text(23), row_of("TAPER SUR  T  ET LANCER LA HARD-COPY SUR LE DIDACNUM", 16));
    // COPIE did not exist, so no overwrite question was put on row 14.
    EXPECT_EQ(at_t_wait.row_text(14), row_of(""));
    EXPECT_EQ(question.row_text(23), row_of(print_question));
    // 9600 bit/s, 8 bits without parity, binary: every byte value is data.
    EXPECT_EQ(com1.settings().speed, 9600u);
    EXPECT_EQ(com1.settings().parity, Parity::none);
    EXPECT_EQ(com1.settings().data_bits, 8);
    EXPECT_FALSE(com1.settings().ascii);
    EXPECT_FALSE(com1.is_open());
    // N returns at once: no pause, a cleared black-on-cyan screen.
    EXPECT_EQ(t.events.now(), 201);
    EXPECT_EQ(t.screen.row_text(23), row_of(""));
    EXPECT_EQ(t.screen.at(23, 1).colours, black_on_cyan);
}

TEST_F(CaptureHardcopy, TheStatusLineComesWithTheFirstCompleteBlock) {
    const std::string data = hardcopy();
    name_and_start();
    // One byte short of a block: at 25 ms the row is still blank, and the single byte sent at 30
    // ms completes the block and brings the status line.
    com1.send_at(20, data.substr(0, 255));
    const TextScreen& before = screen_at(25);
    com1.send_at(30, data.substr(255, 1));
    const TextScreen& after = screen_at(35);
    send_in_pieces(40, data.substr(256));
    t.events.press_at(200, {Key::of('n')});

    EXPECT_EQ(run(capture_hardcopy), std::nullopt);
    EXPECT_EQ(before.row_text(23), row_of(""));
    EXPECT_EQ(after.row_text(23), status_line);
    EXPECT_EQ(after.at(23, 1).colours, white_on_black);
    EXPECT_TRUE(same_bytes(dir.read("COPIE"), stored(data)));
}

TEST_F(CaptureHardcopy, OPrintsTheStoredFileAfterT) {
    const std::string printer = (dir.path() / "printer").string();
    // Sends the print output to a file in the test's directory, where it can be compared.
    ScopedEnv printer_file("NAVETTE_PRN", printer);
    const std::string data = hardcopy();
    name_and_start();
    send_in_pieces(20, data);
    t.events.press_at(200, {Key::of('O')});
    const TextScreen& instruction = screen_at(205);
    // The "x" at 210 ms is ignored, so printing starts with the T at 211 ms, from which the
    // closing pause is measured.
    t.events.press_at(210, {Key::of('x'), t_key});

    EXPECT_EQ(run(capture_hardcopy), std::nullopt);
    EXPECT_EQ(instruction.row_text(23), row_of(printer_instruction));
    EXPECT_TRUE(same_bytes(dir.read("printer"), stored(data)));
    // The common end: a second's pause.
    EXPECT_GE(t.events.now(), 211 + 900);
}

TEST_F(CaptureHardcopy, F1DuringTheCaptureKeepsTheBlocksStoredBeforeIt) {
    const std::string data = hardcopy();
    name_and_start();
    // Exactly two blocks, so nothing is half received when F1 comes at 30 ms. The block sent for
    // 40 ms is never stored.
    com1.send_at(20, data.substr(0, 512));
    t.events.press_at(30, {keys::f1});
    com1.send_at(40, data.substr(512, 256));

    EXPECT_THROW(capture_hardcopy(t.state), Abandon);
    // Abandon came straight to the test, so the file and the port are closed here before the
    // contents are compared.
    t.state.close_everything();
    EXPECT_TRUE(same_bytes(dir.read("COPIE"), data.substr(0, 512)));
    EXPECT_FALSE(com1.is_open());
}

TEST_F(CaptureHardcopy, F1PressedWhileBytesKeepComingLeavesBeforeTheBlockIsWritten) {
    const std::string data = hardcopy();
    name_and_start();
    com1.send_at(20, data.substr(0, 256));
    // Bytes and key arrive in the same millisecond. The 600 bytes would fill two more blocks, yet
    // F1 is noticed before either is written and the file keeps its first 256 bytes.
    t.events.at(30, [&] {
        com1.send(data.substr(256, 600));
        t.keyboard.press(keys::f1);
    });

    EXPECT_THROW(capture_hardcopy(t.state), Abandon);
    t.state.close_everything();
    EXPECT_TRUE(same_bytes(dir.read("COPIE"), data.substr(0, 256)));
}

TEST_F(CaptureHardcopy, F1GivesUpACaptureWhoseBytesNeverCome) {
    name_and_start();
    // Too few for a block, so the capture goes on waiting. F1 drops the partial block and the file
    // stays empty.
    com1.send_at(20, hardcopy(100));
    t.events.press_at(100, {keys::f1});

    EXPECT_THROW(capture_hardcopy(t.state), Abandon);
    t.state.close_everything();
    EXPECT_EQ(dir.read("COPIE"), "");
}

TEST_F(CaptureHardcopy, F1AtTheTWaitLeavesTheOldFileEmpty) {
    dir.write("COPIE", "OLD");
    t.events.type_at(0, "COPIE\r");
    const TextScreen& question = screen_at(5);
    // The "o" accepts the overwriting, which empties the old file before the wait for T. Giving up
    // at that wait does not bring "OLD" back.
    t.events.press_at(6, {Key::of('o')});
    const TextScreen& question_place = screen_at(8);
    t.events.press_at(10, {keys::f1});

    EXPECT_THROW(capture_hardcopy(t.state), Abandon);
    t.state.close_everything();
    EXPECT_EQ(question.row_text(14), row_of("FICHIER EXISTANT,ECRASER O/N ?", 45));
    EXPECT_EQ(question_place.row_text(14), row_of(""));
    EXPECT_EQ(dir.read("COPIE"), "");
    // The port is opened only after T, so leaving earlier never touches the line.
    EXPECT_EQ(com1.opens(), 0);
}

TEST_F(CaptureHardcopy, NAtTheOverwriteQuestionAsksForTheNameAgain) {
    dir.write("COPIE", "OLD");
    const std::string data = hardcopy();
    t.events.type_at(0, "COPIE\r");
    // The "a" is ignored and the "N" at 7 ms refuses, so the snapshot at 8 ms shows the name
    // prompt again.
    t.events.press_at(6, {Key::of('a'), Key::of('N')});
    const TextScreen& prompt = screen_at(8);
    t.events.type_at(10, "AUTRE\r");
    t.events.press_at(20, {t_key});
    send_in_pieces(30, data);
    t.events.press_at(200, {Key::of('n')});

    EXPECT_EQ(run(capture_hardcopy), std::nullopt);
    // substr counts from 0, so this is columns 41 to 60 of the row.
    EXPECT_EQ(prompt.row_text(13).substr(40, 20), "Fichier de stockage ");
    EXPECT_EQ(dir.read("COPIE"), "OLD");
    EXPECT_TRUE(same_bytes(dir.read("AUTRE"), stored(data)));
}

TEST_F(CaptureHardcopy, WithoutAPortTheOpeningFailsWith64AndTheFileStaysEmpty) {
    // With no port name the opening fails, but by then the file has already been created, which is
    // why it exists and is empty.
    configure("9600", "");
    name_and_start();

    EXPECT_EQ(run(capture_hardcopy), ErrorCode::bad_file_name);
    EXPECT_TRUE(dir.exists("COPIE"));
    EXPECT_EQ(dir.read("COPIE"), "");
    EXPECT_EQ(t.state.error_trap.armed(), Handler::general);
}

TEST_F(CaptureHardcopy, ALineErrorKeepsTheBlocksWrittenBeforeIt) {
    const std::string data = hardcopy();
    name_and_start();
    com1.send_at(20, data.substr(0, 256));
    // The faulty byte ends the capture with an error after one whole block. The bytes scripted for
    // 40 ms come too late to be stored.
    com1.send_faulty_at(30, 'x', Fault::framing);
    com1.send_at(40, data.substr(256, 256));

    EXPECT_EQ(run(capture_hardcopy), ErrorCode::device_io_error);
    EXPECT_TRUE(same_bytes(dir.read("COPIE"), data.substr(0, 256)));
}

}  // namespace
