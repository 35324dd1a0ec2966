#pragma once
// The program's one blocking point on Windows: WaitForMultipleObjects on the
// console input and a wake-up event of the serial I/O thread, with the next
// deadline as its time-out and the frames paced before it blocks.
//
// The console's control events arrive on a thread of their own: Ctrl+C and
// Ctrl+Break become the Ctrl+C key; closing the window, logging off or shutting
// down end the program as a hang-up does on Linux, with its files kept.
#include "platform/events.h"
#include "platform/frame_pacer.h"
#include "platform/keyboard.h"
#include "platform/win_console.h"

class ConsoleEvents : public Events {
public:
    ConsoleEvents(Keyboard& keyboard, ConsoleBackend& console);
    // Lets a close of the console window, held until now, end the process.
    ~ConsoleEvents() override;
    ConsoleEvents(const ConsoleEvents&) = delete;
    ConsoleEvents& operator=(const ConsoleEvents&) = delete;

    Millis now() const override;
    // Throws ExitProgram{129} when the console is closing.
    void wait_until(Millis deadline) override;
    void notify() override;

private:
    Keyboard& keyboard_;
    ConsoleBackend& console_;
    FramePacer pacer_;
    void* wake_ = nullptr;
};

// While it lives, the console's Ctrl+C and Ctrl+Break belong to a child
// program that shares the console: the program does not take them as keys.
class ConsoleKeysToChild {
public:
    ConsoleKeysToChild();
    ~ConsoleKeysToChild();
    ConsoleKeysToChild(const ConsoleKeysToChild&) = delete;
    ConsoleKeysToChild& operator=(const ConsoleKeysToChild&) = delete;
};
