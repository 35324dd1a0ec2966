/*
 * Checks read_config_item, which takes the bytes of a file and an offset and gives the next item
 * with the offset where reading goes on. A table covers quoted and unquoted items, what separates
 * them and what ends the data. A second test reads one very long item and passes the returned
 * offset back in, as a caller reading item after item does.
 */
#include "app/config_items.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct ItemCase {
    const char* name;
    // A std::string, because one case holds a NUL byte, where a C string would end.
    std::string bytes;
    std::size_t from;
    // nullopt means that no item is left, which differs from an item with an empty value, as an
    // empty line gives.
    std::optional<ConfigItem> item;
};

TEST(ConfigItemReader, ReadsEachItemByItsRules) {
    // The number in each item is the next offset: in "9600" CR LF the closing quote is at 5 and
    // the line end at 6 and 7, so reading goes on at 8.
    const ItemCase cases[] = {
        {"quoted, CR LF", "\"9600\"\r\n\"COM1\"\r\n", 0, ConfigItem{"9600", 8}},
        {"second quoted item", "\"9600\"\r\n\"COM1\"\r\n", 8, ConfigItem{"COM1", 16}},
        {"quoted keeps blanks and commas", "\" 96, 00 \"\r\n", 0, ConfigItem{" 96, 00 ", 12}},
        {"blanks after closing quote, then comma", "\"9600\"  \t,\"COM1\"", 0, ConfigItem{"9600", 10}},
        {"other character after quote starts next item", "\"9600\"COM1", 0, ConfigItem{"9600", 6}},
        {"quote never closed runs to the end", "\"9600\r\nCOM1", 0, ConfigItem{"9600\r\nCOM1", 11}},
        {"quoted value keeps a line feed", "\"96\n00\"", 0, ConfigItem{"96\n00", 7}},
        {"unquoted ends at CR, LF belongs to it", "9600\r\nCOM1\r\n", 0, ConfigItem{"9600", 6}},
        {"unquoted ends at comma", "9600,COM1", 0, ConfigItem{"9600", 5}},
        {"unquoted drops line feeds inside", "96\n00\r", 0, ConfigItem{"9600", 6}},
        {"unquoted loses trailing spaces", "9600   \r\n", 0, ConfigItem{"9600", 9}},
        {"unquoted keeps inner spaces", "96 00 \r", 0, ConfigItem{"96 00", 7}},
        {"leading blanks and line feeds skipped", " \t\n\n 9600\r", 0, ConfigItem{"9600", 10}},
        {"blanks before a quote skipped", "   \"COM1\"", 0, ConfigItem{"COM1", 9}},
        {"an empty line is an empty item", "\r\n9600\r\n", 0, ConfigItem{"", 2}},
        {"a lone comma is an empty item", ",COM1", 0, ConfigItem{"", 1}},
        {"unquoted runs to the end of data", "COM1", 0, ConfigItem{"COM1", 4}},
        {"CTRL+Z ends the data", "96\x1a" "00\r", 0, ConfigItem{"96", 2}},
        {"NUL bytes are taken as they are", std::string("9\0" "6\r", 4), 0, ConfigItem{std::string("9\0" "6", 3), 4}},
        {"empty data", "", 0, std::nullopt},
        {"only blanks and line feeds", "  \n\t\n", 0, std::nullopt},
        {"CTRL+Z first", "\x1a\"9600\"\r\n", 0, std::nullopt},
        {"past the end", "9600", 4, std::nullopt},
        {"after the last line end", "\"9600\"\r\n", 8, std::nullopt},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_config_item(c.bytes, c.from), c.item);
    }
}

TEST(ConfigItemReader, HugeLineCostsOnePass) {
    std::string bytes(1'000'000, 'x');
    bytes += ",COM1";
    auto first = read_config_item(bytes, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value.size(), 1'000'000u);
    // The comma at offset 1,000,000 belongs to the first item, so next is 1,000,001, where COM1
    // starts.
    EXPECT_EQ(read_config_item(bytes, first->next)->value, "COM1");
}

}  // namespace
