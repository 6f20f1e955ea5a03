/*
 * Makes and checks form tokens without storing any: a token carries its own time in clear, and the
 * check computes the code again from that time, the caller's purpose and subject, and the secret.
 * Making and checking must therefore be given the same purpose and subject, and a changed secret
 * ends every token made before.
 */
#include "web/form_guard.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>

namespace ttafel::web {

std::string FormGuard::mac(std::string_view purpose, std::string_view subject, std::int64_t made) const {
    // The parts apart by a byte none of them holds, so that no two lists of
    // parts give one message.
    std::string message(purpose);
    message.append(1, '\0').append(subject).append(1, '\0').append(std::to_string(made));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0x3f becomes "3f", so SHA-256's 32 bytes give 64 digits.
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::string FormGuard::token(std::string_view purpose, std::string_view subject, std::int64_t now) const {
    return std::to_string(now) + "." + mac(purpose, subject, now);
}

bool FormGuard::valid(std::string_view token, std::string_view purpose, std::string_view subject,
                      std::int64_t now) const {
    const std::size_t dot = token.find('.');
    if (dot == std::string_view::npos) return false;
    std::int64_t made = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + dot, made);
    // The whole text before the dot must be a number; "12x" stops early and is refused.
    if (error != std::errc() || end != token.data() + dot) return false;
    // A token made at 1000 is accepted up to and including 87400, which is 1000 plus 86400.
    if (made > now + 60 || now - made > kLifetimeSeconds) return false;  // a minute for clocks apart
    const std::string expected = mac(purpose, subject, made);
    const std::string_view given = token.substr(dot + 1);
    // CRYPTO_memcmp takes the same time wherever the bytes differ, and needs both sides equally
    // long, hence the size test first.
    return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

}  // namespace ttafel::web
