/*
 * Checks how a failed operation is reported: the advice chosen for an error code, the place and
 * colours of the message on rows 22 and 23, and the ways its pause can end. A scripted clock and
 * keyboard drive the tests. Because report_failure wipes the screen before it returns, the message
 * itself is seen only through an event that fires during the pause and copies the screen. Clock,
 * keyboard and open file are then checked after the call.
 */
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "app/error_report.h"
#include "platform/cp850.h"
#include "platform/outcome.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_state.h"
#include "tests/support/screen_checks.h"

namespace {

// The length counts decoded characters, not UTF-8 bytes, so an é counts once.
struct AdviceCase {
    int code;
    const char* text;
    std::size_t length;
};

// Codes 52 and 64 share this text. It lives at namespace scope, so the c_str() pointers kept in
// the case table stay valid.
const std::string port_advice = " Port et/ou vitesse de communication probablement non défini(s) !";

TEST(AdviceFor, DependsOnTheCodeAlone) {
    const AdviceCase cases[] = {
        {24, " Vérifier connection et périphérique !", 38},
        {27, " Vérifier l'état de l'imprimante !", 34},
        {52, port_advice.c_str(), 65},
        {53, " Fichier introuvable !", 22},
        {64, port_advice.c_str(), 65},
        {5, " Traiter l'erreur !", 19},
        {61, " Traiter l'erreur !", 19},
        {62, " Traiter l'erreur !", 19},
        {99, " Traiter l'erreur !", 19},
        {255, " Traiter l'erreur !", 19},
    };
    for (const AdviceCase& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string_view advice = advice_for(static_cast<ErrorCode>(c.code));
        EXPECT_EQ(advice, c.text);
        EXPECT_EQ(decode_utf8(advice).size(), c.length);
    }
}

// The screen as the report shows it, taken while its pause runs.
class ErrorReport : public ::testing::Test {
protected:
    // Row 22 is filled with # in other colours, so that both blanked and untouched cells show up
    // against the cyan background.
    ErrorReport() {
        t.keyboard.enable_function_keys();
        screen.set_colours(black_on_cyan);
        screen.clear();
        screen.set_colours(white_on_black);
        screen.move_to(22, 1);
        screen.write(std::string(80, '#'));
        // The report's pause is still running at 10 ms, so this copy holds the message before the
        // final clearing.
        t.events.at(10, [this] { shown = screen; });
    }

    TestState t;
    // Both references bind into t, which must therefore be declared before them.
    ProgramState& state = t.state;
    TextScreen& screen = t.screen;
    TextScreen shown;
};

struct LayoutCase {
    int code;
    std::string row_22;  // from column 10
    std::string row_23;  // from column 1
};

TEST_F(ErrorReport, LayoutOnRows22And23) {
    const LayoutCase cases[] = {
        {5, "(erreur N° 5 ) Traiter l'erreur !", ""},
        {24, "(erreur N° 24 ) Vérifier connection et périphérique !", ""},
        {52, "(erreur N° 52 )", port_advice},
        {53, "(erreur N° 53 ) Fichier introuvable !", ""},
        {61, "(erreur N° 61 ) Traiter l'erreur !", ""},
        {64, "(erreur N° 64 )", port_advice},
        {99, "(erreur N° 99 ) Traiter l'erreur !", ""},
        {255, "(erreur N° 255 ) Traiter l'erreur !", ""},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Each code gets its own clock and screen, so the event at 10 ms falls in that report's
        // pause.
        TestState fresh;
        fresh.screen.set_colours(black_on_cyan);
        fresh.screen.clear();
        fresh.screen.move_to(22, 1);
        fresh.screen.write(std::string(80, '#'));
        TextScreen during;
        fresh.events.at(10, [&] { during = fresh.screen; });
        report_failure(fresh.state, static_cast<ErrorCode>(c.code));

        // Widths are counted in characters, because ° and é take two bytes each in UTF-8.
        const int width_22 = static_cast<int>(decode_utf8(c.row_22).size());
        const int width_23 = static_cast<int>(decode_utf8(c.row_23).size());
        EXPECT_EQ(during.text(22, 1, 9), blank_text(9));
        EXPECT_TRUE(span_has_colours(during, 22, 1, 9, black_on_cyan));
        EXPECT_EQ(during.text(22, 10, width_22), c.row_22);
        EXPECT_TRUE(span_has_colours(during, 22, 10, width_22, red_on_grey));
        // The blank part ends at column 78 whatever the message: for code 53 the width is 37,
        // leaving 32 columns from 47 on.
        EXPECT_EQ(during.text(22, 10 + width_22, 69 - width_22), blank_text(69 - width_22));
        EXPECT_TRUE(span_has_colours(during, 22, 10 + width_22, 69 - width_22, black_on_cyan));
        // The blanking covers 78 columns: what lay beyond stays.
        EXPECT_EQ(during.text(22, 79, 2), "##");
        EXPECT_EQ(during.text(23, 1, width_23), c.row_23);
        EXPECT_TRUE(span_has_colours(during, 23, 1, width_23, red_on_grey));
        // With an empty row_23 this covers columns 1 to 80; with the 65 characters of port_advice
        // it covers 66 to 80.
        EXPECT_TRUE(span_has_colours(during, 23, width_23 + 1, 80 - width_23, black_on_cyan));
    }
}

TEST_F(ErrorReport, NumberFiftyThreeEndsAtColumn46) {
    report_failure(state, ErrorCode::file_not_found);
    EXPECT_EQ(shown.text(22, 10, 37), "(erreur N° 53 ) Fichier introuvable !");
    // 15 characters of number and 22 of advice make 37, so a start at column 10 puts the last one
    // at 46.
    EXPECT_EQ(shown.at(22, 46).glyph, U'!');
    EXPECT_EQ(shown.at(22, 47).colours, black_on_cyan);
}

TEST_F(ErrorReport, LastsThreeSecondsThenClearsAndClosesEverything) {
    TempDir dir;
    state.file = DiskFile::open("PROG", DiskFile::Mode::write);
    state.file->write_line("N10");
    report_failure(state, ErrorCode::disk_full);
    EXPECT_EQ(system_ticks(t.events.now()), 55);
    EXPECT_FALSE(state.file.has_value());
    // Reading the line back after the report shows that closing the file kept what had been
    // written.
    EXPECT_EQ(dir.read("PROG"), "N10\r\n");
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(screen.row_text(row), blank_text(80));
        EXPECT_TRUE(span_has_colours(screen, row, 1, 80, black_on_cyan));
    }
}

TEST_F(ErrorReport, AKeyEndsItAndReachesTheMenu) {
    t.events.press_at(500, {keys::enter});
    report_failure(state, ErrorCode::file_not_found);
    EXPECT_EQ(t.events.now(), 500);
    // peek() still finds the key: it cuts the pause short but is left for the next reader.
    EXPECT_EQ(t.keyboard.peek(), keys::enter);
    EXPECT_EQ(screen.row_text(22), blank_text(80));
}

TEST_F(ErrorReport, F1InThePauseLeavesTheRestToTheDispatcher) {
    t.events.press_at(500, {keys::f1});
    EXPECT_THROW(report_failure(state, ErrorCode::file_not_found), Abandon);
    EXPECT_EQ(t.events.now(), 500);
}

}  // namespace
