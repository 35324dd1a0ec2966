/*
 * Turns a settings text into LineSettings. settings_port checks the prefix; parse_settings then
 * strips blanks from the rest, lowers it, cuts it at commas and reads four positional fields
 * followed by options in free order. Defaults that depend on other fields are worked out after the
 * last option. Malformed input leaves by a thrown Failure, so a caller gets complete settings or
 * none, and line_parameters_usable judges the result separately.
 */
#include "serial/settings_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/error_code.h"

namespace {

[[noreturn]] void malformed() { throw Failure{ErrorCode::bad_file_name}; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of 0 to 65535; the empty text counts as 0.
unsigned number(std::string_view digits) {
    // The limit is tested after each digit, so value cannot wrap: 65536 is refused at its last
    // digit. Callers rely on this when they narrow to 16 bits.
    unsigned value = 0;
    for (char c : digits) {
        if (!is_digit(c)) malformed();
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 65535) malformed();
    }
    return value;
}

// After the colon blanks and tabs do not count, and letters have no case.
std::string normalised(std::string_view rest) {
    std::string out;
    for (char c : rest)
        if (c != ' ' && c != '\t') out += lower(c);
    return out;
}

// The views point into text, which must outlive them. An empty text gives one empty field.
std::vector<std::string_view> fields_of(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        std::size_t comma = text.find(',');
        fields.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos) return fields;
        text.remove_prefix(comma + 1);
    }
}

struct ParityLetter {
    char letter;
    Parity parity;
};
constexpr std::array<ParityLetter, 5> parity_letters{{
    {'n', Parity::none}, {'o', Parity::odd}, {'e', Parity::even}, {'m', Parity::mark}, {'s', Parity::space}}};

Parity parity_of(std::string_view field) {
    if (field.size() != 1) malformed();
    for (auto [letter, parity] : parity_letters)
        if (field[0] == letter) return parity;
    malformed();
}

int data_bits_of(std::string_view field) {
    if (field.size() != 1 || field[0] < '5' || field[0] > '8') malformed();
    return field[0] - '0';
}

StopBits stop_bits_of(std::string_view field) {
    if (field == "1") return StopBits::one;
    if (field == "2") return StopBits::two;
    malformed();
}

// Options that are a word and nothing else.
void flag_option(std::string_view field, std::string_view word) {
    if (field != word) malformed();
}

}  // namespace

int settings_port(std::string_view text) {
    if (text.empty()) throw Failure{ErrorCode::bad_file_name_or_number};
    // The length is tested first, which keeps the indexing here and the substr(5) in
    // parse_settings within the text.
    if (text.size() < 5 || lower(text[0]) != 'c' || lower(text[1]) != 'o' || lower(text[2]) != 'm' ||
        (text[3] != '1' && text[3] != '2') || text[4] != ':')
        malformed();
    return text[3] - '0';
}

LineSettings parse_settings(std::string_view text) {
    LineSettings settings;
    settings.port = settings_port(text);
    std::string rest = normalised(text.substr(5));
    std::vector<std::string_view> fields = fields_of(rest);

    std::optional<StopBits> stop_bits;
    std::size_t index = 0;
    // A missing field reads as an empty one, and both keep the default: COM1:,,7 leaves speed and
    // parity alone and sets 7 data bits.
    auto positional = [&]() -> std::string_view { return index < fields.size() ? fields[index++] : ""; };
    if (std::string_view speed = positional(); !speed.empty()) settings.speed = number(speed);
    if (std::string_view parity = positional(); !parity.empty()) settings.parity = parity_of(parity);
    if (std::string_view bits = positional(); !bits.empty()) settings.data_bits = data_bits_of(bits);
    if (std::string_view stop = positional(); !stop.empty()) stop_bits = stop_bits_of(stop);

    bool rts_off = false;
    bool cts_given = false;
    bool mode_given = false;
    std::optional<std::uint16_t> open_timeout;
    for (; index < fields.size(); ++index) {
        std::string_view option = fields[index];
        if (option.empty()) break;  // two commas in a row end the list
        std::string_view name = option.substr(0, 2);
        // substr throws when its start lies past the end, so a one-letter option gets an empty
        // tail and reaches malformed() below.
        std::string_view tail = option.substr(std::min<std::size_t>(2, option.size()));
        if (option.starts_with("asc") || option.starts_with("bin")) {
            flag_option(option.substr(3), "");
            // asc and bin share this flag, so a second mode word is malformed, even the same one.
            if (mode_given) malformed();
            mode_given = true;
            settings.ascii = option[0] == 'a';
            settings.explicit_binary = option[0] == 'b';
        } else if (name == "rs") {
            flag_option(tail, "");
            rts_off = true;
        } else if (name == "lf") {
            flag_option(tail, "");
            settings.lf_after_cr = true;
        } else if (name == "pe") {
            flag_option(tail, "");
            settings.report_parity_errors = true;
        } else if (name == "cs") {
            settings.cts_timeout = static_cast<std::uint16_t>(number(tail));
            cts_given = true;
        } else if (name == "ds") {
            settings.dsr_timeout = static_cast<std::uint16_t>(number(tail));
        } else if (name == "cd") {
            settings.dcd_timeout = static_cast<std::uint16_t>(number(tail));
        } else if (name == "op") {
            // A bare op means 10000, while op0 means 0.
            open_timeout = tail.empty() ? 10000 : static_cast<std::uint16_t>(number(tail));
        } else if (name == "rb") {
            if (unsigned size = number(tail); size != 0) settings.receive_buffer = size;
        } else if (name == "tb") {
            if (unsigned size = number(tail); size != 0) settings.transmit_buffer = size;
        } else {
            malformed();
        }
    }

    settings.rts_off = rts_off;
    // Decided after the loop because cs may stand before or after rs: rs with cs100 keeps 100, rs
    // alone gives 0.
    if (rts_off && !cts_given) settings.cts_timeout = 0;
    // Without op, ten times the larger time-out, capped to fit 16 bits: cd100,ds200 gives 2000,
    // and cd7000 gives 65535 instead of 70000.
    settings.open_timeout = open_timeout.value_or(static_cast<std::uint16_t>(
        std::min(65535u, 10u * std::max(settings.dcd_timeout, settings.dsr_timeout))));
    // A given stop field wins. Otherwise 300 gives one stop bit, 110 with 7 data bits two, and 110
    // with 5 data bits one and a half.
    if (stop_bits)
        settings.stop_bits = *stop_bits;
    else if (settings.speed > 110)
        settings.stop_bits = StopBits::one;
    else
        settings.stop_bits = settings.data_bits == 5 ? StopBits::one_and_half : StopBits::two;
    return settings;
}

bool line_parameters_usable(const LineSettings& settings) {
    constexpr std::array<unsigned, 11> speeds{75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200};
    // parse_settings accepts any speed up to 65535, so 1000 is turned down only here. Mark and
    // space count as parity too.
    bool known_speed = std::find(speeds.begin(), speeds.end(), settings.speed) != speeds.end();
    return known_speed && !(settings.parity != Parity::none && settings.data_bits == 8);
}
