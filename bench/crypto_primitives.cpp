// Figures of the crypto primitives as the launcher uses them, one line each: "NAME VALUE UNIT".
// The same source builds against OpenSSL (Linux) and CNG (Windows, run under Wine);
// bench/crypto_primitives.sh runs both on the same machine and prints them side by side. Small
// calls (a 300-byte document, an 8-byte nonce, one 1 KiB file) show the per-call cost of a
// library's set-up, large ones its throughput.
//   bench_crypto_primitives [SECONDS_PER_FIGURE]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/aes_ctr.hpp"
#include "crypto/aes_gcm.hpp"
#include "crypto/md5.hpp"
#include "crypto/random.hpp"
#include "crypto/rsa.hpp"
#include "crypto/sha256.hpp"

using namespace quill;

namespace {

// A 2048-bit public key (exponent 65537) and its holder's SHA-256 signature of "launcher image".
constexpr std::string_view kKeyDer =
    "30820122300d06092a864886f70d01010105000382010f003082010a0282010100d3913069f83d2915eb6ad4c6ae44c2f8fc86605ef245"
    "166033d287d08e69ec70bbebace20f623c8c74059bbd1dbe140368afef9e883d079b17e1ee22c2988cb94fe9eed0f94817a8a41c68b65b"
    "cb9e78a88f9a8d9e48d83ebc006aa0e886b1a7de944f86c117a77bd05db82c2eb76f9d620972b2bb76705cf830351cc1edfb4040d23a2e"
    "2a0204e527fe142ec4a41d59dacf4073e69dfbc57ce5d811baa74d9ac8c426793563634461968d85950f7d11302c207308f668b01d2cf6"
    "b4d22c77cd23b7f0d889f434f7db9a44087ffb7b817ced62f9b0cfe2095d25f4539c706525b4578142a339e7157ce919aff802c5d390d8"
    "02d57a5fc95131dd9dfb13e056790203010001";
// This signature belongs to kKeyDer and to the exact text of `image` in main. Changing one of the
// three without the others makes the verify figure stop with "signature not verified".
constexpr std::string_view kSignature =
    "4aca96b979336cdc9145eb9e04418b3386b17479f1c99abcfad0afff5478bcfe0c7d8dd5587b58c402fd051a9ccb6b373f609f0df2dab4"
    "1e9a9e84fa0fbac273c8bdfc94163db6561accdaa22fac81b37c1494ad9eab74883a57dd1c866a7159f256037da668d28cc00e5a5118ea"
    "a6588c0dfb8c5fabd1f32e93ac3a84f5dc5ecab6c12b3e65ece9fbf6c9ad6fa0b86f5e4c1e412cad10ac5bfe0a7d6a84424a22248c549c"
    "5cd399068bd73a32b60a1f547cf57711878c5466fa9379e52da13db19a0ba13000ad44a35e162200d0bff8de03112a8a428566119c9d37"
    "cc062e08a3471faaa34a64bf3083a6474c43605fdd46ad4783ed9de73fe3fa673f9c0adf";

// Reads two hex digits at a time into one byte, so "3082" becomes 0x30, 0x82. A last digit without
// a partner is dropped, and std::stoi throws if a pair does not start with a hex digit.
std::vector<std::uint8_t> unhex(std::string_view text) {
    std::vector<std::uint8_t> out;
    // Comparing i + 1 with the size, rather than i with size - 1, keeps an empty text from
    // wrapping round to a huge unsigned bound.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// Being noreturn, it lets callers dereference a result straight after its check.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "bench_crypto_primitives: %s\n", what.c_str());
    std::exit(1);
}

// Takes whatever tests as true on success, so plain bools and result objects go through the same
// call.
template <class T>
void check(const T& result, const char* what) {
    if (!result) fail(what);
}

// Main may replace this from the command line before the first figure; rate reads it on each
// round.
double g_seconds = 0.5;

// Runs `once` until g_seconds have passed; the calls per second.
double rate(const std::function<void()>& once) {
    using Clock = std::chrono::steady_clock;
    once();  // warm-up: first-use costs are not what is measured
    const auto start = Clock::now();
    std::size_t calls = 0;
    double elapsed = 0;
    // The clock is read after the call, so at least one call is counted and elapsed covers it. A
    // call of 2 s under a 0.5 s limit still gives a figure, 1 / 2 = 0.5 calls per second.
    do {
        once();
        ++calls;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < g_seconds);
    // Divides by the time really spent, not g_seconds, because the last call usually runs past the
    // limit.
    return static_cast<double>(calls) / elapsed;
}

// MB here means 1,000,000 bytes while the buffers are sized in powers of two: 100 calls a second
// over 16 MiB (16,777,216 bytes) print as 1677.7 MB/s.
void throughput(const char* name, std::size_t bytes_per_call, const std::function<void()>& once) {
    std::printf("%s %.1f MB/s\n", name, rate(once) * static_cast<double>(bytes_per_call) / 1e6);
    std::fflush(stdout);
}

// The inverse of rate in microseconds: 50,000 calls a second print as 20.00 us/call.
void per_call(const char* name, const std::function<void()>& once) {
    std::printf("%s %.2f us/call\n", name, 1e6 / rate(once));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) g_seconds = std::atof(argv[1]);
    // std::atof turns text that is not a number into 0, so such an argument ends here together
    // with zero and negative ones.
    if (g_seconds <= 0) fail("usage: bench_crypto_primitives [SECONDS_PER_FIGURE]");

