/*
 * Checks the text form of a journal record: one line of 13 tab-separated fields, ended by a
 * newline, with a header line of as many columns. journal_line formats the record, and
 * escape_field keeps tabs, line ends and other control characters in the texts from splitting it.
 * The tests cut the lines apart again with fields_of, which undoes no escapes, so expected values
 * are in escaped form.
 */
#include "app/journal_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps empty fields, so n tabs give n + 1 fields: "a", two tabs and "b" give "a", "" and "b". A
// tab at the very end gives a last empty field, since substr accepts a start equal to the length.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return fields;
        at = tab + 1;
    }
}

// Designated initialisers must follow the order in which JournalRecord declares its members.
JournalRecord sample() {
    return {.start = "2026-12-23T23:41:07+01:00",
            .duration = 12'345,
            .label = "RECEPTION DEPUIS LE DCN",
            .port = "COM1",
            .device = "/tmp/usb-adapter",
            .settings = "COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100",
            .typed_name = "A:\\PROG1.",
            .resolved_name = "/media/floppy0/PROG1",
            .bytes = 1024,
            .lines = 17,
            .sha256 = std::string(64, 'a'),
            .outcome = "erreur 24",
            .detail = "Vérifier connection et périphérique ! ; DSR absent pendant 1000 ms après 0 octets"};
}

TEST(JournalRecord, TheLineHoldsEveryFieldInTheHeadersOrder) {
    const std::string line = journal_line(sample());
    ASSERT_TRUE(line.ends_with('\n'));
    const std::vector<std::string> expected{"2026-12-23T23:41:07+01:00",
                                            "12.345",
                                            "RECEPTION DEPUIS LE DCN",
                                            "COM1",
                                            "/tmp/usb-adapter",
                                            "COM1:9600,e,7,1,asc,rb16384,rs,cs100,cd100,ds100",
                                            "A:\\\\PROG1.",
                                            "/media/floppy0/PROG1",
                                            "1024",
                                            "17",
                                            std::string(64, 'a'),
                                            "erreur 24",
                                            "Vérifier connection et périphérique ! ; DSR absent pendant 1000 ms après 0 octets"};
    // The newline is cut off first, or it would be part of the last field. The backslash typed in
    // the name comes back doubled.
    EXPECT_EQ(fields_of(line.substr(0, line.size() - 1)), expected);

    const std::string header = journal_header();
    ASSERT_TRUE(header.ends_with('\n'));
    const std::vector<std::string> names = fields_of(header.substr(0, header.size() - 1));
    // A field added to the line needs its column in the header too, or the counts differ.
    EXPECT_EQ(names.size(), expected.size());
    EXPECT_EQ(names.front(), "début");
    EXPECT_EQ(names.back(), "détail");
}

// Milliseconds are padded to three digits, so 7 gives 0.007. Minutes are not split off, so 61050
// gives 61.050, and a negative duration is written as zero.
TEST(JournalRecord, DurationsAreSecondsWithThreeDecimals) {
    const std::pair<Millis, const char*> cases[] = {{0, "0.000"}, {7, "0.007"}, {999, "0.999"},
                                                    {1000, "1.000"}, {61'050, "61.050"}, {-3, "0.000"}};
    for (auto [milliseconds, text] : cases) {
        JournalRecord record;
        record.duration = milliseconds;
        EXPECT_EQ(fields_of(journal_line(record))[1], text) << milliseconds;
    }
}

TEST(JournalRecord, OutsideTextsCannotBreakTheLine) {
    // Backslashes are doubled so that a typed \t cannot be taken for an escaped tab. The text with
    // a zero byte needs its length given, since a plain literal would end at N.
    const std::pair<std::string, std::string> cases[] = {
        {"PROG", "PROG"},
        {"A\tB", "A\\tB"},
        {"A\rB\nC", "A\\rB\\nC"},
        {"C:\\CN\\P1", "C:\\\\CN\\\\P1"},
        {std::string("N\0X", 3), "N\\x00X"},
        {"\x1b[2J", "\\x1b[2J"},
        {"DEL\x7f", "DEL\\x7f"},
        {"éà", "éà"},
        // Not UTF-8: the byte shows as its code page 850 character, as on the screen.
        {"P\x82", "Pé"},
    };
    for (const auto& [text, escaped] : cases) {
        SCOPED_TRACE(escaped);
        EXPECT_EQ(escape_field(text), escaped);
        JournalRecord record;
        // The text goes into a middle field and into the last one, next to the newline. The other
        // members keep their defaults and still count towards the 13 fields.
        record.typed_name = text;
        record.detail = text;
        const std::string line = journal_line(record);
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        EXPECT_EQ(line.find('\r'), std::string::npos);
        EXPECT_EQ(fields_of(line).size(), 13u);
    }
}

}  // namespace
