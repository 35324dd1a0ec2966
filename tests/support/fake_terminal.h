/*
 * Stands in for the terminal by turning each call into a flag, a counter or a stored cursor that a
 * test reads afterwards; nothing is drawn or sounded.
 */
#pragma once
#include <vector>

#include "platform/terminal.h"

// Records the hand-overs of the terminal to child programs.
class FakeTerminal : public Terminal {
public:
    void hand_over(Position cursor) override {
        handed_over = true;
        cursors.push_back(cursor);
    }
    void take_back() override { handed_over = false; ++taken_back; }
    void beep() override { ++beeps; }
    void show_insert_mode(bool insert) override { insert_mode = insert; }

    bool handed_over = false;
    int taken_back = 0;
    int beeps = 0;
    bool insert_mode = false;
    std::vector<Position> cursors;
};
