#include "platform/windows_arguments.h"

namespace {

void append_quoted(std::string& line, const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += argument;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Back-slashes before a quote are doubled, and the quote escaped.
        if (c == '"') backslashes = backslashes * 2 + 1;
        line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    // Those before the closing quote are doubled so that it stays a quote.
    line.append(backslashes * 2, '\\');
    line += '"';
}

}  // namespace

std::string windows_command_line(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i == 0) {
            const bool blank = arguments[0].empty() || arguments[0].find_first_of(" \t") != std::string::npos;
            line += blank ? '"' + arguments[0] + '"' : arguments[0];
            continue;
        }
        line += ' ';
        append_quoted(line, arguments[i]);
    }
    return line;
}
