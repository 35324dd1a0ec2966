#pragma once
// The real terminal, through ncursesw: mirrors the screen model at the
// top-left 80x25 of the terminal and gives back the keys typed. Constructing it
// takes the terminal (raw mode, alternate screen); destroying it gives the
// terminal back as it was, whatever way the program ends.
#include <cstdint>
#include <optional>

#include <termios.h>

#include "platform/interactive_terminal.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/signals.h"
#include "platform/terminal_cells.h"
#include "platform/text_screen.h"

struct screen;  // ncurses' SCREEN

class TerminalBackend : public InteractiveTerminal {
public:
    // Throws std::runtime_error when standard input and output are not a
    // terminal that ncurses knows.
    explicit TerminalBackend(const TextScreen& model);
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void hand_over(Position cursor) override;
    void take_back() override;
    void beep() override;
    void show_insert_mode(bool insert) override;

    InputHandle input_handle() const override;
    void read_keys(Keyboard& keyboard, Millis now) override;
    Millis keys_due() const override;
    bool needs_render() const override;
    void render() override;
    void resized() override;

    // When the terminal is given back, its screen is cleared in the model's
    // colours in force: the program ends on a blank screen, as it leaves it.
    void clear_on_leave() { clear_on_leave_ = true; }

private:
    void init_colours();
    short pair_for(TerminalPen pen) const;
    void draw_model();
    void draw_size_notice();
    void clear_in_colours(Colours colours);
    void shape_cursor();
    void restore_cursor_shape();

    const TextScreen& model_;
    termios saved_modes_{};
    screen* session_ = nullptr;
    std::optional<CrashRestore> crash_restore_;
    ModifiedKeyCodes modified_keys_;
    bool colour_ = false;
    bool sixteen_colours_ = false;
    bool handed_over_ = false;
    bool repaint_ = true;
    bool clear_on_leave_ = false;
    bool insert_cursor_ = false;
    int sent_shape_ = 0;  // the cursor shape last set; 0 the terminal's own
    std::uint64_t drawn_version_ = 0;
};
