/*
 * Checks reading and writing of DOS-style text files on the real file system. read_line cuts the
 * bytes into lines and treats Ctrl+Z as the end, the write calls go through a buffer that is
 * emptied on close or destruction, and failures surface as an ErrorCode caught by failure_of.
 * Tests that open a bare name make a TempDir first, because such names are looked up there.
 */
#include "platform/disk_file.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/error_code.h"
#include "tests/support/failure_of.h"
#include "tests/support/temp_dir.h"

namespace {

// at_end has to be asked before each read, since reading at the end is an error; that error is
// checked here for each input.
std::vector<std::string> all_lines(const std::string& bytes) {
    TempDir dir;
    dir.write("IN", bytes);
    DiskFile file = DiskFile::open("IN", DiskFile::Mode::read);
    std::vector<std::string> lines;
    while (!file.at_end()) lines.push_back(file.read_line());
    EXPECT_EQ(failure_of([&] { file.read_line(); }), ErrorCode::input_past_end);
    return lines;
}

struct LineCase {
    std::string bytes;
    std::vector<std::string> lines;
};

// CR ends a line and takes a directly following LF with it. An LF not preceded by CR is data, and
// so is one CR right after it: "A\n\r\rB" gives "A\n\r" and then "B", because only the second CR
// ends the line. Zero bytes are dropped, yet a file of a single one still has one empty line.
// Ctrl+Z ends the file, even between CR and LF.
TEST(DiskFileReadLine, FollowsTheDiskLineRules) {
    using namespace std::string_literals;
    const LineCase cases[] = {
        {"", {}},
        {"AB\r\nC\r\n", {"AB", "C"}},
        {"AB\rC\r", {"AB", "C"}},
        {"AB\r\r\nC", {"AB", "", "C"}},
        {"last line without CR", {"last line without CR"}},
        {"A\nB\r\n", {"A\nB"}},
        {"A\n\rB\r\n", {"A\n\rB"}},
        {"A\n\r\rB\r\n", {"A\n\r", "B"}},
        {"\nA\r\n", {"\nA"}},
        {"\r\n\r\n", {"", ""}},
        {"A\0B\0\r\n"s, {"AB"}},
        {"\0"s, {""}},
        {"AB\r\n\x1a" "CD\r\n", {"AB"}},
        {"AB\x1a" "CD", {"AB"}},
        {"\x1a" "AB", {}},
        {"AB\r\x1a\n", {"AB"}},
        {"\xe9t\xe9\r\n", {"\xe9t\xe9"}},
    };
    for (const auto& [bytes, lines] : cases) EXPECT_EQ(all_lines(bytes), lines) << testing::PrintToString(bytes);
}

TEST(DiskFileReadLine, LinesLongerThanABlockAndManyBlocks) {
    const std::string long_line(100000, 'x');
    EXPECT_EQ(all_lines(long_line + "\r\nEND\r\n"), (std::vector<std::string>{long_line, "END"}));

    std::string many;
    std::vector<std::string> expected;
    // The growing number varies the line length from 4 to 8 bytes with CR LF, so line ends fall at
    // different places within the blocks.
    for (int i = 0; i < 20000; ++i) {
        expected.push_back("N" + std::to_string(i));
        many += expected.back() + "\r\n";
    }
    EXPECT_EQ(all_lines(many), expected);
}

TEST(DiskFileReadLine, StaysAtTheEndAfterCtrlZ) {
    TempDir dir;
    // The literal is split because B is a hex digit and would otherwise become part of the \x1a
    // escape.
    dir.write("IN", "A\r\n\x1a" "B\r\n");
    DiskFile file = DiskFile::open("IN", DiskFile::Mode::read);
    EXPECT_EQ(file.read_line(), "A");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(file.at_end());
        EXPECT_EQ(failure_of([&] { file.read_line(); }), ErrorCode::input_past_end);
    }
}

// The name "OUT." is read back as "OUT", so the trailing dot is dropped. write_text adds nothing,
// and the empty write_line supplies the CR LF for the text before it.
TEST(DiskFileWrite, WriteTextAsIsAndWriteLineAddsCrLf) {
    TempDir dir;
    DiskFile file = DiskFile::open("OUT.", DiskFile::Mode::write);
    file.write_text("A\rB\nC");
    file.write_line("");
    file.write_line("D");
    file.close();
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(dir.read("OUT"), "A\rB\nC\r\nD\r\n");
}

// Nothing is written between opening and closing, so an empty file shows that opening alone
// discards the old contents.
TEST(DiskFileWrite, OpeningForWritingCreatesOrEmpties) {
    TempDir dir;
    dir.write("OUT", "old contents that are longer");
    DiskFile::open("OUT", DiskFile::Mode::write).close();
    EXPECT_EQ(dir.read("OUT"), "");
}

