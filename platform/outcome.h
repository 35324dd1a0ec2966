#pragma once
// What a step can throw besides Failure: the two function-key events, taken at a
// step boundary, and the end of the program. Only the menu's dispatcher catches
// Abandon and ShowHelp; only main() catches ExitProgram.

struct Abandon {};   // F1: close everything, clear, back to the menu
struct ShowHelp {};  // F2: the help panel of the entry under the cursor

struct ExitProgram {
    int status;
};
