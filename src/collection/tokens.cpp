#include "collection/tokens.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstddef>
#include <stdexcept>

namespace ttafel::collection {

namespace {

constexpr std::string_view kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// `bytes` random bytes in unpadded base64url.
std::string randomtext(std::size_t bytes) {
    std::string random(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(random.data()), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("the random number generator failed");
    std::string out;
    unsigned bits = 0;
    int held = 0;
    for (unsigned char byte : random) {
        bits = (bits << 8) | byte;
        held += 8;
        while (held >= 6) {
            held -= 6;
            out += kUrlSafe[(bits >> held) & 63];
        }
    }
    if (held > 0) out += kUrlSafe[(bits << (6 - held)) & 63];
    return out;
}

}  // namespace

std::string newid() { return randomtext(12); }

std::string newtoken() { return randomtext(32); }

std::string hashtoken(std::string_view token) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest.data());
    constexpr std::string_view hex = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : digest) {
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

bool sametoken(std::string_view token, std::string_view storedhash) {
    const std::string hash = hashtoken(token);
    return storedhash.size() == hash.size() && CRYPTO_memcmp(hash.data(), storedhash.data(), hash.size()) == 0;
}

}  // namespace ttafel::collection
