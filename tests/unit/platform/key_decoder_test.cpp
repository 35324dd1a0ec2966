/*
 * Feeds raw terminal bytes to KeyDecoder and compares the keys that come out. Time is passed in as
 * an argument, so the tests move the clock themselves and never sleep. Bytes that may begin a
 * longer sequence or character are held inside the decoder, and due() tells when they must be
 * settled; a later decode call, even with no bytes, settles them. Tests of whole input go through
 * decoded(), while those about splits and waits keep one decoder across several calls.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

// Uses a new decoder for each call, so nothing held from one input reaches the next. Bytes still
// held when decode returns are not in the result: a lone Escape would give an empty list here.
std::vector<Key> decoded(std::string_view bytes, Charset charset = Charset::utf8) {
    KeyDecoder decoder{charset};
    return decoder.decode(bytes, 1000);
}

struct SequenceCase {
    const char* terminal;
    std::string_view bytes;
    Key key;
};

// What real terminals send for the keys the program uses, whatever TERM
// claims: each row is a terminal's own habit.
TEST(KeyDecoder, TheSequencesOfRealTerminalsGiveTheirKeys) {
    const Key f3 = Key::extended(61), f4 = Key::extended(62), f5 = Key::extended(63), f10 = Key::extended(68),
              f12 = Key::extended(134);
    // Several forms lead to one key: Home comes as ESC [ H, ESC O H, ESC [ 1 ~ and ESC [ 7 ~. The
    // last byte counts exactly, case included: ESC O C is Right but ESC O c is Ctrl+Right, and ESC
    // [ 8 ~ is End but ESC [ 8 ^ is Ctrl+End.
    const SequenceCase cases[] = {
        {"xterm, normal cursor keys", "\033[A", keys::up},
        {"xterm, normal cursor keys", "\033[D", keys::left},
        {"xterm, application cursor keys", "\033OB", keys::down},
        {"xterm, application cursor keys", "\033OC", keys::right},
        {"xterm F1-F4", "\033OP", keys::f1},
        {"xterm F1-F4", "\033OQ", keys::f2},
        {"xterm F1-F4", "\033OS", f4},
        {"xterm Home/End", "\033[H", keys::home},
        {"xterm Home/End", "\033[F", keys::end},
        {"xterm Home/End, application mode", "\033OH", keys::home},
        {"xterm Home/End, application mode", "\033OF", keys::end},
        {"xterm Ctrl+arrows", "\033[1;5D", keys::ctrl_left},
        {"xterm Ctrl+arrows", "\033[1;5C", keys::ctrl_right},
        {"xterm Ctrl+End", "\033[1;5F", keys::ctrl_end},
        {"xterm F10, F12", "\033[21~", f10},
        {"xterm F10, F12", "\033[24~", f12},
        {"PuTTY default F1-F4", "\033[11~", keys::f1},
        {"PuTTY default F1-F4", "\033[12~", keys::f2},
        {"PuTTY default F1-F4", "\033[13~", f3},
        {"PuTTY default F1-F4", "\033[14~", f4},
        {"PuTTY, tmux, Linux console Home/End", "\033[1~", keys::home},
        {"PuTTY, tmux, Linux console Home/End", "\033[4~", keys::end},
        {"editing keypad", "\033[2~", keys::ins},
        {"editing keypad", "\033[3~", keys::del},
        {"editing keypad", "\033[5~", keys::page_up},
        {"editing keypad", "\033[6~", keys::page_down},
        {"Linux console F1-F5", "\033[[A", keys::f1},
        {"Linux console F1-F5", "\033[[B", keys::f2},
        {"Linux console F1-F5", "\033[[E", f5},
        {"rxvt Home/End", "\033[7~", keys::home},
        {"rxvt Home/End", "\033[8~", keys::end},
        {"rxvt Ctrl+arrows", "\033Od", keys::ctrl_left},
        {"rxvt Ctrl+arrows", "\033Oc", keys::ctrl_right},
        {"rxvt Ctrl+End", "\033[8^", keys::ctrl_end},
        {"keypad, application mode", "\033Op", Key::of('0')},
        {"keypad, application mode", "\033Oy", Key::of('9')},
        {"keypad, application mode", "\033On", Key::of('.')},
        {"keypad, application mode", "\033Om", Key::of('-')},
        {"keypad, application mode", "\033OM", keys::enter},
        {"keypad, numeric mode", "7", Key::of('7')},
        {"Enter", "\r", keys::enter},
        {"Enter through a line discipline", "\n", keys::enter},
        {"Backspace as DEL (VT220, Linux console)", "\177", keys::backspace},
        {"Backspace as Ctrl+H", "\b", keys::backspace},
        {"Tab", "\t", keys::tab},
        {"Ctrl+C", "\003", keys::ctrl_c},
        {"Shift+Tab", "\033[Z", Key::extended(15)},
    };
    for (const auto& c : cases) {
        // Leaves out the first byte so that no Escape reaches the screen of whoever reads the
        // trace. A row needs at least one byte, since substr(1) throws on an empty view.
        SCOPED_TRACE(::testing::Message() << c.terminal << ": " << c.bytes.substr(1));
        EXPECT_EQ(decoded(c.bytes), std::vector<Key>{c.key});
    }
}

TEST(KeyDecoder, SequencesThatNameNoKeyOfTheProgramAreDroppedWhole) {
    // Shift+Up, Alt+F1, the keypad's centre key, a mouse-like CSI: none
    // leaves a stray "[" or letter behind.
    for (std::string_view bytes : {"\033[1;2A", "\033[1;3P", "\033[E", "\033OE", "\033[G", "\033[99~", "\033[[Z"}) {
        SCOPED_TRACE(bytes.substr(1));
        // The x behind the sequence catches both mistakes: a leaked byte would come out before it,
        // and a decoder that took too much would swallow it.
        EXPECT_EQ(decoded(std::string(bytes) + "x"), std::vector<Key>{Key::of('x')});
    }
}

TEST(KeyDecoder, KeysInOneReadComeOutInOrder) {
    // Nine bytes give five keys: each sequence ends at its own last byte and the next character
    // starts afresh.
    EXPECT_EQ(decoded("a\033[Ab\033OP\r"),
              (std::vector<Key>{Key::of('a'), keys::up, Key::of('b'), keys::f1, keys::enter}));
    // Escape before a key that begins no sequence is Escape, then that key.
    EXPECT_EQ(decoded("\033x"), (std::vector<Key>{keys::escape, Key::of('x')}));
    // The second Escape cannot continue the first, so the first is settled at once, without
    // waiting, and the second opens the Down sequence.
    EXPECT_EQ(decoded("\033\033[B"), (std::vector<Key>{keys::escape, keys::down}));
    // Escape, O and Enter typed fast are no SS3 sequence.
    EXPECT_EQ(decoded("\033O\r"), (std::vector<Key>{keys::escape, Key::of('O'), keys::enter}));
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsIsStillOneKey) {
    const std::string_view sequences[] = {"\033[11~", "\033[[A", "\033OP", "\033[1;5D", "\033[A"};
    for (std::string_view sequence : sequences) {
        // Cuts after each byte but the last, so both reads get something: the five bytes of ESC [
        // 1 1 ~ are cut in four places.
        for (std::size_t cut = 1; cut < sequence.size(); ++cut) {
            SCOPED_TRACE(::testing::Message() << sequence.substr(1) << " cut at " << cut);
            KeyDecoder decoder{Charset::utf8};
            EXPECT_TRUE(decoder.decode(sequence.substr(0, cut), 1000).empty());
            // The wait runs from the read that left bytes pending.
            EXPECT_EQ(decoder.due(), 1000 + KeyDecoder::sequence_wait);
            // One millisecond before the limit the rest still joins the held bytes.
            const auto keys = decoder.decode(sequence.substr(cut), 1000 + KeyDecoder::sequence_wait - 1);
            EXPECT_EQ(keys, decoded(sequence));
            // With nothing held there is nothing to wake for, hence forever.
            EXPECT_EQ(decoder.due(), forever);
        }
    }
}

TEST(KeyDecoder, ALoneEscapeIsTheEscapeKeyOnceTheWaitIsOver) {
    KeyDecoder decoder{Charset::utf8};
    EXPECT_TRUE(decoder.decode("\033", 1000).empty());
    // An empty read only moves the clock. One millisecond short of the wait nothing comes out; at
    // exactly the wait, on the next line, Escape does, so the limit itself counts as over.
    EXPECT_TRUE(decoder.decode("", 1000 + KeyDecoder::sequence_wait - 1).empty());
    EXPECT_EQ(decoder.decode("", 1000 + KeyDecoder::sequence_wait), std::vector<Key>{keys::escape});
    EXPECT_EQ(decoder.due(), forever);

    // Escape, then "[A" typed after the wait: Escape and two characters,
    // not an Up arrow.
    EXPECT_TRUE(decoder.decode("\033", 2000).empty());
    // The overdue Escape must be settled before the new bytes are looked at; in the other order
    // ESC [ A would be joined into Up.
    EXPECT_EQ(decoder.decode("[A", 2000 + KeyDecoder::sequence_wait),
              (std::vector<Key>{keys::escape, Key::of('['), Key::of('A')}));
    // An unfinished sequence that never ends gives its bytes as typed.
    EXPECT_TRUE(decoder.decode("\033[1", 3000).empty());
    EXPECT_EQ(decoder.decode("", 3000 + KeyDecoder::sequence_wait),
              (std::vector<Key>{keys::escape, Key::of('['), Key::of('1')}));
}

TEST(KeyDecoder, TypedCharactersAreReadInTheLocalesCharset) {
    EXPECT_EQ(decoded("\xC3\xA9\xE2\x82\xAC", Charset::utf8), (std::vector<Key>{Key::of(U'é'), Key::of(U'€')}));
    // The same byte A4 is the euro sign in Latin-9 and the currency sign in Latin-1, so this pair
    // shows that the charset is honoured.
    EXPECT_EQ(decoded("\xE9\xA4", Charset::latin9), (std::vector<Key>{Key::of(U'é'), Key::of(U'€')}));
    EXPECT_EQ(decoded("\xE9\xA4", Charset::latin1), (std::vector<Key>{Key::of(U'é'), Key::of(U'¤')}));
    // A 7-bit locale takes no byte past ASCII.
    EXPECT_EQ(decoded("a\xE9z", Charset::ascii), (std::vector<Key>{Key::of('a'), Key::of('z')}));
    // Not characters: stray continuation bytes, an overlong form, a surrogate, C1 controls.
    EXPECT_EQ(decoded("\x80\xC0\xAF\xED\xA0\x80\xC2\x9B" "b", Charset::utf8), std::vector<Key>{Key::of('b')});
}

TEST(KeyDecoder, AUtf8CharacterSplitAcrossReadsIsOneCharacter) {
    KeyDecoder decoder{Charset::utf8};
    // Two of the three bytes of the euro sign: an incomplete character is held just as an
    // unfinished sequence is.
    EXPECT_TRUE(decoder.decode("\xE2\x82", 1000).empty());
    EXPECT_EQ(decoder.decode("\xAC", 1001), std::vector<Key>{Key::of(U'€')});
    // A character cut short for good is dropped once the wait is over.
    EXPECT_TRUE(decoder.decode("\xE2\x82", 2000).empty());
    // Unlike an unfinished escape sequence, whose bytes come out as typed, a partial character
    // gives no key at all.
    EXPECT_TRUE(decoder.decode("", 2000 + KeyDecoder::sequence_wait).empty());
    EXPECT_EQ(decoder.due(), forever);
    EXPECT_EQ(decoder.decode("x", 3000), std::vector<Key>{Key::of('x')});
}

TEST(KeyDecoder, EightBitControlsOfAVtTerminalAreSequencesToo) {
    // 9B stands for ESC [ and 8F for ESC O. The literal is split because A is a hexadecimal digit
    // and would otherwise be read as part of the \x escape. The ASCII case below shows that these
    // bytes are recognised even where other bytes past ASCII are dropped.
    EXPECT_EQ(decoded("\x9B" "A\x8FP", Charset::latin9), (std::vector<Key>{keys::up, keys::f1}));
    EXPECT_EQ(decoded("\x9B" "11~", Charset::ascii), std::vector<Key>{keys::f1});
}

}  // namespace