    std::vector<std::uint8_t> data(16 << 20);
    // The product is taken before the shift and the cast keeps its low 8 bits: i = 1 gives
    // 2654435761 >> 13 = 324027, stored as 187. The contents are the same in each run.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    const std::span<const std::uint8_t> all(data);

    // MD5 as file verification feeds it (256 KiB reads), in 8 KiB pieces, and per small file.
    crypto::Md5Hasher hasher;
    // Builds the closure to be timed. `piece` is captured by value because it is a parameter of
    // this outer lambda and is gone when rate calls the inner one; the hasher and the data live in
    // main, so references to them hold.
    auto md5_in = [&](std::size_t piece) {
        return [&, piece] {
            check(hasher.begin(), "md5 begin");
            // subspan needs a full piece left at `at`, so the piece size must divide 16 MiB. Both
            // sizes used do: 64 pieces of 256 KiB, 2048 of 8 KiB.
            for (std::size_t at = 0; at < all.size(); at += piece) check(hasher.update(all.subspan(at, piece)), "md5");
            check(hasher.finish(), "md5 finish");
        };
    };
    throughput("md5_256KiB_pieces", all.size(), md5_in(256 << 10));
    throughput("md5_8KiB_pieces", all.size(), md5_in(8 << 10));
    per_call("md5_1KiB_file", [&] {
        check(hasher.begin() && hasher.update(all.first(1024)), "md5");
        check(hasher.finish(), "md5 finish");
    });

    const std::span<const std::uint8_t> parts[]{all};
    throughput("sha256_16MiB", all.size(), [&] { check(crypto::sha256(parts), "sha256"); });

    crypto::Aes256Key key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
    const crypto::CounterBlock block{};
    throughput("aes256_ctr_16MiB", all.size(), [&] { check(crypto::aes256_ctr(key, block, all), "ctr"); });
    per_call("aes256_ctr_300B", [&] { check(crypto::aes256_ctr(key, block, all.first(300)), "ctr"); });

    const crypto::GcmNonce nonce{};
    const auto store = all.first(8 << 10);
    // Sealed once outside the timing, so the open figure holds only the opening. It must use the
    // same key and nonce as the open call, or the tag would not verify.
    const auto sealed = crypto::aes256_gcm_seal(key, nonce, all.first(1 << 20));
    check(sealed, "gcm seal");
    throughput("aes256_gcm_seal_1MiB", 1 << 20, [&] { check(crypto::aes256_gcm_seal(key, nonce, all.first(1 << 20)), "gcm"); });
    throughput("aes256_gcm_open_1MiB", 1 << 20, [&] { check(crypto::aes256_gcm_open(key, nonce, *sealed), "gcm open"); });
    per_call("aes256_gcm_seal_8KiB", [&] { check(crypto::aes256_gcm_seal(key, nonce, store), "gcm"); });

    const auto public_key = crypto::parse_rsa_public_key_der(unhex(kKeyDer));
    check(public_key, "key");
    // 16 bytes fit easily: PKCS#1 v1.5 padding takes at least 11 of the 256 bytes of a 2048-bit
    // block and leaves 245.
    const auto digest = all.first(16);
    per_call("rsa2048_encrypt_pkcs1", [&] { check(crypto::rsa_encrypt_pkcs1(*public_key, digest), "rsa"); });
    const std::string_view image = "launcher image";
    const auto signature = unhex(kSignature);
    // The view covers the 14 characters without the literal's closing zero, which is not part of
    // the signed message.
    const std::span message(reinterpret_cast<const std::uint8_t*>(image.data()), image.size());
    per_call("rsa2048_verify_sha256", [&] {
        if (!crypto::rsa_verify_sha256(*public_key, message, signature)) fail("signature not verified");
    });

    per_call("random_8B", [] { check(crypto::random_bytes(8), "random"); });
    throughput("random_1MiB", 1 << 20, [] { check(crypto::random_bytes(1 << 20), "random"); });
    return 0;
}
