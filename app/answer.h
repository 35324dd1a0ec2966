#pragma once
// The answer that a typed line gives. Pure, so that any line, however strange,
// gives an answer or a refusal and nothing else.
#include <optional>
#include <string>
#include <string_view>

// Leading blanks are skipped; a quoted answer runs to the next quote (or the
// end) and keeps everything inside; an unquoted one loses its trailing spaces.
// Nothing when the line is refused: an unquoted comma, or anything but blanks
// after a closing quote.
std::optional<std::string> parse_answer(std::string_view line);
