// RSA public keys: reading a DER SubjectPublicKeyInfo, PKCS#1 v1.5 encryption and SHA-256
// signature checks. The key and signatures below were made once with the OpenSSL command line
// (the private key was thrown away); both implementations must read and judge them alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/rsa.hpp"
#include "crypto/test_bytes.hpp"
#include "crypto/test_der.hpp"
#include "crypto/test_rsa_key.hpp"

using namespace quill;
using namespace quill::crypto_test;

namespace {

// A 2048-bit key, exponent 65537, in the server key's form (294 bytes).
const Bytes kKeyDer = unhex(
    "30820122300d06092a864886f70d01010105000382010f003082010a0282010100d3913069f83d2915eb6ad4c6ae44c2f8fc86605ef245"
    "166033d287d08e69ec70bbebace20f623c8c74059bbd1dbe140368afef9e883d079b17e1ee22c2988cb94fe9eed0f94817a8a41c68b65b"
    "cb9e78a88f9a8d9e48d83ebc006aa0e886b1a7de944f86c117a77bd05db82c2eb76f9d620972b2bb76705cf830351cc1edfb4040d23a2e"
    "2a0204e527fe142ec4a41d59dacf4073e69dfbc57ce5d811baa74d9ac8c426793563634461968d85950f7d11302c207308f668b01d2cf6"
    "b4d22c77cd23b7f0d889f434f7db9a44087ffb7b817ced62f9b0cfe2095d25f4539c706525b4578142a339e7157ce919aff802c5d390d8"
    "02d57a5fc95131dd9dfb13e056790203010001");
// Where the modulus magnitude (after its INTEGER's zero byte) and the exponent lie in kKeyDer.
constexpr std::size_t kModulusAt = 33, kModulusSize = 256, kExponentAt = 291;

// RSASSA-PKCS1-v1_5 SHA-256 signatures under kKeyDer's key.
const Bytes kSignatureOfImage = unhex(
    "4aca96b979336cdc9145eb9e04418b3386b17479f1c99abcfad0afff5478bcfe0c7d8dd5587b58c402fd051a9ccb6b373f609f0df2dab4"
    "1e9a9e84fa0fbac273c8bdfc94163db6561accdaa22fac81b37c1494ad9eab74883a57dd1c866a7159f256037da668d28cc00e5a5118ea"
    "a6588c0dfb8c5fabd1f32e93ac3a84f5dc5ecab6c12b3e65ece9fbf6c9ad6fa0b86f5e4c1e412cad10ac5bfe0a7d6a84424a22248c549c"
    "5cd399068bd73a32b60a1f547cf57711878c5466fa9379e52da13db19a0ba13000ad44a35e162200d0bff8de03112a8a428566119c9d37"
    "cc062e08a3471faaa34a64bf3083a6474c43605fdd46ad4783ed9de73fe3fa673f9c0adf");
// Signed over zero bytes. It serves twice: as a valid pair with the empty message, and as a
// well-formed signature that must fail for kImage.
const Bytes kSignatureOfNothing = unhex(
    "069e9dd53e159f6be4ac42c0d1f78f690e7b112d3d30373b36c850879d2c29fe5c7a195f22859192c6f1a0e16fe295d2243010c4aa0152"
    "3ac72e82063d33e3c9d2d2a2c59af70c3a5cd45ececc0bd7d09f4617efbaf464ffba5b7d8fc674ccd4d38756bf972cae0d224feb73eded"
    "2fcca19b08ef1659c43b1543ed87612ad94a418235e9fe38fc76fd88fbcb02247eae8b0d4fa7b4bdfc635efbb93a14e3f8c24caca744e5"
    "46d320e301501dbd4ad2f36a7c6064e09fbd97b733a6600814a42058381265b18fd01d5c85a065a5e68f36e7afc75e2ac5c4687299236a"
    "bdb78cb68b273cf3eff547eb59db7ffb3e6d78597374951c6113a0377995e92a40e56de6");
// Exactly these 14 characters were signed, with no terminating zero, so any edit here makes
// kSignatureOfImage fail.
constexpr std::string_view kImage = "launcher image";

// Cut from kKeyDer by offset, so the expected value does not depend on the parser under test. The
// INTEGER's zero byte at offset 32 is left out.
Bytes modulus() { return Bytes(kKeyDer.begin() + kModulusAt, kKeyDer.begin() + kModulusAt + kModulusSize); }

TEST(RsaPublicKeyDer, ReadsTheModulusAndExponent) {
    auto key = crypto::parse_rsa_public_key_der(kKeyDer);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->modulus, modulus());
    EXPECT_EQ(hex(key->exponent), "010001");
    // The exponent's INTEGER tag sits two bytes before its contents, at 289, which is also where
    // the modulus ends (33 + 256).
    EXPECT_EQ(kKeyDer[kExponentAt - 2], 0x02);  // the table's offsets still point where they say
}

