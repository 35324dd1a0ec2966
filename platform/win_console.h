#pragma once
// The real Windows console: mirrors the screen model at the top-left 80x25 of
// the console window as cells and gives back the keys typed as key events.
// Constructing it takes the console (input modes, cursor); destroying it gives
// the console back as it was found, its picture included, whatever way the
// program ends.
#include <cstdint>
#include <memory>

#include "platform/interactive_terminal.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

class ConsoleBackend : public InteractiveTerminal {
public:
    // Throws std::runtime_error when standard input and output are not a console.
    explicit ConsoleBackend(const TextScreen& model);
    ~ConsoleBackend() override;
    ConsoleBackend(const ConsoleBackend&) = delete;
    ConsoleBackend& operator=(const ConsoleBackend&) = delete;

    void hand_over(Position cursor) override;
    void take_back() override;
    void beep() override;
    void show_insert_mode(bool insert) override;

    // The console input handle, signalled while input is waiting.
    InputHandle input_handle() const override;
    // Key events come whole: nothing is ever held.
    void read_keys(Keyboard& keyboard, Millis now) override;
    Millis keys_due() const override { return forever; }
    bool needs_render() const override;
    void render() override;
    void resized() override { repaint_ = true; }

    // A Ctrl+C that came as a console control event, not as a key event.
    void press_ctrl_c(Keyboard& keyboard);

    // When the console is given back, its window is cleared in the model's
    // colours in force instead of showing what was there before.
    void clear_on_leave() { clear_on_leave_ = true; }

private:
    struct Saved;
    void draw_model();
    void draw_size_notice();
    void place_cursor(bool visible);
    bool too_small() const;
    void press(Keyboard& keyboard, Key key);

    const TextScreen& model_;
    std::unique_ptr<Saved> saved_;
    bool handed_over_ = false;
    bool repaint_ = true;
    bool clear_on_leave_ = false;
    bool insert_cursor_ = false;
    std::uint64_t drawn_version_ = 0;
};

