/*
 * Checks the French message shown when the terminal window is too small: its wording, the extra
 * advice given under tmux, and its wrapping to widths down to one column.
 */
#include "platform/size_notice.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp850.h"

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
}

TEST(SizeNotice, SaysTheSizeNeededTheSizeThereIsAndTheWayOut) {
    const auto lines = size_notice(80, 24, false);
    ASSERT_GE(lines.size(), 3u);
    // The notice wraps at the 80 columns passed in: this line takes 77, and " 24." would make 81.
    EXPECT_EQ(lines[0], "Fenêtre trop petite : 80 colonnes sur 25 lignes au minimum ; elle en a 80 sur");
    EXPECT_EQ(lines[1], "24.");
    EXPECT_EQ(lines[2], "Ctrl+C quitte le programme.");
    EXPECT_EQ(joined(lines).find("tmux"), std::string::npos);
}

TEST(SizeNotice, UnderTmuxItExplainsTheStatusLine) {
    const std::string text = joined(size_notice(80, 24, true));
    EXPECT_NE(text.find("Sous tmux, la barre d'état prend une ligne"), std::string::npos) << text;
    EXPECT_NE(text.find("(tmux set status off)"), std::string::npos) << text;
}

TEST(SizeNotice, EveryLineFitsTheWindowAndNoWordIsLost) {
    for (int columns : {79, 60, 40, 20, 7, 1}) {
        SCOPED_TRACE(columns);
        const auto lines = size_notice(columns, 10, true);
        std::string words;
        for (const auto& line : lines) {
            // Width is counted in decoded characters, because an accented letter takes two bytes
            // in UTF-8 but one column.
            EXPECT_LE(decode_utf8(line).size(), static_cast<std::size_t>(columns)) << line;
            EXPECT_FALSE(line.empty());
            words += line;
        }
        // Only the blanks at the breaks go: the words are those of the
        // notice of a window wide enough for one line a paragraph.
        std::string wide;
        for (const auto& line : size_notice(1000, 10, true)) wide += line;
        // The wide notice quotes its own width, so its first "1000" becomes the width under test
        // before the two texts are compared.
        const auto at = wide.find("1000");
        ASSERT_NE(at, std::string::npos);
        wide.replace(at, 4, std::to_string(columns));
        std::erase(wide, ' ');
        std::erase(words, ' ');
        EXPECT_EQ(words, wide);
    }
}

}  // namespace
