/*
 * Copies the text screen model into the console window as blocks of cells and feeds the console's
 * key events to the keyboard. The constructor records the console's modes and cursor before
 * changing the input mode, and the destructor puts them back. In between, render() first refreshes
 * the stored window rectangle, from which the size test, both drawing paths and the cursor
 * placement work. A window under 80x25 gets a notice instead of the model, and keys are then
 * withheld. hand_over() and take_back() bracket the time a child program uses the console, during
 * which nothing is drawn.
 */
#include "platform/win_console.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/console_cells.h"
#include "platform/console_keys.h"
#include "platform/cp850.h"
#include "platform/outcome.h"
#include "platform/size_notice.h"

namespace {

constexpr int model_rows = TextScreen::rows;
constexpr int model_columns = TextScreen::columns;
constexpr Colours notice_colours{15, 0};
// Cursor heights in percent of a cell: the underline of a typed line, the
// block of the insert mode.
constexpr DWORD underline_cursor = 25;
constexpr DWORD block_cursor = 100;
// Keys as key events, the window's size changes as events, no line editing,
// no echo, no Ctrl+C processing (so that Ctrl+C is a key), no quick-edit
// selection (it would freeze the program while the operator selects).
constexpr DWORD program_input_mode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
constexpr std::size_t input_block = 64;

// read_keys() passes key codes and the control key state to decode_console_key() untranslated, so
// the constants of console_keys must equal the Windows ones; a mismatch stops the build here.
static_assert(console_keys::vk_tab == VK_TAB && console_keys::vk_return == VK_RETURN);
static_assert(console_keys::vk_prior == VK_PRIOR && console_keys::vk_next == VK_NEXT);
static_assert(console_keys::vk_end == VK_END && console_keys::vk_home == VK_HOME);
static_assert(console_keys::vk_left == VK_LEFT && console_keys::vk_up == VK_UP);
static_assert(console_keys::vk_right == VK_RIGHT && console_keys::vk_down == VK_DOWN);
static_assert(console_keys::vk_insert == VK_INSERT && console_keys::vk_delete == VK_DELETE);
static_assert(console_keys::vk_f1 == VK_F1 && console_keys::vk_f1 + 11 == VK_F12);
static_assert(console_keys::right_alt == RIGHT_ALT_PRESSED && console_keys::left_alt == LEFT_ALT_PRESSED);
static_assert(console_keys::right_ctrl == RIGHT_CTRL_PRESSED && console_keys::left_ctrl == LEFT_CTRL_PRESSED);
static_assert(console_keys::shift == SHIFT_PRESSED);
static_assert(FOREGROUND_BLUE == 1 && FOREGROUND_GREEN == 2 && FOREGROUND_RED == 4 && FOREGROUND_INTENSITY == 8);
static_assert(BACKGROUND_BLUE == 0x10 && BACKGROUND_RED == 0x40);

CHAR_INFO cell_of(char32_t glyph, Colours colours) {
    CHAR_INFO cell{};
    // A cell holds one UTF-16 unit, so what console_glyph() returns has to fit in 16 bits.
    cell.Char.UnicodeChar = static_cast<WCHAR>(console_glyph(glyph));
    cell.Attributes = console_attribute(colours);
    return cell;
}

// When the query fails the answer is an 80x25 rectangle at the buffer's origin, which too_small()
// accepts, so drawing goes on.
SMALL_RECT window_of(HANDLE output) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info)) return SMALL_RECT{0, 0, model_columns - 1, model_rows - 1};
    return info.srWindow;
}

// Both edges belong to the window: Left 0 and Right 79 make 80 columns.
int width_of(SMALL_RECT window) { return window.Right - window.Left + 1; }
int height_of(SMALL_RECT window) { return window.Bottom - window.Top + 1; }

// Writes a block of cells at the window's top-left corner.
void write_cells(HANDLE output, SMALL_RECT window, const std::vector<CHAR_INFO>& cells, int columns, int rows) {
    // The region's edges are inclusive, hence the - 1: 80 columns from Left 10 end at 89. The
    // cells are taken row by row, so the vector must hold columns * rows of them.
    SMALL_RECT region{window.Left, window.Top, static_cast<SHORT>(window.Left + columns - 1),
                      static_cast<SHORT>(window.Top + rows - 1)};
    WriteConsoleOutputW(output, cells.data(), COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)},
                        COORD{0, 0}, &region);
}

}  // namespace

// The console as it was found, to be given back.
struct ConsoleBackend::Saved {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    DWORD input_mode = 0;
    DWORD output_mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    CONSOLE_CURSOR_INFO cursor{};
    std::vector<CHAR_INFO> picture;  // the window's cells
    SMALL_RECT window{};             // the window when the picture was taken; also the last one drawn
};

