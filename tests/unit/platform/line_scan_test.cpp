/*
 * Checks plain_run_length, which gives the number of bytes before the first CR, LF, NUL or, when
 * asked, Ctrl+Z. A table fixes the rule, a sweep puts each stop byte at every position of a
 * 40-byte text, and random texts are compared with run_one_by_one, a plain loop that serves as the
 * reference.
 */
#include "platform/line_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using namespace std::string_literals;

// One byte at a time, as the rule says.
std::size_t run_one_by_one(std::string_view bytes, bool ctrl_z_stops) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char c = bytes[at];
        if (c == '\r' || c == '\n' || c == '\0' || (c == '\x1a' && ctrl_z_stops)) return at;
    }
    // No stop byte: the run is the whole text, and zero for an empty one.
    return bytes.size();
}

struct RunCase {
    std::string bytes;
    bool ctrl_z_stops;
    std::size_t length;
};

TEST(LineScan, TheRunStopsAtTheFirstByteWithARuleOfItsOwn) {
    const RunCase cases[] = {
        {"", true, 0},
        {"N10 G00 X0 Y0 Z0 F200", true, 21},
        {"N10\rN20", true, 3},
        {"N10 G00 X12.5\nY", true, 13},
        {"ABCDEFGH\0IJ"s, true, 8},
        {"\r", true, 0},
        // TAB, BS and the other control bytes are plain: the run goes on past them.
        {"N10\tG00\tX0\x08\x07\x1b[2J\r", true, 16},
        {"EIGHT BY\x1aTE", true, 8},
        {"EIGHT BY\x1aTE", false, 11},
        // Bytes of 128 and above are plain, whatever their low bits.
        {"\x80\x8d\x8a\x9a\xff\xfe\xa0\x81\x8d\x80\r", true, 10},
    };
    for (const RunCase& c : cases) EXPECT_EQ(plain_run_length(c.bytes, c.ctrl_z_stops), c.length) << c.bytes;
}

TEST(LineScan, EveryPlaceInAndAcrossTheWordsIsSeen) {
    for (char stop : {'\r', '\n', '\0', '\x1a'}) {
        for (std::size_t at = 0; at < 40; ++at) {
            std::string bytes(40, 'x');
            bytes[at] = stop;
            if (at > 0) bytes[at - 1] = '\t';  // a plain byte below 27 just before
            EXPECT_EQ(plain_run_length(bytes, true), at) << int(stop) << " at " << at;
            // Dropping the first byte shifts every position by one against the start of the view.
            // A stop at 0 falls away with it, leaving 39 plain bytes.
            EXPECT_EQ(plain_run_length(std::string_view(bytes).substr(1), true), at == 0 ? 39 : at - 1);
        }
    }
}

TEST(LineScan, AgreesWithTheByteByByteRuleOnMixedText) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(1);
    const std::string alphabet = "ABCxyz019 .\t\b\x1b\x80\x9a\xe9\xff\r\n\x1a"s + '\0';
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 64, ' ');
        // About one character in eight comes from the alphabet, which leaves runs long enough to
        // matter.
        for (char& c : bytes) c = random() % 8 == 0 ? alphabet[random() % alphabet.size()] : 'a';
        for (bool ctrl_z_stops : {true, false})
            ASSERT_EQ(plain_run_length(bytes, ctrl_z_stops), run_one_by_one(bytes, ctrl_z_stops)) << bytes;
    }
}

}  // namespace
