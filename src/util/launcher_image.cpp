#include "util/launcher_image.hpp"

#include <algorithm>

#include "quill_build_settings.hpp"

namespace quill::util {
namespace {

constexpr std::size_t kLengthField = 4;
// No RSA key in use has a longer signature than 16384 bits.
constexpr std::size_t kMaxSignature = 2048;

}  // namespace

std::optional<SignedImageParts> split_signed_image(std::span<const std::uint8_t> image) {
    const std::size_t mark = kImageSignatureMark.size();
    if (image.size() < mark + kLengthField) return std::nullopt;
    const auto tail = image.last(mark);
    if (!std::equal(tail.begin(), tail.end(), kImageSignatureMark.begin())) return std::nullopt;
    const auto length_bytes = image.subspan(image.size() - mark - kLengthField, kLengthField);
    std::size_t length = 0;
    for (const auto b : length_bytes) length = (length << 8) | b;
    if (length == 0 || length > kMaxSignature || length > image.size() - mark - kLengthField) return std::nullopt;
    const std::size_t program_size = image.size() - mark - kLengthField - length;
    return SignedImageParts{image.first(program_size), image.subspan(program_size, length)};
}

std::expected<void, std::string> verify_launcher_image(std::span<const std::uint8_t> image,
                                                       const std::optional<crypto::RsaPublicKey>& key) {
    if (!key) return std::unexpected(std::string("the build has no usable update-signing key"));
    const auto parts = split_signed_image(image);
    if (!parts) return std::unexpected(std::string("the image carries no signature"));
    if (!crypto::rsa_verify_sha256(*key, parts->program, parts->signature)) {
        return std::unexpected(std::string("the image's signature does not verify"));
    }
    return {};
}

std::optional<crypto::RsaPublicKey> update_signing_key() {
    return crypto::parse_rsa_public_key_der(build_settings::update_signing_key());
}

}  // namespace quill::util
