#include "platform/terminal_backend.h"

#define NCURSES_WIDECHAR 1
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <curses.h>
#include <langinfo.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/cp850.h"

namespace {

constexpr int model_rows = TextScreen::rows;
constexpr int model_columns = TextScreen::columns;
constexpr int escape_delay_ms = 25;
constexpr Colours notice_colours{15, 0};
constexpr std::string_view size_notice = "Fenêtre trop petite : 80 colonnes sur 25 lignes au minimum";

// A terminfo string, or empty when the terminal has none.
std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return value;
}

// Ctrl+Left and its kind have no fixed ncurses code: take the one the
// terminal description binds, else bind the xterm sequence (which tmux and
// most terminals send whatever they are described as) to a spare code.
int modified_key_code(const char* name, const char* xterm_sequence, int spare_code) {
    const std::string described = capability(name);
    if (!described.empty()) {
        const int code = key_defined(described.c_str());
        if (code > 0) return code;
    }
    const int code = key_defined(xterm_sequence);
    if (code > 0) return code;
    if (code == 0 && define_key(xterm_sequence, spare_code) == OK) return spare_code;
    return 0;
}

// Box-drawing characters need a UTF-8 locale. A bare C locale (a container,
// a service without LANG) gets the UTF-8 variant that every glibc has, which
// modern terminals expect; any other locale is the operator's choice.
void choose_locale() {
    std::setlocale(LC_ALL, "");
    const std::string_view codeset = nl_langinfo(CODESET);
    if (codeset == "ANSI_X3.4-1968" || codeset == "ASCII") std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool terminal_too_small() { return LINES < model_rows || COLS < model_columns; }

}  // namespace

TerminalBackend::TerminalBackend(const TextScreen& model) : model_(model) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        throw std::runtime_error("l'entrée et la sortie standard doivent être un terminal");
    choose_locale();
    ::tcgetattr(STDOUT_FILENO, &saved_modes_);
    session_ = newterm(nullptr, stdout, stdin);
    if (session_ == nullptr) throw std::runtime_error("type de terminal inconnu (TERM)");
    crash_restore_.emplace(STDOUT_FILENO, saved_modes_,
                           capability("rmcup") + capability("cnorm") + capability("Se") + capability("sgr0") +
                               capability("rmkx"));
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(escape_delay_ms);
    curs_set(1);
    init_colours();
    modified_keys_.ctrl_left = modified_key_code("kLFT5", "\033[1;5D", KEY_MAX + 0x101);
    modified_keys_.ctrl_right = modified_key_code("kRIT5", "\033[1;5C", KEY_MAX + 0x102);
    modified_keys_.ctrl_end = modified_key_code("kEND5", "\033[1;5F", KEY_MAX + 0x103);
}

TerminalBackend::~TerminalBackend() {
    if (handed_over_) reset_prog_mode();
    restore_cursor_shape();
    endwin();
    if (clear_on_leave_) clear_in_colours(model_.colours());
    std::fflush(stdout);
    delscreen(session_);
}

void TerminalBackend::init_colours() {
    if (!has_colors()) return;
    start_color();
    sixteen_colours_ = COLORS >= 16 && COLOR_PAIRS >= 16 * 8;
    colour_ = sixteen_colours_ || (COLORS >= 8 && COLOR_PAIRS >= 8 * 8);
    if (!colour_) return;
    // Pair 0 is black on black, so that every pair number below 8 x 8 (or
    // 16 x 8) stands for one colour couple and none is left out.
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);
    const int foregrounds = sixteen_colours_ ? 16 : 8;
    for (int background = 0; background < 8; ++background)
        for (int foreground = 0; foreground < foregrounds; ++foreground)
            if (foreground != 0 || background != 0)
                init_pair(static_cast<short>(background * foregrounds + foreground), static_cast<short>(foreground),
                          static_cast<short>(background));
}

short TerminalBackend::pair_for(TerminalPen pen) const {
    if (!colour_) return 0;
    return static_cast<short>(pen.background * (sixteen_colours_ ? 16 : 8) + pen.foreground);
}

InputHandle TerminalBackend::input_handle() const { return STDIN_FILENO; }

bool TerminalBackend::needs_render() const {
    return !handed_over_ && (repaint_ || model_.version() != drawn_version_);
}

void TerminalBackend::render() {
    if (handed_over_) return;
    if (repaint_) {
        clearok(curscr, TRUE);
        werase(stdscr);
    }
    if (terminal_too_small())
        draw_size_notice();
    else
        draw_model();
    wrefresh(stdscr);
    shape_cursor();
    repaint_ = false;
    drawn_version_ = model_.version();
}

void TerminalBackend::show_insert_mode(bool insert) {
    if (insert == insert_cursor_) return;
    insert_cursor_ = insert;
    repaint_ = true;
}

