#pragma once
// A fixed-size byte ring: the receive and transmit buffers of a serial device.
// Bytes go in and out in blocks. Not synchronised: the device that owns it
// guards it.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <string_view>

class ByteRing {
public:
    ByteRing() = default;
    // Leaves the ring without storage when memory is short; see allocated().
    explicit ByteRing(std::size_t capacity)
        : bytes_(new (std::nothrow) char[capacity]), capacity_(bytes_ ? capacity : 0) {}

    bool allocated() const { return bytes_ != nullptr; }
    std::size_t capacity() const { return capacity_; }
    std::size_t size() const { return size_; }
    std::size_t room() const { return capacity_ - size_; }
    bool empty() const { return size_ == 0; }
    bool full() const { return size_ == capacity_; }

    // Appends as many bytes as there is room for; returns how many.
    std::size_t push(std::string_view bytes) {
        std::size_t count = std::min(bytes.size(), room());
        for (std::size_t done = 0; done < count;) {
            std::size_t tail = (head_ + size_) % capacity_;
            std::size_t run = std::min(count - done, capacity_ - tail);
            std::copy_n(bytes.data() + done, run, bytes_.get() + tail);
            size_ += run;
            done += run;
        }
        return count;
    }

    // Takes up to max bytes from the front into out; returns how many.
    std::size_t pop(char* out, std::size_t max) {
        std::size_t count = peek(out, max);
        drop(count);
        return count;
    }

    // Copies up to max bytes from the front without taking them.
    std::size_t peek(char* out, std::size_t max) const {
        std::size_t count = std::min(max, size_);
        for (std::size_t done = 0; done < count;) {
            std::size_t at = (head_ + done) % capacity_;
            std::size_t run = std::min(count - done, capacity_ - at);
            std::copy_n(bytes_.get() + at, run, out + done);
            done += run;
        }
        return count;
    }

    // The bytes at the front that lie in one piece, without taking them: valid
    // until the ring is dropped from or pushed to past them.
    std::string_view front() const {
        return {bytes_.get() + head_, std::min(size_, capacity_ - head_)};
    }

    // The room behind the last byte that lies in one piece, to be filled in
    // place and then taken in with commit(): valid until the ring is pushed to.
    std::pair<char*, std::size_t> back_room() {
        if (capacity_ == 0) return {nullptr, 0};
        std::size_t tail = (head_ + size_) % capacity_;
        return {bytes_.get() + tail, std::min(room(), capacity_ - tail)};
    }
    void commit(std::size_t count) { size_ += std::min(count, room()); }

    void drop(std::size_t count) {
        count = std::min(count, size_);
        if (count == 0) return;
        head_ = (head_ + count) % capacity_;
        size_ -= count;
    }

    void clear() { head_ = size_ = 0; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};
