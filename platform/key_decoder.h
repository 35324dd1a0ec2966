#pragma once
// Turns the bytes a terminal sends into the program's keys. Terminals send
// the same key in different ways whatever TERM says (F1 is ESC O P on xterm,
// ESC [ 1 1 ~ on PuTTY and rxvt, ESC [ [ A on the Linux console), so every
// sequence in use is known from one table rather than from the terminal's
// description. Pure, with the time given, so that a sequence split across
// reads and a lone Escape are tested without a terminal.
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"
#include "platform/key.h"
#include "platform/terminal_charset.h"

class KeyDecoder {
public:
    // How long the start of a sequence waits for the rest before it stands as
    // typed: an Escape key alone is told from the first byte of a sequence
    // only by the silence after it.
    static constexpr Millis sequence_wait = 100;

    explicit KeyDecoder(Charset charset) : charset_(charset) {}

    // The keys that the bytes of one read, at `now`, complete. What may still
    // be the start of a sequence (or of a UTF-8 character) is held; once
    // due() has passed, a call with no bytes gives it as typed.
    std::vector<Key> decode(std::string_view bytes, Millis now);
    // When what is held stands as typed; forever when nothing is held.
    Millis due() const;

private:
    // Decodes held_ from its start; with `waited`, nothing is held back.
    void take_held(bool waited, Millis now, std::vector<Key>& keys);

    Charset charset_;
    std::string held_;
    Millis held_since_ = 0;
};
