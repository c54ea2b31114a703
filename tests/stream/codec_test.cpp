/*
 * Feeds hand-written wire bytes to the stream codec's read functions through ScriptedReader, and
 * captures what its write functions send in RecordingWriter. The read tests compare the decoded
 * value or the error, and often how many bytes remain or how many receive calls were made, so a
 * decoder that reads too far fails even when its value is right. The write tests compare the exact
 * bytes sent, and for refused input they require that send was not called. Both helpers are
 * stateful: several calls on one reader consume its bytes in order, and several calls on one
 * writer append to the same record.
 */
#include <gtest/gtest.h>

#include "stream/codec.hpp"
#include "support/byte_script.hpp"

using namespace quill;
using quill::test::Bytes;
using quill::test::RecordingWriter;
using quill::test::ScriptedReader;

namespace {

struct VarIntCase {
    Bytes wire;
    std::int32_t value;
};

// Seven bits come from each byte, lowest group first, and the top bit says that another byte
// follows. 0x80 0x01 gives 0 + (1 << 7) = 128. With five bytes the last one lands at bit 28, so
// 0x08 there sets bit 31 alone and the signed result is -2147483648.
TEST(ReadVarInt, DecodesAllForms) {
    const std::vector<VarIntCase> cases{
        {{0x00}, 0},
        {{0x7F}, 127},
        {{0x80, 0x01}, 128},
        {{0xFF, 0x01}, 255},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x07}, 2147483647},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, -1},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, -1},  // the upper three bits of the fifth byte fall off
        {{0x80, 0x80, 0x80, 0x80, 0x08}, -2147483648},
    };
    for (const auto& c : cases) {
        ScriptedReader in(c.wire);
        auto value = stream::read_varint(in);
        // The assertion has to come before the dereference below; it ends the test on an error and
        // prints the codec's message.
        ASSERT_TRUE(value) << value.error().message;
        EXPECT_EQ(*value, c.value);
        EXPECT_EQ(in.remaining(), 0u);
    }
}

// The low four bits of 0x8F are those of 0x0F, which decodes to -1 in the test above. Only the
// continuation bit differs, so the failure comes from announcing a sixth byte and not from the
// value.
TEST(ReadVarInt, FifthByteWithContinuationBitFails) {
    ScriptedReader in(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x8F});
    auto value = stream::read_varint(in);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(value.error().message, "VarInt too large");
}

TEST(ReadPrimitives, BooleansIntegersAndUuid) {
    // All five reads share this reader, so their order and widths must match the layout: 1 + 1 + 4
    // + 8 + 16 = 30 bytes. A read of the wrong width shifts the values after it.
    ScriptedReader in(Bytes{0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02,
                            0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef});
    EXPECT_EQ(stream::read_bool(in).value(), true);
    EXPECT_EQ(stream::read_bool(in).value(), false);
    EXPECT_EQ(stream::read_int32(in).value(), -2);
    EXPECT_EQ(stream::read_int64(in).value(), 0x0000000100000002LL);
    EXPECT_EQ(stream::uuid_to_string(stream::read_uuid(in).value()), "12345678-9abc-def0-0123-456789abcdef");
}

TEST(ReadPrimitives, BooleanOtherThanZeroOrOneFails) {
    ScriptedReader in(Bytes{0x02});
    auto value = stream::read_bool(in);
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(value.error().message, "Invalid boolean: 2");
}

