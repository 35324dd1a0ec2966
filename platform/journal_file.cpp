/*
 * Reads the environment on each call, keeping unset (default name) apart from empty (nullopt).
 */
#include "platform/journal_file.h"

#include <cstdlib>

std::optional<std::string> journal_path_from_environment() {
    const char* value = std::getenv("NAVETTE_JOURNAL");
    if (value == nullptr) return "navette.log";
    if (*value == '\0') return std::nullopt;
    return value;
}
