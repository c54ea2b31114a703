/*
 * Checks how a catalogue reply is read from the wire, which documents are refused, and how the
 * complete call behaves against a peer on loopback. A reply is a count followed by that many
 * items, each a 64-bit header and a JSON document in prefixed or fixed-length form. The small
 * builders below assemble such replies; the reader tests feed them from memory, and the last two
 * tests go through a socket. Reading reports an error for the whole reply, while the complete call
 * turns any failure into an empty list and one logged line.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "packet/impl/output.hpp"
#include "packet/impl/output_reply.hpp"
#include "sample_output.hpp"
#include "support/byte_script.hpp"
#include "support/loopback_peer.hpp"
#include "support/test_stream.hpp"
#include "wire_bytes.hpp"

using namespace quill;
using namespace quill::test;

namespace {

// The prefix counts bytes, not characters, which matters for documents with non-ASCII text.
WireBytes prefixed_document(const std::string& text) {
    return join({varint(static_cast<std::uint32_t>(text.size())), raw(text)});
}

// Exactly `length` bytes of document (padded with white space), behind a negative header.
WireBytes fixed_item(std::string text, std::uint32_t length) {
    // A text longer than `length` would be cut here and stop being valid JSON, so callers must
    // pass enough room.
    text.resize(length, ' ');
    // For 900 the low half is FFFFFC7C and the header 00000001'FFFFFC7C, positive as a 64-bit
    // number, so a reader that looks at more than the low half picks the wrong form. The cast back
    // to unsigned keeps the negative value from sign-extending over the high half.
    return join({int64(0x00000001'00000000ull | static_cast<std::uint32_t>(-static_cast<std::int32_t>(length))), raw(text)});
}

// White space goes on both sides, so `length` must be at least two more than the document's size
// or its end is lost.
std::string padded(const std::string& document, std::size_t length) {
    std::string out = " \n" + document;
    out.resize(length, ' ');
    return out;
}

// Header 0 selects the prefixed form; unlike in a launcher update it is not an end mark, since the
// count says how many items follow.
WireBytes one_item(const std::string& document) {
    return join({int32(1), int64(0), prefixed_document(document)});
}

TEST(CatalogueReply, WireForms) {
    const std::string doc = sample_output_json().dump();
    const std::string doc2 = sample_output_json("second").dump();
    // A small build in the array form, white space around it.
    const std::string small = R"(["m",1,"m",true,"t","d",true,[],0,[],[[],[]],"j",[],"c",[[],[]]])";
    struct Case {
        std::string name;
        WireBytes reply;
        std::vector<std::string> ids;  // expected builds; the reply must be read to its end
        // Bytes placed after the reply that must still be there, which shows the reader did not
        // take too much.
        std::size_t left_unread = 0;
    };
    // A count of 0 or below gives an empty list and success, not an error. FFFFFF00 in the low
    // half is -256, so exactly 256 bytes belong to the document; the AA behind them must stay
    // unread. The last case mixes both forms in one reply and expects the builds in wire order.
    const std::vector<Case> cases{
        {"count 0 reads nothing more", join({int32(0), {0xAA, 0xBB}}), {}, 2},
        {"count -1 reads nothing more", join({int32(0xFFFFFFFF), {0xAA, 0xBB}}), {}, 2},
        {"zero header, prefixed document", one_item(doc), {"main-1"}},
        {"header -256, exactly 256 bytes without prefix",
         join({int32(1), int64(0xFFFFFFFF'FFFFFF00ull), raw(padded(small, 256)), {0xAA}}), {"m"}, 1},
        {"positive header, both forms in order", join({int32(2), int64(5), prefixed_document(doc), fixed_item(doc2, 900)}),
         {"main-1", "second"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReader reader(c.reply);
        auto outputs = packet::read_catalogue(reader);
        ASSERT_TRUE(outputs) << outputs.error().message;
        std::vector<std::string> ids;
        for (const auto& output : *outputs) ids.push_back(output.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(reader.remaining(), c.left_unread);
    }
}

// Only the failure is checked, not its message. Each case differs from a good reply in one
// respect, so a change to the sample document must keep it valid or these cases pass for the wrong
// reason.
TEST(CatalogueReply, AnyBadItemFailsTheWhole) {
    const std::string good = sample_output_json().dump();
    const auto without = [](const char* member) {
        Json doc = sample_output_json();
        doc.erase(member);
        return doc.dump();
    };
    Json hex_md5 = sample_output_json();
    hex_md5["files"][0]["md5"] = "000102030405060708090a0b0c0d0e0f";
    Json short_md5 = sample_output_json();
    // Removes the first of the 16 array elements, leaving 15.
    short_md5["files"][0]["md5"].erase(0);
    // Edited as text, because a Json object cannot hold the same key twice. Position 1 is just
    // behind the opening brace.
    std::string duplicate = good;
    duplicate.insert(1, "\"build\":8,");
    // A member the build does not use, but each bracket of it costs a frame and a node.
    Json too_deep = sample_output_json();
    too_deep["extra"] = Json::array();
    // One empty array wrapped 64 times makes 65 nested arrays, inside the document's own object.
    for (int i = 0; i < 64; ++i) too_deep["extra"] = Json::array({too_deep["extra"]});
    struct Case {
        std::string name;
        WireBytes reply;
    };
    // In the case that is not UTF-8, C3 opens a two-byte sequence but 28 is no continuation byte.
    // In the case with a bad second item the first one is valid, and must not be returned on its
    // own.
    const std::vector<Case> cases{
        {"missing verify_components", one_item(without("verify_components"))},
        {"md5 as a hex string", one_item(hex_md5.dump())},
        {"md5 of 15 bytes", one_item(short_md5.dump())},
        {"a member given twice", one_item(duplicate)},
        {"garbage after the value", one_item(good + " x")},
        {"a second value", one_item(good + "{}")},
        {"not UTF-8", one_item("{\"id\":\"\xC3\x28\"}")},
        {"second of two items bad", join({int32(2), int64(0), prefixed_document(good), int64(0), prefixed_document("[]")})},
        {"announced more than sent", join({int32(2), int64(0), prefixed_document(good)})},
        {"header -2147483648", join({int32(1), int64(0x80000000ull)})},
        {"an unused member nested past the bound", one_item(too_deep.dump())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReader reader(c.reply);
        EXPECT_FALSE(packet::read_catalogue(reader));
    }
}

TEST(CatalogueReply, ExtraMemberDropped) {
    Json doc = sample_output_json();
    doc["extra"] = Json{{"nested", 1}};
    ScriptedReader reader(one_item(doc.dump()));
    auto outputs = packet::read_catalogue(reader);
    ASSERT_TRUE(outputs) << outputs.error().message;
    // Compared with the untouched sample, so the extra member is gone and the others came through
    // intact.
    EXPECT_EQ(catalogue::to_json(*outputs), Json::array({sample_output_json()}));
}

TEST(CatalogueReply, IdAndDirNameMustBePlainFolderNames) {
    struct Case {
        std::string name;
        bool plain;
    };
    // C2 85 is the control character U+0085 in UTF-8, so checking single bytes below 20 would miss
    // it. Device names are matched without regard to case and on the part before the first dot:
    // nul.txt and lpt1.x.y are refused, while Console and com10 merely begin like a device.
    const std::vector<Case> cases{
        {"", false},        {".", false},          {"..", false},        {"a/b", false},        {"a\\b", false},
        {"C:", false},      {"a\nb", false},       {"a\tb", false},      {"\x7f", false},       {"a\xC2\x85", false},
        {"..a", true},      {"Main One", true},    {"Сборка-1.20", true}, {"a.b", true},
        // Windows drops a trailing dot or blank and opens a device for these, in any folder.
        {"main.", false},   {"main ", false},      {"CON", false},        {"nul.txt", false},
        {"Com3", false},    {"lpt1.x.y", false},   {"Console", true},     {"com10", true},
    };
    for (const auto& c : cases) {
        for (const char* member : {"id", "dir_name"}) {
            SCOPED_TRACE(std::string(member) + " = \"" + c.name + "\"");
            // The rule is tested directly and then through the parser for each of the two members,
            // so dropping the check for one of them is noticed.
            EXPECT_EQ(catalogue::is_plain_folder_name(c.name), c.plain);
            Json doc = sample_output_json();
            doc[member] = c.name;
            auto output = packet::parse_output(raw(doc.dump()));
            EXPECT_EQ(output.has_value(), c.plain);
            // A parse that wrongly succeeded has already been reported above and holds no error to
            // look at.
            if (!c.plain && !output) {
                EXPECT_NE(output.error().message.find(member), std::string::npos) << output.error().message;
            }
        }
    }
}

TEST(GetOutputs, ScriptedServer) {
    const std::string token = "access-token-value";
    Json unsafe = sample_output_json();
    unsafe["id"] = "../escape";
    struct Case {
        std::string name;
        std::string token;
        WireBytes answer;  // admission, then the catalogue
        std::size_t builds;
        // Matched only as a prefix, which leaves the rest of the wording free.
        std::string logged;  // the start of the standard error line; empty: none
    };
    const std::vector<Case> cases{
        {"two builds", token, join({{0x01}, int32(2), int64(0), prefixed_document(sample_output_json().dump()),
                                   fixed_item(sample_output_json("b").dump(), 700)}),
         2, ""},
        {"empty", token, join({{0x01}, int32(0)}), 0, ""},
        {"unsafe id", token, join({{0x01}, one_item(unsafe.dump())}), 0, "Catalogue not loaded: build 0: id: "},
        {"256-byte token", std::string(256, 't'), {0x01}, 0, "Catalogue not loaded: String too long"},
        {"refused in the handshake", token, join({{0x00}, prefixed("нет")}), 0, "Catalogue not loaded: нет"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The entire answer goes out after the handshake, ahead of the token. The second step asks
        // for one byte more than the token takes, so the peer reads on until the client closes and
        // extra bytes would be seen.
        LoopbackPeer peer({{kHandshakeLength, c.answer}, {prefixed(c.token).size() + 1, {}}});
        std::ostringstream errors;
        const auto outputs = packet::get_outputs(stream_to(peer.port()), c.token, errors);
        EXPECT_EQ(outputs.size(), c.builds);
        const std::string logged = errors.str();
        if (c.logged.empty()) {
            EXPECT_EQ(logged, "");
        } else {
            // Searching backwards from position 0 can match only at the start. The next check
            // wants the first line break to be the last character, so exactly one line is logged.
            EXPECT_EQ(logged.rfind(c.logged, 0), 0u) << logged;
            EXPECT_EQ(logged.find('\n'), logged.size() - 1) << logged;
            // The token must not reach the log, not even its first twelve characters.
            EXPECT_EQ(logged.find(c.token.substr(0, 12)), std::string::npos) << logged;
        }
        const WireBytes sent = peer.received();
        ASSERT_GE(sent.size(), kHandshakeLength);
        EXPECT_EQ(sent[kHandshakeLength - 1], 0x05);  // kind Outputs
        const WireBytes after(sent.begin() + kHandshakeLength, sent.end());
        const bool refused = c.answer.front() == 0x00;
        // A token over 255 bytes or a refused handshake must leave nothing on the wire after the
        // handshake.
        EXPECT_EQ(after, c.token.size() > 255 || refused ? WireBytes{} : prefixed(c.token));
    }
}

// A failed connection also ends in an empty list; the system's error is visible only in the log
// text.
TEST(GetOutputs, ServerDown) {
    std::ostringstream errors;
    EXPECT_TRUE(packet::get_outputs(stream_to(closed_port()), "tok", errors).empty());
    EXPECT_NE(errors.str().find("(os error "), std::string::npos) << errors.str();
}

}  // namespace
