#pragma once
// The item reader of "config.dat": pure over the file's bytes, so that any
// content, however strange, gives a value or "no item" and nothing else.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct ConfigItem {
    std::string value;
    std::size_t next;  // where the following item's reading starts
    bool operator==(const ConfigItem&) const = default;
};

// The item whose reading starts at `from`; nothing when the data (which a
// CTRL+Z ends like the physical end) ends before the item begins.
std::optional<ConfigItem> read_config_item(std::string_view bytes, std::size_t from);
