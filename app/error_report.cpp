/*
 * Shows a failure as its number and an advice looked up by code, waits, then clears the screen and
 * closes everything. The text goes out in pieces, each kept whole on one row, so a long advice
 * drops to the row below.
 */
#include "app/error_report.h"

#include <array>
#include <string>

#include "app/dialogue_steps.h"
#include "app/program_state.h"
#include "platform/cp850.h"

namespace {

struct Advice {
    ErrorCode code;
    std::string_view text;
};

constexpr std::string_view port_advice = " Port et/ou vitesse de communication probablement non défini(s) !";
constexpr std::string_view other_advice = " Traiter l'erreur !";

constexpr std::array<Advice, 5> advice_table{{
    {ErrorCode::device_timeout, " Vérifier connection et périphérique !"},
    {ErrorCode::out_of_paper, " Vérifier l'état de l'imprimante !"},
    {ErrorCode::bad_file_name_or_number, port_advice},
    {ErrorCode::file_not_found, " Fichier introuvable !"},
    {ErrorCode::bad_file_name, port_advice},
}};

// A piece that would pass column 80 starts on the next row instead.
void write_piece(TextScreen& screen, std::string_view text) {
    // The cursor's own column counts as free: at column 71 there is room for 10 characters. Length
    // is measured on decoded text because an accented letter takes several bytes but one column.
    const int room = TextScreen::columns - screen.cursor().column + 1;
    if (static_cast<int>(decode_utf8(text).size()) > room) screen.new_line();
    screen.write(text);
}

}  // namespace

std::string_view advice_for(ErrorCode code) {
    for (const Advice& advice : advice_table)
        if (advice.code == code) return advice.text;
    // Codes missing from the table still get an advice.
    return other_advice;
}

void report_failure(ProgramState& state, ErrorCode code) {
    TextScreen& screen = state.screen;
    screen.set_colours(black_on_cyan);
    clear_field(state, 22, 1, 78);

    screen.move_to(22, 10);
    screen.set_colours(red_on_grey);
    write_piece(screen, "(erreur N°");
    write_piece(screen, " " + std::to_string(number_of(code)) + " ");
    write_piece(screen, ")");
    // After a two-digit number the cursor is at column 25, leaving 56 columns; the 65 characters
    // of port_advice therefore start on row 23.
    write_piece(screen, advice_for(code));
    screen.new_line();

    // If F1 or F2 throws from here, the lines below are skipped, and the dispatcher closes
    // everything while handling that outcome.
    pause_for(state, 3);

    screen.set_colours(black_on_cyan);
    screen.clear();
    state.close_everything();
}
