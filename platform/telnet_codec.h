#pragma once
// The telnet layer of a network serial port: the bytes of the connection in
// both directions, the option negotiation, and the subnegotiations of the
// com-port option taken out of the data stream. Pure: it neither reads nor
// writes a socket, so a read that ends anywhere (inside an IAC, inside a
// subnegotiation) is carried on by the next one.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace telnet {
inline constexpr unsigned char iac = 255;
inline constexpr unsigned char dont = 254;
inline constexpr unsigned char do_ = 253;
inline constexpr unsigned char wont = 252;
inline constexpr unsigned char will = 251;
inline constexpr unsigned char sb = 250;
inline constexpr unsigned char se = 240;

inline constexpr unsigned char binary = 0;
inline constexpr unsigned char echo = 1;
inline constexpr unsigned char suppress_go_ahead = 3;
inline constexpr unsigned char com_port = 44;
}  // namespace telnet

// One side of an option (RFC 1143): on, off, or asked and not answered yet.
enum class OptionState { no, yes, want_yes, want_no };

// A com-port subnegotiation from the server: its command code and its value,
// IAC doubling undone, and where it came in the data of its read.
struct ComPortNotice {
    unsigned char command = 0;
    std::string value;
    std::size_t data_before = 0;  // data bytes of the same read that came before it
    friend bool operator==(const ComPortNotice&, const ComPortNotice&) = default;
};

class TelnetCodec {
public:
    // With com_port, the client offers the com-port option; without, it speaks
    // plain telnet with binary transfer.
    explicit TelnetCodec(bool com_port);

    // The client's side of the negotiation, sent before any data: it offers
    // and asks for binary transfer and the suppressed go-ahead, and offers the
    // com-port option.
    std::string opening();

    // Takes count bytes from the server in place: the data they hold is moved
    // to the front of bytes and its length returned. What the negotiation
    // answers is appended to replies; com-port subnegotiations to notices.
    std::size_t decode(char* bytes, std::size_t count, std::string& replies, std::vector<ComPortNotice>& notices);

    // Appends data for the server: every 0xFF doubled, and a CR followed by
    // NUL while the client has no binary transfer.
    void encode(std::string_view data, std::string& out) const;

    // Appends IAC SB COM-PORT command value IAC SE, 0xFF in the value doubled.
    static void com_port_command(unsigned char command, std::string_view value, std::string& out);

    OptionState local(unsigned char option) const { return local_[option]; }
    OptionState remote(unsigned char option) const { return remote_[option]; }

private:
    enum class Step { data, command, option, sub_option, sub_value, sub_iac };

    void negotiate(unsigned char verb, unsigned char option, std::string& replies);
    void end_subnegotiation(std::vector<ComPortNotice>& notices, std::size_t data_before);
    void take_data(unsigned char byte, char* bytes, std::size_t& kept);
    bool wanted_local(unsigned char option) const;
    bool wanted_remote(unsigned char option) const;
    void answer(unsigned char verb, unsigned char option, std::string& replies);

    bool com_port_;
    std::array<OptionState, 256> local_{};
    std::array<OptionState, 256> remote_{};
    // Answers given to one option: a peer that keeps asking stops being answered.
    std::array<std::uint8_t, 256> answers_{};

    Step step_ = Step::data;
    unsigned char verb_ = 0;
    unsigned char sub_option_ = 0;
    std::string sub_value_;
    bool sub_too_long_ = false;
    // A CR came from a server without binary transfer: a NUL after it is padding.
    bool after_cr_ = false;
};
