// AES-256-CTR and AES-256-GCM. Every expected value comes from a published test vector or from the
// OpenSSL command line, so the OpenSSL and the CNG implementation must both reproduce them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/aes_ctr.hpp"
#include "crypto/aes_gcm.hpp"
#include "crypto/sha256.hpp"
#include "crypto/test_bytes.hpp"

using namespace quill;
using namespace quill::crypto_test;

namespace {

constexpr std::string_view kNistKey = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

struct CtrCase {
    std::string_view name, key, counter, plaintext, ciphertext;
};
constexpr CtrCase kCtrCases[]{
    // SP 800-38A F.5.5; the counter carries out of its last byte after the first block.
    {"sp800-38a", kNistKey, "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52ef"
     "f69f2445df4f9b17ad2b417be66c3710",
     "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c52b0930daa23de94ce87017ba2d84988d"
     "dfc9c58db67aada613c2dd08457941a6"},
    // A partial last block uses the front of its key stream block.
    {"partial block", kNistKey, "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff", "6bc1bee22e409f96e93d7e117393172aae2d8a",
     "601ec313775789a5b7a7f504bbf3d228f443e3"},
    // The last block before the counter's largest value is still usable.
    {"last counter", kNistKey, "fffffffffffffffffffffffffffffffe", "00000000000000000000000000000000",
     "4f9db742155ac502c2ae28023b3336e4"},
    {"empty", kNistKey, "ffffffffffffffffffffffffffffffff", "", ""},
};

TEST(AesCtr, MatchesTheReferenceCases) {
    for (const CtrCase& c : kCtrCases) {
        const auto key = array_of<crypto::Aes256Key>(c.key);
        const auto counter = array_of<crypto::CounterBlock>(c.counter);
        auto out = crypto::aes256_ctr(key, counter, unhex(c.plaintext));
        ASSERT_TRUE(out) << c.name << ": " << out.error().message;
        EXPECT_EQ(hex(*out), c.ciphertext) << c.name;
        // Counter mode is its own inverse.
        auto back = crypto::aes256_ctr(key, counter, *out);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(hex(*back), c.plaintext) << c.name;
    }
}

TEST(AesCtr, LongInputCarriesTheCounterThroughSeveralBytes) {
    // 128 KiB and 7 bytes from a counter whose low five bytes overflow after 16 blocks: more data
    // than any one batch of key stream, with a carry across byte boundaries inside it.
    std::vector<std::uint8_t> data(4096 * 16 * 2 + 7);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
    const auto key = array_of<crypto::Aes256Key>("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const auto counter = array_of<crypto::CounterBlock>("00000000000000000000fffffffffff0");
    auto out = crypto::aes256_ctr(key, counter, data);
    ASSERT_TRUE(out) << out.error().message;
    ASSERT_EQ(out->size(), data.size());
    const std::span<const std::uint8_t> parts[]{*out};
    EXPECT_EQ(hex(crypto::sha256(parts).value()), "a152351258c67ccace365d07edcf194152c185527fe2c79b00f6560462938c2d");
}

TEST(AesCtr, RefusesDataThatWouldWrapTheCounter) {
    const auto key = array_of<crypto::Aes256Key>(kNistKey);
    const struct {
        std::string_view counter;
        std::size_t size;
    } cases[]{
        {"ffffffffffffffffffffffffffffffff", 1},
        {"fffffffffffffffffffffffffffffffe", 17},
        {"ffffffffffffffffffffffffffffff00", 256 * 16},
    };
    for (const auto& c : cases) {
        auto out = crypto::aes256_ctr(key, array_of<crypto::CounterBlock>(c.counter), std::vector<std::uint8_t>(c.size));
        ASSERT_FALSE(out) << c.counter << " " << c.size;
        EXPECT_EQ(out.error().message, "counter would wrap within the data");
    }
    EXPECT_TRUE(crypto::aes256_ctr(key, array_of<crypto::CounterBlock>("ffffffffffffffffffffffffffffff00"),
                                   std::vector<std::uint8_t>(255 * 16)));
}

// The AES-256 cases without associated data of the GCM specification (test cases 13 to 15).
struct GcmCase {
    std::string_view key, nonce, plaintext, sealed;  // sealed: ciphertext then tag
};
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
        ASSERT_TRUE(sealed) << sealed.error().message;
        EXPECT_EQ(hex(*sealed), c.sealed);
        auto opened = crypto::aes256_gcm_open(key, nonce, unhex(c.sealed));
        ASSERT_TRUE(opened) << opened.error().message;
        EXPECT_EQ(hex(*opened), c.plaintext);
    }
}

TEST(AesGcm, AnyChangeFailsWithTheBareError) {
    const GcmCase& c = kGcmCases[2];
    const auto key = array_of<crypto::Aes256Key>(c.key);
    const auto nonce = array_of<crypto::GcmNonce>(c.nonce);
    const auto sealed = unhex(c.sealed);
    std::vector<std::vector<std::uint8_t>> damaged;
    for (const std::size_t at : {std::size_t{0}, sealed.size() - 17, sealed.size() - 16, sealed.size() - 1}) {
        damaged.push_back(sealed);
        damaged.back()[at] ^= 0x01;
    }
    damaged.emplace_back(sealed.begin(), sealed.end() - 1);     // one byte short
    damaged.emplace_back(sealed.begin(), sealed.begin() + 15);  // shorter than a tag
    damaged.emplace_back(sealed.begin(), sealed.begin() + 16);  // a tag alone, not this one
    for (const auto& bytes : damaged) {
        auto opened = crypto::aes256_gcm_open(key, nonce, bytes);
        ASSERT_FALSE(opened) << bytes.size();
        EXPECT_EQ(opened.error().message, "Error");
    }
    auto other_nonce = nonce;
    other_nonce[11] ^= 0x80;
    EXPECT_FALSE(crypto::aes256_gcm_open(key, other_nonce, sealed));
}

}  // namespace
