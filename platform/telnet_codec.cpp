/*
 * Separates the data of a telnet connection from its commands, and escapes data going the other
 * way. decode() is a state machine whose position is kept in members, so a command split between
 * two reads resumes where it stopped. Option requests go to negotiate(), which updates local_ and
 * remote_ and queues the answers; complete com-port subnegotiations become notices. The binary
 * entries of those tables decide how CR is treated: encode() looks at local_, decode() at remote_.
 * opening() records its requests as pending, so its text has to be sent for the server's answers
 * to match.
 */
#include "platform/telnet_codec.h"

#include <cstring>
#include <utility>

namespace {

// A subnegotiation longer than this is no com-port command: it is skipped.
constexpr std::size_t longest_subnegotiation = 64;
// A peer that asks about one option more often than this is looping.
constexpr std::uint8_t most_answers = 8;

void append_doubled(std::string_view bytes, std::string& out) {
    // Each turn copies up to and including the next IAC, then adds its double: 01 FF 02 becomes 01
    // FF FF 02.
    while (!bytes.empty()) {
        const void* found = std::memchr(bytes.data(), telnet::iac, bytes.size());
        std::size_t run = found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data()) + 1
                                : bytes.size();
        out.append(bytes.data(), run);
        if (found) out += static_cast<char>(telnet::iac);
        bytes.remove_prefix(run);
    }
}

}  // namespace

TelnetCodec::TelnetCodec(bool com_port) : com_port_(com_port) {
    local_.fill(OptionState::no);
    remote_.fill(OptionState::no);
}

std::string TelnetCodec::opening() {
    std::string out;
    // WILL speaks of our side and DO of the server's, hence the two tables. Marking the option
    // want_yes lets negotiate() take the server's agreement as an answer and not as a new request.
    auto ask = [&](unsigned char verb, unsigned char option) {
        (verb == telnet::will ? local_ : remote_)[option] = OptionState::want_yes;
        out += static_cast<char>(telnet::iac);
        out += static_cast<char>(verb);
        out += static_cast<char>(option);
    };
    if (com_port_) ask(telnet::will, telnet::com_port);
    ask(telnet::will, telnet::binary);
    ask(telnet::do_, telnet::binary);
    ask(telnet::will, telnet::suppress_go_ahead);
    ask(telnet::do_, telnet::suppress_go_ahead);
    return out;
}

bool TelnetCodec::wanted_local(unsigned char option) const {
    return option == telnet::binary || option == telnet::suppress_go_ahead ||
           (com_port_ && option == telnet::com_port);
}

// The server's echo is refused: the bytes a controller receives go to it, not back to us.
bool TelnetCodec::wanted_remote(unsigned char option) const {
    return option == telnet::binary || option == telnet::suppress_go_ahead;
}

void TelnetCodec::answer(unsigned char verb, unsigned char option, std::string& replies) {
    // Past the limit the peer gets silence, though negotiate() still updates the state. The
    // counter stops at 8, so it cannot wrap.
    if (answers_[option] >= most_answers) return;
    ++answers_[option];
    replies += static_cast<char>(telnet::iac);
    replies += static_cast<char>(verb);
    replies += static_cast<char>(option);
}

// RFC 1143's rules: an option already in the state asked gets no answer, so
// that two sides never answer each other for ever.
void TelnetCodec::negotiate(unsigned char verb, unsigned char option, std::string& replies) {
    // DO and DONT are about our side of the option, WILL and WONT about the server's.
    const bool ours = verb == telnet::do_ || verb == telnet::dont;
    const bool enable = verb == telnet::do_ || verb == telnet::will;
    OptionState& state = ours ? local_[option] : remote_[option];
    const unsigned char agree = ours ? telnet::will : telnet::do_;
    const unsigned char refuse = ours ? telnet::wont : telnet::dont;
    if (enable) {
        switch (state) {
        case OptionState::no:
            if (ours ? wanted_local(option) : wanted_remote(option)) {
                state = OptionState::yes;
                answer(agree, option, replies);
            } else {
                answer(refuse, option, replies);
            }
            return;
        case OptionState::yes: return;
        // The server agreed to what opening() asked; nothing is sent, since the exchange is
        // complete.
        case OptionState::want_yes: state = OptionState::yes; return;
        case OptionState::want_no: state = OptionState::no; return;
        }
    }
    // Only an option that was on needs its end confirmed. A refusal of our own request, in
    // want_yes, just turns it off.
    if (state == OptionState::yes) answer(refuse, option, replies);
    state = OptionState::no;
}

void TelnetCodec::end_subnegotiation(std::vector<ComPortNotice>& notices, std::size_t data_before) {
    // An empty value is dropped as well, because its first byte is read below as the command code.
    if (!com_port_ || sub_option_ != telnet::com_port || sub_too_long_ || sub_value_.empty()) return;
    notices.push_back({static_cast<unsigned char>(sub_value_[0]), sub_value_.substr(1), data_before});
}

