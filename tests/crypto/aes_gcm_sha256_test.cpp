/*
 * Checks AES-256-GCM and SHA-256 against known results. Test data is written as hex text, which
 * small helpers turn into bytes or fixed-size arrays, and results are turned back into hex so that
 * a mismatch is readable. Sealed data is the ciphertext followed by a 16-byte tag, and the damage
 * test relies on that layout to choose which bytes to change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/aes_gcm.hpp"
#include "crypto/sha256.hpp"

using namespace quill;

namespace {

// Takes two digits at a time, so "530f" gives 0x53 and 0x0F. The condition i + 1 < size leaves out
// a single digit at the end and gives no bytes for an empty text.
std::vector<std::uint8_t> unhex(std::string_view text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return out;
}

// Writes the high four bits first, in lower case, because the results are compared with the tables
// as text.
std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const auto b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

// The text must not hold more bytes than the array, since the copy does not check the length. A
// shorter text leaves zeros at the end.
template <class Array>
Array array_of(std::string_view text) {
    Array out{};
    const auto bytes = unhex(text);
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

// The AES-256 cases without associated data of the GCM specification (test cases 13 to 15).
struct GcmCase {
    std::string_view key, nonce, plaintext, sealed;  // sealed: ciphertext then tag
};
// The first case has no plaintext, so its sealed form is the tag alone. The last has 64 bytes of
// plaintext and 80 sealed.
constexpr GcmCase kGcmCases[]{
    {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000", "",
     "530f8afbc74536b9a963b4f1c4cb738b"},
    {"0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
     "00000000000000000000000000000000", "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
    {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de65"
     "7ba637b391aafd255",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0ab"
     "cc9f662898015adb094dac5d93471bdec1a502270e3cc6c"},
};

TEST(AesGcm, SealsAndOpensTheSpecificationCases) {
    for (const GcmCase& c : kGcmCases) {
        const auto key = array_of<crypto::Aes256Key>(c.key);
        const auto nonce = array_of<crypto::GcmNonce>(c.nonce);
        auto sealed = crypto::aes256_gcm_seal(key, nonce, unhex(c.plaintext));
        ASSERT_TRUE(sealed) << sealed.error();
        EXPECT_EQ(hex(*sealed), c.sealed);
        // Opens the bytes from the table, not those just sealed, so an error shared by both
        // directions cannot cancel itself out.
        auto opened = crypto::aes256_gcm_open(key, nonce, unhex(c.sealed));
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_EQ(hex(*opened), c.plaintext);
    }
}

TEST(AesGcm, AnyChangeFailsWithTheBareError) {
    // Needs a case with ciphertext: for the first one, size() - 17 would wrap below zero.
    const GcmCase& c = kGcmCases[2];
    const auto key = array_of<crypto::Aes256Key>(c.key);
    const auto nonce = array_of<crypto::GcmNonce>(c.nonce);
    const auto sealed = unhex(c.sealed);
    std::vector<std::vector<std::uint8_t>> damaged;
    // With 80 sealed bytes these are 0 and 63, the ends of the ciphertext, and 64 and 79, the ends
    // of the tag.
    for (const std::size_t at : {std::size_t{0}, sealed.size() - 17, sealed.size() - 16, sealed.size() - 1}) {
        damaged.push_back(sealed);
        damaged.back()[at] ^= 0x01;
    }
    damaged.emplace_back(sealed.begin(), sealed.end() - 1);     // one byte short
    damaged.emplace_back(sealed.begin(), sealed.begin() + 15);  // shorter than a tag
    for (const auto& bytes : damaged) {
        auto opened = crypto::aes256_gcm_open(key, nonce, bytes);
        ASSERT_FALSE(opened) << bytes.size();
        // Damaged, shortened and too short inputs give the same text, so the caller cannot tell
        // them apart.
        EXPECT_EQ(opened.error(), "Error");
    }
    auto other_nonce = nonce;
    // Key and sealed bytes are intact here; the nonce enters the tag, so one changed bit in it is
    // enough to fail.
    other_nonce[11] ^= 0x80;
    EXPECT_FALSE(crypto::aes256_gcm_open(key, other_nonce, sealed));
}

TEST(Sha256, KnownDigestsOverOneOrSeveralParts) {
    const std::string abc = "abc";
    const std::string a = "a", bc = "bc";
    const std::string million(1'000'000, 'a');
    // The span points into the string and copies nothing, so the strings must be named variables
    // that outlive the table.
    auto span = [](const std::string& s) { return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); };
    const struct {
        std::vector<std::span<const std::uint8_t>> parts;
        std::string_view digest;
    } cases[]{
        {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {{span(abc)}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {{span(a), span(bc)}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {{span(million)}, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        auto digest = crypto::sha256(c.parts);
        ASSERT_TRUE(digest) << digest.error();
        EXPECT_EQ(hex(*digest), c.digest);
    }
}

}  // namespace
