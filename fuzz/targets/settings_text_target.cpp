/*
 * Parses arbitrary text as serial line settings and checks the ranges of what is accepted. A
 * refusal is turned into a value, its error code, so that two readings can be compared whether
 * they succeeded or not. The text is then read again with its letters' case swapped and with its
 * blanks removed, and both must give the same reading as the original.
 */
#include <string>
#include <variant>

#include "fuzz/invariant.h"
#include "fuzz/targets.h"
#include "platform/error_code.h"
#include "serial/settings_text.h"

namespace {

using Reading = std::variant<LineSettings, ErrorCode>;

// A refused text is an accepted reading, as long as it is refused with one of
// the two numbers the operator's advice is keyed on. Any other exception is a
// finding and is left to escape.
Reading reading_of(std::string_view text) {
    try {
        return parse_settings(text);
    } catch (const Failure& failure) {
        expect(failure.code == ErrorCode::bad_file_name_or_number || failure.code == ErrorCode::bad_file_name,
               "a settings text is refused with 52 or 64 only");
        // Compares two truth values, so it works both ways: an empty text must give 52, and any
        // other refused text must not.
        expect((failure.code == ErrorCode::bad_file_name_or_number) == text.empty(),
               "52 is kept for the empty text");
        return failure.code;
    }
}

void check_settings(std::string_view text, const LineSettings& settings) {
    expect(settings.port == 1 || settings.port == 2, "the port is COM1 or COM2");
    expect(settings.port == settings_port(text), "the port is the one the text names");
    expect(settings.data_bits >= 5 && settings.data_bits <= 8, "5 to 8 data bits");
    expect(settings.speed <= 65535, "the speed is a number of at most 65535");
    expect(!(settings.ascii && settings.explicit_binary), "never both ASCII and binary");
    expect(settings.receive_buffer >= 1 && settings.receive_buffer <= 65535, "a receive buffer of 1 to 65535 bytes");
    expect(settings.transmit_buffer >= 1 && settings.transmit_buffer <= 65535,
           "a transmit buffer of 1 to 65535 bytes");
    // Reads as an implication: any other stop bit setting passes whatever the number of data bits.
    expect(settings.stop_bits != StopBits::one_and_half || settings.data_bits == 5, "1.5 stop bits only with 5 data bits");
}

std::string with_case_swapped(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Only ASCII letters change, so digits, punctuation and accented bytes reach the parser as
        // they were: "Com1:" becomes "cOM1:".
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Blanks and tabs count nowhere after the device's colon.
std::string without_blanks_after_device(std::string_view text) {
    // The first five characters, the length of "COM1:", are kept even when blank: "COM1: 96 00"
    // becomes "COM1:9600". A text that is not empty therefore never becomes empty, which would
    // change its error code.
    if (text.size() <= 5) return std::string(text);
    std::string out(text.substr(0, 5));
    for (char c : text.substr(5))
        if (c != ' ' && c != '\t') out += c;
    return out;
}

}  // namespace

void fuzz_settings_text(std::string_view input) {
    const Reading reading = reading_of(input);
    if (const auto* settings = std::get_if<LineSettings>(&reading)) check_settings(input, *settings);
    // Holds for refused texts too: the altered text must be refused with the same code.
    expect(reading_of(with_case_swapped(input)) == reading, "letters have no case");
    expect(reading_of(without_blanks_after_device(input)) == reading, "blanks after the colon do not count");
}
