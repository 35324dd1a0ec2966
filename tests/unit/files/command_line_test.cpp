/*
 * Checks how a command line is taken apart into a directory, copy, edit or unknown command, and
 * which names count as a printer or a port. Parsing needs no files, screen or devices, so a table
 * of lines and expected commands is enough.
 */
#include "files/command_line.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
    const char* line;
    Command command;
};

// A copy is split at its last blank only if a drive, printer or port follows: "copy MON PROG b:"
// gives "MON PROG" and "b:", but "copy A B" keeps "A B" as one source. Two blanks before the
// target mean an empty source. Characters special to a shell stay plain parts of the name.
TEST(ParseCommand, TakesTheLinesTheProgramBuildsApartAtItsOwnBlanks) {
    const LineCase cases[] = {
        {"dir *./p", DirCommand{"", true}},
        {"dir C:\\CN\\*./p", DirCommand{"C:\\CN\\", true}},
        {"dir A:\\\\*./p", DirCommand{"A:\\\\", true}},
        {"dir MES PROGS\\*./p", DirCommand{"MES PROGS\\", true}},
        {"DIR *./P", DirCommand{"", true}},
        {"dir CN\\*.", DirCommand{"CN\\", false}},
        {"copy a:PROG1", CopyCommand{"a:PROG1", ""}},
        {"copy a:\\REPERT\\PROG.", CopyCommand{"a:\\REPERT\\PROG.", ""}},
        {"copy a:", CopyCommand{"a:", ""}},
        {"copy a:MON PROG", CopyCommand{"a:MON PROG", ""}},
        {"copy PROG1 a:", CopyCommand{"PROG1", "a:"}},
        {"copy  B:", CopyCommand{"", "B:"}},
        {"copy MON PROG b:", CopyCommand{"MON PROG", "b:"}},
        {"copy PROG1 prn:", CopyCommand{"PROG1", "prn:"}},
        {"copy  prn:", CopyCommand{"", "prn:"}},
        {"copy X PRN:", CopyCommand{"X", "PRN:"}},
        {"copy PROG1 COM1", CopyCommand{"PROG1", "COM1"}},
        {"copy PROG1 com2", CopyCommand{"PROG1", "com2"}},
        {"copy PROG1 ", CopyCommand{"PROG1 ", ""}},
        {"copy a; rm -rf x prn:", CopyCommand{"a; rm -rf x", "prn:"}},
        {"copy $(reboot) `id` | cat & prn:", CopyCommand{"$(reboot) `id` | cat &", "prn:"}},
        {"copy A B", CopyCommand{"A B", ""}},
        {"editeur PROG1", EditCommand{"PROG1"}},
        {"editeur ", EditCommand{""}},
        {"editeur mon fichier; ls", EditCommand{"mon fichier; ls"}},
        {"format c:", UnknownCommand{"format c:"}},
        {"", UnknownCommand{""}},
    };
    for (const auto& [line, command] : cases) EXPECT_EQ(parse_command(line), command) << line;
}

// The printer needs its colon and nothing after it, while a port is known with or without one.
// Zero means that the name is not a port.
TEST(ParseCommand, DeviceNames) {
    EXPECT_TRUE(is_printer_name("prn:"));
    EXPECT_TRUE(is_printer_name("PRN:"));
    EXPECT_FALSE(is_printer_name("prn"));
    EXPECT_FALSE(is_printer_name("prn:x"));
    EXPECT_EQ(port_number("COM1"), 1);
    EXPECT_EQ(port_number("com2:"), 2);
    EXPECT_EQ(port_number("COM3"), 0);
    EXPECT_EQ(port_number("COM"), 0);
    EXPECT_EQ(port_number(""), 0);
}

}  // namespace
