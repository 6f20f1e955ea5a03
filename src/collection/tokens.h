#pragma once
// The secrets of the collection: a submission's public id and the token that
// lets its holder replace or remove it. Both come from OpenSSL's random
// generator; only a hash of the token is stored.
#include <string>
#include <string_view>

namespace ttafel::collection {

// Each throws std::runtime_error in the unheard-of case that the system has
// no randomness to give.
// A new submission id: 16 letters and digits (95 random bits).
std::string newid();
// A new token: 43 letters and digits (256 random bits).
std::string newtoken();
// The token's SHA-256, in 64 lower-case hex digits.
std::string hashtoken(std::string_view token);
// Whether the token's hash is `storedhash`, in a time that does not depend
// on where they differ.
bool sametoken(std::string_view token, std::string_view storedhash);

}  // namespace ttafel::collection
