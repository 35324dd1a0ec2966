/*
 * Runs parse_answer over two tables of typed lines: one pairs each accepted line with the text it
 * must give, the other lists lines that must give nullopt. A blank line is accepted as an empty
 * string, so an empty answer and a refusal stay distinct.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/answer.h"

namespace {

struct AnswerCase {
    const char* line;
    std::optional<std::string> answer;
};

TEST(ParseAnswer, AcceptedForms) {
    // Blanks before an unquoted answer and spaces after it are dropped, but a trailing tab stays:
    // "PROG\t" comes back whole.
    const AnswerCase cases[] = {
        {"PROG", "PROG"},
        {"prog.", "prog."},
        {"", ""},
        {"    ", ""},
        {" \t ", ""},
        {"   PROG", "PROG"},
        {"\tPROG", "PROG"},
        {"PROG   ", "PROG"},
        {"A B", "A B"},
        {"C:\\REPERT\\PROG.", "C:\\REPERT\\PROG."},
        {"\"A,B\"", "A,B"},
        {"\"  A B  \"", "  A B  "},
        {"  \" x \"   ", " x "},
        {"\"open to the end, with comma", "open to the end, with comma"},
        {"\"\"", ""},
        {"\"", ""},
        {"fichier à éditer", "fichier à éditer"},
        {"PROG\t", "PROG\t"},
        {"a\"b", "a\"b"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parse_answer(c.line), c.answer);
    }
}

TEST(ParseAnswer, RefusedForms) {
    for (const char* line : {"A,B", ",", "PROG,", " ,PROG", "\"A\"B", "\"A\" ,", "\"A\"\"B\"", "\"A\" x"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(parse_answer(line), std::nullopt);
    }
}

}  // namespace
