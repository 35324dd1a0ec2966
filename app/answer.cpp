/*
 * Turns one typed line into its answer without any state: the first non-blank character picks the
 * quoted or the unquoted branch.
 */
#include "app/answer.h"

namespace {

constexpr std::string_view blanks = " \t";

}  // namespace

std::optional<std::string> parse_answer(std::string_view line) {
    std::size_t start = line.find_first_not_of(blanks);
    // A blank line is a valid empty answer, not a refusal.
    if (start == std::string_view::npos) return std::string();
    std::string_view rest = line.substr(start);

    if (rest.front() == '"') {
        std::size_t close = rest.find('"', 1);
        if (close == std::string_view::npos) return std::string(rest.substr(1));
        if (rest.find_first_not_of(blanks, close + 1) != std::string_view::npos) return std::nullopt;
        return std::string(rest.substr(1, close - 1));
    }

    if (rest.find(',') != std::string_view::npos) return std::nullopt;
    // Only spaces are trimmed, so a trailing tab stays in the answer.
    return std::string(rest.substr(0, rest.find_last_not_of(' ') + 1));
}