void TelnetCodec::take_data(unsigned char byte, char* bytes, std::size_t& kept) {
    // The flag is cleared whatever the byte is, so only a NUL right after the CR is dropped: CR
    // NUL A gives CR A, while CR LF passes whole.
    if (std::exchange(after_cr_, false) && byte == 0) return;
    after_cr_ = byte == '\r' && remote_[telnet::binary] != OptionState::yes;
    bytes[kept++] = static_cast<char>(byte);
}

std::size_t TelnetCodec::decode(char* bytes, std::size_t count, std::string& replies,
                                std::vector<ComPortNotice>& notices) {
    // kept never passes at, since no byte read yields more than one byte of data; this is what
    // makes decoding in place possible.
    std::size_t kept = 0;
    auto add_to_value = [&](unsigned char byte) {
        // A value past the limit is marked and later dropped whole, never delivered cut short. The
        // limit of 64 includes the command code.
        if (sub_value_.size() < longest_subnegotiation)
            sub_value_ += static_cast<char>(byte);
        else
            sub_too_long_ = true;
    };
    for (std::size_t at = 0; at < count;) {
        // A CR taken before binary transfer was agreed may still await its NUL, so the fast path
        // is left until take_data() has cleared after_cr_.
        if (step_ == Step::data && remote_[telnet::binary] == OptionState::yes && !after_cr_) {
            // Binary data up to the next IAC goes at once.
            const void* found = std::memchr(bytes + at, telnet::iac, count - at);
            std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) : count;
            // memmove, because the source and the destination may overlap.
            std::memmove(bytes + kept, bytes + at, end - at);
            kept += end - at;
            at = end;
            // When an IAC was found, at now points to it and the switch below handles it.
            if (!found) break;
        }
        const auto byte = static_cast<unsigned char>(bytes[at++]);
        switch (step_) {
        case Step::data:
            if (byte == telnet::iac)
                step_ = Step::command;
            else
                take_data(byte, bytes, kept);
            break;
        case Step::command:
            step_ = Step::data;
            if (byte == telnet::iac) {
                // A doubled IAC is one data byte 0xFF. It also shows that the CR before it had no
                // NUL, so a later NUL is real data.
                after_cr_ = false;
                bytes[kept++] = static_cast<char>(byte);
            } else if (byte >= telnet::will) {
                // What remains at or above WILL is 251 to 254, the four verbs; 255 was taken
                // above. The verb is kept in a member because the option may only come with the
                // next read.
                verb_ = byte;
                step_ = Step::option;
            } else if (byte == telnet::sb) {
                step_ = Step::sub_option;
            }
            // Any other command (NOP, GA, AYT...) carries nothing for a serial line.
            break;
        case Step::option:
            // The new state holds from the very next byte, even within the same buffer.
            negotiate(verb_, byte, replies);
            step_ = Step::data;
            break;
        case Step::sub_option:
            sub_option_ = byte;
            sub_value_.clear();
            sub_too_long_ = false;
            step_ = Step::sub_value;
            break;
        case Step::sub_value:
            if (byte == telnet::iac)
                step_ = Step::sub_iac;
            else
                add_to_value(byte);
            break;
        case Step::sub_iac:
            // Inside a value too, a doubled IAC stands for one byte 0xFF.
            if (byte == telnet::iac) {
                add_to_value(byte);
                step_ = Step::sub_value;
            } else if (byte == telnet::se) {
                // kept is the count of data bytes this call has produced so far, which places the
                // notice within them.
                end_subnegotiation(notices, kept);
                step_ = Step::data;
            } else {
                // Any other command cuts a malformed subnegotiation short: it
                // is dropped and the command taken as such.
                step_ = Step::command;
                // The byte is read again as a command: in IAC SB 44 1 IAC DO 0, the DO is
                // negotiated and the unfinished value is forgotten. at was just advanced, so it is
                // at least 1 even at the start of a read.
                --at;
            }
            break;
        }
    }
    return kept;
}

void TelnetCodec::encode(std::string_view data, std::string& out) const {
    // Until the server has agreed, want_yes counts as no binary transfer and the CR rule below
    // applies.
    if (local_[telnet::binary] == OptionState::yes) {
        append_doubled(data, out);
        return;
    }
    for (char c : data) {
        out += c;
        if (static_cast<unsigned char>(c) == telnet::iac) out += c;
        // CR LF goes out as CR NUL LF, so the data comes back unchanged once the receiver drops
        // the NUL.
        if (c == '\r') out += '\0';
    }
}

void TelnetCodec::com_port_command(unsigned char command, std::string_view value, std::string& out) {
    out += static_cast<char>(telnet::iac);
    out += static_cast<char>(telnet::sb);
    out += static_cast<char>(telnet::com_port);
    out += static_cast<char>(command);
    // Only the value is escaped; without that, a 0xFF in it followed by 240 would end the
    // subnegotiation early.
    append_doubled(value, out);
    out += static_cast<char>(telnet::iac);
    out += static_cast<char>(telnet::se);
}
