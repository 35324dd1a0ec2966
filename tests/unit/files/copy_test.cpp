/*
 * Runs copy lines through the interpreter on a faked program state and checks both what reached
 * the target and what the screen says. Most tests send a line through the fixture's copy helper,
 * which returns the message rows; a few call run_copy or run_command directly because they need
 * another cursor row. Drives, printer and ports are found through NAVETTE_ environment variables,
 * so a test redirects one by setting its variable before the copy. Port tests read the bytes back
 * from a pseudo-terminal, and looks at the screen are booked before the command that they observe.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "files/command_shell.h"
#include "files/copy_command.h"
#include "tests/unit/files/files_fixture.h"

namespace {

using namespace std::string_literals;

// Bytes a text copy keeps and a port copy stops at.
const std::string program = "%\r\nN10 G00 X0\r\nN20 M02\r\n\x1a" "after the end\r\n\0\xff"s;
// The 24 bytes of program before its \x1a; program has 42 in all. The literal above is split after
// \x1a because the hex escape would otherwise swallow the "a" of "after", and its s suffix keeps
// the embedded zero byte.
const std::string program_text = "%\r\nN10 G00 X0\r\nN20 M02\r\n";

// Adds to the fixture a way to run one line and get its messages, and a way to read a file back
// from a drive's directory.
class CopyTest : public FilesTest {
protected:
    // The rows the interpreter wrote from (22, 30), as an operation leaves it.
    std::vector<std::string> copy(const std::string& line) {
        // Clearing first matters: columns 1 to 29 of row 22 must be blank, so that byte offset 29
        // below is also column 30.
        t.screen.set_colours(0, 11);
        t.screen.clear();
        t.screen.move_to(22, 30);
        EXPECT_EQ(failure_of([&] { run_command(t.state, line); }), std::nullopt) << line;
        const auto rows = rows_of(t.screen);
        // rows counts from 0, so rows[21] is row 22. The minimum keeps substr from throwing when
        // nothing was written there and the row is shorter than 29 bytes.
        return {rows[21].substr(std::min<std::size_t>(29, rows[21].size())), rows[22], rows[23]};
    }
    // A drive letter other than 'a' reads from floppy-b.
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
    // The final dot marks a name without extension and is dropped: the copy arrives as PROG.
    EXPECT_EQ(copy("copy a:\\CN\\PROG.")[0], one_copied);
    EXPECT_EQ(dir.read("PROG"), "in CN");
    EXPECT_EQ(copy("copy CN\\PROG3 B:")[0], one_copied);
    EXPECT_EQ(floppy_file('b', "PROG3"), "three");
    // Copying again replaces what was there.
    dir.write("PROG1", "shorter");
    // The new content is shorter than the 42 bytes already there, so a copy that overwrote without
    // truncating would leave an old tail.
    EXPECT_EQ(copy("copy PROG1 a:")[0], one_copied);
    EXPECT_EQ(floppy_file('a', "PROG1"), "shorter");
}

TEST_F(CopyTest, AFileToAFileOrADirectory) {
    dir.write("SRC", program);
    std::filesystem::create_directory("DEST");
    t.screen.move_to(1, 1);
    // Called directly, without a line to split. The cursor is not moved between the calls, so each
    // count must end its row for the three to stand on rows 1 to 3.
    run_copy(t.state, {"SRC", "COPIE"});
    run_copy(t.state, {"SRC", "DEST"});
    run_copy(t.state, {"SRC", "DEST\\"});
    EXPECT_EQ(dir.read("COPIE"), program);
    EXPECT_EQ(dir.read("DEST/SRC"), program);
    const auto rows = rows_of(t.screen);
    EXPECT_EQ((std::vector<std::string>{rows[0], rows[1], rows[2]}), std::vector<std::string>(3, one_copied));
}

TEST_F(CopyTest, WhatGoesWrongIsToldInTheInterpretersWords) {
    dir.write("PROG1", program);
    // Replaces the fixture's drive B by a directory that does not exist, which must read as a
    // drive not ready, just like q:, which has no directory.
    ScopedEnv missing_b("NAVETTE_DRIVE_B", (dir.path() / "no-floppy").string());
    struct Case {
        std::string line;
        std::string message;
    };
    // Failures are told on the screen and are not thrown, since the copy helper expects no
    // failure. With two blanks, "copy  a:" has an empty source and is a syntax error, while "copy
    // a:" takes a: as the source.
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
    // "copy b:PROG1" would have written to this very name, so a failed source must not touch the
    // target.
    EXPECT_EQ(dir.read("PROG1"), program);
}

TEST_F(CopyTest, AFileIsNeverCopiedOntoItself) {
    dir.write("PROG1", program);
    // Drive A is now the current directory: a:PROG1 and PROG1 are one file under two names, which
    // comparing the names would not reveal.
    ScopedEnv here("NAVETTE_DRIVE_A", dir.path().string());
    EXPECT_EQ(copy("copy a:PROG1"), (std::vector<std::string>{"Le fichier ne peut pas être copié sur lui-même",
                                                              none_copied, ""}));
    EXPECT_EQ(copy("copy PROG1 a:")[0], "Le fichier ne peut pas être copié sur lui-même");
    // Opening the target for writing before noticing the match would have emptied the source.
    EXPECT_EQ(dir.read("PROG1"), program);
}

TEST_F(CopyTest, AFullDiskIsToldAndTheDeviceIsLeftAlone) {
    dir.write("BIG", std::string(100000, 'x'));
    t.screen.move_to(1, 1);
    // On Linux each write to /dev/full fails with "no space left", so a full disk needs no real
    // one.
    run_copy(t.state, {"BIG", "/dev/full"});
    EXPECT_EQ(rows_of(t.screen)[0], "Espace disque insuffisant");
    EXPECT_EQ(rows_of(t.screen)[1], none_copied);
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(CopyTest, AReadOnlyTargetIsRefusedAndKept) {
    // Permission bits do not stop root, so the refusal could not be seen.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    dir.write("PROG1", program);
    dir.write(".fixture/floppy-a/PROG1", "old");
    // The directory loses its write permission, not the file: no entry in it can be created,
    // renamed or removed.
    std::filesystem::permissions(floppy('a'), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(copy("copy PROG1 a:")[0], "Accès refusé");
    // Write permission is given back because the files inside could not be deleted without it.
    std::filesystem::permissions(floppy('a'), std::filesystem::perms::owner_all);
}

// --- the printer

TEST_F(CopyTest, ThePrinterFileGetsTheWholeFileAddedAtItsEnd) {
    dir.write("PROG1", program);
    ScopedEnv printer("NAVETTE_PRN", (dir.path() / "printer.out").string());
    EXPECT_EQ(copy("copy PROG1 prn:"), (std::vector<std::string>{one_copied, "", ""}));
    EXPECT_EQ(copy("copy PROG1 PRN:")[0], one_copied);
    // Two copies give 84 bytes: the second is added after the first, and neither stops at the \x1a
    // as a port copy does.
    EXPECT_EQ(dir.read("printer.out"), program + program);
    EXPECT_EQ(copy("copy  prn:")[0], "Syntaxe de la commande incorrecte");
    EXPECT_EQ(dir.read("printer.out"), program + program);
}

TEST_F(CopyTest, WithoutPrinterFileTheSpoolerGetsTheFileAsItsArgument) {
    dir.write("PROG1", program);
    dir.write("a; touch PWNED", "x");
    stand_in("lp", "printf 'request id is PRN-7 (1 file(s))\\n\\033[2J\\n'");
    EXPECT_EQ(copy("copy PROG1 prn:"),
              (std::vector<std::string>{"request id is PRN-7 (1 file(s))", "←[2J", one_copied}));
    // The "--" ends lp's options, so a name starting with a dash is still taken as a file.
    EXPECT_EQ(arguments_of("lp"), (std::vector<std::string>{"--", "PROG1"}));
    copy("copy a; touch PWNED prn:");
    // The name arrives whole as one argument, blanks and semicolon included, so no shell has
    // parsed it.
    EXPECT_EQ(arguments_of("lp"), (std::vector<std::string>{"--", "a; touch PWNED"}));
    EXPECT_FALSE(dir.exists("PWNED"));
}

TEST_F(CopyTest, NoSpoolerIsAMessage) {
    dir.write("PROG1", program);
    EXPECT_EQ(copy("copy PROG1 prn:"),
              (std::vector<std::string>{"Imprimante non disponible (commande lp introuvable)", none_copied, ""}));
}

// --- a port

// A pseudo-terminal made by the test: the copy writes its slave side, the test
// reads the master side. Raw, so that the bytes pass unchanged.
class PortPeer {
public:
    PortPeer() {
        // The slave side can be opened only after grantpt and unlockpt. O_NOCTTY keeps the
        // terminal from becoming the test's controlling one.
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(master_);
        ::unlockpt(master_);
        // ptsname returns a buffer that a later call may overwrite, hence the copy into a string.
        path_ = ::ptsname(master_);
        // Held open so that the line stays up between the copy's open and close.
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        // Without raw mode the line discipline could turn "\n" into "\r\n" and act on control
        // characters, and the byte comparisons would fail.
        termios raw{};
        ::tcgetattr(slave_, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave_, TCSANOW, &raw);
    }
    ~PortPeer() {
        ::close(slave_);
        ::close(master_);
    }
    const std::string& path() const { return path_; }

    // What arrived, waiting at most a few seconds for count bytes.
    std::string read(std::size_t count) {
        std::string bytes;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (bytes.size() < count && std::chrono::steady_clock::now() < give_up) {
            pollfd in{master_, POLLIN, 0};
            // The short wait of 100 ms lets the loop check its deadline even when nothing arrives.
            if (::poll(&in, 1, 100) <= 0) continue;
            char block[4096];
            const ssize_t got = ::read(master_, block, sizeof block);
            if (got > 0) bytes.append(block, static_cast<std::size_t>(got));
        }
        // Can hold fewer bytes than count after the deadline, or more, as a block is kept whole.
        return bytes;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

TEST_F(CopyTest, APortGetsTheFileUpToItsFirstCtrlZ) {
    dir.write("PROG1", program);
    dir.write("END", "END");
    PortPeer peer;
    ScopedEnv com1("NAVETTE_COM1", peer.path());
    // The copy looks at the keyboard after each block: the screen then shows
    // the progress of the copy where it started.
    const TextScreen& during = screen_at(t.events.now());
    t.screen.move_to(24, 1);
    run_command(t.state, "copy PROG1 COM1");
    // With these sizes the row reads "24 / 42 octets  57 %": 2400 / 42 is cut to 57.
    EXPECT_EQ(rows_of(during)[23], std::to_string(program_text.size()) + " / " + std::to_string(program.size()) +
                                       " octets  " + std::to_string(program_text.size() * 100 / program.size()) +
                                       " %  reste --:--");
    // The count takes the place of the figures; nothing scrolls.
    const auto rows = rows_of(t.screen);
    EXPECT_EQ(rows[23], one_copied);
    EXPECT_EQ(t.screen.cursor(), (Position{25, 1}));
    // Nothing after the CTRL+Z went out: the next copy's bytes follow at once.
    run_command(t.state, "copy END COM1");
    // 24 + 3 = 27 bytes are awaited; anything sent after the CTRL+Z would stand between the two
    // texts.
    EXPECT_EQ(peer.read(program_text.size() + 3), program_text + "END");
}

TEST_F(CopyTest, APortHeldBySuspendedChannelIsTheOneWritten) {
    dir.write("PROG1", program);
    dir.write("line.out", "");
    SimulatedPort& com1 = t.ports.port(1);
    com1.set_path((dir.path() / "line.out").string());
    t.state.channel.open_serial("COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100", Direction::output);
    // Set after the channel has opened its port, and naming a missing file: a copy that went by
    // the variable would not reach line.out.
    ScopedEnv elsewhere("NAVETTE_COM1", (dir.path() / "not-this-one").string());
    EXPECT_EQ(copy("copy PROG1 COM1")[0], one_copied);
    EXPECT_EQ(dir.read("line.out"), program_text);
    // The channel still owns the port, so the copy must not close it.
    EXPECT_TRUE(com1.is_open());
}

TEST_F(CopyTest, CtrlCStopsACopyToAPort) {
    dir.write("BIG", std::string(200000, 'x'));
    PortPeer peer;
    ScopedEnv com1("NAVETTE_COM1", peer.path());
    const TextScreen& during = screen_at(t.events.now());
    t.events.press({keys::ctrl_c});
    t.screen.move_to(23, 1);
    run_command(t.state, "copy BIG COM1");
    // CTRL+C is noticed after the first block of 512 bytes; 51200 / 200000 is cut to 0 %.
    EXPECT_EQ(rows_of(during)[22], "512 / 200000 octets  0 %  reste --:--");
    EXPECT_EQ(rows_of(t.screen)[22], "^C  Copie interrompue");
    EXPECT_LT(peer.read(1).size(), 200000u);
    // The CTRL+C is consumed, unlike other keys typed during a copy.
    EXPECT_TRUE(t.keyboard.empty());
}

TEST_F(CopyTest, KeysTypedDuringACopyToAPortStayForTheMenu) {
    dir.write("PROG1", program);
    PortPeer peer;
    ScopedEnv com1("NAVETTE_COM1", peer.path());
    // The keys enter the keyboard while the copy is running, so its check for CTRL+C must leave
    // them there in their order.
    t.events.at(t.events.now(), [&] {
        t.keyboard.press(keys::enter);
        t.keyboard.press(keys::down);
    });
    run_command(t.state, "copy PROG1 COM1");
    EXPECT_EQ(peer.read(program_text.size()), program_text);
    EXPECT_EQ(t.keyboard.read(), keys::enter);
    EXPECT_EQ(t.keyboard.read(), keys::down);
}

TEST_F(CopyTest, AMissingPortDeviceIsAMessage) {
    dir.write("PROG1", program);
    ScopedEnv com2("NAVETTE_COM2", (dir.path() / "no-such-tty").string());
    EXPECT_EQ(copy("copy PROG1 COM2"), (std::vector<std::string>{"Périphérique introuvable", none_copied, ""}));
}

}  // namespace
