#pragma once
// A ProgramState on fakes: the screen model, a scripted keyboard and clock, a
// terminal that records hand-overs and simulated serial ports.
#include "app/program_state.h"
#include "tests/support/fake_events.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/simulated_serial.h"

struct TestState {
    TextScreen screen;
    Keyboard keyboard;
    FakeEvents events{keyboard};
    FakeTerminal terminal;
    SimulatedSerialPorts ports{events};
    ProgramState state{screen, keyboard, events, terminal, ports};
};
