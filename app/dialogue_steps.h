#pragma once
// The screen-and-keyboard patterns every operation is built from. They write at
// the cursor in the colours in force; positions are (row, column) from 1.
#include <string>
#include <string_view>

#include "platform/key.h"

class ProgramState;

// One pass of a key-polling loop, as often as needed until a key is there: the
// boundary, then a blocking wait. Returns the key taken from the queue.
Key next_key(ProgramState& state);
// The next key, waiting as long as needed, with no step boundary: while a line
// is typed, or while a command runs with F1 and F2 as ordinary keys, they wait.
Key wait_for_key(ProgramState& state);
// Takes the keys typed so far: true when one of them is Ctrl+C, which stops
// a command (the keys are then dropped, as the break key drops type-ahead);
// otherwise they stay queued, in order.
bool ctrl_c_typed(ProgramState& state);

// Blanks in the colours in force, the cursor right after the last one.
void clear_field(ProgramState& state, int row, int column, int width);
// Blanks in the screen's ground colours (black on cyan), leaving white on black
// in force for the questions and echoes that follow.
void clear_to_ground_then_white_on_black(ProgramState& state, int row, int column, int width);
// Prompt at (row, 41) on a 39-blank field; the answer by the line editor's rules.
std::string ask_text(ProgramState& state, int row, std::string_view prompt);
// The typed line itself, echoed from the cursor; ended by Enter (UTF-8).
std::string line_editor(ProgramState& state);

enum class Overwrite { go_on, start_again };
Overwrite confirm_overwrite(ProgramState& state, int row);
// The storage name of a receiving operation, asked on its menu row once row 22
// is blanked; while the named file exists, the overwrite question on the row
// below, where N starts again from the blanking. Leaves the name in
// state.file_name and the question, if it was answered O, on the screen.
void ask_storage_name(ProgramState& state, int row);
void wait_for_t(ProgramState& state, int row, int column, std::string_view message);
// 0 seconds: until a key. The key that ends the pause stays in the queue.
void pause_for(ProgramState& state, int seconds);

enum class Pause { none, one_second, until_key };
void finish_operation(ProgramState& state, Pause pause);