// DECSCUSR through terminfo's Ss where the terminal has it (2 a steady block,
// 4 a steady underline; Se gives the terminal its own shape back); elsewhere
// the "very visible" cursor stands for the block.
void TerminalBackend::shape_cursor() {
    const std::string set_shape = capability("Ss");
    if (set_shape.empty()) {
        if (insert_cursor_ && !terminal_too_small()) curs_set(2);
        return;
    }
    const int shape = insert_cursor_ ? 2 : 4;
    if (shape == sent_shape_) return;
    putp(tiparm(set_shape.c_str(), shape));
    std::fflush(stdout);
    sent_shape_ = shape;
}

void TerminalBackend::restore_cursor_shape() {
    if (sent_shape_ == 0) return;
    putp(capability("Se").c_str());
    std::fflush(stdout);
    sent_shape_ = 0;
}

void TerminalBackend::draw_model() {
    for (int row = 1; row <= model_rows; ++row) {
        for (int column = 1; column <= model_columns; ++column) {
            const Cell& cell = model_.at(row, column);
            const TerminalPen pen = pen_for(cell.colours, sixteen_colours_);
            attr_t attributes = pen.bold ? A_BOLD : A_NORMAL;
            // Without colours, reverse video keeps the highlight (white on
            // black) apart from the coloured background.
            if (!colour_ && (cell.colours.background & 7) == 0) attributes |= A_REVERSE;
            const wchar_t text[2] = {static_cast<wchar_t>(display_glyph(cell.glyph)), L'\0'};
            cchar_t drawn;
            setcchar(&drawn, text, attributes, pair_for(pen), nullptr);
            // The bottom-right cell cannot move the cursor on: ncurses says
            // so with ERR, but the cell is drawn.
            mvwadd_wch(stdscr, row - 1, column - 1, &drawn);
        }
    }
    const Position cursor = model_.cursor();
    wmove(stdscr, cursor.row - 1, cursor.column - 1);
    curs_set(1);
}

void TerminalBackend::draw_size_notice() {
    werase(stdscr);
    const std::u32string notice = decode_utf8(size_notice);
    const TerminalPen pen = pen_for(notice_colours, sixteen_colours_);
    const int width = std::min(static_cast<int>(notice.size()), COLS);
    for (int column = 0; column < width; ++column) {
        const wchar_t text[2] = {static_cast<wchar_t>(notice[column]), L'\0'};
        cchar_t drawn;
        setcchar(&drawn, text, pen.bold ? A_BOLD : A_NORMAL, pair_for(pen), nullptr);
        mvwadd_wch(stdscr, 0, column, &drawn);
    }
    curs_set(0);
}

void TerminalBackend::resized() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    repaint_ = true;
}

Millis TerminalBackend::keys_due() const { return forever; }

void TerminalBackend::read_keys(Keyboard& keyboard, Millis) {
    wint_t code;
    int kind;
    while ((kind = wget_wch(stdscr, &code)) != ERR) {
        const bool function_key = kind == KEY_CODE_YES;
        // resizeterm() queues KEY_RESIZE once it has taken the new size:
        // only the picture is left to redo.
        if (function_key && code == KEY_RESIZE) {
            repaint_ = true;
            continue;
        }
        if (auto key = decode_key(TerminalInput{function_key, static_cast<int>(code)}, modified_keys_))
            keyboard.press(*key);
    }
}

void TerminalBackend::hand_over(Position cursor) {
    render();
    wmove(stdscr, cursor.row - 1, cursor.column - 1);
    curs_set(1);
    wrefresh(stdscr);
    // The child writes in the colours in force, from the model's cursor, on
    // the screen as the program left it.
    const TerminalPen pen = pen_for(model_.colours(), sixteen_colours_);
    vid_attr(pen.bold ? A_BOLD : A_NORMAL, pair_for(pen), nullptr);
    std::fflush(stdout);
    restore_cursor_shape();
    def_prog_mode();
    reset_shell_mode();
    handed_over_ = true;
}

void TerminalBackend::take_back() {
    reset_prog_mode();
    handed_over_ = false;
    // A child that used the alternate screen has left it on the way out.
    putp(capability("smcup").c_str());
    keypad(stdscr, TRUE);
    repaint_ = true;
    render();
}

void TerminalBackend::beep() { ::beep(); }

void TerminalBackend::clear_in_colours(Colours colours) {
    const TerminalPen pen = pen_for(colours, sixteen_colours_);
    const std::string set_foreground = capability("setaf");
    const std::string set_background = capability("setab");
    if (colour_ && !set_foreground.empty() && !set_background.empty()) {
        putp(tiparm(set_foreground.c_str(), pen.foreground));
        putp(tiparm(set_background.c_str(), pen.background));
    }
    if (pen.bold) putp(capability("bold").c_str());
    putp(capability("clear").c_str());
    putp(capability("sgr0").c_str());
}
