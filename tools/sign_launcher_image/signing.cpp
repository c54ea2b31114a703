#include "signing.hpp"

#include <cstdio>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "util/launcher_image.hpp"

namespace quill::tools {

std::expected<std::vector<std::uint8_t>, std::string> sign_launcher_image(const std::filesystem::path& private_key_pem,
                                                                         std::span<const std::uint8_t> program,
                                                                         const util::LauncherVersion& version) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(private_key_pem.c_str(), "rb"), &std::fclose);
    if (!file) return std::unexpected("cannot open " + private_key_pem.string());
    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr),
                                                       &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return std::unexpected("not an RSA private key");

    // The version is signed with the program: nobody can pass an old program off as a newer one.
    std::vector<std::uint8_t> image(program.begin(), program.end());
    const auto version_field = util::version_bytes(version);
    image.insert(image.end(), version_field.begin(), version_field.end());

    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_PKEY_CTX* pkey_ctx = nullptr;
    std::size_t length = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), &pkey_ctx, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pkey_ctx, RSA_PKCS1_PADDING) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, image.data(), image.size()) != 1) {
        return std::unexpected(std::string("signing failed"));
    }
    std::vector<std::uint8_t> signature(length);
    if (EVP_DigestSign(ctx.get(), signature.data(), &length, image.data(), image.size()) != 1) {
        return std::unexpected(std::string("signing failed"));
    }
    signature.resize(length);

    image.insert(image.end(), signature.begin(), signature.end());
    for (int shift = 24; shift >= 0; shift -= 8) image.push_back(static_cast<std::uint8_t>(signature.size() >> shift));
    image.insert(image.end(), util::kImageSignatureMark.begin(), util::kImageSignatureMark.end());
    return image;
}

}  // namespace quill::tools
