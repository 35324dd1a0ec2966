#pragma once
// A device server on 127.0.0.1 for the network device's tests: it listens on
// a free port, takes one client and plays an RFC 2217 server (or a raw TCP
// one) as its Behaviour says, on a thread of its own, keeping what the client
// sent. Stopped and joined by its destructor.
//
//   TelnetPeer server{{.modem_state = 0xb0}};
//   ScopedEnv com1("NAVETTE_COM1", server.name());   // rfc2217://127.0.0.1:PORT
//   ... the program opens and writes ...
//   server.wait_for_data(5);  server.data();  server.commands();
//   server.send_data("N10\r");  server.notify_modem(0x00);  server.drop();
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "platform/telnet_codec.h"

class TelnetPeer {
public:
    struct Behaviour {
        bool telnet = true;           // false: raw TCP, nothing but the bytes
        bool take_com_port = true;    // DO COM-PORT, or DONT
        bool negotiate = true;        // false: accepts and stays silent
        bool close_at_once = false;   // says "Port already in use" and closes
        bool answer_settings = true;  // answers the line's four parameters
        int parity_answer = -1;       // the parity it answers; -1: the one asked
        int modem_state = -1;         // reported when the mask is set; -1: never
        // Sent with the purge's answer, just before it and just after it.
        std::string before_purge = {};
        std::string after_purge = {};
    };

    explicit TelnetPeer(Behaviour behaviour);
    ~TelnetPeer();
    TelnetPeer(const TelnetPeer&) = delete;
    TelnetPeer& operator=(const TelnetPeer&) = delete;

    unsigned port() const { return port_; }
    std::string name() const;

    // The client's data, IAC doubling undone, and its com-port commands.
    std::string data() const;
    std::vector<ComPortNotice> commands() const;
    // The client's first bytes as they came, up to its first data byte.
    std::string opening() const;
    // Until count data bytes came, or a few seconds passed; true when they came.
    bool wait_for_data(std::size_t count) const;
    // Until the client closed its side.
    bool wait_for_close() const;

    // Data for the client, 0xFF doubled on an rfc2217:// port.
    void send_data(std::string_view bytes);
    // Bytes as they go on the connection.
    void send_raw(std::string_view bytes);
    void notify_modem(unsigned char state);
    // The connection ends as a stopped server ends it.
    void drop();

private:
    void serve();
    void on_commands(const std::vector<ComPortNotice>& commands);

    Behaviour behaviour_;
    Socket listener_ = no_socket;
    unsigned port_ = 0;
    Socket client_ = no_socket;
    SocketWake stop_;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    TelnetCodec reader_{true};
    std::string data_;
    std::string opening_;
    std::vector<ComPortNotice> commands_;
    bool closed_ = false;
};