TEST(DiskFileWrite, LargeFileWrittenWholeAndReadBack) {
    TempDir dir;
    const std::string line(1000, 'z');
    {
        DiskFile file = DiskFile::open("BIG", DiskFile::Mode::write);
        for (int i = 0; i < 5000; ++i) file.write_line(line);
        file.close();
    }
    // 1000 bytes plus CR LF make 1002 a line; a block lost or written twice would change the
    // total.
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "BIG"), 5000u * 1002u);
    DiskFile file = DiskFile::open("BIG", DiskFile::Mode::read);
    int count = 0;
    while (!file.at_end()) {
        ASSERT_EQ(file.read_line(), line);
        ++count;
    }
    EXPECT_EQ(count, 5000);
}

// The temporary dies at the end of its statement without a close, so only the destructor can have
// written the line.
TEST(DiskFileWrite, DestructorWritesWhatWasBuffered) {
    TempDir dir;
    { DiskFile::open("OUT", DiskFile::Mode::write).write_line("KEPT"); }
    EXPECT_EQ(dir.read("OUT"), "KEPT\r\n");
}

TEST(DiskFileWrite, MovedFileIsWrittenOnce) {
    TempDir dir;
    std::optional<DiskFile> held;
    {
        DiskFile file = DiskFile::open("OUT", DiskFile::Mode::write);
        file.write_line("ONE");
        // The moved-from file is destroyed at the closing brace, before "TWO" is written. Had it
        // kept its buffer, "ONE" would reach the disk twice.
        held = std::move(file);
    }
    held->write_line("TWO");
    held.reset();
    EXPECT_EQ(dir.read("OUT"), "ONE\r\nTWO\r\n");
}

// /dev/full is a Linux device on which each write fails for lack of space. The short line fits the
// buffer, so write_line succeeds and the failure appears at close, which must still leave the file
// closed.
TEST(DiskFileWrite, FullDiskIsReportedAtCloseAs61) {
    DiskFile file = DiskFile::open("/dev/full", DiskFile::Mode::write);
    file.write_line("lost");
    EXPECT_EQ(failure_of([&] { file.close(); }), ErrorCode::disk_full);
    EXPECT_FALSE(file.is_open());
}

// 20000 bytes are more than the buffer holds, so the failure comes from write_text itself. The
// close after it is not wrapped: it must not report the same failure again.
TEST(DiskFileWrite, FullDiskIsReportedByAWriteThatFillsABlock) {
    DiskFile file = DiskFile::open("/dev/full", DiskFile::Mode::write);
    EXPECT_EQ(failure_of([&] { file.write_text(std::string(20000, 'x')); }), ErrorCode::disk_full);
    file.close();
}

// A missing file in an existing directory is file_not_found, while a missing directory on the way
// is path_not_found, for reading and writing alike. A directory opened as a file gives
// path_file_access_error, and an empty name has a different code from one with a wildcard.
TEST(DiskFileOpen, FailuresOfTheHost) {
    TempDir dir;
    std::filesystem::create_directory("CN");
    dir.write("LOCKED", "x");
    std::filesystem::permissions(dir.path() / "LOCKED", std::filesystem::perms::none);
    struct Case {
        const char* name;
        DiskFile::Mode mode;
        ErrorCode code;
    };
    std::vector<Case> cases = {
        {"", DiskFile::Mode::read, ErrorCode::bad_file_name_or_number},
        {"", DiskFile::Mode::write, ErrorCode::bad_file_name_or_number},
        {"PROG*", DiskFile::Mode::write, ErrorCode::bad_file_name},
        {"NONE", DiskFile::Mode::read, ErrorCode::file_not_found},
        {"CN\\NONE", DiskFile::Mode::read, ErrorCode::file_not_found},
        {"NODIR\\NONE", DiskFile::Mode::read, ErrorCode::path_not_found},
        {"NODIR\\NEW", DiskFile::Mode::write, ErrorCode::path_not_found},
        {"CN", DiskFile::Mode::read, ErrorCode::path_file_access_error},
        {"CN", DiskFile::Mode::write, ErrorCode::path_file_access_error},
        {"Q:PROG", DiskFile::Mode::read, ErrorCode::disk_not_ready},
    };
    // Root reads everything: the permission case only holds for other users.
    if (::geteuid() != 0) {
        cases.push_back({"LOCKED", DiskFile::Mode::read, ErrorCode::permission_denied});
        cases.push_back({"LOCKED", DiskFile::Mode::write, ErrorCode::permission_denied});
    }
    for (auto [name, mode, code] : cases)
        EXPECT_EQ(failure_of([&] { DiskFile::open(name, mode); }), code) << name;
}

}  // namespace
