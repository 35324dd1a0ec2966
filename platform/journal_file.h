#pragma once
// The transfer journal on the disk: where it is, and the one way a line gets
// into it.
#include <optional>
#include <string>
#include <string_view>

// NAVETTE_JOURNAL when set (empty: no journal), otherwise navette.log in the
// current directory, beside config.dat.
std::optional<std::string> journal_path_from_environment();

// Appends the line with one write on a descriptor opened with O_APPEND, so
// that two programs sharing the journal never mix their lines. A journal that
// is empty (this call or another program has just created it) gets the header
// first, in the same write. False when the line could not be written whole
// (no such directory, no room, no right).
bool append_journal_line(const std::string& path, std::string_view header, std::string_view line);
