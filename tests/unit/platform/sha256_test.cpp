/*
 * Compares SHA-256 digests with known values, across the engines this machine can run and across
 * different ways of cutting the message. digest_of hashes a whole message in one call and gives
 * the reference that the piecewise tests compare against.
 */
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Vector {
    const char* what;
    // A std::string rather than a C string, because the message of every byte value begins with a
    // zero byte.
    std::string message;
    const char* digest;
};

std::string digest_of(std::string_view bytes, Sha256::Engine engine = Sha256::Engine::plain) {
    Sha256 sha(engine);
    sha.add(bytes);
    return sha.hex();
}

// The engines this machine can run: plain code always, the processor's
// instructions where it has them.
std::vector<Sha256::Engine> engines() {
    // Plain comes first and the processor engine, if present, last; a test below takes back() to
    // get the fastest path available.
    std::vector<Sha256::Engine> all{Sha256::Engine::plain};
    if (Sha256::processor_engine_available()) all.push_back(Sha256::Engine::processor);
    return all;
}

// The FIPS 180-4 examples and the lengths around the padding's edges (55 and
// 56 bytes need one and two final blocks), checked against sha256sum.
TEST(Sha256, MatchesTheKnownDigests) {
    const Vector vectors[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"55 bytes", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {"56 bytes", std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {"64 bytes", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {"a million a", std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"every byte value", [] {
             std::string all;
             for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
             return all;
         }(),
         "40aff2e9d2d8922e47afd4648e6967497158785fbd1da870e7110266bf944880"},
    };
    for (Sha256::Engine engine : engines()) {
        for (const Vector& v : vectors) {
            SCOPED_TRACE(v.what);
            SCOPED_TRACE(engine == Sha256::Engine::plain ? "plain" : "processor");
            EXPECT_EQ(digest_of(v.message, engine), v.digest);
        }
    }
}

// The data comes in pieces of any size, as a transfer delivers it.
TEST(Sha256, GivesTheSameDigestWhateverThePieces) {
    std::string message;
    // The step 7 is odd, so values repeat only after 256 bytes and four neighbouring 64-byte
    // blocks all differ; a lost or swapped block would show.
    for (int i = 0; i < 1000; ++i) message += static_cast<char>(i * 7 + 3);
    const std::string whole = digest_of(message);
    // Sizes just below, at and above the 64-byte block test the buffering of partial blocks.
    for (std::size_t piece : {1u, 3u, 63u, 64u, 65u, 127u, 500u}) {
        SCOPED_TRACE(piece);
        // whole came from the plain engine, so where the processor engine exists this compares the
        // two as well.
        Sha256 sha(engines().back());
        for (std::size_t at = 0; at < message.size(); at += piece) sha.add(std::string_view(message).substr(at, piece));
        EXPECT_EQ(sha.hex(), whole);
    }
}

TEST(Sha256, StaysUsableAfterTheDigestIsAsked) {
    Sha256 sha;
    sha.add("ab");
    // hex() must leave the running state alone: if the final padding stayed in it, adding "c"
    // would not give the digest of "abc".
    EXPECT_EQ(sha.hex(), digest_of("ab"));
    sha.add("c");
    EXPECT_EQ(sha.hex(), digest_of("abc"));
}

}  // namespace
