#include "platform/windows_arguments.h"

#include <gtest/gtest.h>

namespace {

struct QuotingCase {
    std::string argument;
    std::string quoted;
};

// What the C runtime of the child cuts back out of the command line is the
// argument as given; the expected forms are those of its documented rules.
TEST(WindowsArguments, EachArgumentComesBackAsGiven) {
    const QuotingCase cases[] = {
        {"PROG.CN", "PROG.CN"},
        {"C:\\REPERT\\PROG", "C:\\REPERT\\PROG"},            // plain back-slashes stay
        {"mon programme", "\"mon programme\""},              // blanks quoted
        {"tab\there", "\"tab\there\""},
        {"", "\"\""},                                        // an empty argument stays one
        {"say \"hi\"", "\"say \\\"hi\\\"\""},                // quotes escaped
        {"C:\\dossier avec blanc\\", "\"C:\\dossier avec blanc\\\\\""},  // before the closing quote: doubled
        {"a\\\"b", "\"a\\\\\\\"b\""},                        // back-slash then quote
        {"a & b | c", "\"a & b | c\""},                      // nothing of cmd.exe's is special here
        {"%PATH%", "%PATH%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(windows_command_line({"notepad.exe", c.argument}), "notepad.exe " + c.quoted);
    }
}

TEST(WindowsArguments, TheProgramIsQuotedOnlyForItsBlanks) {
    EXPECT_EQ(windows_command_line({"C:\\Windows\\system32\\cmd.exe"}), "C:\\Windows\\system32\\cmd.exe");
    EXPECT_EQ(windows_command_line({"C:\\Program Files\\Ed\\ed.exe", "a b"}),
              "\"C:\\Program Files\\Ed\\ed.exe\" \"a b\"");
    // A program's own back-slash before its closing quote is not escaped:
    // the program name is read by other rules.
    EXPECT_EQ(windows_command_line({"C:\\My Tools\\"}), "\"C:\\My Tools\\\"");
}

TEST(WindowsArguments, SeveralArgumentsAreSeparatedByOneBlank) {
    EXPECT_EQ(windows_command_line({"lp", "--", "C:\\file one.txt"}), "lp -- \"C:\\file one.txt\"");
}

}  // namespace
