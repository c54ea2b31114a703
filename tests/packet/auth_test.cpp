/*
 * Tests signing in, renewing a session and signing out by comparing both the outcome and the exact
 * bytes sent. read_profile is fed from memory first; try_authorize, try_refresh and try_logout
 * then talk to a loopback peer whose steps each pair a number of bytes to read with an answer. The
 * helpers build replies in wire order, and one RSA key pair shared by the run lets the sign-in
 * test open the password the client sealed. The tables also fix the order of the client's checks,
 * since a refused case states what had been sent by then.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "packet/impl/auth.hpp"
#include "crypto/rsa.hpp"
#include "crypto/test_rsa_key.hpp"
#include "packet/impl/auth_reply.hpp"
#include "support/byte_script.hpp"
#include "support/loopback_peer.hpp"
#include "support/test_stream.hpp"
#include "wire_bytes.hpp"

using namespace quill;
using namespace quill::test;

namespace {

// In the cases that expect this text, as with the two below, the server sends only a false status
// byte, so the client supplies the words. A refusal in the handshake is different: its text comes
// over the wire.
const std::string kTooMany = "Превышено кол-во попыток авторизации. Попробуйте позже.";
const std::string kWrongCredentials = "Неверный логин или пароль";
const std::string kReauthorize = "Требуется авторизация, возможно ваш IP-адрес был изменен";

WireBytes sequence_uuid() {
    WireBytes uuid;
    // Gives 00, 11, 22 up to FF (15 * 0x11 = 255, still one byte). With sixteen different bytes, a
    // swapped or misplaced one shows in the UUID's text.
    for (int i = 0; i < 16; ++i) uuid.push_back(static_cast<std::uint8_t>(i * 0x11));
    return uuid;
}

// Name, UUID, library access, then the access token before the refresh token.
WireBytes profile_reply(std::string_view token = "tok-A", std::string_view refresh = "ref-B") {
    return join({prefixed("Игрок"), sequence_uuid(), {0x01}, prefixed(token), prefixed(refresh)});
}

// The struct takes the refresh token before the access token, the reverse of the wire. Different
// values for the two make a mix-up fail the comparison.
const packet::PlayerProfile kProfile{"Игрок", "00112233-4455-6677-8899-aabbccddeeff", true, "ref-B", "tok-A"};

// A 2048-bit pair the system's library makes for the run, so the test can open the sealed password.
const crypto_test::TestRsaKey& test_key() {
    // Generated on first use and kept for the run, so public_key() and the decryption below use
    // the same pair. If generation fails the pointer stays null, and each call throws instead of
    // dereferencing it.
    static const std::unique_ptr<crypto_test::TestRsaKey> key = crypto_test::TestRsaKey::generate(2048);
    if (!key) throw std::runtime_error("no test key pair");
    return *key;
}

crypto::RsaPublicKey public_key() { return crypto::parse_rsa_public_key_der(test_key().public_der()).value(); }

// The profile itself, or exactly the expected failure text.
void expect_outcome(const Result<packet::PlayerProfile>& actual, const Result<packet::PlayerProfile>& expected) {
    // Failures are compared by message alone; the kind written in the tables is not checked here.
    // An ASSERT leaves only this helper, so the calling test carries on with its remaining checks.
    if (expected) {
        ASSERT_TRUE(actual) << actual.error().message;
        EXPECT_EQ(*actual, *expected);
    } else {
        ASSERT_FALSE(actual);
        EXPECT_EQ(actual.error().message, expected.error().message);
    }
}

TEST(ProfileReply, Decoding) {
    // Exactly at the bound, so it must be accepted. The replies that go past it end right after
    // the length, so a reader that tried to read the text first would fail with "failed to fill
    // whole buffer" instead of the expected message.
    const std::string kLongest(packet::kMaxProfileText, 'n');
    struct Case {
        std::string name;
        WireBytes reply;
        Result<packet::PlayerProfile> expected;
    };
    const std::vector<Case> cases{
        {"token on the wire before refresh; uuid as text", profile_reply(), kProfile},
        {"no library access", join({prefixed("a"), WireBytes(16, 0xAB), {0x00}, prefixed(""), prefixed("r")}),
         packet::PlayerProfile{"a", "abababab-abab-abab-abab-abababababab", false, "r", ""}},
        {"lib_access 2", join({prefixed("a"), WireBytes(16, 0), {0x02}}),
         fail(ErrorKind::InvalidData, "Invalid boolean: 2")},
        {"token byte C3", join({prefixed("a"), WireBytes(16, 0), {0x01}, {0x02, 'x', 0xC3}, prefixed("r")}),
         fail(ErrorKind::InvalidData, "Non-ASCII characters detected")},
        {"refresh byte C3", join({prefixed("a"), WireBytes(16, 0), {0x01}, prefixed("t"), {0x01, 0xC3}}),
         fail(ErrorKind::InvalidData, "Non-ASCII characters detected")},
        {"cut short in the uuid", join({prefixed("a"), WireBytes(9, 0)}),
         fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer")},
        // The profile lives for the whole run: each text is bounded, its length refused before
        // anything of it is read.
        {"texts at the bound", join({prefixed(kLongest), WireBytes(16, 0), {0x01}, prefixed(kLongest), prefixed(kLongest)}),
         packet::PlayerProfile{kLongest, "00000000-0000-0000-0000-000000000000", true, kLongest, kLongest}},
        {"a name past the bound", join({varint(4097)}), fail(ErrorKind::InvalidData, "Length 4097 exceeds the limit of 4096 bytes")},
        {"a token past the bound", join({prefixed("a"), WireBytes(16, 0), {0x01}, varint(64 << 20)}),
         fail(ErrorKind::InvalidData, "Length 67108864 exceeds the limit of 4096 bytes")},
        {"a refresh token past the bound", join({prefixed("a"), WireBytes(16, 0), {0x01}, prefixed("t"), varint(4097)}),
         fail(ErrorKind::InvalidData, "Length 4097 exceeds the limit of 4096 bytes")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReader reader(c.reply);
        auto profile = packet::read_profile(reader);
        expect_outcome(profile, c.expected);
    }
    // C3 opens a two-byte UTF-8 sequence and 28 cannot continue it. The rest of the reply is well
    // formed, so only the name can make it fail.
    ScriptedReader invalid_name(join({{0x02, 0xC3, 0x28}, WireBytes(16, 0), {0x01}, prefixed("t"), prefixed("r")}));
    EXPECT_FALSE(packet::read_profile(invalid_name));
}

TEST(Authorize, ScriptedServer) {
    const std::string login255(255, 'l');
    const std::string login256(256, 'l');
    struct Case {
        std::string name;
        std::string login;
        std::string password;
        WireBytes first_answer;   // after the handshake: admission and the first status
        WireBytes second_answer;  // after the credentials
        Result<packet::PlayerProfile> expected;
        // Length prefix included. Empty where the client must stop before sending the login.
        WireBytes login_on_wire;  // what follows the handshake; the password is checked apart
        bool password_sent;
    };
    // 255 is the longest login sent, with the length FF 01 (127 + 1 * 128); 256 is refused. The
    // case with both a false first status and a login of 256 bytes expects the status's message,
    // so the status must be read before the login is checked. 245 is the longest password a
    // 2048-bit key can seal: 256 bytes less the 11 that PKCS#1 v1.5 padding needs.
    const std::vector<Case> cases{
        {"signed in", "alice", "секрет", {0x01, 0x01}, join({{0x01}, profile_reply()}), kProfile, prefixed("alice"), true},
        {"255-byte login", login255, "p", {0x01, 0x01}, join({{0x01}, profile_reply()}), kProfile,
         join({{0xFF, 0x01}, raw(login255)}), true},
        {"longest password", "alice", std::string(245, 'p'), {0x01, 0x01}, join({{0x01}, profile_reply()}), kProfile,
         prefixed("alice"), true},
        {"256-byte login", login256, "p", {0x01, 0x01}, {}, fail(ErrorKind::InvalidData, "String too long"), {},
         false},
        {"first status false, login too long all the same", login256, "p", {0x01, 0x00}, {},
         fail(ErrorKind::InvalidData, kTooMany), {}, false},
        {"first status false", "alice", "p", {0x01, 0x00}, {}, fail(ErrorKind::InvalidData, kTooMany), {}, false},
        {"first status 2", "alice", "p", {0x01, 0x02}, {}, fail(ErrorKind::InvalidData, "Invalid boolean: 2"), {},
         false},
        {"wrong credentials", "alice", "p", {0x01, 0x01}, {0x00}, fail(ErrorKind::InvalidData, kWrongCredentials),
         prefixed("alice"), true},
        {"second status 2", "alice", "p", {0x01, 0x01}, {0x02}, fail(ErrorKind::InvalidData, "Invalid boolean: 2"),
         prefixed("alice"), true},
        {"profile token byte C3", "alice", "p", {0x01, 0x01}, join({{0x01}, prefixed("a"), WireBytes(16, 0), {0x01}, {0x01, 0xC3}}),
         fail(ErrorKind::InvalidData, "Non-ASCII characters detected"), prefixed("alice"), true},
        {"refused in the handshake", "alice", "p", join({{0x00}, prefixed("закрыто")}), {},
         fail(ErrorKind::NotConnected, "закрыто"), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The login, two bytes of VarInt length and the 256-byte RSA block. For "alice" that is 6
        // + 2 + 256 = 264. The block has the key's size whatever the password's length.
        const std::size_t credentials = c.login_on_wire.size() + 2 + 256;
        LoopbackPeer peer({{kHandshakeLength, c.first_answer}, {credentials, c.second_answer}});
        auto profile = packet::try_authorize(stream_to(peer.port(), public_key()), c.login, c.password);
        expect_outcome(profile, c.expected);
        const WireBytes sent = peer.received();
        ASSERT_GE(sent.size(), kHandshakeLength);
        EXPECT_EQ(sent[kHandshakeLength - 1], 0x02);  // kind Authorize
        const WireBytes after(sent.begin() + kHandshakeLength, sent.end());
        // Where the client stops early, not even the login may have left. There is no sealed block
        // to open, so the case ends here.
        if (!c.password_sent) {
            EXPECT_TRUE(after.empty()) << after.size() << " bytes after the handshake";
            continue;
        }
        // Must be an ASSERT: the indexing and the 256-byte span below rely on this size.
        ASSERT_EQ(after.size(), credentials);
        EXPECT_TRUE(std::equal(c.login_on_wire.begin(), c.login_on_wire.end(), after.begin()));
        const auto sealed = after.begin() + static_cast<std::ptrdiff_t>(c.login_on_wire.size());
        // The low seven bits come first, with the top bit saying that more follows: 0 + 2 * 128 =
        // 256.
        EXPECT_EQ(sealed[0], 0x80);  // 256 as a VarInt
        EXPECT_EQ(sealed[1], 0x02);
        // PKCS#1 v1.5 encryption pads with random bytes, so the block differs on each run and
        // cannot be compared with a fixed one. It is opened with the private key instead.
        auto opened = test_key().decrypt_pkcs1(std::span(&sealed[2], 256));
        ASSERT_TRUE(opened);
        EXPECT_EQ(std::string(opened->begin(), opened->end()), c.password);
    }
}

TEST(Authorize, PasswordTooLongForTheKeyStopsAfterTheLogin) {
    // One byte more than the key can seal. The login goes out before the password is sealed, so it
    // is on the wire although the sign-in fails.
    const std::string password(246, 'x');
    // The second step asks for one byte more than the login takes, so that a stray byte sent after
    // it would be received and break the comparison below.
    LoopbackPeer peer({{kHandshakeLength, {0x01, 0x01}}, {prefixed("alice").size() + 1, {}}});
    auto profile = packet::try_authorize(stream_to(peer.port(), public_key()), "alice", password);
    ASSERT_FALSE(profile);
    EXPECT_EQ(profile.error().message, "Password too long: at most 245 bytes can be sent");
    const WireBytes sent = peer.received();
    EXPECT_EQ(WireBytes(sent.begin() + kHandshakeLength, sent.end()), prefixed("alice"));
}

TEST(Authorize, NoContext) {
    auto profile = packet::try_authorize(std::nullopt, "alice", "p");
    ASSERT_FALSE(profile);
    EXPECT_EQ(profile.error().message, "Stream not created");
}

TEST(Refresh, ScriptedServer) {
    // The longest token accepted. The case with 65 bytes expects nothing after the handshake, so
    // the length is checked before any of the token is written.
    const std::string token64(64, 'r');
    struct Case {
        std::string name;
        std::string token;
        WireBytes answer;  // admission, status, profile
        Result<packet::PlayerProfile> expected;
        WireBytes after_handshake;
    };
    const std::vector<Case> cases{
        {"renewed", "ref-old", join({{0x01, 0x01}, profile_reply()}), kProfile, prefixed("ref-old")},
        {"64-byte token", token64, join({{0x01, 0x01}, profile_reply()}), kProfile, prefixed(token64)},
        {"65-byte token", std::string(65, 'r'), {0x01}, fail(ErrorKind::InvalidData, "String too long"), {}},
        {"not renewed", "ref-old", {0x01, 0x00}, fail(ErrorKind::Other, kReauthorize), prefixed("ref-old")},
        {"status 2", "ref-old", {0x01, 0x02}, fail(ErrorKind::InvalidData, "Invalid boolean: 2"), prefixed("ref-old")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer answers everything at once after the handshake, then reads what follows.
        LoopbackPeer peer({{kHandshakeLength, c.answer}, {c.after_handshake.size() + 1, {}}});
        // No public key is given to the stream: the token travels as a plain prefixed string, as
        // the expected bytes show.
        auto profile = packet::try_refresh(stream_to(peer.port()), c.token);
        expect_outcome(profile, c.expected);
        const WireBytes sent = peer.received();
        ASSERT_GE(sent.size(), kHandshakeLength);
        EXPECT_EQ(sent[kHandshakeLength - 1], 0x03);  // kind Refresh
        EXPECT_EQ(WireBytes(sent.begin() + kHandshakeLength, sent.end()), c.after_handshake);
    }
}

TEST(Logout, FalseOnAnyFailure) {
    const std::string token = "access-token-value";
    struct Case {
        std::string name;
        std::string token;
        WireBytes answer;
        bool expected;
        // The reason alone, without the words and the newline that the check below puts around it.
        std::string logged;  // empty: nothing
    };
    const std::vector<Case> cases{
        {"confirmed", token, {0x01, 0x01}, true, ""},
        {"not confirmed", token, {0x01, 0x00}, false, "fail logout"},
        {"status 2", token, {0x01, 0x02}, false, "Invalid boolean: 2"},
        {"65-byte token", std::string(65, 't'), {0x01}, false, "String too long"},
        {"peer gone after admission", token, {0x01}, false, "failed to fill whole buffer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer({{kHandshakeLength, c.answer}, {prefixed(c.token).size(), {}}});
        std::ostringstream errors;
        // The caller learns only true or false; the reason for a failure goes to the stream passed
        // in.
        EXPECT_EQ(packet::try_logout(stream_to(peer.port()), c.token, errors), c.expected);
        if (c.logged.empty()) {
            EXPECT_EQ(errors.str(), "");
        } else {
            // Compared as a whole, so a second line or the token itself in the output would fail
            // the case.
            EXPECT_EQ(errors.str(), "Sign-out not confirmed: " + c.logged + "\n");
        }
        const WireBytes sent = peer.received();
        ASSERT_GE(sent.size(), kHandshakeLength);
        EXPECT_EQ(sent[kHandshakeLength - 1], 0x04);  // kind Logout
        const WireBytes after(sent.begin() + kHandshakeLength, sent.end());
        // Follows the same limit of 64 bytes as Refresh: a longer token leaves nothing on the wire
        // after the handshake.
        EXPECT_EQ(after, c.token.size() > 64 ? WireBytes{} : prefixed(c.token));
    }
}

TEST(Logout, ServerDown) {
    std::ostringstream errors;
    EXPECT_FALSE(packet::try_logout(stream_to(closed_port()), "tok", errors));
    // The wording and the number depend on the system, so only the part common to them is looked
    // for.
    EXPECT_NE(errors.str().find("(os error "), std::string::npos) << errors.str();
}

}  // namespace
