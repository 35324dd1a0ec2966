#pragma once
// The real terminal as the program's one blocking point sees it: a picture of
// the screen model to keep up to date and a source of keys to wait on. The
// ncurses backend is one; a system console is another.
#include <cstdint>

#include "platform/events.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"

// What a wait watches for the terminal's keys: a file descriptor, or a console
// input handle held as an integer.
using InputHandle = std::intptr_t;

class InteractiveTerminal : public Terminal {
public:
    // Readable when keys may have been typed.
    virtual InputHandle input_handle() const = 0;
    // Presses every key typed so far, without waiting. The start of a key
    // sequence whose end has not come yet is held until keys_due().
    // Throws ExitProgram when the operator leaves through the size notice.
    virtual void read_keys(Keyboard& keyboard, Millis now) = 0;
    // When what is held stands as typed (a lone Escape is a key of its own
    // once no sequence follows it); forever when nothing is held.
    virtual Millis keys_due() const = 0;

    // The model has changed since the last frame, or the terminal needs a
    // full repaint (resize, take-back).
    virtual bool needs_render() const = 0;
    virtual void render() = 0;
    // The terminal's size has changed.
    virtual void resized() = 0;
};
