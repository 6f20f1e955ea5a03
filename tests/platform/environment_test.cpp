/*
 * Builds environments from an envp array or by set, and checks what lookups give and which path
 * blockpath takes from them.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include "platform/handoff.h"

namespace ttafel::platform {
namespace {

TEST(Environment, GivesTheVariablesAsGetenvWouldAndNamesTheBlockFromThem) {
    // Of two entries with one name the first wins, and an entry without an equals sign defines
    // nothing.
    const char* const envp[] = {"VELMORA_BLOCK=/data/velmora.blk", "EMPTY=", "VELMORA_BLOCK=/other", "NOEQUALS",
                                nullptr};
    const Environment given(envp);
    EXPECT_EQ(given.value("VELMORA_BLOCK"), "/data/velmora.blk");
    EXPECT_EQ(given.value("EMPTY"), "");
    EXPECT_FALSE(given.value("NOEQUALS"));
    EXPECT_FALSE(given.value("SOURCE_DATE_EPOCH"));
    EXPECT_EQ(blockpath(given), "/data/velmora.blk");

    Environment none;
    EXPECT_EQ(blockpath(none), "velmora.blk");
    // An empty value counts like a missing one, so the default name stays.
    none.set("VELMORA_BLOCK", "");
    EXPECT_EQ(blockpath(none), "velmora.blk");
}

}  // namespace
}  // namespace ttafel::platform
