/*
 * Reads one item per call: cuts the data at the first CTRL+Z, skips blanks and LFs, then lets the
 * first character choose the quoted or the unquoted reader. Both return the value with the offset
 * that the caller passes back as `from` for the following item.
 */
#include "app/config_items.h"

namespace {

constexpr char quote = '"';
constexpr char cr = '\r';
constexpr char lf = '\n';
constexpr char ctrl_z = '\x1a';

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A CR ends the item and its line; an LF right after it belongs to that line end.
std::size_t after_line_end(std::string_view data, std::size_t at) {
    ++at;
    if (at < data.size() && data[at] == lf) ++at;
    return at;
}

ConfigItem read_quoted(std::string_view data, std::size_t at) {
    std::size_t close = data.find(quote, at + 1);
    // Without a closing quote the value takes all the remaining data, and the next call finds no
    // item.
    if (close == std::string_view::npos) return {std::string(data.substr(at + 1)), data.size()};
    ConfigItem item{std::string(data.substr(at + 1, close - at - 1)), close + 1};
    while (item.next < data.size() && is_blank(data[item.next])) ++item.next;
    // Anything but a comma or a CR stays unread and begins the next item: "a"b gives a, then b.
    if (item.next < data.size()) {
        if (data[item.next] == ',') ++item.next;
        else if (data[item.next] == cr) item.next = after_line_end(data, item.next);
    }
    return item;
}

ConfigItem read_unquoted(std::string_view data, std::size_t at) {
    ConfigItem item{{}, at};
    for (; item.next < data.size(); ++item.next) {
        char c = data[item.next];
        if (c == ',') {
            ++item.next;
            break;
        }
        if (c == cr) {
            item.next = after_line_end(data, item.next);
            break;
        }
        // An LF without a CR before it is dropped and does not end the item: 96, LF, 00 reads as
        // 9600.
        if (c != lf) item.value += c;
    }
    // For an empty or all-space value the search gives npos, and npos + 1 wraps to 0, which erases
    // everything.
    item.value.erase(item.value.find_last_not_of(' ') + 1);
    return item;
}

}  // namespace

std::optional<ConfigItem> read_config_item(std::string_view bytes, std::size_t from) {
    std::string_view data = bytes.substr(0, bytes.find(ctrl_z));
    std::size_t at = from;
    while (at < data.size() && (is_blank(data[at]) || data[at] == lf)) ++at;
    if (at >= data.size()) return std::nullopt;
    return data[at] == quote ? read_quoted(data, at) : read_unquoted(data, at);
}
