/*
 * Reads up to eight items in a row from arbitrary file content, each starting where the previous
 * one ended, and checks every item against the bytes it came from. The expected end of data is
 * worked out here, apart from the parser, which is given the whole input.
 */
#include <optional>
#include <string>

#include "app/config_items.h"
#include "fuzz/invariant.h"
#include "fuzz/targets.h"

namespace {

constexpr std::string_view skipped_before_item = " \t\n";

void check_item(std::string_view data, std::size_t from, const ConfigItem& item) {
    // Must come before the size check below: with next at or before from, the unsigned subtraction
    // could wrap and let any size pass.
    expect(item.next > from, "an item moves the reading on");
    expect(item.next <= data.size(), "an item ends inside the data, before any CTRL+Z");
    expect(item.value.size() <= item.next - from, "a value holds only bytes that were read");
    // Always finds a byte, since the caller has already checked that an item exists only when
    // something other than blanks is left.
    const std::size_t start = data.find_first_not_of(skipped_before_item, from);
    if (data[start] == '"') {
        expect(item.value.find('"') == std::string::npos, "a quoted value stops at its closing quote");
        expect(data.substr(start + 1, item.value.size()) == item.value, "a quoted value is the bytes after its quote");
    } else {
        expect(item.value.find_first_of(",\r\n") == std::string::npos, "an unquoted value stops at a comma or a CR");
        expect(item.value.empty() || item.value.back() != ' ', "an unquoted value loses its trailing spaces");
    }
}

}  // namespace

// The whole input is the content of "config.dat". The program reads two items;
// a few more walk further into whatever the file holds.
void fuzz_config_items(std::string_view input) {
    // Without a CTRL+Z find gives npos, and substr then keeps the whole input.
    const std::string_view data = input.substr(0, input.find('\x1a'));
    std::size_t from = 0;
    for (int items = 0; items < 8; ++items) {
        std::optional<ConfigItem> item = read_config_item(input, from);
        const bool only_blanks_left = data.find_first_not_of(skipped_before_item, from) == std::string_view::npos;
        expect(item.has_value() != only_blanks_left, "an item is missing exactly when only blanks are left");
        if (!item) return;
        check_item(data, from, *item);
        from = item->next;
    }
}
