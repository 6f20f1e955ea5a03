/*
 * Checks that ids and tokens have fixed lengths, use letters and digits alone and do not repeat,
 * and that a token passes only against its own full hash.
 */
#include "collection/tokens.h"

#include <gtest/gtest.h>

#include <set>

namespace ttafel::collection {
namespace {

TEST(Tokens, IdsAndTokensAreRandomLettersAndDigits) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string id = newid(), token = newtoken();
        EXPECT_EQ(id.size(), 16u);
        EXPECT_EQ(token.size(), 43u);
        for (char c : id + token) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
        seen.insert(id);
        seen.insert(token);
    }
    // Two strings go in per round, so 200 entries after 100 rounds mean that nothing repeated.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Tokens, OnlyTheHashIsKeptAndCompared) {
    EXPECT_EQ(hashtoken("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string token = newtoken();
    const std::string hash = hashtoken(token);
    EXPECT_TRUE(sametoken(token, hash));
    EXPECT_FALSE(sametoken(token + "x", hash));
    EXPECT_FALSE(sametoken("", hash));
    // A hash one character short must fail as well.
    EXPECT_FALSE(sametoken(token, hash.substr(1)));
    EXPECT_FALSE(sametoken(token, ""));
}

}  // namespace
}  // namespace ttafel::collection
