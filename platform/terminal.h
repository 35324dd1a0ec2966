#pragma once
// Handing the real terminal to a child program (the editor, the shell) and
// taking it back.
#include "platform/text_screen.h"

class Terminal {
public:
    virtual ~Terminal() = default;
    // The terminal leaves the program's control; the child's output begins at
    // the cursor of the screen model.
    virtual void hand_over(Position cursor) = 0;
    // The program draws again; the whole model is repainted.
    virtual void take_back() = 0;
    // The bell, for a key the program refuses.
    virtual void beep() = 0;
    // The cursor shows the line editor's mode: a block while inserting, the
    // underline of a typed line otherwise.
    virtual void show_insert_mode(bool insert) = 0;
};

// The real terminal belongs to a child program for the life of the object; the
// child's output begins at the given cursor.
class TerminalHandOver {
public:
    TerminalHandOver(Terminal& terminal, Position cursor) : terminal_(terminal) { terminal_.hand_over(cursor); }
    ~TerminalHandOver() { terminal_.take_back(); }
    TerminalHandOver(const TerminalHandOver&) = delete;
    TerminalHandOver& operator=(const TerminalHandOver&) = delete;

private:
    Terminal& terminal_;
};
