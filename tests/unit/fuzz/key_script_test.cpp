// The key sequences the line editor's fuzz target decodes from its bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/targets/key_script.h"

using namespace std::string_literals;

namespace {

struct ScriptCase {
    std::string bytes;
    std::vector<Key> keys;
};

TEST(KeyScript, DecodesEveryKindOfKey) {
    // Literals that hold a NUL carry the s suffix, since a plain literal would be cut at its first
    // NUL. The b after \xff\xff is a literal of its own because b is a hex digit and would be read
    // into the escape. In the last case 0xffffff % 0x110000 leaves 0xffff.
    const ScriptCase cases[] = {
        {"", {}},
        {"a\r\x03", {Key::of('a'), keys::enter, keys::ctrl_c}},
        {"\x1b\t\b\x7f", {keys::escape, keys::tab, keys::backspace, Key::of(127)}},
        {"\xe9\xff", {Key::of(U'é'), Key::of(U'ÿ')}},
        {"\0\x52\0\x53"s, {keys::ins, keys::del}},
        {"\0\0"s, {Key::extended(0)}},
        {"\x01\x00\x20\xac"s, {Key::of(U'€')}},
        {"\x01\x10\xff\xff" "b"s, {Key::of(0x10ffff), Key::of('b')}},
        {"\x01\x11\x00\x41"s, {Key::of('A')}},  // past the last code point: wraps round
        {"\x01\xff\xff\xff"s, {Key::of(0xffffff % 0x110000)}},
    };
    for (const auto& [bytes, keys] : cases) EXPECT_EQ(key_script(bytes), keys) << testing::PrintToString(bytes);
}

TEST(KeyScript, ASequenceCutShortGivesNoKey) {
    // The x decodes first; then a 0 lacks its second byte, or a 1 has none or two of its three.
    const std::string cut[] = {"x\0"s, "x\x01"s, "x\x01\x00\x20"s};
    for (const std::string& bytes : cut) EXPECT_EQ(key_script(bytes), std::vector<Key>{Key::of('x')});
}

}  // namespace
