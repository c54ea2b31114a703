/*
 * RSA public-key operations on top of OpenSSL: parsing a DER key into modulus and exponent bytes,
 * PKCS #1 v1.5 encryption, and SHA-256 signature verification. RsaPublicKey carries only the raw
 * numbers, so encryption and verification each rebuild an OpenSSL key through to_pkey on every
 * call. The deleters at the top tie each library object to a unique_ptr, which lets the functions
 * return early at any step.
 */
#include "crypto/rsa.hpp"

#include <algorithm>
#include <memory>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace quill::crypto {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct BnFree {
    void operator()(BIGNUM* p) const { BN_free(p); }
};
struct ParamBldFree {
    void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
};
struct ParamFree {
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Gives the shortest big-endian form, without leading zeros: 65537 becomes the three bytes 01 00
// 01, and zero would become an empty vector.
std::vector<std::uint8_t> bn_bytes(const BIGNUM* bn) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, out.data());
    return out;
}

// Returns null when the numbers are zero or the library rejects them; both callers test for that
// before using the key.
Pkey to_pkey(const RsaPublicKey& key) {
    Bn n(BN_bin2bn(key.modulus.data(), static_cast<int>(key.modulus.size()), nullptr));
    Bn e(BN_bin2bn(key.exponent.data(), static_cast<int>(key.exponent.size()), nullptr));
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree> bld(OSSL_PARAM_BLD_new());
    if (!n || !e || BN_is_zero(n.get()) || BN_is_zero(e.get()) || !bld || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
        return nullptr;
    }
    // The builder refers to n and e until this call has made the parameter array, so both numbers
    // must still be alive here.
    std::unique_ptr<OSSL_PARAM, ParamFree> params(OSSL_PARAM_BLD_to_param(bld.get()));
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* raw = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
        return nullptr;
    }
    return Pkey(raw);
}

}  // namespace

std::optional<RsaPublicKey> parse_rsa_public_key_der(std::span<const std::uint8_t> der) {
    const unsigned char* at = der.data();
    Pkey pkey(d2i_PUBKEY(nullptr, &at, static_cast<long>(der.size())));
    // d2i_PUBKEY moves at past the bytes it consumed. If it does not stop exactly at the end, data
    // follows the key and the input is refused, as are keys of other algorithms.
    if (!pkey || at != der.data() + der.size() || EVP_PKEY_get_base_id(pkey.get()) != EVP_PKEY_RSA) return std::nullopt;
    // The decoder forgives what DER forbids (unused bits, padded or negative INTEGERs, absent
    // parameters); only the key's one canonical encoding is taken, as the Windows build does.
    const int length = i2d_PUBKEY(pkey.get(), nullptr);
    // Equal lengths are checked first, so that the buffer below is large enough for the encoder
    // and the comparison stays within der.
    if (length <= 0 || static_cast<std::size_t>(length) != der.size()) return std::nullopt;
    std::vector<std::uint8_t> canonical(der.size());
    // i2d_PUBKEY advances the pointer it is given, hence a separate variable rather than the
    // vector's own pointer.
    unsigned char* out = canonical.data();
    if (i2d_PUBKEY(pkey.get(), &out) != length || !std::equal(canonical.begin(), canonical.end(), der.begin())) {
        return std::nullopt;
    }
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    if (EVP_PKEY_get_bn_param(pkey.get(), OSSL_PKEY_PARAM_RSA_N, &n) != 1) return std::nullopt;
    // The library allocated n for the caller. Taking ownership before e is fetched means n is
    // freed if that next step fails.
    Bn n_owner(n);
    if (EVP_PKEY_get_bn_param(pkey.get(), OSSL_PKEY_PARAM_RSA_E, &e) != 1) return std::nullopt;
    Bn e_owner(e);
    if (BN_is_zero(n) || BN_is_zero(e)) return std::nullopt;
    return RsaPublicKey{bn_bytes(n), bn_bytes(e)};
}

Result<std::vector<std::uint8_t>> rsa_encrypt_pkcs1(const RsaPublicKey& key,
                                                                         std::span<const std::uint8_t> message) {
    Pkey pkey = to_pkey(key);
    if (!pkey) return fail(ErrorKind::InvalidData, "unusable RSA public key");
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(pkey.get(), nullptr));
    std::size_t out_len = 0;
    // With a null output, EVP_PKEY_encrypt only reports the buffer size needed. The padding must
    // be set before, as it belongs to the operation's setup.
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &out_len, message.data(), message.size()) != 1) {
        return fail(ErrorKind::Library, "RSA encryption failed");
    }
    std::vector<std::uint8_t> out(out_len);
    // On entry out_len is the room available, on return the bytes written. The padding takes at
    // least 11 bytes, so a 2048-bit key encrypts at most 256 - 11 = 245 bytes and a longer message
    // fails. Padding is random, so equal messages give different output.
    if (EVP_PKEY_encrypt(ctx.get(), out.data(), &out_len, message.data(), message.size()) != 1) {
        return fail(ErrorKind::Library, "RSA encryption failed");
    }
    out.resize(out_len);
    return out;
}

bool rsa_verify_sha256(const RsaPublicKey& key, std::span<const std::uint8_t> message,
                       std::span<const std::uint8_t> signature) {
    Pkey pkey = to_pkey(key);
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    EVP_PKEY_CTX* pkey_ctx = nullptr;  // owned by ctx
    // pkey_ctx is filled in by EVP_DigestVerifyInit, so the padding can be set only afterwards.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pkey_ctx, EVP_sha256(), nullptr, pkey.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pkey_ctx, RSA_PKCS1_PADDING) != 1) {
        return false;
    }
    // A mismatch gives 0 and other errors may give negative values, so only a comparison with 1 is
    // correct; a plain truth test would accept errors.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

}  // namespace quill::crypto
