/*
 * Runs dir lines through the interpreter over files made in a temporary directory and compares the
 * resulting screen rows. The listing tests depend on exact row positions, so they clear the screen
 * before the command. Where a listing stops for a key, the keys and the looks at the screen are
 * scheduled first, at alternating times, because run_command returns only when the listing has
 * ended.
 */
#include <gtest/gtest.h>

#include "files/command_shell.h"
#include "tests/unit/files/files_fixture.h"

namespace {

using DirTest = FilesTest;

// The names a listing shows, in its order: its rows up to the summary,
// after the header and its blank row.
std::vector<std::string> listed_names(const TextScreen& screen) {
    std::vector<std::string> names;
    for (const auto& row : rows_of(screen)) {
        // Header and summary both start with a blank, and the stop line with "Appuyez"; what is
        // left is an entry.
        if (row.empty() || row.starts_with(" ") || row.starts_with("Appuyez")) continue;
        // Cuts at the first blank, so it suits only names that hold none.
        names.push_back(row.substr(0, row.find(' ')));
    }
    return names;
}

TEST_F(DirTest, ListsTheNamesWithoutExtensionInOrder) {
    dir.write("PROG2", "12345");
    dir.write("PROG1", "");
    dir.write("PROG2.TXT", "x");
    dir.write(".hidden", "x");
    dir.write("NOTE.", "x");  // stored as "NOTE.": it has a dot
    std::filesystem::create_directory("CN");
    std::filesystem::create_directory("OLD.D");
    t.screen.set_colours(grey_on_black);
    t.screen.clear();
    // "*." keeps names without a dot, so .hidden, NOTE. and the directory OLD.D stay out.
    run_command(t.state, "dir *./p");
    const auto rows = rows_of(t.screen);
    EXPECT_EQ(rows[0], " Répertoire de " + dir.path().string());
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], "CN                 <REP>");
    EXPECT_EQ(rows[3], "PROG1                  0");
    EXPECT_EQ(rows[4], "PROG2                  5");
    // The directory counts among the 3 entries but adds no bytes: 0 + 5 = 5.
    EXPECT_EQ(rows[5], "        3 fichier(s)              5 octets");
    EXPECT_EQ(rows[6], "");
    EXPECT_EQ(t.screen.at(4, 1).colours, grey_on_black);
    EXPECT_EQ(t.screen.cursor(), (Position{7, 1}));
}

TEST_F(DirTest, ADirectoryAnswerAsTheProgramBuildsIt) {
    std::filesystem::create_directories(floppy('a') / "CN");
    dir.write(".fixture/floppy-a/CN/P1", "");
    dir.write(".fixture/floppy-a/ROOT", "");
    std::filesystem::create_directory("LOCAL");
    dir.write("LOCAL/L1", "");
    struct Case {
        const char* line;
        std::vector<std::string> names;
    };
    // A doubled backslash, as results when one is added to an answer already ending in one, must
    // list the same directory as a single one.
    const Case cases[] = {
        {"dir LOCAL\\*./p", {"L1"}},
        {"dir LOCAL\\\\*./p", {"L1"}},
        {"dir A:\\*./p", {"CN", "ROOT"}},
        {"dir A:\\\\*./p", {"CN", "ROOT"}},
        {"dir a:\\CN\\*./p", {"P1"}},
    };
    for (const auto& [line, names] : cases) {
        t.screen.clear();
        run_command(t.state, line);
        EXPECT_EQ(listed_names(t.screen), names) << line;
    }
}

TEST_F(DirTest, NothingToListIsTheInterpretersMessageNeverAFailure) {
    dir.write("ONLY.TXT", "");
    // In turn: no name without a dot, a missing directory, a wildcard in the directory part, and a
    // file used as a directory.
    const char* lines[] = {"dir *./p", "dir NOWHERE\\*./p", "dir PROG*\\*./p", "dir ONLY.TXT\\*./p"};
    for (const char* line : lines) {
        t.screen.clear();
        EXPECT_EQ(failure_of([&] { run_command(t.state, line); }), std::nullopt) << line;
        EXPECT_TRUE(shows(t.screen, "Fichier introuvable")) << line;
        EXPECT_FALSE(shows(t.screen, "fichier(s)")) << line;
    }
    t.screen.clear();
    // An unknown drive has its own message, distinct from a missing file.
    run_command(t.state, "dir Q:\\*./p");
    EXPECT_EQ(rows_of(t.screen)[0], "Lecteur non prêt");
}

