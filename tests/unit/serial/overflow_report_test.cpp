// A receive buffer that overflows in the middle of a reception: the failure is
// reported with its number on row 22, the lines stored before it stay in the
// file, everything is closed, and the next reception works.
#include <ostream>
#include <string>

#include "app/dispatcher.h"
#include "app/error_trap.h"
#include "app/operations.h"
#include "tests/unit/cnc/cnc_fixture.h"

namespace {

constexpr Key t_key = Key::of('T');

struct Reception {
    const char* name;
    void (*operation)(ProgramState&);
    std::string line_end;    // what the peer ends its lines with
    std::string stored_end;  // what the file holds after each line
    std::string end_mark;    // what ends the transfer
};

void PrintTo(const Reception& reception, std::ostream* out) { *out << reception.name; }

const Reception receptions[] = {
    {"FromCnc", receive_from_cnc, "\r\n", "\r\n", "\x13"},
    {"FromPc", receive_from_pc, "\r", "\r\n", "\x1a\r\x1a"},
};

// More than the 16384-byte receive buffer, all at once.
std::string flood(const std::string& line_end) {
    std::string bytes;
    for (int n = 0; bytes.size() <= 20000; ++n) bytes += "N" + std::to_string(n) + " G01 X1 Y2 F300" + line_end;
    return bytes;
}

class OverflowReport : public CncTest, public ::testing::WithParamInterface<Reception> {
protected:
    // The menu's dispatcher running one reception: name and T from `start`,
    // the peer's bytes from `start` + 20 ms.
    void receive(Millis start, std::string_view name) {
        t.events.type_at(start, std::string(name) + "\r");
        t.events.press_at(start + 10, {t_key});
        dispatch(t.state, [this] { GetParam().operation(t.state); });
    }
    std::string lines(std::initializer_list<const char*> texts, const std::string& end) {
        std::string bytes;
        for (const char* text : texts) bytes += std::string(text) + end;
        return bytes;
    }
};

TEST_P(OverflowReport, IsReportedAs69WithTheLinesBeforeItKept) {
    const Reception& reception = GetParam();
    com1.send_at(20, lines({"%", "N1 X0"}, reception.line_end));
    com1.send_at(30, flood(reception.line_end));
    const TextScreen& report = screen_at(1000);

    receive(0, "PROG");

    EXPECT_EQ(report.row_text(22), row_of("(erreur N° 69 ) Traiter l'erreur !", 10));
    EXPECT_EQ(report.at(22, 10).colours, red_on_grey);
    EXPECT_EQ(dir.read("PROG"), lines({"%", "N1 X0"}, reception.stored_end));
    EXPECT_FALSE(com1.is_open());
    EXPECT_FALSE(t.state.file.has_value());
    EXPECT_EQ(t.state.error_trap.armed(), Handler::general);
    // The report ends on a cleared screen.
    EXPECT_EQ(t.screen.row_text(22), row_of(""));
}

TEST_P(OverflowReport, TheNextReceptionStartsAfresh) {
    const Reception& reception = GetParam();
    com1.send_at(20, lines({"%", "N1 X0"}, reception.line_end));
    com1.send_at(30, flood(reception.line_end));
    receive(0, "PROG");

    const Millis next = t.events.now() + 100;
    com1.send_at(next + 20, lines({"%", "N2 M30"}, reception.line_end) + reception.end_mark);
    receive(next, "SUITE");

    // Nothing of the overflow is carried over: no report, no byte of the flood.
    EXPECT_EQ(dir.read("SUITE"), lines({"%", "N2 M30"}, reception.stored_end));
    EXPECT_FALSE(com1.is_open());
    EXPECT_EQ(t.screen.row_text(22), row_of(""));
}

INSTANTIATE_TEST_SUITE_P(Receptions, OverflowReport, ::testing::ValuesIn(receptions),
                         [](const ::testing::TestParamInfo<Reception>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
