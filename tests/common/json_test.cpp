#include <gtest/gtest.h>

#include "common/json.hpp"

using namespace quill;

namespace {

TEST(ParseJson, ReportsEveryDuplicateWithItsPath) {
    auto parsed = parse_json(R"({"a":1,"b":{"c":[{"d":1,"d":2}],"c":3},"a":4})");
    ASSERT_TRUE(parsed) << parsed.error().message;
    ASSERT_EQ(parsed->duplicates.size(), 3u);
    EXPECT_EQ(parsed->duplicates[0], (JsonPath{"b", "c", "0", "d"}));
    EXPECT_EQ(parsed->duplicates[1], (JsonPath{"b", "c"}));
    EXPECT_EQ(parsed->duplicates[2], (JsonPath{"a"}));
    EXPECT_EQ(parsed->value["a"], 4);  // the last value stands
    EXPECT_EQ(describe_duplicate(parsed->duplicates[0]), "duplicate field `d` at b.c.0");
}

TEST(ParseJson, StrictParsingAndSyntaxErrors) {
    EXPECT_TRUE(parse_json_strict(R"({"x":[{"y":1},{"y":2}]})"));  // same name in sibling objects is fine
    EXPECT_EQ(parse_json_strict(R"({"x":1,"x":1})").error().message, "duplicate field `x`");
    auto broken = parse_json("{\"x\":");
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().message.find("parse error"), std::string::npos) << broken.error().message;
    EXPECT_TRUE(parse_json_strict("[1,2,3]"));
}

TEST(ParseJson, KeepsMemberOrder) {
    EXPECT_EQ(parse_json_strict(R"({"z":1,"a":2})").value().dump(), R"({"z":1,"a":2})");
}

}  // namespace