TEST_F(DirTest, StopsAfterEachScreenfulUntilAKey) {
    for (int i = 0; i < 50; ++i) dir.write("P" + std::to_string(100 + i), "");
    // The looks at +10 and +30 fall before the keys at +20 and +40, so each catches the listing
    // while it waits.
    const TextScreen& first_stop = screen_at(t.events.now() + 10);
    const TextScreen& second_stop = screen_at(t.events.now() + 30);
    t.events.press_at(t.events.now() + 20, {Key::of('x')});
    t.events.press_at(t.events.now() + 40, {keys::enter});
    t.screen.clear();
    run_command(t.state, "dir *./p");

    const auto first = rows_of(first_stop);
    // 16 is a count of bytes: the é takes two in UTF-8.
    EXPECT_EQ(first[0].substr(0, 16), " Répertoire de ");
    EXPECT_EQ(first[2].substr(0, 4), "P100");
    // Header, blank row and 21 names, P100 to P120, fill 23 rows; the stop line takes row 24.
    EXPECT_EQ(first[22].substr(0, 4), "P120");
    EXPECT_EQ(first[23], "Appuyez sur une touche pour continuer...");
    EXPECT_EQ(first[24], "");
    // The next screenful scrolls in under the first stop line.
    const auto second = rows_of(second_stop);
    EXPECT_EQ(second[0], "Appuyez sur une touche pour continuer...");
    EXPECT_EQ(second[1].substr(0, 4), "P121");
    // The second screenful has no header, so it holds 23 names, P121 to P143, and the stop line
    // moves to row 25.
    EXPECT_EQ(second[23].substr(0, 4), "P143");
    EXPECT_EQ(second[24], "Appuyez sur une touche pour continuer...");
    const auto last = rows_of(t.screen);
    EXPECT_EQ(last[23], "       50 fichier(s)              0 octets");
    // The keys that resume the listing are consumed.
    EXPECT_TRUE(t.keyboard.empty());
}

TEST_F(DirTest, WithoutPIsOneListingWithoutStops) {
    // 30 names with header and summary exceed the 25 rows, so the screen scrolls. No key is
    // scheduled, as none must be needed.
    for (int i = 0; i < 30; ++i) dir.write("P" + std::to_string(100 + i), "");
    run_command(t.state, "dir *.");
    EXPECT_FALSE(shows(t.screen, "Appuyez"));
    EXPECT_TRUE(shows(t.screen, "30 fichier(s)"));
}

TEST_F(DirTest, CtrlCAtAStopEndsTheListing) {
    for (int i = 0; i < 50; ++i) dir.write("P" + std::to_string(100 + i), "");
    t.events.press_at(t.events.now() + 10, {keys::ctrl_c});
    t.screen.clear();
    run_command(t.state, "dir *./p");
    const auto rows = rows_of(t.screen);
    // The ^C is echoed right after the stop line, and the listing ends without its summary.
    EXPECT_EQ(rows[23], "Appuyez sur une touche pour continuer...^C");
    EXPECT_FALSE(shows(t.screen, "fichier(s)"));
}

TEST_F(DirTest, NamesFromTheDiskAreShownAsGlyphsNeverAsControls) {
    dir.write("A\x1b[2JB", "");
    dir.write("CR\rLF\nX", "");
    dir.write("caf\xc3\xa9", "");
    dir.write("LATIN\xe9", "");
    run_command(t.state, "dir *./p");
    const auto rows = rows_of(t.screen);
    // The control bytes appear as their code page symbols: escape as ←, carriage return as ♪, line
    // feed as ◙. A lone \xe9 is not valid UTF-8 and shows as Ú, its code page 850 character, while
    // the valid pair \xc3\xa9 shows as é.
    EXPECT_TRUE(rows[2].starts_with("A←[2JB ")) << rows[2];
    EXPECT_TRUE(rows[3].starts_with("CR♪LF◙X ")) << rows[3];
    EXPECT_TRUE(rows[4].starts_with("LATINÚ ")) << rows[4];
    EXPECT_TRUE(rows[5].starts_with("café ")) << rows[5];
    // Header, blank row, 4 names and summary make 7 rows; an obeyed line feed would have added
    // one.
    EXPECT_EQ(t.screen.cursor().row, 8);
}

}  // namespace
