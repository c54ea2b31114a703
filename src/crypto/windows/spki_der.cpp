/*
 * Reads an RSA public key by peeling nested DER elements off spans. Each successful `take` checks
 * the tag and length, returns the contents and advances its input past the element, so a span that
 * is not empty after the last expected element reveals trailing data. read_rsa_spki applies this
 * from the outer SEQUENCE down to the two integers, and any deviation yields nullopt.
 */
#include "crypto/windows/spki_der.hpp"

#include <algorithm>
#include <array>

namespace quill::crypto {
namespace {

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kBitString = 0x03;
constexpr std::uint8_t kNull = 0x05;
constexpr std::uint8_t kObjectId = 0x06;
// 1.2.840.113549.1.1.1
constexpr std::array<std::uint8_t, 9> kRsaEncryption{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};

// Takes one element of the given tag off the front of `in` and returns its contents.
std::optional<std::span<const std::uint8_t>> take(std::span<const std::uint8_t>& in, std::uint8_t tag) {
    if (in.size() < 2 || in[0] != tag) return std::nullopt;
    std::size_t length = in[1];
    std::size_t header = 2;
    // With the high bit set, the low seven bits count the length bytes that follow: 82 01 0A means
    // two bytes, length 0x010A = 266 and a 4-byte header.
    if (length & 0x80) {
        const std::size_t count = length & 0x7F;
        // Indefinite (0) and absurd lengths are not DER; four bytes cover anything a key needs.
        if (count == 0 || count > 4 || in.size() < 2 + count || in[2] == 0) return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | in[2 + i];
        if (length < 0x80) return std::nullopt;  // the short form was required
        header += count;
    }
    // The earlier checks ensure `header` does not exceed in.size(), so this subtraction cannot
    // wrap.
    if (in.size() - header < length) return std::nullopt;
    const auto contents = in.subspan(header, length);
    in = in.subspan(header + length);
    return contents;
}

// A positive INTEGER in minimal form, as its magnitude without leading zeros.
std::optional<std::vector<std::uint8_t>> take_positive_integer(std::span<const std::uint8_t>& in) {
    const auto value = take(in, kInteger);
    // A set top bit would make the INTEGER negative.
    if (!value || value->empty() || ((*value)[0] & 0x80)) return std::nullopt;
    // A leading zero is allowed only where it keeps the value positive: 00 80 passes and yields
    // 80, 00 7F is refused.
    if (value->size() > 1 && (*value)[0] == 0 && !((*value)[1] & 0x80)) return std::nullopt;
    auto magnitude = value->subspan((*value)[0] == 0 ? 1 : 0);
    if (magnitude.empty()) return std::nullopt;  // zero
    return std::vector<std::uint8_t>(magnitude.begin(), magnitude.end());
}

}  // namespace

std::optional<RsaPublicKey> read_rsa_spki(std::span<const std::uint8_t> der) {
    auto outer = take(der, kSequence);
    if (!outer || !der.empty()) return std::nullopt;
    auto algorithm = take(*outer, kSequence);
    auto bits = take(*outer, kBitString);
    if (!algorithm || !bits || !outer->empty()) return std::nullopt;

    const auto oid = take(*algorithm, kObjectId);
    if (!oid || !std::ranges::equal(*oid, kRsaEncryption)) return std::nullopt;
    const auto parameters = take(*algorithm, kNull);
    if (!parameters || !parameters->empty() || !algorithm->empty()) return std::nullopt;

    // The first content byte of a BIT STRING counts its unused bits; the encoded key starts after
    // it.
    if (bits->empty() || (*bits)[0] != 0) return std::nullopt;
    auto key_bytes = bits->subspan(1);
    auto key = take(key_bytes, kSequence);
    if (!key || !key_bytes.empty()) return std::nullopt;
    // The order is fixed: both calls advance the same span, modulus first.
    auto modulus = take_positive_integer(*key);
    auto exponent = take_positive_integer(*key);
    if (!modulus || !exponent || !key->empty()) return std::nullopt;
    return RsaPublicKey{std::move(*modulus), std::move(*exponent)};
}

}  // namespace quill::crypto
