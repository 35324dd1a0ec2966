/*
 * Moves bytes between the program and the I/O thread through two rings under one mutex. Methods
 * that may have to rouse the other side note the ring's state before changing it, and call wake_
 * or notify only once the lock is released, so the side roused does not run into a lock still
 * held. The methods of Held run inside a lock the caller already holds, so sent returns whether to
 * notify instead of doing it. Changes to the transmit ring end in note_pending, which keeps the
 * lock-free count in step.
 */
#include "platform/device_rings.h"

#include <algorithm>
#include <utility>

bool DeviceRings::make(std::size_t receive_size, std::size_t transmit_size) {
    std::lock_guard lock(mutex_);
    receive_ = ByteRing{receive_size};
    transmit_ = ByteRing{transmit_size};
    errors_ = {};
    const bool made = receive_.allocated() && transmit_.allocated();
    // Both rings or neither: when one allocation fails, the other ring is given back too.
    if (!made) {
        receive_ = ByteRing{};
        transmit_ = ByteRing{};
    }
    note_pending();
    return made;
}

void DeviceRings::free() {
    std::lock_guard lock(mutex_);
    receive_ = ByteRing{};
    transmit_ = ByteRing{};
    note_pending();
}

std::size_t DeviceRings::read(char* out, std::size_t max) {
    bool was_full;
    std::size_t count;
    {
        std::lock_guard lock(mutex_);
        // Must be read before pop, which may end the fullness it asks about.
        was_full = receive_.full();
        count = receive_.pop(out, max);
    }
    // A full ring stopped the thread from reading the device: room again.
    if (was_full && count > 0) wake_();
    return count;
}

std::size_t DeviceRings::received() const {
    std::lock_guard lock(mutex_);
    return receive_.size();
}

ReceiveErrors DeviceRings::take_errors() {
    std::lock_guard lock(mutex_);
    return std::exchange(errors_, {});
}

std::size_t DeviceRings::write(std::string_view bytes) {
    bool was_empty;
    std::size_t count;
    {
        std::lock_guard lock(mutex_);
        was_empty = transmit_.empty();
        count = transmit_.push(bytes);
        note_pending();
    }
    if (was_empty && count > 0) wake_();
    return count;
}

std::size_t DeviceRings::transmit_room() const {
    std::lock_guard lock(mutex_);
    return transmit_.room();
}

ModemLines DeviceRings::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

void DeviceRings::commit_received(std::size_t count) {
    bool was_empty;
    {
        std::lock_guard lock(mutex_);
        was_empty = receive_.empty();
        receive_.commit(count);
    }
    // The program waits only for a ring that was empty.
    if (was_empty) events_.notify();
}

void DeviceRings::push_received(std::string_view bytes) {
    bool was_empty;
    {
        std::lock_guard lock(mutex_);
        was_empty = receive_.empty();
        receive_.push(bytes);
    }
    if (was_empty) events_.notify();
}

void DeviceRings::note_lines(ModemLines now, bool changed) {
    {
        std::lock_guard lock(mutex_);
        // Compared before lines_ is overwritten, or no change would ever be seen.
        changed = changed || lines_ != now;
        lines_ = now;
    }
    if (changed) events_.notify();
}

// The release store pairs with the acquire load in pending().
void DeviceRings::note_pending() { pending_.store(transmit_.size() + beyond_, std::memory_order_release); }

bool DeviceRings::Held::sent(std::size_t count) {
    ByteRing& transmit = rings_.transmit_;
    bool waited_on;
    if (rings_.writer_wake_ == WriterWake::any_room) {
        waited_on = transmit.full();
        transmit.drop(count);
    } else {
        // At least 1, since a capacity below 4 would give a quarter of 0 and room could never be
        // short of it.
        const std::size_t quarter = std::max<std::size_t>(1, transmit.capacity() / 4);
        const bool was_short = transmit.room() < quarter;
        transmit.drop(count);
        // True only for the drop that crosses the mark: with a quarter of 1024, room going from
        // 1000 to 1100 notifies, from 1100 to 1200 does not.
        waited_on = was_short && transmit.room() >= quarter;
    }
    rings_.note_pending();
    return waited_on || transmit.empty();
}

void DeviceRings::Held::clear() {
    rings_.receive_.clear();
    rings_.transmit_.clear();
    rings_.note_pending();
}

void DeviceRings::Held::enlarge(std::size_t size) {
    for (ByteRing* ring : {&rings_.receive_, &rings_.transmit_}) {
        if (ring->capacity() >= size) continue;
        // Allocated before the old ring is let go, so a failure leaves that ring and its bytes in
        // place.
        ByteRing larger{size};
        if (larger.allocated()) *ring = std::move(larger);
    }
    rings_.note_pending();
}

void DeviceRings::Held::set_beyond(std::size_t count) {
    rings_.beyond_ = count;
    rings_.note_pending();
}
