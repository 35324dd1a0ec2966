#pragma once
// What the built-in command interpreter shares with its commands: keys read
// while F1 and F2 are ordinary keys, and names from the disk on the screen.
#include <string>
#include <string_view>

#include "platform/key.h"

class ProgramState;
class TextScreen;

// The next key, waiting as long as needed. F1 and F2 are not watched while a
// command runs, so this is no step boundary.
Key wait_for_key(ProgramState& state);

// Takes the keys typed so far: true when one of them is Ctrl+C, which stops
// the command (the keys are then dropped, as the break key drops type-ahead);
// otherwise they stay queued, in order.
bool ctrl_c_typed(ProgramState& state);

// Bytes from the disk (a file name, a program's output line) as glyphs: UTF-8
// where it is valid, every other byte and every control character as its code
// page 850 glyph, so that no name moves the cursor or reaches the terminal raw.
std::u32string outside_glyphs(std::string_view bytes);
void write_glyphs(TextScreen& screen, std::u32string_view glyphs);

// The real terminal belongs to a child program for the life of the object; the
// child's output begins at the cursor of the screen model.
class TerminalHandOver {
public:
    explicit TerminalHandOver(ProgramState& state);
    ~TerminalHandOver();
    TerminalHandOver(const TerminalHandOver&) = delete;
    TerminalHandOver& operator=(const TerminalHandOver&) = delete;

private:
    ProgramState& state_;
};
