/*
 * Builds the journal's text: a header and one line per record, with tabs between fields and an LF
 * at the end. Text values pass through escape_field, so a tab or line break inside one cannot
 * split a row.
 */
#include "app/journal_record.h"

#include <algorithm>
#include <array>

#include "platform/cp850.h"

namespace {

constexpr std::array<std::string_view, 13> column_names{
    "début",  "durée (s)", "entrée", "port",  "périphérique", "paramètres", "fichier tapé",
    "fichier sur disque", "octets", "lignes", "sha256", "résultat", "détail"};

// Milliseconds as seconds with three decimals: 1234 is "1.234".
std::string seconds(Millis milliseconds) {
    // A negative duration is recorded as zero.
    milliseconds = std::max<Millis>(0, milliseconds);
    const Millis whole = milliseconds / 1000;
    // Adding 1000 keeps the leading zeros of the fraction: 1005 ms gives "1005", whose first digit
    // is cut, hence "1.005".
    const std::string part = std::to_string(1000 + milliseconds % 1000);
    return std::to_string(whole) + "." + part.substr(1);
}

}  // namespace

std::string escape_field(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::u32string escaped;
    for (char32_t c : decode_utf8(text)) {
        switch (c) {
        case U'\t': escaped += U"\\t"; break;
        case U'\r': escaped += U"\\r"; break;
        case U'\n': escaped += U"\\n"; break;
        // The backslash is doubled so that a typed \t stays distinct from an escaped tab.
        case U'\\': escaped += U"\\\\"; break;
        default:
            // Other control characters become two hex digits: 0x1b is written as \x1b.
            if (c < 0x20 || c == 0x7f) {
                escaped += U"\\x";
                escaped += static_cast<char32_t>(digits[c >> 4]);
                escaped += static_cast<char32_t>(digits[c & 0xf]);
            } else {
                escaped += c;
            }
        }
    }
    return encode_utf8(escaped);
}

std::string journal_header() {
    std::string header;
    for (const std::string_view& name : column_names) {
        // Compares addresses, not text, to find the first column, which takes no tab before it.
        if (&name != &column_names.front()) header += '\t';
        header += name;
    }
    return header + '\n';
}

std::string journal_line(const JournalRecord& r) {
    // The order must match column_names. The shared size rejects an extra value, but a missing one
    // would compile as an empty last field.
    const std::array<std::string, column_names.size()> fields{
        escape_field(r.start),      seconds(r.duration),          escape_field(r.label),
        escape_field(r.port),       escape_field(r.device),       escape_field(r.settings),
        escape_field(r.typed_name), escape_field(r.resolved_name), std::to_string(r.bytes),
        std::to_string(r.lines),    escape_field(r.sha256),       escape_field(r.outcome),
        escape_field(r.detail)};
    std::string line;
    for (const std::string& field : fields) {
        if (&field != &fields.front()) line += '\t';
        line += field;
    }
    return line + '\n';
}
