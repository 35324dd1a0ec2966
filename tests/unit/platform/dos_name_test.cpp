/*
 * Checks how DOS-style file names become host paths and how errno values become the program's
 * ErrorCode. The path tests pin the NAVETTE_DRIVE_ variables with ScopedEnv before calling
 * host_path, because the drive mapping comes from the environment and would otherwise depend on
 * the machine. Refusals come back through failure_of as an ErrorCode to compare. The last test
 * works on a real directory, since error_code_for_path answers ENOENT according to what exists on
 * disk.
 */
#include "platform/dos_name.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "tests/support/failure_of.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

struct PathCase {
    const char* dos_name;
    const char* host;
};

TEST(HostPath, MapsSeparatorsFinalDotAndDrives) {
    ScopedEnv a("NAVETTE_DRIVE_A", "/tmp/floppy-a");
    ScopedEnv b("NAVETTE_DRIVE_B", "/tmp/floppy-b/");
    // With no variable, C is the host's root: c:\TMP\X gives /TMP/X and C: alone gives /.
    ScopedEnv c("NAVETTE_DRIVE_C", std::nullopt);
    // One final dot goes, as in PROG. to PROG, but PROG.. keeps both and REP.\PROG keeps the dot
    // of its directory. Drive B is mapped with a trailing slash to show that it is not doubled in
    // b:PROG1 and is dropped for B: alone.
    const PathCase cases[] = {
        {"PROG1", "PROG1"},
        {"PROG.", "PROG"},
        {"PROG..", "PROG.."},
        {"PROG.TXT", "PROG.TXT"},
        {".", "."},
        {"..", ".."},
        {"..\\CN\\PROG.", "../CN/PROG"},
        {"\\REPERT\\PROG.", "/REPERT/PROG"},
        {"CN/PROG2", "CN/PROG2"},
        {"REP.\\PROG", "REP./PROG"},
        {"a:PROG1", "/tmp/floppy-a/PROG1"},
        {"A:\\CN\\PROG.", "/tmp/floppy-a/CN/PROG"},
        {"A:", "/tmp/floppy-a"},
        {"A:\\", "/tmp/floppy-a"},
        {"b:PROG1", "/tmp/floppy-b/PROG1"},
        {"B:", "/tmp/floppy-b"},
        {"c:\\TMP\\X", "/TMP/X"},
        {"C:", "/"},
        {"mon fichier;$(x)", "mon fichier;$(x)"},
        {"r\xc3\xa9sum\xc3\xa9.", "r\xc3\xa9sum\xc3\xa9"},
    };
    for (auto [dos_name, host] : cases) EXPECT_EQ(host_path(dos_name), host) << dos_name;
}

TEST(HostPath, DefaultDrivesWhenNoVariableIsSet) {
    ScopedEnv a("NAVETTE_DRIVE_A", std::nullopt);
    // An empty value counts as no value: B falls back to /media/floppy1.
    ScopedEnv b("NAVETTE_DRIVE_B", "");
    EXPECT_EQ(host_path("A:PROG"), "/media/floppy0/PROG");
    EXPECT_EQ(host_path("b:PROG"), "/media/floppy1/PROG");
}

TEST(HostPath, OtherDriveLettersAreNotReadyUnlessMapped) {
    ScopedEnv d("NAVETTE_DRIVE_D", std::nullopt);
    EXPECT_EQ(failure_of([&] { host_path("D:PROG"); }), ErrorCode::disk_not_ready);
    EXPECT_EQ(failure_of([&] { host_path("z:"); }), ErrorCode::disk_not_ready);
    // Replaces the value on a variable that d already holds; locals are destroyed in reverse
    // order, so mapped is undone before d.
    ScopedEnv mapped("NAVETTE_DRIVE_D", "/srv/cn");
    EXPECT_EQ(host_path("d:\\P1"), "/srv/cn/P1");
}

TEST(HostPath, RefusesEmptyNamesAndCharactersDosCannotHold) {
    struct Case {
        // A std::string, not a C string, so that the row with an embedded NUL keeps its three
        // characters.
        std::string name;
        ErrorCode code;
    };
    const Case cases[] = {
        {"", ErrorCode::bad_file_name_or_number},
        {"*.", ErrorCode::bad_file_name},
        {"PROG?", ErrorCode::bad_file_name},
        {"A\"B", ErrorCode::bad_file_name},
        {"<PROG", ErrorCode::bad_file_name},
        {"PROG>", ErrorCode::bad_file_name},
        {"A|B", ErrorCode::bad_file_name},
        {"A\tB", ErrorCode::bad_file_name},
        {std::string("A\0B", 3), ErrorCode::bad_file_name},
        {"A\x1b[2J", ErrorCode::bad_file_name},
        {"A\x7f", ErrorCode::bad_file_name},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(failure_of([&] { host_path(name); }), code) << name;
}

TEST(ErrnoMap, GivesTheProgramsFailureNumbers) {
    struct Case {
        int error_number;
        ErrorCode code;
    };
    const Case cases[] = {
        {ENOENT, ErrorCode::file_not_found},     {ENOTDIR, ErrorCode::path_not_found},
        {EACCES, ErrorCode::permission_denied},  {EPERM, ErrorCode::permission_denied},
        {EROFS, ErrorCode::permission_denied},   {ENOSPC, ErrorCode::disk_full},
        {EDQUOT, ErrorCode::disk_full},          {EFBIG, ErrorCode::disk_full},
        {EISDIR, ErrorCode::path_file_access_error}, {ENAMETOOLONG, ErrorCode::bad_file_name},
        {EMFILE, ErrorCode::too_many_files},     {ENFILE, ErrorCode::too_many_files},
        {ENOMEM, ErrorCode::out_of_memory},      {EIO, ErrorCode::device_io_error},
        {EBUSY, ErrorCode::path_file_access_error}, {EXDEV, ErrorCode::path_file_access_error},
    };
    for (auto [error_number, code] : cases) EXPECT_EQ(error_code_for_errno(error_number), code) << error_number;
}

TEST(ErrnoMap, MissingFileIsPathNotFoundWhenItsDirectoryIsMissing) {
    TempDir dir;
    std::filesystem::create_directory("CN");
    EXPECT_EQ(error_code_for_path(ENOENT, "PROG"), ErrorCode::file_not_found);
    EXPECT_EQ(error_code_for_path(ENOENT, "CN/PROG"), ErrorCode::file_not_found);
    EXPECT_EQ(error_code_for_path(ENOENT, "NOWHERE/PROG"), ErrorCode::path_not_found);
    // The parent here is the root, which exists, so the file alone is missing.
    EXPECT_EQ(error_code_for_path(ENOENT, "/PROG-navette-none"), ErrorCode::file_not_found);
    // The missing directory changes the answer for ENOENT, not for EACCES, which stays a
    // permission error.
    EXPECT_EQ(error_code_for_path(EACCES, "NOWHERE/PROG"), ErrorCode::permission_denied);
}

}  // namespace
