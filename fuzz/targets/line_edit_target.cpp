#include <algorithm>

#include "app/line_edit.h"
#include "fuzz/invariant.h"
#include "fuzz/targets.h"
#include "fuzz/targets/key_script.h"

namespace {

// A Tab writes at most eight blanks; every other key at most one character.
constexpr std::size_t most_one_key_adds = 8;

bool is_control(char32_t c) { return c < 32 || c == 127; }

void check_state(const LineEdit& edit) {
    expect(edit.text.size() <= LineEdit::capacity, "a line holds at most 255 characters");
    expect(edit.cursor <= edit.text.size(), "the cursor stays inside the text or right after it");
    expect(std::none_of(edit.text.begin(), edit.text.end(), is_control), "a typed line holds no control character");
}

void check_step(const LineEdit& before, Key key, EditResult result, const LineEdit& after) {
    check_state(after);
    if (result == EditResult::ended || result == EditResult::interrupted)
        expect(after == before, "Enter and Ctrl+C leave the line as it was");
    if (result == EditResult::refused) expect(after.text.size() == LineEdit::capacity, "only a full line refuses");
    expect(after.text.size() <= before.text.size() + most_one_key_adds, "one key adds at most one Tab's blanks");
    if (key == keys::escape) expect(after.text.empty() && after.cursor == 0, "Escape erases the whole line");
    if (key == keys::home) expect(after.cursor == 0, "Home goes to the start");
    if (key == keys::end) expect(after.cursor == after.text.size(), "End goes to the end of the text");
    if (key == keys::ins) expect(after.insert != before.insert && after.text == before.text, "Ins only switches mode");
}

}  // namespace

// The whole input is a key sequence. Keys go on after Enter and Ctrl+C, so that
// the state stays sound whatever follows.
void fuzz_line_edit(std::string_view input) {
    LineEdit edit;
    for (Key key : key_script(input)) {
        const LineEdit before = edit;
        const EditResult result = edit_line(edit, key);
        check_step(before, key, result, edit);
    }
}
