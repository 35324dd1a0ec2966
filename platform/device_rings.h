#pragma once
// The receive and transmit rings of a SerialDevice, with what its I/O thread
// records beside them (the receive errors, the modem lines) and the wake-ups
// the two sides owe each other. The program only takes from the receive ring
// and adds to the transmit ring; the I/O thread only adds to the receive ring
// and takes from the transmit ring, in place: the front it writes from and
// the room it reads into stay as they are while it works without the lock.
//
// Nobody is roused for every byte. The program waits (on Events) only for
// bytes in an empty receive ring, for room in a transmit ring short of it and
// for an empty transmit ring; the I/O thread stops reading at a full receive
// ring and sleeps at an empty transmit ring, and is roused (by the device's
// wake) only when these change.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>

#include "platform/byte_ring.h"
#include "platform/events.h"
#include "platform/serial_device.h"

class DeviceRings {
public:
    // When a writer waiting for room in the transmit ring is notified: as
    // soon as a full ring has any, or once a quarter of the ring is free (so
    // that it hands over a quarter at once rather than a little at each
    // write of the thread). Either way it is notified when the ring empties.
    enum class WriterWake { any_room, quarter_free };

    // wake rouses the device's I/O thread and never blocks.
    DeviceRings(Events& events, std::function<void()> wake, WriterWake writer_wake = WriterWake::any_room)
        : events_(events), wake_(std::move(wake)), writer_wake_(writer_wake) {}

    // Rings of these sizes, with no errors recorded; false, and no rings,
    // when memory is short.
    bool make(std::size_t receive_size, std::size_t transmit_size);
    void free();

    // The program's side; each takes the lock, none waits.
    std::size_t read(char* out, std::size_t max);  // rouses the thread when a full ring gets room
    std::size_t received() const;
    ReceiveErrors take_errors();                // and clears them
    std::size_t write(std::string_view bytes);  // rouses the thread when an empty ring gets bytes
    std::size_t transmit_room() const;
    // The transmit ring and what the device said lies beyond it (set_beyond),
    // read without the lock: it is asked once a line written.
    std::size_t pending() const { return pending_.load(std::memory_order_acquire); }
    ModemLines lines() const;

    // The I/O thread's side; each takes the lock and notifies Events after it.
    // Takes in count bytes read into the receive ring's back room.
    void commit_received(std::size_t count);
    void push_received(std::string_view bytes);
    // Records the lines as they are now; Events hears of it when they changed
    // or when changed already says something else did.
    void note_lines(ModemLines now, bool changed);

    class Held;
    // The lock, and through it the rings and records; it also guards what the
    // device keeps beside them.
    Held hold();

private:
    void note_pending();  // with the lock held

    Events& events_;
    const std::function<void()> wake_;
    const WriterWake writer_wake_;
    std::atomic<std::size_t> pending_ = 0;

    mutable std::mutex mutex_;  // guards what follows
    ByteRing receive_;
    ByteRing transmit_;
    ReceiveErrors errors_;
    ModemLines lines_;
    std::size_t beyond_ = 0;
};

class DeviceRings::Held {
public:
    ByteRing& receive() { return rings_.receive_; }
    // Read-only: the transmit ring changes through write, sent and clear, which keep pending() true.
    const ByteRing& transmit() const { return rings_.transmit_; }
    ReceiveErrors& errors() { return rings_.errors_; }
    ModemLines& lines() { return rings_.lines_; }

    // Drops count bytes the line took from the transmit ring's front; whether
    // a writer waits on what that changed (notify Events after the lock).
    bool sent(std::size_t count);
    // Empties both rings.
    void clear();
    // Replaces a ring smaller than size by an empty one of that size, where
    // memory allows.
    void enlarge(std::size_t size);
    // Bytes taken from the transmit ring that are not on the line yet (a
    // driver's output queue), counted in pending().
    void set_beyond(std::size_t count);

private:
    friend class DeviceRings;
    explicit Held(DeviceRings& rings) : rings_(rings), lock_(rings.mutex_) {}

    DeviceRings& rings_;
    std::lock_guard<std::mutex> lock_;
};

inline DeviceRings::Held DeviceRings::hold() { return Held{*this}; }