// The accepted rows show that the test builders yield keys the parser takes, so a refusal further
// down comes from the change made in that row and not from the builders.
TEST(RsaPublicKeyDer, AcceptsOnlyAnRsaSubjectPublicKeyInfo) {
    const Bytes n = der_integer(modulus());
    const Bytes e3 = der_integer(Bytes{3});
    const Bytes key = rsa_public_key(n, der_integer(Bytes{1, 0, 1}));
    const Bytes ec_oid{0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
    // Differs from kRsaEncryptionOid only in the last byte, so a parser that compared just the
    // common prefix would let it through.
    const Bytes pss_oid{0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0A};
    Bytes padded_n = n;  // INTEGER with a zero byte that DER does not allow
    // n begins with the four header bytes 02 82 01 01, so index 4 is the first content byte and
    // index 3 the low byte of the length.
    padded_n.insert(padded_n.begin() + 4, 0x00);
    // The length has to grow with the contents, from 0x0101 to 0x0102 (257 to 258), or the row
    // would be refused for a wrong length instead of the extra zero.
    padded_n[3] = static_cast<std::uint8_t>(padded_n[3] + 1);
    Bytes negative_n = der_integer(modulus());
    negative_n.erase(negative_n.begin() + 4);  // drop the sign byte: the top bit now makes it negative
    // 0x0101 becomes 0x0100, the 256 bytes that are left, so the length stays right and only the
    // sign is wrong.
    negative_n[3] = static_cast<std::uint8_t>(negative_n[3] - 1);
    Bytes trailing = kKeyDer;
    // The outer SEQUENCE still claims 290 bytes of contents, so with its 4-byte header it ends at
    // 294 and the added byte lies outside it.
    trailing.push_back(0);

    // The bare key row skips 24 bytes: the outer header (4), the algorithm SEQUENCE (15), the BIT
    // STRING header (4) and its unused-bits byte (1). The long form row writes the length 13 as 81
    // 0D, where DER allows only 0D.
    const struct {
        const char* name;
        Bytes der;
        bool accepted;
    } cases[]{
        {"built like the server key", spki(concat({kRsaEncryptionOid, kDerNull}), key), true},
        {"exponent 3", spki(concat({kRsaEncryptionOid, kDerNull}), rsa_public_key(n, e3)), true},
        {"empty", {}, false},
        {"one byte short", Bytes(kKeyDer.begin(), kKeyDer.end() - 1), false},
        {"a byte after it", trailing, false},
        {"bare PKCS#1 key", Bytes(kKeyDer.begin() + 24, kKeyDer.end()), false},
        {"elliptic curve algorithm", spki(concat({ec_oid, kDerNull}), key), false},
        {"RSA-PSS algorithm", spki(pss_oid, key), false},
        {"parameters absent", spki(kRsaEncryptionOid, key), false},
        {"long form for a short length",
         tlv(0x30, concat({Bytes{0x30, 0x81, 0x0D}, kRsaEncryptionOid, kDerNull, tlv(0x03, concat({Bytes{0}, key}))})),
         false},
        {"unused bits in the bit string", spki(concat({kRsaEncryptionOid, kDerNull}), key, 1), false},
        {"exponent missing", spki(concat({kRsaEncryptionOid, kDerNull}), tlv(0x30, n)), false},
        {"non-minimal modulus", spki(concat({kRsaEncryptionOid, kDerNull}), rsa_public_key(padded_n, e3)), false},
        {"negative modulus", spki(concat({kRsaEncryptionOid, kDerNull}), rsa_public_key(negative_n, e3)), false},
    };
    // EXPECT rather than ASSERT lets the other rows run after a failure, and the name tells which
    // row it was.
    for (const auto& c : cases) EXPECT_EQ(crypto::parse_rsa_public_key_der(c.der).has_value(), c.accepted) << c.name;
}

TEST(RsaSignature, VerifiesOnlyTheKeyHoldersSignatureOfTheMessage) {
    const auto key = crypto::parse_rsa_public_key_der(kKeyDer).value();
    auto other_key = key;
    // The modulus stays the same, so the signature still has the right length for this key and the
    // refusal has to come from the computation.
    other_key.exponent = {3};
    Bytes tampered = kSignatureOfImage;
    // One flipped bit keeps the length at 256, so a length check alone cannot catch it.
    tampered.back() ^= 0x01;
    // A zero in front leaves the signature's numeric value unchanged; only comparing its length
    // with the modulus's 256 bytes can refuse it.
    Bytes longer{0};
    longer.insert(longer.end(), kSignatureOfImage.begin(), kSignatureOfImage.end());

    // The key member is a reference. The temporary key in the last row still lives as long as the
    // array, because brace initialization of an aggregate extends its lifetime.
    const struct {
        const char* name;
        const crypto::RsaPublicKey& key;
        std::string_view message;
        Bytes signature;
        bool valid;
    } cases[]{
        {"image", key, kImage, kSignatureOfImage, true},
        {"empty message", key, "", kSignatureOfNothing, true},
        {"another message", key, "launcher imagE", kSignatureOfImage, false},
        {"another message's signature", key, kImage, kSignatureOfNothing, false},
        {"tampered signature", key, kImage, tampered, false},
        {"signature one byte short", key, kImage, Bytes(kSignatureOfImage.begin() + 1, kSignatureOfImage.end()), false},
        {"signature with a zero in front", key, kImage, longer, false},
        {"empty signature", key, kImage, {}, false},
        {"another key", other_key, kImage, kSignatureOfImage, false},
        {"unusable key", crypto::RsaPublicKey{}, kImage, kSignatureOfImage, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crypto::rsa_verify_sha256(c.key, bytes_of(c.message), c.signature), c.valid) << c.name;
    }
}

// A type 2 block is 00 02, at least eight nonzero padding bytes, a zero and then the message. That
// is 11 bytes of overhead, so a 256-byte modulus carries at most 245.
TEST(RsaEncryption, Pkcs1Type2BlocksUpToTheKeyLengthLessEleven) {
    // The key pair is made here because opening the result takes a private half, which kKeyDer
    // does not have.
    const auto test_key = TestRsaKey::generate(2048);
    ASSERT_TRUE(test_key);
    const auto key = crypto::parse_rsa_public_key_der(test_key->public_der());
    ASSERT_TRUE(key);
    constexpr std::size_t kSize = 256;

    Bytes longest(kSize - 11);
    // The values run from 1 to 245, all different and none zero, so a lost, moved or cut byte
    // shows in the comparison.
    for (std::size_t i = 0; i < longest.size(); ++i) longest[i] = static_cast<std::uint8_t>(i + 1);
    // Sizes 0, 16 and 245 cover both ends of the allowed range and a short message between them.
    for (const Bytes& message : {Bytes{}, unhex("900150983cd24fb0d6963f7d28e17f72"), longest}) {
        auto sealed = crypto::rsa_encrypt_pkcs1(*key, message);
        ASSERT_TRUE(sealed) << message.size() << ": " << sealed.error().message;
        // The ciphertext is as long as the modulus whatever the message's size, even for the empty
        // one.
        ASSERT_EQ(sealed->size(), kSize);
        const auto opened = test_key->decrypt_pkcs1(*sealed);
        ASSERT_TRUE(opened) << message.size();
        EXPECT_EQ(hex(*opened), hex(message));
        // The padding is fresh each time (and a zero byte in it would have changed the message above).
        auto again = crypto::rsa_encrypt_pkcs1(*key, message);
        ASSERT_TRUE(again);
        EXPECT_NE(*again, *sealed);
    }

    // At 246 bytes only seven padding bytes would fit, one fewer than the minimum.
    longest.push_back(0);
    auto too_long = crypto::rsa_encrypt_pkcs1(*key, longest);
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().message, "RSA encryption failed");

    // A default-constructed key must give its own error text, so that a bad key can be told from a
    // message that does not fit.
    auto unusable = crypto::rsa_encrypt_pkcs1(crypto::RsaPublicKey{}, bytes_of("x"));
    ASSERT_FALSE(unusable);
    EXPECT_EQ(unusable.error().message, "unusable RSA public key");
}

}  // namespace
