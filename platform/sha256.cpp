/*
 * Digests a stream piece by piece. add() first completes the block left over from earlier calls,
 * then hands the whole 64-byte blocks to compress() and keeps the remainder in pending_.
 * compress() sends them to one of two routines that work on the same eight-word state, so the
 * engine changes the speed and not the digest. hex() pads and finishes a copy, which leaves the
 * running state as it was. Between calls pending_size_ stays below 64 and total_ holds the count
 * of bytes added.
 */
#include "platform/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NAVETTE_SHA_EXTENSIONS 1
#endif

namespace {

constexpr std::array<std::uint32_t, 64> round_constants{
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> initial_state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must lie between 1 and 31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

std::uint32_t big_endian(const unsigned char* p) {
    // The casts come before the shifts because an unsigned char promotes to int, where a byte of
    // 0x80 or more shifted by 24 does not fit. The bytes 00 00 01 02 give 258.
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

void compress_plain(std::array<std::uint32_t, 8>& state, const unsigned char* block) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = big_endian(block + 4 * i);
    // Each further word mixes four earlier ones: w[16] comes from w[0], w[1], w[9] and w[14]. The
    // sums wrap modulo 2^32, as the algorithm wants.
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The rounds work on copies, since the state from before the block is added back at the end.
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                                 round_constants[static_cast<std::size_t>(i)] + w[i];
        const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The variables move down from h to a, so that each is read before it is overwritten; e
        // takes the old d before d takes c.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

#ifdef NAVETTE_SHA_EXTENSIONS
// Four rounds an instruction pair on the state held as ABEF and CDGH, the
// message schedule by sha256msg1/msg2: the FIPS 180-4 rounds, in the order
// the instructions take them.
__attribute__((target("sha,sse4.1,ssse3"))) void compress_processor(std::array<std::uint32_t, 8>& state,
                                                                   const unsigned char* blocks,
                                                                   std::size_t count) {
    // Each 32-bit word of the message is big-endian.
    const __m128i word_order = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
    // From the highest lane down, the shuffles above leave c d a b and e f g h. Joining their
    // halves gives a b e f here and c d g h below, the layout sha256rnds2 expects.
    __m128i abef = _mm_alignr_epi8(dcba, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, dcba, 0xF0);
    // The state stays in this layout from one block to the next; it is converted back once, after
    // the last.
    for (; count > 0; --count, blocks += 64) {
        const __m128i abef_before = abef;
        const __m128i cdgh_before = cdgh;
        __m128i words[4];
        // Sixteen groups of four rounds. words is a ring of the last four groups of the schedule,
        // and words[group % 4] is the oldest, replaced once the new group is made from it.
        for (std::size_t group = 0; group < 16; ++group) {
            __m128i w;
            if (group < 4) {
                w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * group)),
                                     word_order);
            } else {
                w = _mm_sha256msg1_epu32(words[group % 4], words[(group + 1) % 4]);
                // Adds the words seven places back: the last three of one group and the first of
                // the next. For group 4, which makes w[16] to w[19], these are w[9] to w[12].
                w = _mm_add_epi32(w, _mm_alignr_epi8(words[(group + 3) % 4], words[(group + 2) % 4], 4));
                w = _mm_sha256msg2_epu32(w, words[(group + 3) % 4]);
            }
            words[group % 4] = w;
            __m128i k = _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&round_constants[4 * group])));
            // One instruction does two rounds with the two low lanes of k, so the shuffle then
            // brings down the upper two. After two rounds the old a b e f serve as c d g h, which
            // is why the result goes into the other variable; after the second pair both names fit
            // again.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
            k = _mm_shuffle_epi32(k, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, k);
        }
        abef = _mm_add_epi32(abef, abef_before);
        cdgh = _mm_add_epi32(cdgh, cdgh_before);
    }
    // The inverse of the conversion at the top: the words return to state in the order a to h.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}
#endif

}  // namespace

bool Sha256::processor_engine_available() {
#ifdef NAVETTE_SHA_EXTENSIONS
    // Both are asked for because compress_processor also uses SSE4.1 blends.
    return __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1");
#else
    return false;
#endif
}

// The engine is not checked against the processor here: a caller that names Engine::processor must
// know that processor_engine_available() is true.
Sha256::Sha256(Engine engine) : engine_(engine), state_(initial_state) {}

// A count of 0 is allowed and leaves the state alone; add() relies on it for short pieces.
void Sha256::compress(const unsigned char* blocks, std::size_t count) {
#ifdef NAVETTE_SHA_EXTENSIONS
    if (engine_ == Engine::processor) {
        compress_processor(state_, blocks, count);
        return;
    }
#endif
    for (; count > 0; --count, blocks += 64) compress_plain(state_, blocks);
}

void Sha256::add(std::string_view bytes) {
    // An empty view may hold a null pointer, which must not reach memcpy.
    if (bytes.empty()) return;
    total_ += bytes.size();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    if (pending_size_ > 0) {
        // With 60 bytes pending and 10 arriving, 4 complete the block and 6 go on below.
        const std::size_t taken = std::min(size, pending_.size() - pending_size_);
        std::memcpy(pending_.data() + pending_size_, data, taken);
        pending_size_ += taken;
        data += taken;
        size -= taken;
        // Without this return the code below would set pending_size_ to 0 and lose the bytes just
        // gathered.
        if (pending_size_ < pending_.size()) return;
        compress(pending_.data(), 1);
        pending_size_ = 0;
    }
    // Whole blocks straight from the caller's bytes, without a copy.
    compress(data, size / 64);
    data += size / 64 * 64;
    size %= 64;
    std::memcpy(pending_.data(), data, size);
    pending_size_ = size;
}

std::string Sha256::hex() const {
    Sha256 last = *this;
    // The padding: a one bit, zeros up to 56 bytes modulo 64, the length in bits.
    const std::uint64_t bits = total_ * 8;
    // 72 bytes is the longest padding: with 56 pending, the length no longer fits in the block, so
    // 64 bytes of filling and 8 of length follow.
    unsigned char tail[72] = {0x80};
    // The 0x80 byte is counted in zeros. With 55 bytes pending it is 1, the 0x80 alone, and the
    // length ends that same block.
    const std::size_t zeros = (pending_size_ < 56 ? 56 : 120) - pending_size_;
    for (std::size_t i = 0; i < 8; ++i) tail[zeros + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    // The padding ends exactly on a block boundary, so this call compresses everything and
    // last.state_ is the digest.
    last.add({reinterpret_cast<const char*>(tail), zeros + 8});

    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (std::uint32_t word : last.state_)
        for (int shift = 28; shift >= 0; shift -= 4) text += digits[(word >> shift) & 0xf];
    return text;
}
