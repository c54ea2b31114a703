/*
 * Takes a launcher image apart from its end and decides whether it may replace the running
 * launcher. The trailer is read backwards, because only the closing mark and the length before it
 * sit at known distances from the end. The parts are views into the caller's bytes, so the image
 * must outlive them. Verification compares system and version only after the signature, which
 * covers both, has been checked.
 */
#include "util/launcher_image.hpp"

#include <algorithm>

#include "quill_build_settings.hpp"
#include "common/version.hpp"
#include "crypto/signed_message.hpp"

namespace quill::util {
namespace {

constexpr std::size_t kLengthField = 4;
// No RSA key in use has a longer signature than 16384 bits.
constexpr std::size_t kMaxSignature = 2048;

// Takes the most significant byte first: 00 00 01 02 gives 1, then 1 * 256 + 2 = 258.
std::uint32_t big_endian(std::span<const std::uint8_t> four) {
    std::uint32_t value = 0;
    for (const auto b : four) value = (value << 8) | b;
    return value;
}

}  // namespace

std::optional<LauncherVersion> parse_launcher_version(std::string_view text) {
    std::array<std::uint32_t, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto dot = text.find('.');
        const std::string_view number = i + 1 < parts.size() ? text.substr(0, dot) : text;
        if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        for (const char c : number) parts[i] = parts[i] * 10 + static_cast<std::uint32_t>(c - '0');
        if (i + 1 < parts.size()) {
            if (dot == std::string_view::npos) return std::nullopt;
            text.remove_prefix(dot + 1);
        }
    }
    return LauncherVersion{parts[0], parts[1], parts[2]};
}

std::string to_string(const LauncherVersion& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch);
}

LauncherVersion this_launcher_version() {
    // cmake/Version.cmake refuses a project version that is not MAJOR.MINOR.PATCH.
    static const LauncherVersion version = parse_launcher_version(launcher_version()).value();
    return version;
}

std::array<std::uint8_t, kImageVersionBytes> version_bytes(const LauncherVersion& version) {
    std::array<std::uint8_t, kImageVersionBytes> bytes{};
    const std::array<std::uint32_t, 3> parts{version.major, version.minor, version.patch};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The shifts are 24, 16, 8 and 0, so a minor version of 258 fills bytes 4 to 7 with 00 00
        // 01 02.
        for (std::size_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<std::uint8_t>(parts[i] >> (24 - 8 * b));
    }
    return bytes;
}

std::optional<SignedImageParts> split_signed_image(std::span<const std::uint8_t> image) {
    const std::size_t mark = kImageSignatureMark.size();
    // Keeps the unsigned subtractions below from wrapping on a short image.
    if (image.size() < mark + kLengthField) return std::nullopt;
    const auto tail = image.last(mark);
    if (!std::equal(tail.begin(), tail.end(), kImageSignatureMark.begin())) return std::nullopt;
    const std::size_t length = big_endian(image.subspan(image.size() - mark - kLengthField, kLengthField));
    std::size_t left = image.size() - mark - kLengthField;  // bytes before the length field
    // The extra 1 is the system length byte, so image[left - 1] exists once the signature is taken
    // off. With a 100-byte program, a 5-byte system name and a 256-byte signature, left goes 374,
    // 118, 117, 112, and the version starts at 100.
    if (length == 0 || length > kMaxSignature || length + 1 > left) return std::nullopt;
    left -= length;
    const std::size_t signature_at = left;
    const std::size_t system_length = image[left - 1];
    left -= 1;
    // An empty system name or program still passes here; only the version's 12 bytes must be
    // present.
    if (system_length + kImageVersionBytes > left) return std::nullopt;
    left -= system_length;
    const auto system = image.subspan(left, system_length);
    const auto version = image.subspan(left - kImageVersionBytes, kImageVersionBytes);
    return SignedImageParts{image.first(left - kImageVersionBytes),
                            LauncherVersion{big_endian(version.subspan(0, 4)), big_endian(version.subspan(4, 4)), big_endian(version.subspan(8, 4))},
                            std::string_view(reinterpret_cast<const char*>(system.data()), system.size()), image.first(left),
                            image.subspan(signature_at, length)};
}

std::vector<std::uint8_t> launcher_image_message(std::string_view system, std::span<const std::uint8_t> content) {
    return crypto::signed_message(crypto::kLauncherImageTag, system, content);
}

Result<void> verify_launcher_image(std::span<const std::uint8_t> image, const std::optional<crypto::RsaPublicKey>& key,
                                   const LauncherVersion& running, std::string_view system) {
    // A missing key refuses the image instead of skipping the signature check.
    if (!key) return fail(ErrorKind::Unavailable, "the build has no usable update-signing key");
    const auto parts = split_signed_image(image);
    if (!parts) return fail(ErrorKind::InvalidData, "the image carries no signature");
    if (!crypto::rsa_verify_sha256(*key, launcher_image_message(parts->system, parts->content), parts->signature)) {
        return fail(ErrorKind::InvalidData, "the image's signature does not verify");
    }
    // Signed, so the name is the operators': an image for the other system would not even start.
    if (parts->system != system) {
        return fail(ErrorKind::InvalidData, "the image is for " + std::string(parts->system) + ", not " + std::string(system));
    }
    // An equal version is refused too. The order is major, minor, patch as numbers, so 1.10.0 is
    // above 1.9.9.
    if (parts->version <= running) {
        return fail(ErrorKind::InvalidData, "the image's version " + to_string(parts->version) + " is not above this launcher's " + to_string(running));
    }
    return {};
}

std::optional<crypto::RsaPublicKey> update_signing_key() {
    return crypto::parse_rsa_public_key_der(build_settings::update_signing_key());
}

}  // namespace quill::util