TEST(ReadBytes, PrefixedAndFixedForms) {
    // With a positive hint the length comes from the prefix: 3 here, although the hint is 7. The
    // trailing 'x' shows that reading stops after those three bytes.
    ScriptedReader prefixed(Bytes{0x03, 'a', 'b', 'c', 'x'});
    EXPECT_EQ(stream::read_bytes(prefixed, 7).value(), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(prefixed.remaining(), 1u);

    Bytes sixteen(16, 0xAB);
    Bytes wire = sixteen;
    wire.push_back(0x01);
    ScriptedReader fixed(wire);
    EXPECT_EQ(stream::read_bytes(fixed, -16).value(), sixteen);  // no prefix is read
    EXPECT_EQ(fixed.remaining(), 1u);
}

// A receive that returns 0 means that the peer has closed, and asking for zero bytes also returns
// 0. Reading an empty array must therefore skip the call, or it could be mistaken for the end of
// the data.
TEST(ReadBytes, ZeroLengthArrayMakesNoReceiveCall) {
    ScriptedReader prefixed(Bytes{0x00, 0x55});
    auto empty = stream::read_bytes(prefixed, 1);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(prefixed.calls, 1);  // the prefix byte only
    EXPECT_EQ(prefixed.remaining(), 1u);
}

// Each input ends in one 0x41 that must remain unread. The first case decodes to length -1. The
// second hint has no positive counterpart in 32 bits, so it cannot be negated into a length. In
// the third, 0x81 contributes 1 and 0x20 contributes 32 << 21 = 67108864, one byte over the limit
// together.
TEST(ReadBytes, BadLengthsFailBeforeReadingOn) {
    struct Case {
        Bytes wire;
        std::int32_t hint;
        std::string message;
    };
    const std::vector<Case> cases{
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x41}, 1, "Invalid length"},
        {{0x41}, std::numeric_limits<std::int32_t>::min(), "Invalid size hint -2147483648"},
        // 64 MiB + 1 announced: refused before a buffer is allocated.
        {{0x81, 0x80, 0x80, 0x20, 0x41}, 1, "Length 67108865 exceeds the limit of 67108864 bytes"},
        {{0x41}, -67108865, "Length 67108865 exceeds the limit of 67108864 bytes"},
    };
    for (const auto& c : cases) {
        ScriptedReader in(c.wire);
        auto bytes = stream::read_bytes(in, c.hint);
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().kind, ErrorKind::InvalidData);
        EXPECT_EQ(bytes.error().message, c.message);
        EXPECT_EQ(in.remaining(), 1u) << c.message;  // the byte after the length stays unread
    }
}

TEST(ReadBytes, PeerClosingMidArrayIsEndOfData) {
    // Five bytes are announced but only 'a' and 'b' arrive before the script runs out and receive
    // returns 0.
    ScriptedReader in(std::deque<Bytes>{{0x05, 'a'}, {'b'}});
    auto bytes = stream::read_bytes(in, 1);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().kind, ErrorKind::UnexpectedEof);
    EXPECT_EQ(bytes.error().message, "failed to fill whole buffer");
}

TEST(ReadBytes, ArrayArrivingInPiecesIsJoined) {
    // One receive never crosses a chunk border, so the four bytes need at least three calls and
    // the codec has to loop until the array is full.
    ScriptedReader in(std::deque<Bytes>{{0x04, 'a'}, {'b', 'c'}, {'d'}});
    EXPECT_EQ(stream::read_bytes(in, 1).value(), (Bytes{'a', 'b', 'c', 'd'}));
}

TEST(ReadText, AsciiAndUtf8) {
    // The prefix counts bytes, not characters: two letters of two bytes each make 4.
    const Bytes cyrillic{0x04, 0xD0, 0x9F, 0xD0, 0xB8};  // "Пи"
    ScriptedReader as_ascii(cyrillic);
    auto ascii = stream::read_ascii_string(as_ascii);
    ASSERT_FALSE(ascii);
    EXPECT_EQ(ascii.error().message, "Non-ASCII characters detected");

    ScriptedReader as_utf8(cyrillic);
    EXPECT_EQ(stream::read_string(as_utf8).value(), "Пи");

    ScriptedReader plain(Bytes{0x02, 'o', 'k'});
    EXPECT_EQ(stream::read_ascii_string(plain).value(), "ok");

    // 0xD0 opens a two-byte sequence, but 'b' cannot continue it. The message therefore names one
    // bad byte at index 1, after the valid 'a'.
    ScriptedReader broken(Bytes{0x03, 'a', 0xD0, 'b'});
    auto bad = stream::read_string(broken);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(bad.error().message, "invalid utf-8 sequence of 1 bytes from index 1");
}

