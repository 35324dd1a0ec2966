#include "platform/win_events.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>

#include "platform/outcome.h"

namespace {

// The status of an end by the console's close, as a hang-up ends the Linux build.
constexpr int closed_status = 128 + 1;

// The lone globals of the program on Windows: what the console's control
// handler, which runs on a thread of the system's, may touch.
std::atomic<unsigned> ctrl_c_presses{0};
std::atomic<bool> console_closing{false};
std::atomic<bool> child_owns_keys{false};
std::atomic<HANDLE> wake_event{nullptr};
std::atomic<HANDLE> finished_event{nullptr};

BOOL WINAPI on_console_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (!child_owns_keys) ++ctrl_c_presses;
        if (HANDLE wake = wake_event) SetEvent(wake);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        console_closing = true;
        if (HANDLE wake = wake_event) SetEvent(wake);
        // The process ends when this returns: first the program closes its
        // files and its port (the system allows a few seconds).
        if (HANDLE finished = finished_event) WaitForSingleObject(finished, INFINITE);
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

ConsoleEvents::ConsoleEvents(Keyboard& keyboard, ConsoleBackend& console)
    : keyboard_(keyboard), console_(console), pacer_(console) {
    wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wake_ == nullptr || finished == nullptr) throw std::runtime_error("CreateEvent");
    wake_event = static_cast<HANDLE>(wake_);
    finished_event = finished;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

ConsoleEvents::~ConsoleEvents() {
    SetConsoleCtrlHandler(on_console_event, FALSE);
    wake_event = nullptr;
    // A close that is waiting in the handler may now end the process.
    HANDLE finished = finished_event.exchange(nullptr);
    SetEvent(finished);
    CloseHandle(finished);
    CloseHandle(static_cast<HANDLE>(wake_));
}

Millis ConsoleEvents::now() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ConsoleEvents::notify() { SetEvent(static_cast<HANDLE>(wake_)); }

void ConsoleEvents::wait_until(Millis deadline) {
    for (;;) {
        const Millis start = now();
        const Millis wake = pacer_.draw_and_wake_by(start, deadline);
        // A deadline already passed still takes what has arrived, so that a
        // check for keys between two blocks of work sees them.
        const bool passed = start >= deadline;
        const DWORD timeout = passed            ? 0
                              : wake == forever ? INFINITE
                                                : static_cast<DWORD>(std::clamp<Millis>(wake - start, 0, 60'000));

        HANDLE handles[2] = {reinterpret_cast<HANDLE>(console_.input_handle()), static_cast<HANDLE>(wake_)};
        const DWORD result = WaitForMultipleObjects(2, handles, FALSE, timeout);
        if (result == WAIT_FAILED) throw std::runtime_error("WaitForMultipleObjects");

        if (console_closing) throw ExitProgram{closed_status};
        bool woken = result == WAIT_OBJECT_0 + 1;
        for (unsigned presses = ctrl_c_presses.exchange(0); presses > 0; --presses) {
            console_.press_ctrl_c(keyboard_);
            woken = true;
        }
        if (result == WAIT_OBJECT_0) {
            console_.read_keys(keyboard_, now());
            woken = true;
        }
        if (woken || passed) return;
    }
}

ConsoleKeysToChild::ConsoleKeysToChild() { child_owns_keys = true; }

ConsoleKeysToChild::~ConsoleKeysToChild() { child_owns_keys = false; }
