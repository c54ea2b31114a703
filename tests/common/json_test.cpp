/*
 * Exercises the JSON parser on text built in the tests: duplicate fields, syntax errors, size
 * bounds, error wording and member order. parse_json accepts duplicates and reports them beside
 * the value, while parse_json_strict turns one into an error. The bounds and the wording are
 * checked on parse_sorted_json too, so both forms must refuse the same texts.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"

using namespace quill;

namespace {

TEST(ParseJson, ReportsEveryDuplicateWithItsPath) {
    auto parsed = parse_json(R"({"a":1,"b":{"c":[{"d":1,"d":2}],"c":3},"a":4})");
    ASSERT_TRUE(parsed) << parsed.error().message;
    ASSERT_EQ(parsed->duplicates.size(), 3u);
    // Duplicates come in the order the repeats are read: the inner d first, then the second c,
    // then the closing a. An array index is a step of the path, here "0".
    EXPECT_EQ(parsed->duplicates[0], (JsonPath{"b", "c", "0", "d"}));
    EXPECT_EQ(parsed->duplicates[1], (JsonPath{"b", "c"}));
    EXPECT_EQ(parsed->duplicates[2], (JsonPath{"a"}));
    EXPECT_EQ(parsed->value["a"], 4);  // the last value stands
    // The last step is named as the field and the steps before it as the place; a top-level field
    // has no place, so its text ends after the name.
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

// Each open bracket costs a frame and each value a node: a document past the bounds is refused
// as it is read, in both forms of the parse.
TEST(ParseJson, DepthAndValueCountAreBounded) {
    const auto arrays = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const auto objects = [](std::size_t depth) {
        // The innermost {} is a level itself, so the loop opens depth - 1 objects: objects(3) is
        // {"a":{"a":{}}}.
        std::string text;
        for (std::size_t i = 1; i < depth; ++i) text += R"({"a":)";
        return text + "{}" + std::string(depth - 1, '}');
    };
    const auto values = [](std::size_t count) {
        // The outer array counts as a value, so it holds count - 1 zeros: values(3) is [0,0].
        std::string text = "[";
        for (std::size_t i = 1; i < count; ++i) text += i == 1 ? "0" : ",0";
        return text + "]";
    };
    struct Case {
        std::string name;
        std::string text;
        JsonLimits limits;
        std::optional<std::string> error;  // nullopt: parses
    };
    // The unclosed megabyte must fail on depth, not on its missing ends, which shows that reading
    // stops at the bound. In the last case the outer array and its three empty members make 4
    // values against a limit of 3.
    const std::vector<Case> cases{
        {"64 arrays deep", arrays(64), {}, std::nullopt},
        {"64 objects deep", objects(64), {}, std::nullopt},
        {"65 arrays deep", arrays(65), {}, "the JSON document nests deeper than 64 levels"},
        {"65 objects deep", objects(65), {}, "the JSON document nests deeper than 64 levels"},
        {"a megabyte of open brackets", std::string(1 << 20, '['), {}, "the JSON document nests deeper than 64 levels"},
        {"values up to the count", values(10), {.max_depth = 64, .max_values = 10}, std::nullopt},
        {"one value more", values(11), {.max_depth = 64, .max_values = 10}, "the JSON document holds more than 10 values"},
        {"empty containers count", "[[],{},[]]", {.max_depth = 64, .max_values = 3}, "the JSON document holds more than 3 values"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto ordered = parse_json(c.text, c.limits);
        const auto sorted = parse_sorted_json(c.text, c.limits);
        EXPECT_EQ(ordered.has_value(), !c.error.has_value());
        EXPECT_EQ(sorted.has_value(), !c.error.has_value());
        // Messages are read only when both parses failed; a wrong outcome is already reported
        // above.
        if (c.error && !ordered && !sorted) {
            EXPECT_EQ(ordered.error().message, *c.error);
            EXPECT_EQ(sorted.error().message, *c.error);
        }
    }
}

// The text may be a page call's arguments or a stored value: a password must not reach the error.
TEST(ParseJson, ErrorsNeverQuoteTheText) {
    // Each text breaks at or after the secret in its own way: a stray word, a bare word as a
    // value, an unclosed string, an overflowing number run into a word, and a raw control
    // character.
    for (const char* text : {R"({"password": "hunter2-secret" oops})", R"({"password": hunter2-secret})", "[\"hunter2-secret",
                             R"({"password": 1e99999hunter2-secret})", "{\"hunter2-secret\": \"\x01\"}"}) {
        SCOPED_TRACE(text);
        const auto ordered = parse_json(text);
        const auto sorted = parse_sorted_json(text);
        ASSERT_FALSE(ordered);
        ASSERT_FALSE(sorted);
        // The library's exception id stays at the front, so the kind of error can still be told
        // without the text.
        EXPECT_TRUE(ordered.error().message.starts_with("[json.exception.")) << ordered.error().message;
        EXPECT_EQ(ordered.error().message.find("hunter2"), std::string::npos) << ordered.error().message;
        EXPECT_EQ(sorted.error().message.find("hunter2"), std::string::npos) << sorted.error().message;
    }
}

TEST(ParseJson, KeepsMemberOrder) {
    // With sorted members, a would be printed before z.
    EXPECT_EQ(parse_json_strict(R"({"z":1,"a":2})").value().dump(), R"({"z":1,"a":2})");
}

}  // namespace
