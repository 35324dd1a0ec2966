// Reading settings texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/error_code.h"
#include "serial/settings_text.h"
#include "tests/support/failure_of.h"

namespace {

// Checks how a serial line description such as "COM1:9600,e,7,1,asc" is turned into a
// LineSettings, which malformed texts fail and with which code, and which well-formed settings a
// line can use. Expected values start from a default LineSettings that a lambda passed to the
// helper changes in place, so a row names just the fields that should differ from the defaults.
// The tables pair a text with its outcome, and the loop after each table prints the text when a
// row fails. Reading and usability are separate steps: the usability test parses first and then
// judges the result.
LineSettings with(auto&& change) {
    LineSettings settings;
    change(settings);
    return settings;
}

TEST(SettingsText, TheProgramsThreeTexts) {
    const LineSettings cnc = with([](LineSettings& s) {
        s.speed = 9600;
        s.rts_off = true;
        s.ascii = true;
        // The equal timeouts also settle open_timeout: with no op option, ds100 and cd100 give 10
        // x 100 = 1000.
        s.cts_timeout = s.dsr_timeout = s.dcd_timeout = 100;
        s.open_timeout = 1000;
        s.receive_buffer = 16384;
    });
    EXPECT_EQ(parse_settings("COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100"), cnc);

    // Each later text starts from a copy of the one before, so the assignments show exactly what
    // the changed part of the text affects.
    LineSettings pc = cnc;
    pc.port = 2;
    pc.parity = Parity::none;
    pc.data_bits = 8;
    EXPECT_EQ(parse_settings("COM2:9600,n,8,1,asc,rb16384,rs,cs100,cd100,ds100"), pc);

    LineSettings hardcopy = pc;
    hardcopy.ascii = false;
    EXPECT_EQ(parse_settings("COM2:9600,n,8,1,rb16384,rs,cs100,cd100,ds100"), hardcopy);
}

// The expected value is a complete LineSettings, so a row also fails if an option disturbs a field
// it should leave alone.
struct ReadCase {
    const char* text;
    LineSettings expected;
};

TEST(SettingsText, FieldsOptionsAndDefaults) {
    const ReadCase cases[] = {
        {"COM1:", with([](LineSettings&) {})},
        {"com2:", with([](LineSettings& s) { s.port = 2; })},
        {"COM1:,e,7,1,asc", with([](LineSettings& s) { s.ascii = true; })},  // empty speed: 300
        {"COM1:1200", with([](LineSettings& s) { s.speed = 1200; })},
        {"COM1: 1 2 0 0 ,\tN , 8", with([](LineSettings& s) {
             // Blanks and tabs inside a field are dropped, even between digits, so "1 2 0 0 "
             // reads as 1200.
             s.speed = 1200;
             s.parity = Parity::none;
             s.data_bits = 8;
         })},
        {"COM1:300,o", with([](LineSettings& s) { s.parity = Parity::odd; })},
        {"COM1:300,M", with([](LineSettings& s) { s.parity = Parity::mark; })},
        {"COM1:300,s", with([](LineSettings& s) { s.parity = Parity::space; })},
        {"COM1:300,,5", with([](LineSettings& s) { s.data_bits = 5; })},
        {"COM1:300,,,2", with([](LineSettings& s) { s.stop_bits = StopBits::two; })},
        // Stop bits by default: 1 above 110 bit/s, else 2, or 1.5 with 5 data bits.
        {"COM1:110", with([](LineSettings& s) {
             // 110 is not above the limit, so the default here is still two stop bits.
             s.speed = 110;
             s.stop_bits = StopBits::two;
         })},
        {"COM1:75,,5", with([](LineSettings& s) {
             s.speed = 75;
             s.data_bits = 5;
             s.stop_bits = StopBits::one_and_half;
         })},
        {"COM1:150,,5", with([](LineSettings& s) {
             // Five data bits alone do not bring 1.5 stop bits: 150 is above 110, so the default
             // of one stays.
             s.speed = 150;
             s.data_bits = 5;
         })},
        {"COM1:75,,,1", with([](LineSettings& s) { s.speed = 75; })},
        // Options.
        {"COM1:,,,,rs", with([](LineSettings& s) {
             // rs without a cs option sets the CTS timeout to 0, as does a cs with no number in
             // the next row.
             s.rts_off = true;
             s.cts_timeout = 0;
         })},
        {"COM1:,,,,rs,cs", with([](LineSettings& s) {
             s.rts_off = true;
             s.cts_timeout = 0;
         })},
        {"COM1:,,,,cs250,rs", with([](LineSettings& s) {
             // An explicit cs value survives a later rs, so the order of the two does not matter.
             // Unlike ds and cd, cs250 leaves open_timeout at its default.
             s.rts_off = true;
             s.cts_timeout = 250;
         })},
        {"COM1:,,,,ds0", with([](LineSettings& s) {
             // The factor of ten applies to zero as well: 10 x 0 = 0.
             s.dsr_timeout = 0;
             s.open_timeout = 0;
         })},
        {"COM1:,,,,cd7000", with([](LineSettings& s) {
             s.dcd_timeout = 7000;
             s.open_timeout = 65535;  // 10 x 7000, capped
         })},
        {"COM1:,,,,op", with([](LineSettings& s) { s.open_timeout = 10000; })},
        {"COM1:,,,,op0,ds5", with([](LineSettings& s) {
             // An explicit op wins over the derived value: ds5 would otherwise give 50, even
             // though it comes later in the text.
             s.open_timeout = 0;
             s.dsr_timeout = 5;
         })},
        {"COM1:,,,,op65535", with([](LineSettings& s) { s.open_timeout = 65535; })},
        {"COM1:,,,,rb0,tb0", with([](LineSettings&) {})},
        {"COM1:,,,,rb1,TB 2048", with([](LineSettings& s) {
             // A size of 1 is taken as written, whereas rb0 and tb0 in the row above keep the
             // default sizes.
             s.receive_buffer = 1;
             s.transmit_buffer = 2048;
         })},
        {"COM1:,,,,bin,lf,pe", with([](LineSettings& s) {
             // bin sets a flag of its own rather than just leaving ascii false, so an explicit
             // choice can be told from no choice.
             s.explicit_binary = true;
             s.lf_after_cr = true;
             s.report_parity_errors = true;
         })},
        {"COM1:,,,,ASC", with([](LineSettings& s) { s.ascii = true; })},
        // An empty option ends the list: nothing after it is read.
        {"COM1:,,,,lf,,asc,bin,nonsense", with([](LineSettings& s) { s.lf_after_cr = true; })},
        {"COM1:,,,,,rs", with([](LineSettings&) {})},
        {"COM1:9600,n,8,1,", with([](LineSettings& s) {
             // The trailing comma leaves an empty first option, which ends the list without an
             // error.
             s.speed = 9600;
             s.parity = Parity::none;
             s.data_bits = 8;
         })},
        // Speed and parity are read as written; whether the line can use them is
        // a later check.
        {"COM1:14400,e,8", with([](LineSettings& s) {
             s.speed = 14400;
             s.data_bits = 8;
         })},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parse_settings(text), expected) << text;
}

struct ErrorCase {
    const char* text;
    ErrorCode code;
};

// An empty text has its own code; the other rows give bad_file_name, whether the port, a field or
// an option is wrong. Numbers stop at 65535, so 65536 fails for both speed and cs. asc and bin
// exclude each other and may not be repeated, even with another option between them.
TEST(SettingsText, InvalidTexts) {
    const ErrorCase cases[] = {
        {"", ErrorCode::bad_file_name_or_number},
        {":9600,e,7,1,asc", ErrorCode::bad_file_name},  // built from an empty port name
        {"COM3:9600", ErrorCode::bad_file_name},
        {"COM1", ErrorCode::bad_file_name},
        {"COM1;9600", ErrorCode::bad_file_name},
        {" COM1:", ErrorCode::bad_file_name},
        {"COM 1:", ErrorCode::bad_file_name},
        {"LPT1:", ErrorCode::bad_file_name},
        {"COM1:96x0", ErrorCode::bad_file_name},
        {"COM1:65536", ErrorCode::bad_file_name},
        {"COM1:300,x", ErrorCode::bad_file_name},
        {"COM1:300,ee", ErrorCode::bad_file_name},
        {"COM1:300,e,4", ErrorCode::bad_file_name},
        {"COM1:300,e,9", ErrorCode::bad_file_name},
        {"COM1:300,e,77", ErrorCode::bad_file_name},
        {"COM1:300,e,7,3", ErrorCode::bad_file_name},
        {"COM1:300,e,7,0", ErrorCode::bad_file_name},
        {"COM1:300,e,7,1,zz", ErrorCode::bad_file_name},
        {"COM1:300,e,7,1,r", ErrorCode::bad_file_name},
        {"COM1:300,e,7,1,rsx", ErrorCode::bad_file_name},
        {"COM1:300,e,7,1,lf1", ErrorCode::bad_file_name},
        {"COM1:300,e,7,1,pe0", ErrorCode::bad_file_name},
        {"COM1:300,e,7,1,ascii", ErrorCode::bad_file_name},
        {"COM1:300,e,7,1,cs1x", ErrorCode::bad_file_name},
        {"COM1:300,e,7,1,cs65536", ErrorCode::bad_file_name},
        {"COM1:300,e,7,1,rb-1", ErrorCode::bad_file_name},
        {"COM1:300,e,7,1,asc,asc", ErrorCode::bad_file_name},
        {"COM1:300,e,7,1,bin,asc", ErrorCode::bad_file_name},
        {"COM1:300,e,7,1,bin,bin", ErrorCode::bad_file_name},
        {"COM1:300,e,7,1,asc,rs,bin", ErrorCode::bad_file_name},
    };
    for (auto [text, code] : cases) EXPECT_EQ(failure_of([&] { parse_settings(text); }), code) << text;
}

// The port can be read without parsing the rest, so "nonsense" after the colon is accepted here.
// The colon itself is required, and the failure codes match those of parse_settings.
TEST(SettingsText, ThePortComesFirst) {
    EXPECT_EQ(settings_port("COM2:nonsense"), 2);
    EXPECT_EQ(settings_port("cOm1:"), 1);
    EXPECT_EQ(failure_of([] { settings_port(""); }), ErrorCode::bad_file_name_or_number);
    EXPECT_EQ(failure_of([] { settings_port("COM1"); }), ErrorCode::bad_file_name);
}

struct UsableCase {
    const char* text;
    bool usable;
};

// Usability depends on speed and on the pairing of parity with data bits: 14400 parses but is
// refused, and 8 data bits pass only with parity n. "COM1:9600,,8" is refused because the empty
// field means even parity.
TEST(SettingsText, UsableLineParameters) {
    const UsableCase cases[] = {
        {"COM1:75", true},     {"COM1:110", true},   {"COM1:150", true},   {"COM1:300", true},
        {"COM1:600", true},    {"COM1:1200", true},  {"COM1:1800", true},  {"COM1:2400", true},
        {"COM1:4800", true},   {"COM1:9600", true},  {"COM1:19200", true}, {"COM1:14400", false},
        {"COM1:0", false},     {"COM1:38400", false},
        {"COM1:9600,n,8", true}, {"COM1:9600,e,7", true}, {"COM1:9600,e,8", false},
        {"COM1:9600,o,8", false}, {"COM1:9600,m,8", false}, {"COM1:9600,s,8", false},
        {"COM1:9600,,8", false},  // even parity by default
    };
    for (auto [text, usable] : cases) EXPECT_EQ(line_parameters_usable(parse_settings(text)), usable) << text;
}

}  // namespace
