// Files on Windows: every byte kept (no CR LF translation either way), the
// same file known under two names, drive letters and back-slashes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/disk_file.h"
#include "platform/dos_name.h"
#include "platform/error_code.h"
#include "platform/host_file.h"
#include "tests/support/failure_of.h"
#include "tests/support/temp_dir.h"

namespace {

// The length is given because a NUL stands in the middle: built from the bare literal, the string
// would stop after 10 of its 14 bytes. The literal is cut after \xff so that the D is not read as
// one more hexadecimal digit.
const std::string awkward_bytes("A\r\nB\nC\r\r\n\x1a\x00\xff" "D\r", 14);

TEST(WindowsHostFile, EveryByteIsWrittenAndReadAsItIs) {
    // The file is opened by a bare name and looked for again through dir, so the test relies on
    // the current directory being that of the TempDir.
    TempDir dir;
    HostFile out = HostFile::open("BYTES", HostFile::Mode::write);
    out.write(awkward_bytes);
    out.close();
    EXPECT_EQ(dir.read("BYTES"), awkward_bytes);
    HostFile in = HostFile::open("BYTES", HostFile::Mode::read);
    EXPECT_EQ(in.size(), awkward_bytes.size());
    // The buffer is longer than the 14 bytes, and the count that read returns trims it: a byte too
    // many or too few would show in the comparison.
    std::string got(64, '\0');
    got.resize(in.read(got.data(), got.size()));
    EXPECT_EQ(got, awkward_bytes);
}

TEST(WindowsHostFile, AppendingAddsAtTheEnd) {
    TempDir dir;
    dir.write("LOG", "one\r\n");
    HostFile out = HostFile::open("LOG", HostFile::Mode::append);
    // The lone LF must stay alone after a line that ends in CR LF.
    out.write("two\n");
    out.close();
    EXPECT_EQ(dir.read("LOG"), "one\r\ntwo\n");
}

TEST(WindowsHostFile, TheSameFileUnderAnotherNameIsTheSameAndAnotherFileIsNot) {
    TempDir dir;
    // Both files hold the same byte, so comparing contents could not tell them apart.
    dir.write("PROG1", "x");
    dir.write("PROG2", "x");
    std::filesystem::create_directory("CN");
    const HostFile file = HostFile::open("PROG1", HostFile::Mode::read);
    EXPECT_TRUE(file.is_same_file("PROG1"));
    EXPECT_TRUE(file.is_same_file("prog1"));  // Windows names ignore case
    EXPECT_TRUE(file.is_same_file("CN\\..\\PROG1"));
    EXPECT_TRUE(file.is_same_file((dir.path() / "PROG1").string()));
    EXPECT_FALSE(file.is_same_file("PROG2"));
    // A name with no file behind it answers false and does not raise.
    EXPECT_FALSE(file.is_same_file("NONE"));
}

TEST(WindowsHostFile, FailuresOfTheHost) {
    TempDir dir;
    std::filesystem::create_directory("CN");
    struct Case {
        const char* path;
        HostFile::Mode mode;
        ErrorCode code;
    };
    // A missing file in a directory that exists and a missing directory give different codes. A
    // directory opened as a file gives an access error in both modes.
    const Case cases[] = {
        {"NONE", HostFile::Mode::read, ErrorCode::file_not_found},
        {"NODIR\\NONE", HostFile::Mode::read, ErrorCode::path_not_found},
        {"NODIR\\NEW", HostFile::Mode::write, ErrorCode::path_not_found},
        {"CN", HostFile::Mode::read, ErrorCode::path_file_access_error},
        {"CN", HostFile::Mode::write, ErrorCode::path_file_access_error},
    };
    for (auto [path, mode, code] : cases)
        EXPECT_EQ(failure_of([&] { HostFile::open(path, mode); }), code) << path;
    EXPECT_TRUE(is_directory("CN"));
    EXPECT_FALSE(is_directory("NONE"));
}

TEST(WindowsHostFile, AnIncompleteCopyIsRemovedButNeverADirectory) {
    TempDir dir;
    dir.write("PART", "x");
    // The directory is empty, so a plain removal call that also takes empty directories would
    // delete it and fail the test.
    std::filesystem::create_directory("CN");
    remove_plain_file("PART");
    remove_plain_file("CN");
    EXPECT_FALSE(dir.exists("PART"));
    EXPECT_TRUE(dir.exists("CN"));
}

TEST(WindowsDiskFile, LinesEndInOneCrLf) {
    TempDir dir;
    DiskFile out = DiskFile::open("PROG", DiskFile::Mode::write);
    out.write_line("N10");
    out.write_line("N20");
    out.close();
    EXPECT_EQ(dir.read("PROG"), "N10\r\nN20\r\n");
    DiskFile in = DiskFile::open("PROG", DiskFile::Mode::read);
    EXPECT_EQ(in.read_line(), "N10");
    EXPECT_EQ(in.read_line(), "N20");
    // The CR LF of the last line does not start another, empty line.
    EXPECT_TRUE(in.at_end());
}

TEST(WindowsDosNames, SeparatorsAreWindowsOwnAndDrivesAreWindowsLetters) {
    // A mapping left in the environment would change the paths expected below.
    _putenv_s("NAVETTE_DRIVE_A", "");
    _putenv_s("NAVETTE_DRIVE_C", "");
    const std::pair<const char*, const char*> cases[] = {
        {"PROG1", "PROG1"},
        {"PROG.", "PROG"},
        {"CN/PROG2", "CN\\PROG2"},
        {"..\\CN\\PROG.", "..\\CN\\PROG"},
        {"\\REPERT\\PROG.", "\\REPERT\\PROG"},
        {"c:\\TMP\\X", "C:\\TMP\\X"},
        {"C:PROG", "C:\\PROG"},
        {"C:", "C:\\"},
        {"C:\\", "C:\\"},
    };
    for (auto [dos_name, host] : cases) EXPECT_EQ(host_path(dos_name), host) << dos_name;
}

TEST(WindowsDosNames, ALetterWithoutADriveIsNotReadyUnlessMapped) {
    // With no mapping the answer depends on the machine: the test needs one that has no drive Q.
    _putenv_s("NAVETTE_DRIVE_Q", "");
    EXPECT_EQ(failure_of([] { host_path("Q:PROG"); }), ErrorCode::disk_not_ready);
    _putenv_s("NAVETTE_DRIVE_Q", "C:\\disquette");
    // The mapped directory takes the place of the letter and its colon, whatever the letter's
    // case. The rest of the path follows it.
    EXPECT_EQ(host_path("q:\\CN\\P1"), "C:\\disquette\\CN\\P1");
    EXPECT_EQ(host_path("Q:"), "C:\\disquette");
    // The environment belongs to the whole process, so the mapping is taken away for the tests
    // that follow.
    _putenv_s("NAVETTE_DRIVE_Q", "");
}

}  // namespace
