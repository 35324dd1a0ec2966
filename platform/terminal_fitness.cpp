/*
 * Loads the terminfo description for TERM, reads three capabilities from it, frees it and only
 * then throws if one is missing, so that a refusal leaves no description loaded.
 */
#include "platform/terminal_fitness.h"

#include <cstdlib>
#include <curses.h>
#include <stdexcept>
#include <string>
#include <term.h>
#include <unistd.h>

namespace {

bool has_string(const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
}

}  // namespace

void refuse_unfit_terminal() {
    const char* term = std::getenv("TERM");
    const std::string name = std::string{"TERM="} + (term == nullptr ? "" : term);
    int status = 0;
    // Passing &status makes setupterm return an error; with a null pointer it would print its own
    // message and exit.
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK)
        throw std::runtime_error("type de terminal inconnu (" + name + ")");
    const std::string named = "le terminal " + name;
    const bool addressing = has_string("cup");
    const int colours = tigetnum("colors");
    const bool reverse = has_string("rev");
    del_curterm(cur_term);
    if (!addressing) throw std::runtime_error(named + " ne sait pas placer le curseur");
    // An absent "colors" gives a negative number, which also counts as fewer than 8.
    if (colours < 8 && !reverse) throw std::runtime_error(named + " n'a ni 8 couleurs ni vidéo inverse");
}
