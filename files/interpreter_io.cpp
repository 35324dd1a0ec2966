/*
 * Serves the interpreter's commands with key input, display of outside text and the loan of the
 * terminal to a child program. Key reads take from the keyboard queue, and waits go through the
 * event loop that fills it.
 */
#include "files/interpreter_io.h"

#include <vector>

#include "app/program_state.h"
#include "platform/cp850.h"
#include "platform/error_code.h"

Key wait_for_key(ProgramState& state) {
    for (;;) {
        if (auto key = state.keyboard.read()) return *key;
        state.events.wait_until(forever);
    }
}

bool ctrl_c_typed(ProgramState& state) {
    // A wait whose deadline has passed still takes the keys typed meanwhile.
    state.events.wait_until(state.events.now());
    // The queue is emptied before keys are put back; pressing them inside the reading loop would
    // feed it again without end.
    std::vector<Key> typed;
    while (auto key = state.keyboard.read()) typed.push_back(*key);
    for (Key key : typed)
        if (key == keys::ctrl_c) return true;
    for (Key key : typed) state.keyboard.press(key);
    return false;
}

std::u32string outside_glyphs(std::string_view bytes) {
    std::u32string glyphs = decode_utf8(bytes);
    // Covers the control codes below 0x20, DEL and 0x80 to 0x9F; 0x1B, for instance, becomes a
    // visible glyph instead of starting an escape sequence.
    for (char32_t& glyph : glyphs)
        if (glyph < 0x20 || (glyph >= 0x7f && glyph < 0xa0)) glyph = cp850_glyph(static_cast<unsigned char>(glyph));
    return glyphs;
}

void write_glyphs(TextScreen& screen, std::u32string_view glyphs) {
    for (char32_t glyph : glyphs) screen.write_glyph(glyph);
}

TerminalHandOver::TerminalHandOver(ProgramState& state) : state_(state) {
    state_.terminal.hand_over(state_.screen.cursor());
}

TerminalHandOver::~TerminalHandOver() { state_.terminal.take_back(); }
