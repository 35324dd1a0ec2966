/*
 * Checks the parsing of one typed answer against properties that hold for whatever was typed. A
 * refused line must contain a comma or a quote; an accepted one must give a piece of the line
 * itself. The first non-blank character then decides whether the quoted or the unquoted rules
 * apply.
 */
#include <optional>
#include <string>

#include "app/answer.h"
#include "fuzz/invariant.h"
#include "fuzz/targets.h"

namespace {

constexpr std::string_view blanks = " \t";

void check_unquoted(const std::string& answer) {
    expect(answer.find(',') == std::string::npos, "an unquoted answer holds no comma");
    expect(answer.empty() || answer.back() != ' ', "an unquoted answer loses its trailing spaces");
    expect(answer.empty() || blanks.find(answer.front()) == std::string_view::npos,
           "an answer loses its leading blanks");
    // parse_answer returns an optional, so a refusal the second time fails this check as well as a
    // different text.
    expect(parse_answer(answer) == answer, "an unquoted answer typed again gives itself");
}

void check_quoted(const std::string& answer) {
    expect(answer.find('"') == std::string::npos, "a quoted answer stops at its closing quote");
    // The quotes are put back because the content may hold commas or outer blanks, which would not
    // survive unquoted.
    expect(parse_answer('"' + answer + '"') == answer, "an answer typed between quotes gives itself");
}

}  // namespace

// The whole input is one typed line.
void fuzz_answer(std::string_view input) {
    const std::optional<std::string> answer = parse_answer(input);
    if (!answer) {
        expect(input.find_first_of(",\"") != std::string_view::npos, "only a comma or a quote gets a line refused");
        return;
    }
    expect(answer->size() <= input.size(), "an answer is never longer than its line");
    expect(input.find(*answer) != std::string_view::npos, "an answer is a piece of its line");
    const std::size_t start = input.find_first_not_of(blanks);
    // This case comes first because input[start] may only be read when a non-blank character
    // exists.
    if (start == std::string_view::npos) expect(answer->empty(), "a line of blanks gives the empty answer");
    else if (input[start] == '"') check_quoted(*answer);
    else check_unquoted(*answer);
}
