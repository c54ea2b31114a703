/*
 * Checks the two steps that turn a launch request into what the starter is sent: first the compact
 * JSON document, then its scrambled base64 form. The document tests parse the text back and look
 * at member order, emptied tokens and the session's encoding. The payload tests compare the
 * library with a second computation written a different way, so a mistake in one would have to be
 * repeated in the other to go unnoticed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "startup/launch_document.hpp"
#include "startup/launch_payload.hpp"

using namespace quill;

namespace {

// Sample build with objects inside arrays inside objects, so the order check has several depths to
// visit. The non-ASCII title and the digest's last byte, 255, would show up a signed or escaped
// conversion.
catalogue::Output nested_output() {
    catalogue::Output output;
    output.id = "main";
    output.build = 7;
    output.dir_name = "main";
    output.main = true;
    output.title = "Главная";
    output.files = {{"../output/main/a.jar", 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 255}, "a.jar"}};
    output.space = 300;
    output.client_servers = {{"Лобби", "127.0.0.1", 25565, true}, {"b", "::1", 1, false}};
    output.startup_args = {{"-Xss1M"}, {"--demo"}};
    output.java_dir = "jre";
    output.class_path = {"libs/a.jar"};
    output.main_class = "game.Main";
    output.verify_components = {{"libs"}, {"a.jar"}};
    return output;
}

// Byte order as unsigned bytes, written here independently of the library's comparison.
bool byte_less(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

// Walks the whole value: members are checked after their own contents, and array elements are
// visited but not ordered. `where` grows into a path such as ".client.files[]", which names the
// failing object.
void expect_sorted_everywhere(const Json& value, const std::string& where) {
    if (value.is_object()) {
        std::vector<std::string> keys;
        for (const auto& [key, member] : value.items()) {
            keys.push_back(key);
            expect_sorted_everywhere(member, where + "." + key);
        }
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), byte_less)) << where;
    } else if (value.is_array()) {
        for (const auto& element : value) expect_sorted_everywhere(element, where + "[]");
    }
}

TEST(LaunchDocument, MembersInByteOrderAtEveryDepthWithTheTokensEmptied) {
    // "é" starts with byte 0xC3: after "z" as an unsigned byte, before "a" as a signed char.
    const startup::LaunchMemberNames names{"client", "settings", "profile", "é", "z"};
    const config::Settings settings{"/games/q", 4096, true, {true, 512}};
    // Both token values contain the word "secret", so one search of the finished text covers them
    // both.
    const packet::PlayerProfile profile{"Игрок", "0f0e0d0c-0b0a-0908-0706-050403020100", true, "refresh-secret",
                                        "token-secret"};
    // A zero at the end shows that the session is taken by its length and not cut like a C string.
    const std::vector<std::uint8_t> session{0xDE, 0xAD, 0xBE, 0xEF, 0x00};

    const std::string text =
        startup::build_launch_document(names, nested_output(), settings, profile, "play.example:25565", session);
    const Json document = Json::parse(text);  // keeps the text's member order
    // Dumping the parsed value again must give the same text, which holds only without spare
    // whitespace and with the same escaping.
    EXPECT_EQ(document.dump(), text) << "not compact";
    expect_sorted_everywhere(document, "");

    std::vector<std::string> top;
    for (const auto& [key, member] : document.items()) top.push_back(key);
    EXPECT_EQ(top, (std::vector<std::string>{"client", "profile", "settings", "z", "é"}));
    std::vector<std::string> first_output_members;
    for (const auto& [key, member] : document["client"].items()) first_output_members.push_back(key);
    first_output_members.resize(3);
    EXPECT_EQ(first_output_members, (std::vector<std::string>{"build", "class_path", "client_servers"}));

    EXPECT_EQ(document["profile"], (Json{{"lib_access", true},
                                         {"refresh", ""},
                                         {"token", ""},
                                         {"username", "Игрок"},
                                         {"uuid", "0f0e0d0c-0b0a-0908-0706-050403020100"}}));
    EXPECT_EQ(text.find("secret"), std::string::npos);
    // DE AD BE becomes "3q2+", and the remaining EF 00 becomes "7wA=" with one padding sign.
    EXPECT_EQ(document["z"], "3q2+7wA=");
    EXPECT_EQ(document["é"], "play.example:25565");
    EXPECT_EQ(document["client"]["files"][0]["md5"].dump(), "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,255]");
    EXPECT_EQ(document["settings"].dump(), R"({"debug":true,"game_dir":"/games/q","network":{"auto_update":true,"range_kb":512},"ram":4096})");
}

TEST(LaunchDocument, AnEmptySessionIsAnEmptyText) {
    // "g" is in the fifth place, the session's name; default settings and an empty profile must
    // build as well.
    const std::string text = startup::build_launch_document({"o", "s", "p", "v", "g"}, nested_output(), {}, {}, "", {});
    EXPECT_EQ(Json::parse(text)["g"], "");
}

// The payload steps computed the other way round: byte j of the result is byte n-1-j of the text,
// mixed with that byte's index and inverted; base64 by hand.
std::string independent_payload(const std::string& text) {
    const std::size_t n = text.size();
    std::vector<unsigned> bytes(n);
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t i = n - 1 - j;
        // The cast keeps bytes above 127 from being sign-extended. For "abc" the first byte comes
        // from 'c' at index 2: 0x63 ^ 2 ^ 0xFF = 0x9E. The next two are 0x9C and 0x9E, and these
        // three encode to "npye".
        bytes[j] = (static_cast<unsigned char>(text[i]) ^ (i % 256) ^ 0xFFu) & 0xFFu;
    }
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t at = 0; at < n; at += 3) {
        const unsigned b0 = bytes[at];
        // Bytes past the end count as zero here; the '=' signs below mark how many of them were
        // filled in.
        const unsigned b1 = at + 1 < n ? bytes[at + 1] : 0;
        const unsigned b2 = at + 2 < n ? bytes[at + 2] : 0;
        out += alphabet[b0 >> 2];
        out += alphabet[((b0 & 3) << 4) | (b1 >> 4)];
        out += at + 1 < n ? alphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        out += at + 2 < n ? alphabet[b2 & 63] : '=';
    }
    return out;
}

TEST(LaunchPayload, ScramblesThenEncodes) {
    EXPECT_EQ(startup::encode_launch_document("abc"), "npye");
    EXPECT_EQ(startup::encode_launch_document(""), "");
    // Longer than 256 bytes, so the index wraps; every byte value, non-ASCII ones included.
    std::string long_text;
    // 37 is odd, so i * 37 + 11 takes every value modulo 256 once in each run of 256 steps.
    for (int i = 0; i < 700; ++i) long_text += static_cast<char>((i * 37 + 11) % 256);
    // Lengths 700, 699 and 698 leave 1, 0 and 2 bytes over after division by three, which covers
    // each form of base64 padding.
    for (std::size_t length : {long_text.size(), long_text.size() - 1, long_text.size() - 2}) {
        const std::string text = long_text.substr(0, length);
        EXPECT_EQ(startup::encode_launch_document(text), independent_payload(text)) << length;
    }
}

}  // namespace