ConsoleBackend::ConsoleBackend(const TextScreen& model) : model_(model), saved_(std::make_unique<Saved>()) {
    Saved& saved = *saved_;
    saved.input = GetStdHandle(STD_INPUT_HANDLE);
    saved.output = GetStdHandle(STD_OUTPUT_HANDLE);
    // Both handles must answer as consoles before anything is changed. Redirected input or output
    // ends here, and since a throwing constructor means no destructor call, there must be nothing
    // to restore yet.
    if (!GetConsoleMode(saved.input, &saved.input_mode) || !GetConsoleMode(saved.output, &saved.output_mode) ||
        !GetConsoleScreenBufferInfo(saved.output, &saved.buffer))
        throw std::runtime_error("l'entrée et la sortie standard doivent être une console");
    GetConsoleCursorInfo(saved.output, &saved.cursor);
    saved.window = saved.buffer.srWindow;
    const int columns = width_of(saved.window);
    const int rows = height_of(saved.window);
    saved.picture.resize(static_cast<std::size_t>(columns * rows));
    // ReadConsoleOutputW overwrites the region with the part it really read, so it gets a copy.
    SMALL_RECT region = saved.window;
    if (!ReadConsoleOutputW(saved.output, saved.picture.data(),
                            COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)}, COORD{0, 0}, &region))
        saved.picture.clear();
    // Comes after input_mode was saved, since this replaces the mode that the destructor and
    // hand_over() set again.
    SetConsoleMode(saved.input, program_input_mode);
}

ConsoleBackend::~ConsoleBackend() {
    Saved& saved = *saved_;
    const SMALL_RECT window = window_of(saved.output);
    if (clear_on_leave_) {
        // The program ends on a blank window in the colours in force.
        const std::vector<CHAR_INFO> blank(static_cast<std::size_t>(width_of(window) * height_of(window)),
                                           cell_of(U' ', model_.colours()));
        write_cells(saved.output, window, blank, width_of(window), height_of(window));
        SetConsoleCursorPosition(saved.output, COORD{window.Left, window.Top});
    } else {
        if (!saved.picture.empty())
            write_cells(saved.output, saved.window, saved.picture, width_of(saved.window), height_of(saved.window));
        SetConsoleCursorPosition(saved.output, saved.buffer.dwCursorPosition);
    }
    // Cells carry their own colours and leave this attribute alone, but hand_over() changes it, so
    // it is restored whichever branch ran.
    SetConsoleTextAttribute(saved.output, saved.buffer.wAttributes);
    SetConsoleCursorInfo(saved.output, &saved.cursor);
    SetConsoleMode(saved.output, saved.output_mode);
    SetConsoleMode(saved.input, saved.input_mode);
}

InputHandle ConsoleBackend::input_handle() const { return reinterpret_cast<InputHandle>(saved_->input); }

// repaint_ stands for changes the model knows nothing of, such as a resize or a new cursor shape;
// the version stands for the model's own. It starts true, so the first frame is drawn whatever the
// version.
bool ConsoleBackend::needs_render() const {
    return !handed_over_ && (repaint_ || model_.version() != drawn_version_);
}

void ConsoleBackend::render() {
    if (handed_over_) return;
    const SMALL_RECT window = window_of(saved_->output);
    // Scrolling moves the window within its buffer without changing its size, so all four edges
    // are compared. The new rectangle has to be stored before too_small() and the drawing methods
    // read it.
    const bool moved = window.Left != saved_->window.Left || window.Top != saved_->window.Top ||
                       window.Right != saved_->window.Right || window.Bottom != saved_->window.Bottom;
    if (moved) {
        saved_->window = window;
        repaint_ = true;
    }
    if (too_small())
        draw_size_notice();
    else
        draw_model();
    repaint_ = false;
    drawn_version_ = model_.version();
}

void ConsoleBackend::draw_model() {
    std::vector<CHAR_INFO> cells;
    cells.reserve(model_rows * model_columns);
    // The model counts from 1, and going row by row gives the order write_cells() expects. In a
    // window larger than the model, the cells outside its corner are not touched.
    for (int row = 1; row <= model_rows; ++row)
        for (int column = 1; column <= model_columns; ++column) {
            const Cell& cell = model_.at(row, column);
            cells.push_back(cell_of(cell.glyph, cell.colours));
        }
    write_cells(saved_->output, saved_->window, cells, model_columns, model_rows);
    place_cursor(true);
}

// Judges the rectangle stored by the constructor or the last render(), not the live window, so
// that press() agrees with what was drawn: after a shrink, keys still count until the notice is
// up. 80x24 is too small, 100x30 is not.
bool ConsoleBackend::too_small() const {
    return width_of(saved_->window) < model_columns || height_of(saved_->window) < model_rows;
}

