/*
 * Checks that a token is accepted with the form, submission and secret it was made for until its
 * lifetime ends, and refused when one of these, the time or the token's own text does not fit.
 */
#include "web/form_guard.h"

#include <gtest/gtest.h>

namespace ttafel::web {
namespace {

TEST(FormGuard, ATokenFitsOnlyItsFormItsSubmissionAndItsSecretForADay) {
    const FormGuard guard("secret"), other("another secret");
    constexpr std::int64_t kMade = 1'800'000'000;
    const std::string token = guard.token("delete", "AbC123", kMade);
    EXPECT_TRUE(guard.valid(token, "delete", "AbC123", kMade));
    // The last second of the lifetime still counts; one second more, tested below, does not.
    EXPECT_TRUE(guard.valid(token, "delete", "AbC123", kMade + FormGuard::kLifetimeSeconds));

    EXPECT_FALSE(guard.valid(token, "replace", "AbC123", kMade));
    EXPECT_FALSE(guard.valid(token, "delete", "AbC124", kMade));
    EXPECT_FALSE(other.valid(token, "delete", "AbC123", kMade));
    EXPECT_FALSE(guard.valid(token, "delete", "AbC123", kMade + FormGuard::kLifetimeSeconds + 1));
    EXPECT_FALSE(guard.valid(token, "delete", "AbC123", kMade - 3600));  // made in the future
    // Parts that run together are still told apart.
    EXPECT_FALSE(guard.valid(guard.token("del", "eteAbC123", kMade), "delete", "AbC123", kMade));

    // The last character is swapped for one that it surely is not. later moves the time before the
    // dot by one second and keeps the rest, so the rest has to depend on that time.
    std::string altered = token;
    altered.back() = altered.back() == '0' ? '1' : '0';
    const std::string later = std::to_string(kMade + 1) + token.substr(token.find('.'));
    for (const std::string& bad : {altered, later, std::string(), std::string("abc"), std::to_string(kMade) + ".",
                                   std::string("x.") + token.substr(token.find('.') + 1), token + "0"})
        EXPECT_FALSE(guard.valid(bad, "delete", "AbC123", kMade)) << bad;
}

}  // namespace
}  // namespace ttafel::web
