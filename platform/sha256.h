#pragma once
// SHA-256 (FIPS 180-4) fed as the data streams, so that a transfer of any size
// is digested in one pass with a fixed 64-byte buffer.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class Sha256 {
public:
    // How the blocks are compressed: the processor's SHA instructions where it
    // has them (x86's SHA extensions, several times faster), otherwise plain code.
    enum class Engine { plain, processor };
    static bool processor_engine_available();

    explicit Sha256(Engine engine = processor_engine_available() ? Engine::processor : Engine::plain);
    void add(std::string_view bytes);
    // The digest of everything added, as 64 lower-case hex digits. The object
    // stays usable: more bytes may be added and the digest asked again.
    std::string hex() const;

private:
    void compress(const unsigned char* blocks, std::size_t count);

    Engine engine_;
    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> pending_{};
    std::size_t pending_size_ = 0;
    std::uint64_t total_ = 0;
};
