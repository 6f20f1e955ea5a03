/*
 * Pins the codes for Alt with a letter and checks that the reverse lookup undoes them, giving 0
 * for codes just outside each run of letters.
 */
#include "platform/key_codes.h"

#include <gtest/gtest.h>

namespace ttafel::keys {
namespace {

TEST(KeyCodes, AltLetterCodesFollowTheKeyboardRows) {
    EXPECT_EQ(altletter('Q'), 16);
    EXPECT_EQ(altletter('P'), 25);
    EXPECT_EQ(altletter('A'), 30);
    EXPECT_EQ(altletter('L'), 38);
    EXPECT_EQ(altletter('Z'), 44);
    EXPECT_EQ(altletter('m'), 50);
    for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(letterofalt(altletter(c)), c) << c;
    for (int code : {15, 26, 29, 39, 43, 51, kAlt0}) EXPECT_EQ(letterofalt(code), 0) << code;
}

}  // namespace
}  // namespace ttafel::keys
