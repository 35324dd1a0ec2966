#pragma once
// The real terminal, through ncursesw: mirrors the screen model at the
// top-left 80x25 of the terminal, in the locale's charset, and gives back the
// keys typed. Constructing it takes the terminal (raw mode, alternate
// screen); destroying it gives the terminal back as it was, whatever way the
// program ends.
#include <cstdint>
#include <optional>
#include <string>

#include <termios.h>

#include "platform/interactive_terminal.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "platform/terminal_cells.h"
#include "platform/terminal_charset.h"
#include "platform/text_screen.h"

struct screen;  // ncurses' SCREEN

class TerminalBackend : public InteractiveTerminal {
public:
    // Throws std::runtime_error, the terminal untouched, when standard input
    // and output are not a terminal, or one that cannot show the screen (no
    // description, no cursor addressing, neither colours nor reverse video).
    TerminalBackend(const TextScreen& model, Charset charset);
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void hand_over(Position cursor) override;
    void take_back() override;
    void beep() override;
    void show_insert_mode(bool insert) override;

    InputHandle input_handle() const override;
    // While the window is too small, the keys go nowhere but Ctrl+C, which
    // ends the program (ExitProgram 130).
    void read_keys(Keyboard& keyboard, Millis now) override;
    Millis keys_due() const override;
    bool needs_render() const override;
    void render() override;
    void resized() override;

private:
    struct Size {
        int rows = 0;
        int columns = 0;
    };

    void init_colours();
    short pair_for(TerminalPen pen) const;
    void draw_cell(int row, int column, char32_t glyph, Colours colours);
    void draw_model();
    void draw_size_notice();
    void shape_cursor();
    void restore_cursor_shape();
    void ask_for_full_size();
    std::string leave_sequence() const;

    const TextScreen& model_;
    const Charset charset_;
    KeyDecoder decoder_;
    termios saved_modes_{};
    screen* session_ = nullptr;
    std::optional<CrashRestore> crash_restore_;
    bool colour_ = false;
    bool sixteen_colours_ = false;
    bool alternate_screen_ = false;
    bool under_tmux_ = false;
    bool handed_over_ = false;
    bool repaint_ = true;
    bool insert_cursor_ = false;
    int sent_shape_ = 0;               // the cursor shape last set; 0 the terminal's own
    std::optional<Size> size_before_;  // the size the window had before the program asked for 80x25
    std::uint64_t drawn_version_ = 0;
};
