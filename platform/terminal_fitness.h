#pragma once
// Whether the terminal named by TERM can show the program's screen, asked of
// its description before anything is sent to it.

// Throws std::runtime_error with a one-line French message naming TERM and
// what it lacks: a description, cursor addressing, or both 8 colours and
// reverse video.
void refuse_unfit_terminal();
