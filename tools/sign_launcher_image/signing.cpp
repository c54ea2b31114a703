/*
 * Turns a program's bytes into a launcher update image. sign_launcher_image checks the system
 * name, appends the version to the program, and has sign_sha256 sign a message built from the
 * system and that content. signed_image then lays the same content, the system and the signature
 * out behind one another. No state is kept between calls, and a failure comes back as text instead
 * of an image.
 */
#include "signing.hpp"

#include <cstdio>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "util/launcher_image.hpp"

namespace quill::tools {

std::expected<std::vector<std::uint8_t>, std::string> sign_sha256(const std::filesystem::path& private_key_pem,
                                                                 std::span<const std::uint8_t> message) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(private_key_pem.c_str(), "rb"), &std::fclose);
    if (!file) return std::unexpected("cannot open " + private_key_pem.string());
    // With neither a callback nor a passphrase given, OpenSSL asks on the terminal if the key is
    // encrypted.
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr),
                                                       &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return std::unexpected("not an RSA private key");
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Owned by ctx once the init call sets it, so it must not be freed here.
    EVP_PKEY_CTX* pkey_ctx = nullptr;
    std::size_t length = 0;
    // The padding has to be set between init and signing. The null buffer makes the last call
    // report only the size needed, e.g. 256 for a 2048-bit key.
    if (!ctx || EVP_DigestSignInit(ctx.get(), &pkey_ctx, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pkey_ctx, RSA_PKCS1_PADDING) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, message.data(), message.size()) != 1) {
        return std::unexpected(std::string("signing failed"));
    }
    std::vector<std::uint8_t> signature(length);
    if (EVP_DigestSign(ctx.get(), signature.data(), &length, message.data(), message.size()) != 1) {
        return std::unexpected(std::string("signing failed"));
    }
    // The second call replaced length, the buffer's capacity, with the bytes actually written.
    signature.resize(length);
    return signature;
}

// Each length follows the bytes it measures, so a reader can work backwards from the mark at the
// end.
std::vector<std::uint8_t> signed_image(std::span<const std::uint8_t> content, std::string_view system,
                                       std::span<const std::uint8_t> signature) {
    std::vector<std::uint8_t> image(content.begin(), content.end());
    image.insert(image.end(), system.begin(), system.end());
    // One byte holds the length, so a name may have at most 255 bytes.
    image.push_back(static_cast<std::uint8_t>(system.size()));
    image.insert(image.end(), signature.begin(), signature.end());
    // Four bytes, highest first: a size of 256 is stored as 0, 0, 1, 0.
    for (int shift = 24; shift >= 0; shift -= 8) image.push_back(static_cast<std::uint8_t>(signature.size() >> shift));
    image.insert(image.end(), util::kImageSignatureMark.begin(), util::kImageSignatureMark.end());
    return image;
}

std::expected<std::vector<std::uint8_t>, std::string> sign_launcher_image(const std::filesystem::path& private_key_pem,
                                                                         std::span<const std::uint8_t> program,
                                                                         const util::LauncherVersion& version, std::string_view system) {
    if (system != platform::kLinuxSystem && system != platform::kWindowsSystem) {
        return std::unexpected("SYSTEM is " + std::string(platform::kLinuxSystem) + " or " + std::string(platform::kWindowsSystem) +
                               ", not " + std::string(system));
    }
    // The version is signed with the program: nobody can pass an old program off as a newer one.
    // The system and the image's purpose tag are signed before them: an image for the other system,
    // or anything else this key signs, cannot pass for this.
    std::vector<std::uint8_t> content(program.begin(), program.end());
    const auto version_field = util::version_bytes(version);
    content.insert(content.end(), version_field.begin(), version_field.end());
    // The message is signed but not stored; the image carries content itself, so both must use the
    // same bytes.
    auto signature = sign_sha256(private_key_pem, util::launcher_image_message(system, content));
    if (!signature) return std::unexpected(signature.error());
    return signed_image(content, system, *signature);
}

}  // namespace quill::tools
