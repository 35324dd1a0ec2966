/*
 * Checks the copy command between files, drives, the printer and the ports, mostly through
 * run_command, so that parsing and the interpreter's answers take part. Copies to files and to the
 * printer keep all the bytes, while a copy to a port ends at the first CTRL+Z. Errors appear as
 * messages on the screen together with a count of 0, not as failure codes. Drives and printer are
 * redirected through environment variables or directories of the fixture, and the port tests put
 * keys and line changes on a timeline before the command runs.
 */
#include <gtest/gtest.h>

#include "files/command_shell.h"
#include "files/copy_command.h"
#include "tests/unit/files/files_fixture.h"

namespace {

using namespace std::string_literals;

// Bytes a text copy keeps and a port copy stops at.
const std::string program = "%\r\nN10 G00 X0\r\nN20 M02\r\n\x1a" "after the end\r\n\0\xff"s;
// The part before the CTRL+Z, 24 of the 42 bytes. The literal above is broken after \x1a because
// the "a" of "after" would otherwise be read as another hexadecimal digit.
const std::string program_text = "%\r\nN10 G00 X0\r\nN20 M02\r\n";

class CopyTest : public FilesTest {
protected:
    // The rows the interpreter wrote from (22, 30), as an operation leaves it.
    std::vector<std::string> copy(const std::string& line) {
        // The screen is cleared each time, so the three rows returned hold the answer to this
        // command alone.
        t.screen.set_colours(black_on_cyan);
        t.screen.clear();
        t.screen.move_to(22, 30);
        EXPECT_EQ(failure_of([&] { run_command(t.state, line); }), std::nullopt) << line;
        const auto rows = rows_of(t.screen);
        // The first answer starts at column 30, the others at column 1. The min keeps substr from
        // throwing when row 22 is shorter than that.
        return {rows[21].substr(std::min<std::size_t>(29, rows[21].size())), rows[22], rows[23]};
    }
    std::string floppy_file(char drive, const std::string& name) {
        return dir.read((std::filesystem::path(".fixture") / (drive == 'a' ? "floppy-a" : "floppy-b") / name).string());
    }
};

const std::string one_copied = "        1 fichier(s) copié(s)";
const std::string none_copied = "        0 fichier(s) copié(s)";

TEST_F(CopyTest, FilesGoToAndFromTheDrivesWithEveryByte) {
    dir.write("PROG1", program);
    std::filesystem::create_directories(floppy('a') / "CN");
    dir.write(".fixture/floppy-a/PROG2", "two");
    dir.write(".fixture/floppy-a/CN/PROG", "in CN");
    std::filesystem::create_directory("CN");
    dir.write("CN/PROG3", "three");

    EXPECT_EQ(copy("copy PROG1 a:"), (std::vector<std::string>{one_copied, "", ""}));
    EXPECT_EQ(floppy_file('a', "PROG1"), program);
    EXPECT_EQ(copy("copy a:PROG2")[0], one_copied);
    EXPECT_EQ(dir.read("PROG2"), "two");
    // The final dot stands for a name without extension, and only the name is kept: the file lands
    // in the current directory, not in a CN there.
    EXPECT_EQ(copy("copy a:\\CN\\PROG.")[0], one_copied);
    EXPECT_EQ(dir.read("PROG"), "in CN");
    EXPECT_EQ(copy("copy CN\\PROG3 B:")[0], one_copied);
    EXPECT_EQ(floppy_file('b', "PROG3"), "three");
    // Copying again replaces what was there.
    dir.write("PROG1", "shorter");
    EXPECT_EQ(copy("copy PROG1 a:")[0], one_copied);
    EXPECT_EQ(floppy_file('a', "PROG1"), "shorter");
}

// run_copy is called directly, because a line such as "copy SRC COPIE" would not be split: its
// last word is no device.
TEST_F(CopyTest, AFileToAFileOrADirectory) {
    dir.write("SRC", program);
    std::filesystem::create_directory("DEST");
    t.screen.move_to(1, 1);
    run_copy(t.state, {"SRC", "COPIE"});
    run_copy(t.state, {"SRC", "DEST"});
    // The second copy into DEST replaces the first without a question, and all three are counted
    // as copied.
    run_copy(t.state, {"SRC", "DEST\\"});
    EXPECT_EQ(dir.read("COPIE"), program);
    EXPECT_EQ(dir.read("DEST/SRC"), program);
    const auto rows = rows_of(t.screen);
    EXPECT_EQ((std::vector<std::string>{rows[0], rows[1], rows[2]}), std::vector<std::string>(3, one_copied));
}

TEST_F(CopyTest, WhatGoesWrongIsToldInTheInterpretersWords) {
    dir.write("PROG1", program);
    // Drive B now points to a directory that does not exist, like a drive without a floppy.
    ScopedEnv missing_b("NAVETTE_DRIVE_B", (dir.path() / "no-floppy").string());
    struct Case {
        std::string line;
        std::string message;
    };
    // The star in PROG* is not expanded, so PROG1 does not match it and the name is reported as
    // typed.
    const Case cases[] = {
        {"copy a:NOPE", "Fichier introuvable - a:NOPE"},
        {"copy NOPE a:", "Fichier introuvable - NOPE"},
        {"copy NODIR\\NOPE a:", "Fichier introuvable - NODIR\\NOPE"},
        {"copy a:", "Fichier introuvable - a:"},
        {"copy PROG* a:", "Fichier introuvable - PROG*"},
        {"copy  a:", "Syntaxe de la commande incorrecte"},
        {"copy PROG1 b:", "Lecteur non prêt"},
        {"copy b:PROG1", "Lecteur non prêt"},
        {"copy PROG1 q:", "Lecteur non prêt"},
        {"copy q:PROG1", "Lecteur non prêt"},
    };
    for (const auto& [line, message] : cases)
        EXPECT_EQ(copy(line), (std::vector<std::string>{message, none_copied, ""})) << line;
    EXPECT_EQ(dir.read("PROG1"), program);
}

TEST_F(CopyTest, AFileIsNeverCopiedOntoItself) {
    dir.write("PROG1", program);
    // With drive A set to the current directory, a:PROG1 and PROG1 are one file. Opening the
    // target for writing would empty the source, so the copy has to notice this first, in both
    // directions.
    ScopedEnv here("NAVETTE_DRIVE_A", dir.path().string());
    EXPECT_EQ(copy("copy a:PROG1"), (std::vector<std::string>{"Le fichier ne peut pas être copié sur lui-même",
                                                              none_copied, ""}));
    EXPECT_EQ(copy("copy PROG1 a:")[0], "Le fichier ne peut pas être copié sur lui-même");
    EXPECT_EQ(dir.read("PROG1"), program);
}

TEST_F(CopyTest, AFullDiskIsToldAndTheDeviceIsLeftAlone) {
    dir.write("BIG", std::string(100000, 'x'));
    t.screen.move_to(1, 1);
    // On Linux, writes to /dev/full fail as on a full disk. The failed copy must not delete its
    // target here, since that is a device and not a half-written file.
    run_copy(t.state, {"BIG", "/dev/full"});
    EXPECT_EQ(rows_of(t.screen)[0], "Espace disque insuffisant");
    EXPECT_EQ(rows_of(t.screen)[1], none_copied);
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(CopyTest, AReadOnlyTargetIsRefusedAndKept) {
    // Root is not bound by the permission bits, so the refusal could not be provoked.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    dir.write("PROG1", program);
    dir.write(".fixture/floppy-a/PROG1", "old");
    std::filesystem::permissions(floppy('a'), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(copy("copy PROG1 a:")[0], "Accès refusé");
    // The write permission comes back so that the temporary directory can be removed.
    std::filesystem::permissions(floppy('a'), std::filesystem::perms::owner_all);
}

// --- the printer

TEST_F(CopyTest, ThePrinterFileGetsTheWholeFileAddedAtItsEnd) {
    dir.write("PROG1", program);
    // With NAVETTE_PRN set, the printer is a file that each copy is added to. Two copies leave the
    // program there twice, including the bytes after the CTRL+Z.
    ScopedEnv printer("NAVETTE_PRN", (dir.path() / "printer.out").string());
    EXPECT_EQ(copy("copy PROG1 prn:"), (std::vector<std::string>{one_copied, "", ""}));
    EXPECT_EQ(copy("copy PROG1 PRN:")[0], one_copied);
    EXPECT_EQ(dir.read("printer.out"), program + program);
    EXPECT_EQ(copy("copy  prn:")[0], "Syntaxe de la commande incorrecte");
    EXPECT_EQ(dir.read("printer.out"), program + program);
}

TEST_F(CopyTest, WithoutPrinterFileTheSpoolerGetsTheFileAsItsArgument) {
    dir.write("PROG1", program);
    dir.write("a; touch PWNED", "x");
    // This lp prints two lines, the second holding an ESC sequence. Both are shown before the
    // count, the ESC as a glyph so that it cannot act on the terminal.
    stand_in("lp", "printf 'request id is PRN-7 (1 file(s))\\n\\033[2J\\n'");
    EXPECT_EQ(copy("copy PROG1 prn:"),
              (std::vector<std::string>{"request id is PRN-7 (1 file(s))", "←[2J", one_copied}));
    // The "--" ends the options of lp, so a file name that starts with a dash is not taken for
    // one.
    EXPECT_EQ(arguments_of("lp"), (std::vector<std::string>{"--", "PROG1"}));
    copy("copy a; touch PWNED prn:");
    EXPECT_EQ(arguments_of("lp"), (std::vector<std::string>{"--", "a; touch PWNED"}));
    EXPECT_FALSE(dir.exists("PWNED"));
}

TEST_F(CopyTest, NoSpoolerIsAMessage) {
    dir.write("PROG1", program);
    EXPECT_EQ(copy("copy PROG1 prn:"),
              (std::vector<std::string>{"Imprimante non disponible (commande lp introuvable)", none_copied, ""}));
}

// --- a port: the copy writes through the port's device, here the simulated COM1

TEST_F(CopyTest, APortGetsTheFileUpToItsFirstCtrlZ) {
    dir.write("PROG1", program);
    dir.write("END", "END");
    SimulatedPort& com1 = t.ports.port(1);
    // The copy looks at the keyboard after each block: the screen then shows
    // the progress of the copy where it started.
    const TextScreen& during = screen_at(t.events.now());
    t.screen.move_to(24, 1);
    run_command(t.state, "copy PROG1 COM1");
    // The figures are 24 / 42 octets and 24 * 100 / 42 = 57 %, rounded down. No time left is shown
    // yet at this first look.
    EXPECT_EQ(rows_of(during)[23], std::to_string(program_text.size()) + " / " + std::to_string(program.size()) +
                                       " octets  " + std::to_string(program_text.size() * 100 / program.size()) +
                                       " %  reste --:--");
    // The count takes the place of the figures; nothing scrolls.
    const auto rows = rows_of(t.screen);
    EXPECT_EQ(rows[23], one_copied);
    // The copy started on row 24 and ended on row 25; a scroll would have moved its text up.
    EXPECT_EQ(t.screen.cursor(), (Position{25, 1}));
    // Nothing after the CTRL+Z went out: the next copy's bytes follow at once.
    run_command(t.state, "copy END COM1");
    EXPECT_EQ(com1.transmitted(), program_text + "END");
    // No channel held the port: the copy took it with its line as it was, and gave it back.
    EXPECT_TRUE(com1.settings().line_as_left);
    EXPECT_FALSE(com1.is_open());
}

TEST_F(CopyTest, APortHeldBySuspendedChannelIsTheOneWritten) {
    dir.write("PROG1", program);
    SimulatedPort& com1 = t.ports.port(1);
    // Even parity on 7 bits differs from a line taken as it was, so the checks below show that the
    // copy wrote with the channel's settings and left the port open.
    t.state.channel.open_serial("COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100", Direction::output);
    EXPECT_EQ(copy("copy PROG1 COM1")[0], one_copied);
    EXPECT_EQ(com1.transmitted(), program_text);
    EXPECT_FALSE(com1.settings().line_as_left);
    EXPECT_EQ(com1.settings().parity, Parity::even);
    EXPECT_TRUE(com1.is_open());
}

TEST_F(CopyTest, TheProgressFollowsTheLineAndAHeldLineIsWaitedOnWithoutTimeOut) {
    dir.write("BIG", std::string(2000, 'x'));
    SimulatedPort& com1 = t.ports.port(1);
    com1.stop_transmitter(true);
    // Two things hold the line: the stopped transmitter until 60000 ms and DSR until 240000 ms.
    // Freeing the first alone must not let the copy finish, which the time of the last byte
    // confirms.
    com1.lines_at(0, {.cts = true, .dsr = false, .dcd = true});
    // Minutes with the transmitter full and a line off: the copy waits on.
    t.events.at(60000, [&] { com1.stop_transmitter(false); });
    const TextScreen& held = screen_at(30000);
    com1.lines_at(240000, {.cts = true, .dsr = true, .dcd = true});
    t.screen.move_to(23, 1);
    run_command(t.state, "copy BIG COM1");
    // The first block was handed over but had not left: nothing counts as sent.
    EXPECT_EQ(rows_of(held)[22].substr(0, 22), "0 / 2000 octets  0 %  ");
    EXPECT_EQ(rows_of(t.screen)[22], one_copied);
    EXPECT_EQ(com1.transmitted(), std::string(2000, 'x'));
    EXPECT_GE(com1.sent().back().time, 240000);
}

TEST_F(CopyTest, CtrlCStopsACopyToAPort) {
    dir.write("BIG", std::string(200000, 'x'));
    SimulatedPort& com1 = t.ports.port(1);
    const TextScreen& during = screen_at(t.events.now());
    t.events.press({keys::ctrl_c});
    t.screen.move_to(23, 1);
    run_command(t.state, "copy BIG COM1");
    // Progress is counted in blocks of 512 bytes: 512 * 100 / 200000 is less than 1, so it shows 0
    // %.
    EXPECT_EQ(rows_of(during)[22], "512 / 200000 octets  0 %  reste --:--");
    EXPECT_EQ(rows_of(t.screen)[22], "^C  Copie interrompue");
    EXPECT_LT(com1.transmitted().size(), 200000u);
    // The CTRL+C was used up by the copy and does not reach the menu.
    EXPECT_TRUE(t.keyboard.empty());
}

TEST_F(CopyTest, KeysTypedDuringACopyToAPortStayForTheMenu) {
    dir.write("PROG1", program);
    // Both keys arrive while the copy runs. Unlike CTRL+C they do not stop it, and they must come
    // out afterwards in the order pressed.
    t.events.at(t.events.now(), [&] {
        t.keyboard.press(keys::enter);
        t.keyboard.press(keys::down);
    });
    run_command(t.state, "copy PROG1 COM1");
    EXPECT_EQ(t.ports.port(1).transmitted(), program_text);
    EXPECT_EQ(t.keyboard.read(), keys::enter);
    EXPECT_EQ(t.keyboard.read(), keys::down);
}

TEST_F(CopyTest, APortThatIsMissingOrGoesAwayIsAMessage) {
    dir.write("PROG1", program);
    t.ports.port(2).fail_open(ErrorCode::device_unavailable);
    EXPECT_EQ(copy("copy PROG1 COM2"), (std::vector<std::string>{"Périphérique introuvable", none_copied, ""}));
    SimulatedPort& com1 = t.ports.port(1);
    // With the transmitter stopped, the copy is still waiting when the port hangs up at 1000 ms,
    // so the loss strikes in the middle of it.
    com1.stop_transmitter(true);
    com1.hang_up_at(1000);
    EXPECT_EQ(copy("copy PROG1 COM1")[1], none_copied);
}

}  // namespace
