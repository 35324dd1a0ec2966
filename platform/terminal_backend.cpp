#include "platform/terminal_backend.h"

#define NCURSES_WIDECHAR 1
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <curses.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/cp850.h"
#include "platform/outcome.h"
#include "platform/size_notice.h"
#include "platform/terminal_fitness.h"

namespace {

constexpr int model_rows = TextScreen::rows;
constexpr int model_columns = TextScreen::columns;
constexpr Colours notice_colours{15, 0};

// A terminfo string, or empty when the terminal has none.
std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return value;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string{} : std::string{value};
}

// Writes past ncurses, once it has flushed what it had.
void emit(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto written = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

// xterm's window-size request; tmux, screen and the Linux console have no
// window to resize, and terminals that are not xterm's kind may take the
// sequence for something else.
bool may_ask_for_size() {
    return environment("TERM").starts_with("xterm") && environment("TMUX").empty() && environment("STY").empty();
}

std::string size_request(int rows, int columns) {
    return "\033[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
}

bool terminal_too_small() { return LINES < model_rows || COLS < model_columns; }

}  // namespace

TerminalBackend::TerminalBackend(const TextScreen& model, Charset charset)
    : model_(model), charset_(charset), decoder_(charset) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
        throw std::runtime_error("l'entrée et la sortie standard doivent être un terminal");
    refuse_unfit_terminal();
    ::tcgetattr(STDOUT_FILENO, &saved_modes_);
    session_ = newterm(nullptr, stdout, stdin);
    if (session_ == nullptr) throw std::runtime_error("le terminal TERM=" + environment("TERM") + " est inconnu");
    alternate_screen_ = !capability("smcup").empty();
    under_tmux_ = !environment("TMUX").empty() || environment("TERM").starts_with("tmux");
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // The keys are read as bytes and decoded by the program's own table;
    // keypad mode only puts the terminal's keys in application mode, as
    // full-screen programs do, and takes them out of it at the end.
    keypad(stdscr, TRUE);
    // Keys waiting must not hold back a frame.
    typeahead(-1);
    curs_set(1);
    init_colours();
    ask_for_full_size();
    crash_restore_.emplace(STDOUT_FILENO, saved_modes_, leave_sequence());
}

TerminalBackend::~TerminalBackend() {
    if (handed_over_) reset_prog_mode();
    restore_cursor_shape();
    endwin();
    std::fflush(stdout);
    // Without an alternate screen (the Linux console) the program's screen
    // would stay; it is cleared in the terminal's own colours instead.
    if (!alternate_screen_) emit(capability("sgr0") + capability("op") + capability("clear"));
    if (size_before_) {
        winsize now{};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &now) == 0 && now.ws_row == model_rows && now.ws_col == model_columns)
            emit(size_request(size_before_->rows, size_before_->columns));
    }
    delscreen(session_);
}

// What puts the terminal back when the program cannot (a crash): the
// terminal's own cursor shape, normal keys, the user's screen, a visible
// cursor, plain colours, and the window's size if the program changed it.
std::string TerminalBackend::leave_sequence() const {
    const std::string set_shape = capability("Ss");
    std::string sequence = set_shape.empty() ? std::string{} : std::string{tiparm(set_shape.c_str(), 0)};
    sequence += capability("rmkx") + capability("rmcup") + capability("cnorm") + capability("sgr0") + capability("op");
    if (!alternate_screen_) sequence += capability("clear");
    if (size_before_) sequence += size_request(size_before_->rows, size_before_->columns);
    return sequence;
}

// A window smaller than the screen is asked once to become 80x25. Many
// terminals ignore the request (xterm does unless allowed); then the size
// notice stays until the user enlarges the window.
void TerminalBackend::ask_for_full_size() {
    if (!terminal_too_small() || !may_ask_for_size()) return;
    size_before_ = Size{LINES, COLS};
    std::fflush(stdout);
    emit(size_request(model_rows, model_columns));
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
// 4 a steady underline, 0 the shape the user has set); elsewhere the "very
// visible" cursor stands for the block.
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
    putp(tiparm(capability("Ss").c_str(), 0));
    std::fflush(stdout);
    sent_shape_ = 0;
}

void TerminalBackend::draw_cell(int row, int column, char32_t glyph, Colours colours) {
    const TerminalPen pen = pen_for(colours, sixteen_colours_);
    attr_t attributes = A_NORMAL;
    if (colour_) {
        if (pen.bold) attributes |= A_BOLD;
    } else {
        const MonoLook look = mono_look(colours);
        if (look.reverse) attributes |= A_REVERSE;
        if (look.bold) attributes |= A_BOLD;
        if (look.underline) attributes |= A_UNDERLINE;
    }
    const DrawnGlyph drawn = drawn_glyph(glyph, charset_);
    // The bottom-right cell cannot move the cursor on: ncurses says so with
    // ERR, but the cell is drawn.
    if (drawn.line_drawing) {
        // The terminal's line-drawing character, or ncurses' own ASCII
        // stand-in where the terminal has none.
        const chtype line = NCURSES_ACS(static_cast<char>(drawn.character));
        mvwaddch(stdscr, row, column, line | attributes | COLOR_PAIR(pair_for(pen)));
        return;
    }
    const wchar_t text[2] = {static_cast<wchar_t>(drawn.character), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attributes, pair_for(pen), nullptr);
    mvwadd_wch(stdscr, row, column, &cell);
}

void TerminalBackend::draw_model() {
    for (int row = 1; row <= model_rows; ++row)
        for (int column = 1; column <= model_columns; ++column) {
            const Cell& cell = model_.at(row, column);
            draw_cell(row - 1, column - 1, cell.glyph, cell.colours);
        }
    const Position cursor = model_.cursor();
    wmove(stdscr, cursor.row - 1, cursor.column - 1);
    curs_set(1);
}

void TerminalBackend::draw_size_notice() {
    werase(stdscr);
    const auto lines = size_notice(COLS, LINES, under_tmux_);
    const int rows = std::min(static_cast<int>(lines.size()), LINES);
    for (int row = 0; row < rows; ++row) {
        const std::u32string glyphs = decode_utf8(lines[row]);
        for (int column = 0; column < static_cast<int>(glyphs.size()); ++column)
            draw_cell(row, column, glyphs[column], notice_colours);
    }
    curs_set(0);
}

void TerminalBackend::resized() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    repaint_ = true;
}

Millis TerminalBackend::keys_due() const { return decoder_.due(); }

void TerminalBackend::read_keys(Keyboard& keyboard, Millis now) {
    char bytes[512];
    std::size_t count = 0;
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    if (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN)) {
        const auto got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        // The terminal has gone (its window was closed): nobody is left to
        // answer, so end as a hang-up would.
        if (got == 0 || (got < 0 && errno == EIO)) throw ExitProgram{128 + SIGHUP};
        if (got > 0) count = static_cast<std::size_t>(got);
    }
    const bool notice_shown = terminal_too_small();
    for (const Key key : decoder_.decode(std::string_view(bytes, count), now)) {
        if (!notice_shown) {
            keyboard.press(key);
            continue;
        }
        // Keys typed at the notice would act on a screen nobody sees.
        if (key == keys::ctrl_c) throw ExitProgram{130};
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
    // What was left of a key sequence before the child ran is no key now.
    decoder_ = KeyDecoder{charset_};
    // A child that used the alternate screen has left it on the way out.
    putp(capability("smcup").c_str());
    keypad(stdscr, TRUE);
    repaint_ = true;
    render();
}

void TerminalBackend::beep() { ::beep(); }
