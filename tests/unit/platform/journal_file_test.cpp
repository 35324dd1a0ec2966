#include "platform/journal_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::string_view header = "a\tb\n";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

class JournalFile : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = (dir.path() / "navette.log").string();
};

TEST_F(JournalFile, TheHeaderComesOnceWhenTheFileIsCreated) {
    EXPECT_TRUE(append_journal_line(path, header, "1\tx\n"));
    EXPECT_TRUE(append_journal_line(path, header, "2\ty\n"));
    EXPECT_EQ(dir.read("navette.log"), "a\tb\n1\tx\n2\ty\n");
}

TEST_F(JournalFile, AnExistingJournalIsAppendedToAndNeverGetsAHeader) {
    dir.write("navette.log", "older\n");
    EXPECT_TRUE(append_journal_line(path, header, "3\tz\n"));
    EXPECT_EQ(dir.read("navette.log"), "older\n3\tz\n");
}

// Of two programs starting a journal at once, the one that created the file
// may not be the first to write in it: the first line must still follow the header.
TEST_F(JournalFile, AJournalJustCreatedByAnotherProgramGetsItsHeaderFirst) {
    dir.write("navette.log", "");
    EXPECT_TRUE(append_journal_line(path, header, "4\tw\n"));
    EXPECT_EQ(dir.read("navette.log"), "a\tb\n4\tw\n");
}

// Two programs sharing one journal, as COM1 and COM2 in two windows: every
// line arrives whole, none is lost, and the header is there once, first.
TEST_F(JournalFile, TwoWritersAtOnceNeverMixTheirLines) {
    constexpr int per_writer = 400;
    auto writer = [&](char who) {
        for (int i = 0; i < per_writer; ++i) {
            const std::string line = std::string(1, who) + "\t" + std::to_string(i) + "\t" + std::string(300, who) + "\n";
            ASSERT_TRUE(append_journal_line(path, header, line));
        }
    };
    std::thread first(writer, 'A');
    std::thread second(writer, 'B');
    first.join();
    second.join();

    const std::vector<std::string> lines = lines_of(dir.read("navette.log"));
    ASSERT_EQ(lines.size(), 1u + 2 * per_writer);
    EXPECT_EQ(lines[0] + "\n", header);
    std::set<std::string> seen;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const char who = lines[i][0];
        const std::size_t tab = lines[i].find('\t', 2);
        ASSERT_EQ(lines[i].substr(tab + 1), std::string(300, who)) << "line " << i;
        seen.insert(lines[i].substr(0, tab));
    }
    EXPECT_EQ(seen.size(), 2u * per_writer);
}

TEST_F(JournalFile, AJournalThatCannotBeWrittenIsReportedNotThrown) {
    std::filesystem::create_directory(dir.path() / "locked");
    std::filesystem::permissions(dir.path() / "locked", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_exec);
    std::filesystem::create_directory(dir.path() / "a-directory");
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"no such directory", (dir.path() / "missing" / "navette.log").string()},
        {"a directory", (dir.path() / "a-directory").string()},
        {"a full disk", "/dev/full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(append_journal_line(c.path, header, "line\n"));
    }
    // Root writes anywhere: the read-only directory only holds for others.
    if (::geteuid() != 0) {
        EXPECT_FALSE(append_journal_line((dir.path() / "locked" / "navette.log").string(), header, "x\n"));
    }
}

TEST(JournalPath, TheEnvironmentMovesTheJournalOrTurnsItOff) {
    {
        ScopedEnv unset("NAVETTE_JOURNAL", std::nullopt);
        EXPECT_EQ(journal_path_from_environment(), "navette.log");
    }
    {
        ScopedEnv elsewhere("NAVETTE_JOURNAL", "/var/log/cn/transferts.log");
        EXPECT_EQ(journal_path_from_environment(), "/var/log/cn/transferts.log");
    }
    ScopedEnv off("NAVETTE_JOURNAL", "");
    // Windows' C runtime drops a variable set to nothing: there NUL turns the journal off.
    if (std::getenv("NAVETTE_JOURNAL") != nullptr) {
        EXPECT_EQ(journal_path_from_environment(), std::nullopt);
    }
}

}  // namespace