void ConsoleBackend::draw_size_notice() {
    const SMALL_RECT window = saved_->window;
    const int columns = width_of(window);
    const int rows = height_of(window);
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(columns * rows), cell_of(U' ', Colours{7, 0}));
    const char* tmux = std::getenv("TMUX");
    const auto lines = size_notice(columns, rows, tmux != nullptr && *tmux != '\0');
    // Lines and glyphs past the window's edges are cut off, which keeps the index within the
    // cells: in a window 40 columns wide, row 2 and column 5 give cell 85.
    for (int row = 0; row < std::min(static_cast<int>(lines.size()), rows); ++row) {
        const std::u32string glyphs = decode_utf8(lines[row]);
        for (int column = 0; column < std::min(static_cast<int>(glyphs.size()), columns); ++column)
            cells[static_cast<std::size_t>(row * columns + column)] = cell_of(glyphs[column], notice_colours);
    }
    write_cells(saved_->output, window, cells, columns, rows);
    place_cursor(false);
}

void ConsoleBackend::place_cursor(bool visible) {
    CONSOLE_CURSOR_INFO shape{insert_cursor_ ? block_cursor : underline_cursor, visible ? TRUE : FALSE};
    SetConsoleCursorInfo(saved_->output, &shape);
    if (!visible) return;
    // The model's position counts from 1 at the window's corner, the console's from 0 at the
    // buffer's corner: with the window's Top at 100, the model's row 1 is buffer row 100.
    const Position cursor = model_.cursor();
    SetConsoleCursorPosition(saved_->output, COORD{static_cast<SHORT>(saved_->window.Left + cursor.column - 1),
                                                   static_cast<SHORT>(saved_->window.Top + cursor.row - 1)});
}

// Only asks for a repaint; the new shape appears when render() reaches place_cursor(). Repeating
// the current mode costs no frame.
void ConsoleBackend::show_insert_mode(bool insert) {
    if (insert == insert_cursor_) return;
    insert_cursor_ = insert;
    repaint_ = true;
}

void ConsoleBackend::read_keys(Keyboard& keyboard, Millis) {
    INPUT_RECORD records[input_block];
    DWORD waiting = 0;
    // ReadConsoleInputW blocks on an empty queue, so the count is checked before each read;
    // otherwise this loop would sleep here instead of in the caller's timed wait.
    while (GetNumberOfConsoleInputEvents(saved_->input, &waiting) && waiting > 0) {
        DWORD count = 0;
        if (!ReadConsoleInputW(saved_->input, records, input_block, &count) || count == 0) return;
        for (DWORD i = 0; i < count; ++i) {
            const INPUT_RECORD& record = records[i];
            // Size changes share the queue with the keys. The new size itself is picked up by the
            // next render().
            if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                resized();
                continue;
            }
            if (record.EventType != KEY_EVENT) continue;
            const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
            const ConsoleKeyEvent event{key.bKeyDown != FALSE, key.wVirtualKeyCode,
                                        static_cast<char16_t>(key.uChar.UnicodeChar), key.dwControlKeyState};
            // A held key can arrive as one record with a repeat count: 3 presses the key three
            // times, and 0 still presses it once.
            if (auto decoded = decode_console_key(event))
                for (WORD repeat = 0; repeat < std::max<WORD>(key.wRepeatCount, 1); ++repeat) press(keyboard, *decoded);
        }
    }
}

void ConsoleBackend::press_ctrl_c(Keyboard& keyboard) { press(keyboard, keys::ctrl_c); }

void ConsoleBackend::press(Keyboard& keyboard, Key key) {
    if (!too_small()) {
        keyboard.press(key);
        return;
    }
    // Keys typed at the notice would act on a screen nobody sees.
    if (key == keys::ctrl_c) throw ExitProgram{130};
}

void ConsoleBackend::hand_over(Position cursor) {
    // Has to come before handed_over_ is set, because render() returns at once from then on. It
    // also refreshes the window rectangle used for the cursor just below.
    render();
    // The child writes in the colours in force, from the model's cursor, on
    // the window as the program left it, with the console's own modes.
    SetConsoleCursorPosition(saved_->output, COORD{static_cast<SHORT>(saved_->window.Left + cursor.column - 1),
                                                   static_cast<SHORT>(saved_->window.Top + cursor.row - 1)});
    SetConsoleTextAttribute(saved_->output, console_attribute(model_.colours()));
    SetConsoleCursorInfo(saved_->output, &saved_->cursor);
    SetConsoleMode(saved_->input, saved_->input_mode);
    SetConsoleMode(saved_->output, saved_->output_mode);
    handed_over_ = true;
}

void ConsoleBackend::take_back() {
    SetConsoleMode(saved_->input, program_input_mode);
    // Cleared before render(), which would otherwise do nothing. The child may have written over
    // the window without changing the model's version, hence the forced repaint.
    handed_over_ = false;
    repaint_ = true;
    render();
}

void ConsoleBackend::beep() {
    DWORD written = 0;
    WriteConsoleW(saved_->output, L"\a", 1, &written, nullptr);
}