TEST(WriteLengths, ShortAndGeneralVarIntForms) {
    struct Case {
        std::uint32_t n;
        Bytes short_form;
    };
    // For 257 the low seven bits are 1, sent as 0x81 with the continuation bit, and 257 >> 7 = 2
    // follows as 0x02.
    for (const auto& c : std::vector<Case>{{0, {0x00}}, {127, {0x7F}}, {128, {0x80, 0x01}}, {255, {0xFF, 0x01}},
                                           {257, {0x81, 0x02}}, {2048, {0x80, 0x10}}}) {
        RecordingWriter out;
        ASSERT_TRUE(stream::write_varint_length(out, c.n));
        EXPECT_EQ(out.sent, c.short_form) << c.n;
        RecordingWriter general;
        ASSERT_TRUE(stream::write_varint(general, c.n));
        EXPECT_EQ(general.sent, c.short_form) << c.n;  // both forms agree below 16384
    }
    RecordingWriter large;
    ASSERT_TRUE(stream::write_varint(large, 2147483647));
    EXPECT_EQ(large.sent, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x07}));
}

TEST(WriteText, MaximumIsCheckedBeforeAnythingIsSent) {
    RecordingWriter out;
    auto too_long = stream::write_string(out, std::string(256, 'x'), 255);
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().kind, ErrorKind::InvalidData);
    EXPECT_EQ(too_long.error().message, "String too long");
    EXPECT_EQ(out.calls, 0);

    // The same writer is used again, so the size of 257 below (two prefix bytes and 255
    // characters) also relies on the refused call having left nothing behind.
    ASSERT_TRUE(stream::write_string(out, std::string(255, 'x'), 255));
    ASSERT_EQ(out.sent.size(), 257u);
    EXPECT_EQ(out.sent[0], 0xFF);
    EXPECT_EQ(out.sent[1], 0x01);

    RecordingWriter bytes_out;
    auto bytes = stream::write_bytes(bytes_out, Bytes(2049, 1), stream::kMaxEncryptedField);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message, "Length exceeds maximum");
    EXPECT_EQ(bytes_out.calls, 0);
}

// Leading zero bytes are dropped, and an empty or all-zero magnitude is sent as a single 00. When
// the first remaining byte is 0x80 or more, a 00 goes in front, since the number would otherwise
// read as negative: 0x80 travels as 00 80 with length 2.
TEST(WriteBigInteger, MinimalTwosComplementForm) {
    struct Case {
        Bytes magnitude;
        Bytes wire;
    };
    const std::vector<Case> cases{
        {{}, {0x01, 0x00}},
        {{0x00, 0x00}, {0x01, 0x00}},
        {{0x7F}, {0x01, 0x7F}},
        {{0x80}, {0x02, 0x00, 0x80}},
        {{0x00, 0x00, 0x01, 0x02}, {0x02, 0x01, 0x02}},
    };
    for (const auto& c : cases) {
        RecordingWriter out;
        ASSERT_TRUE(stream::write_bigint(out, c.magnitude));
        EXPECT_EQ(out.sent, c.wire);
    }
    // A 2048-bit modulus with its top bit set travels as 257 bytes: 81 02, then 00 and the magnitude.
    Bytes modulus(256, 0xC3);
    RecordingWriter out;
    ASSERT_TRUE(stream::write_bigint(out, modulus));
    ASSERT_EQ(out.sent.size(), 2u + 257u);
    EXPECT_EQ(out.sent[0], 0x81);
    EXPECT_EQ(out.sent[1], 0x02);
    EXPECT_EQ(out.sent[2], 0x00);

    // The limit applies to the encoded form including the sign byte: 257 bytes passed above, and
    // one more is refused before the length is sent.
    RecordingWriter too_big;
    auto r = stream::write_bigint(too_big, Bytes(257, 0xC3));  // 258 bytes with the sign byte
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Length exceeds maximum");
    EXPECT_EQ(too_big.calls, 0);
}

TEST(WriteFixed, IntegersBigEndianAndZeroAcceptingPeer) {
    RecordingWriter out;
    ASSERT_TRUE(stream::write_int32_be(out, -2));
    ASSERT_TRUE(stream::write_int64_be(out, 0x0102030405060708LL));
    ASSERT_TRUE(stream::write_bool(out, true));
    EXPECT_EQ(out.sent, (Bytes{0xFF, 0xFF, 0xFF, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8, 1}));

    RecordingWriter stuck;
    // The writer now reports success with 0 bytes taken. That has to become an error, because
    // simply retrying the remainder would never finish.
    stuck.accept_nothing = true;
    auto r = stream::write_byte(stuck, 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrorKind::WriteZero);
    EXPECT_EQ(r.error().message, "failed to write whole buffer");
}

}  // namespace
