/*
 * Checks how JSON becomes configuration records and how records are written back. Text passes a
 * strict parser and then a typed decoder, and the tables compare either the resulting record or
 * the exact error text. Objects and positional lists are both accepted as the form of a record, so
 * both are tried, nested ones included.
 */
#include <gtest/gtest.h>

#include "config/records.hpp"

using namespace quill;

namespace {

// Joins both stages under one error type. A parse error gets an empty path, so its message stands
// alone, and callers need not know which stage refused the text.
Decoded<config::Settings> settings_from(std::string_view text) {
    auto json = parse_json_strict(text);
    if (!json) return std::unexpected(DecodeError{{}, json.error().message});
    return decode_json<config::Settings>(*json);
}

TEST(SettingsJson, AcceptedForms) {
    const config::Settings expected{"/games", 4096, true, {false, 512}};
    // Objects may list their fields in any order, and unknown ones such as `extra` are ignored.
    // Lists go by position, and a nested record may use the other form than the record around it.
    const std::vector<std::string> accepted{
        R"({"game_dir":"/games","ram":4096,"debug":true,"network":{"auto_update":false,"range_kb":512}})",
        R"({"network":{"range_kb":512,"auto_update":false},"debug":true,"ram":4096,"game_dir":"/games","extra":[1]})",
        R"(["/games",4096,true,[false,512]])",
        R"(["/games",4096,true,{"auto_update":false,"range_kb":512}])",
    };
    for (const auto& text : accepted) {
        auto settings = settings_from(text);
        ASSERT_TRUE(settings) << text << ": " << settings.error().text();
        EXPECT_EQ(*settings, expected) << text;
    }
}

TEST(SettingsJson, RejectedForms) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Unlike an object with an unknown field, a list with an element too many is refused. Numbers
    // are judged by type before value: 1.0 is no integer although it is whole, and 1 is no
    // boolean. 3000000000 lies above the 32-bit maximum of 2147483647, and -2147483649 is one
    // below the minimum. Type errors put the path first, as in `network.range_kb`, while a nested
    // duplicate names its place at the end.
    const std::vector<Case> cases{
        {R"({"game_dir":"","ram":1,"network":{"auto_update":true,"range_kb":0}})", "missing field `debug`"},
        {R"({"game_dir":"","ram":1,"debug":false,"debug":true,"network":[true,0]})", "duplicate field `debug`"},
        {R"({"game_dir":"","ram":1,"debug":false,"network":{"auto_update":true,"range_kb":0,"range_kb":1}})",
         "duplicate field `range_kb` at network"},
        {R"(["",1,false])", "invalid length 3, expected struct Settings with 4 elements"},
        {R"(["",1,false,[true,0],5])", "invalid length 5, expected struct Settings with 4 elements"},
        {R"({"game_dir":"","ram":4096.5,"debug":false,"network":[true,0]})",
         "ram: expected a 32-bit integer, found floating point 4096.5"},
        {R"({"game_dir":"","ram":3000000000,"debug":false,"network":[true,0]})",
         "ram: expected a 32-bit integer, found integer 3000000000"},
        {R"({"game_dir":"","ram":-2147483649,"debug":false,"network":[true,0]})",
         "ram: expected a 32-bit integer, found integer -2147483649"},
        {R"({"game_dir":"","ram":"4096","debug":false,"network":[true,0]})",
         "ram: expected a 32-bit integer, found string \"4096\""},
        {R"({"game_dir":"","ram":1,"debug":1,"network":[true,0]})", "debug: expected a boolean, found integer 1"},
        {R"({"game_dir":7,"ram":1,"debug":false,"network":[true,0]})", "game_dir: expected a string, found integer 7"},
        {R"({"game_dir":"","ram":1,"debug":false,"network":[true,1.0]})",
         "network.range_kb: expected a 32-bit integer, found floating point 1.0"},
        {R"("settings")", "expected struct Settings as an object or a list, found string \"settings\""},
    };
    for (const auto& c : cases) {
        auto settings = settings_from(c.text);
        // Must stop the test here, because error() may not be called on a result that holds a
        // value.
        ASSERT_FALSE(settings) << c.text;
        EXPECT_EQ(settings.error().text(), c.error) << c.text;
    }
}

// Both ends of the 32-bit range still pass; the rejected -2147483649 is just one step beyond the
// lower one.
TEST(SettingsJson, IntegerBoundsAreAccepted) {
    for (const auto& [text, ram] : std::vector<std::pair<std::string, std::int32_t>>{
             {R"(["",2147483647,false,[true,0]])", 2147483647}, {R"(["",-2147483648,false,[true,0]])", -2147483648}}) {
        auto settings = settings_from(text);
        ASSERT_TRUE(settings) << settings.error().text();
        EXPECT_EQ(settings->ram, ram);
    }
}

TEST(RecordsJson, WrittenWithFieldsInDeclaredOrder) {
    const config::Settings settings{"C:/Games", 2048, false, {true, 0}};
    // The order shown is that of the record's fields. A writer that sorted names would put `debug`
    // first.
    EXPECT_EQ(config::to_json(settings).dump(),
              R"({"game_dir":"C:/Games","ram":2048,"debug":false,"network":{"auto_update":true,"range_kb":0}})");
    // The values differ from each other, so a mix-up between fields or nested records would break
    // the round trip.
    config::ProtocolEnv env{{"a", "b", 1}, {2}, {3}};
    const auto round_trip = decode_json<config::ProtocolEnv>(config::to_json(env));
    ASSERT_TRUE(round_trip);
    EXPECT_EQ(*round_trip, env);
}

// A list must have exactly as many elements as the record has fields: seven pass for Urls and six
// do not. A record with one field still needs its list of one.
TEST(RecordsJson, ArrayFormCountsForEveryRecord) {
    EXPECT_TRUE(decode_json<config::Urls>(Json::parse(R"(["1","2","3","4","5","6","7"])")));
    EXPECT_FALSE(decode_json<config::Urls>(Json::parse(R"(["1","2","3","4","5","6"])")));
    EXPECT_TRUE(decode_json<config::Host>(Json::parse(R"(["a","b",1])")));
    EXPECT_TRUE(decode_json<config::Timeout>(Json::parse(R"([1])")));
    EXPECT_FALSE(decode_json<config::Handshake>(Json::parse(R"([])")));
    // The outer list is client then urls, and client is itself a list holding only its default
    // settings, hence the three opening brackets. The fourth url is vk, so it reads "4".
    auto config = decode_json<config::Config>(Json::parse(R"([[["",1,false,[true,0]]],["1","2","3","4","5","6","7"]])"));
    ASSERT_TRUE(config) << config.error().text();
    EXPECT_EQ(config->urls.vk, "4");
}

}  // namespace
