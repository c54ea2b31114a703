#include "crypto/md5.hpp"

#include "crypto/windows/cng.hpp"

namespace quill::crypto {
namespace {

std::unexpected<Error> unavailable() { return fail(ErrorKind::Library, "MD5 is not available"); }

}  // namespace

Result<Md5Digest> md5(std::span<const std::uint8_t> data) {
    Md5Hasher hasher;
    if (!hasher.begin() || !hasher.update(data)) return unavailable();
    return hasher.finish();
}

// The provider is opened once per hasher; begin() starts a fresh hash object on it, which also
// drops an unfinished digest.
struct Md5Hasher::Context {
    cng::Algorithm algorithm = cng::open_algorithm(BCRYPT_MD5_ALGORITHM);
    cng::Hash hash;
};

Md5Hasher::Md5Hasher() : context_(std::make_unique<Context>()) {}
Md5Hasher::Md5Hasher(Md5Hasher&&) noexcept = default;
Md5Hasher& Md5Hasher::operator=(Md5Hasher&&) noexcept = default;
Md5Hasher::~Md5Hasher() = default;

bool Md5Hasher::begin() {
    context_->hash.reset();
    if (context_->algorithm) context_->hash = cng::create_hash(context_->algorithm.get());
    return context_->hash != nullptr;
}

bool Md5Hasher::update(std::span<const std::uint8_t> data) {
    return context_->hash && cng::hash_data(context_->hash.get(), data);
}

Result<Md5Digest> Md5Hasher::finish() {
    Md5Digest digest{};
    // A finished hash object cannot take more data: drop it, so that only begin() starts another.
    const cng::Hash hash = std::move(context_->hash);
    if (!hash || !cng::ok(::BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        return unavailable();
    }
    return digest;
}

}  // namespace quill::crypto
