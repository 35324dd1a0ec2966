/*
 * Turns one command line into a Command value without touching the disk or the screen. The verb
 * before the first blank, in either case, picks the parser for the rest; a line with no known verb
 * is kept whole as UnknownCommand. The device tests used to split a copy line are also available
 * to the code that carries out the copy.
 */
#include "files/command_line.h"

#include <algorithm>
#include <cctype>

namespace {

bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter because tolower is undefined for negative values, which accented
               // bytes give where char is signed.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool ends_with_letters(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && same_letters(text.substr(text.size() - end.size()), end);
}

bool is_drive_name(std::string_view word) {
    return word.size() == 2 && std::isalpha(static_cast<unsigned char>(word[0])) && word[1] == ':';
}

DirCommand parse_dir(std::string_view tail) {
    DirCommand command;
    // The suffixes come off from the end inwards: "a:*./p" sets paged, becomes "a:*." and leaves
    // the directory "a:".
    if (ends_with_letters(tail, "/p")) {
        command.paged = true;
        tail.remove_suffix(2);
    }
    if (tail.ends_with("*.")) tail.remove_suffix(2);
    command.directory = tail;
    return command;
}

CopyCommand parse_copy(std::string_view tail) {
    // Names may contain blanks, so the last word counts as destination only if it is a device or
    // drive: "MON PROG COM1" gives "MON PROG" and "COM1", while "MON PROG" stays one source.
    const auto blank = tail.rfind(' ');
    if (blank != std::string_view::npos) {
        const std::string_view last = tail.substr(blank + 1);
        if (is_printer_name(last) || port_number(last) != 0 || is_drive_name(last))
            return {std::string(tail.substr(0, blank)), std::string(last)};
    }
    return {std::string(tail), {}};
}

}  // namespace

bool is_printer_name(std::string_view word) { return same_letters(word, "prn:"); }

int port_number(std::string_view word) {
    if (word.ends_with(':')) word.remove_suffix(1);
    if (same_letters(word, "COM1")) return 1;
    if (same_letters(word, "COM2")) return 2;
    return 0;
}

Command parse_command(std::string_view line) {
    const auto blank = line.find(' ');
    const std::string_view verb = line.substr(0, blank);
    const std::string_view tail = blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
    if (same_letters(verb, "dir")) return parse_dir(tail);
    if (same_letters(verb, "copy")) return parse_copy(tail);
    if (same_letters(verb, "editeur")) return EditCommand{std::string(tail)};
    return UnknownCommand{std::string(line)};
}
