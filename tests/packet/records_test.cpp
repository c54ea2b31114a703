/*
 * Checks that the profile and catalogue records convert to and from JSON strictly. One template
 * puts a sample object through each accepted form and then through near misses, and a second test
 * tries single bad values in a file entry. Nested records are taken out of the same sample build,
 * so they are tested alone as well as within it.
 */
#include <gtest/gtest.h>

#include "packet/impl/auth_records.hpp"
#include "catalogue/records.hpp"
#include "sample_output.hpp"

using namespace quill;

namespace {

// Decodes the object form, checks that writing it gives the members back in declared order, and
// that the array form of the same values and a reordered object decode to the same record.
template <class T>
void check_forms(const Json& object) {
    // A failed ASSERT leaves only this function, so the caller goes on to the next record type.
    auto decoded = decode_json<T>(object);
    ASSERT_TRUE(decoded) << decoded.error().text();
    // Comparing the text makes the order of members count, so the sample objects must list them in
    // declared order.
    EXPECT_EQ(to_json(*decoded).dump(), object.dump());

    // The array form has no names, so each value is identified by its position alone.
    Json array = Json::array();
    for (const auto& [key, value] : object.items()) array.push_back(value);
    auto from_array = decode_json<T>(array);
    ASSERT_TRUE(from_array) << from_array.error().text();
    EXPECT_EQ(*from_array, *decoded);

    Json reversed = Json::object();
    for (auto it = object.rbegin(); it != object.rend(); ++it) reversed[it.key()] = it.value();
    auto from_reversed = decode_json<T>(reversed);
    ASSERT_TRUE(from_reversed) << from_reversed.error().text();
    EXPECT_EQ(*from_reversed, *decoded);

    // Every member is required, and the array form has exactly one value per member.
    for (const auto& [key, value] : object.items()) {
        // A fresh copy for each key, so exactly one member is absent at a time.
        Json missing = object;
        missing.erase(key);
        EXPECT_FALSE(decode_json<T>(missing)) << "without " << key;
    }
    // One value too many must fail, even though the values before it are all good.
    array.push_back(0);
    EXPECT_FALSE(decode_json<T>(array));
}

TEST(PacketRecords, JsonForms) {
    const Json output = test::sample_output_json();
    check_forms<packet::PlayerProfile>(Json{{"username", "Игрок"},
                                            {"uuid", "00112233-4455-6677-8899-aabbccddeeff"},
                                            {"lib_access", true},
                                            {"refresh", "r"},
                                            {"token", "t"}});
    check_forms<catalogue::Output>(output);
    check_forms<catalogue::FileMeta>(output["files"][0]);
    check_forms<catalogue::ClientServer>(output["client_servers"][0]);
    check_forms<catalogue::Args>(output["startup_args"]);
    check_forms<catalogue::VerifyComponents>(output["verify_components"]);
}

TEST(PacketRecords, RefusedValues) {
    const Json output = test::sample_output_json();
    struct Case {
        std::string name;
        Json file;
    };
    Json file = output["files"][0];
    // Changes one member in a copy. The unchanged entry decodes in the test above, so a refusal
    // here is due to that member.
    const auto with = [&](const char* member, Json value) {
        Json changed = file;
        changed[member] = std::move(value);
        return changed;
    };
    // 256 is one more than a byte can hold. 2147483648 is one past the largest signed 32-bit
    // number; it would fit an unsigned one, so the size is held to the signed range.
    const std::vector<Case> cases{
        {"md5 byte 256", with("md5", Json::array({256, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))},
        {"md5 of 17 bytes", with("md5", Json(std::vector<int>(17, 1)))},
        {"size beyond 32 bits", with("size", 2147483648LL)},
        {"size as a fraction", with("size", 1.5)},
        {"name as a number", with("name", 3)},
    };
    for (const auto& c : cases) EXPECT_FALSE(decode_json<catalogue::FileMeta>(c.file)) << c.name;
}

}  // namespace
