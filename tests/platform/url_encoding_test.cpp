// URL-encoded text decoded: a path keeps its '+', a query's is a blank.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/url_encoding.h"

namespace ttafel {
namespace {

TEST(UrlEncoding, DecodesEscapesAndBlanks) {
    EXPECT_EQ(urldecode("%41+b%c3%A9"), "A b\xC3\xA9");
    EXPECT_EQ(urldecode("/s/a+b%2Fc", false), "/s/a+b/c");
    EXPECT_EQ(urldecode("100%"), "100%");   // no digits after it
    EXPECT_EQ(urldecode("%4"), "%4");
    EXPECT_EQ(urldecode("%zz%4g"), "%zz%4g");
}

TEST(UrlEncoding, SplitsPairsInTheirOrder) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(urlencodedpairs("a=1&&b&c=%3D=&a=2"), (Pairs{{"a", "1"}, {"b", ""}, {"c", "=="}, {"a", "2"}}));
    EXPECT_EQ(urlencodedpairs(""), Pairs{});
}

}  // namespace
}  // namespace ttafel
