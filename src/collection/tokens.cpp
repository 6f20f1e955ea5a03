#include "collection/tokens.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstddef>
#include <stdexcept>

namespace ttafel::collection {

namespace {

// Letters and digits only: an id or token is safe in a URL, a file name and
// a command line, where one that began with '-' would be taken for an option.
constexpr std::string_view kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// `length` random characters of kCharacters, each equally likely: random
// bytes beyond the last whole multiple of 62 are drawn again.
std::string randomtext(std::size_t length) {
    constexpr unsigned kTaken = 256 / kCharacters.size() * kCharacters.size();
    std::string out;
    unsigned char random[64];
    while (out.size() < length) {
        if (RAND_bytes(random, sizeof random) != 1) throw std::runtime_error("the random number generator failed");
        for (unsigned char byte : random)
            if (byte < kTaken && out.size() < length) out += kCharacters[byte % kCharacters.size()];
    }
    return out;
}

}  // namespace

std::string newid() { return randomtext(16); }

std::string newtoken() { return randomtext(43); }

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
