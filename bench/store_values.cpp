// Per-call figures of get_manager_value and set_manager_value's work (manager::get_value and
// manager::set_value) on a store of realistic size: 20 saved accounts, 20 installed builds and a few
// scalar values. The reference, measured in the same run, does the same read-decrypt-parse and
// serialize-encrypt-write directly with OpenSSL and nlohmann in one function. set is measured with
// its flush to disk and without (the write path's parameter; only this program turns it off).
//   bench_store_values [ITERATIONS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "manager/persistent_store.hpp"

using namespace quill;
namespace fs = std::filesystem;

namespace {

// Goes into the store's key source and into reference_key. Both need the same bytes, or the
// reference could not decrypt what the store wrote. It is 32 characters long and main copies it
// without a bounds check, so the target array must hold at least that many.
constexpr std::string_view kConstant = "bench-store-constant-0123456789a";

// Adding i to 100000000000 keeps the last uuid group at 12 digits. The Cyrillic logins put text
// outside ASCII through the encoding, and the refresh strings are 172 equal letters, from A to T.
Json accounts() {
    Json list = Json::array();
    for (int i = 0; i < 20; ++i) {
        list.push_back({{"uuid", "5c1f0e2a-8b3d-4e6f-9a7b-" + std::to_string(100000000000 + i)},
                        {"login", "игрок_" + std::to_string(i)},
                        {"refresh", std::string(172, static_cast<char>('A' + i))}});
    }
    return list;
}

// The values vary with i: debug is true for the seven multiples of 3 from 0 to 18, and range_kb
// runs from 0 to 2432.
Json installed_clients() {
    Json list = Json::array();
    for (int i = 0; i < 20; ++i) {
        list.push_back({{"id", "build-" + std::to_string(i)},
                        {"build", 1000 + i},
                        {"dir", "/home/player/Games/Quillstone/build-" + std::to_string(i)},
                        {"settings",
                         {{"game_dir", "/home/player/Games/Quillstone"},
                          {"ram", 4096},
                          {"debug", i % 3 == 0},
                          {"network", {{"auto_update", true}, {"range_kb", i * 128}}}}}});
    }
    return list;
}

// ---- The reference: the same work written directly, in one function each. ----

std::vector<unsigned char> slurp(const fs::path& path) {
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// SHA-256 over the machine value followed by the constant. The order has to match the store's own
// derivation, because the reference reads files the store wrote. It is worked out again on each
// call, so its cost is part of the reference figures.
std::array<unsigned char, 32> reference_key(const fs::path& machine_file) {
    // Strips line ends and zero bytes at the end only, so the 33 bytes main writes hash as the 32
    // digits without their newline.
    auto value = slurp(machine_file);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\0')) value.pop_back();
    std::array<unsigned char, 32> key{};
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, value.data(), value.size());
    EVP_DigestUpdate(ctx, kConstant.data(), kConstant.size());
    EVP_DigestFinal_ex(ctx, key.data(), &length);
    EVP_MD_CTX_free(ctx);
    return key;
}

// The file is a 12-byte nonce, the ciphertext, then a 16-byte tag. Decrypts the whole of it and
// parses only after the tag has verified.
nlohmann::json reference_read(const fs::path& file, const fs::path& machine_file) {
    const auto bytes = slurp(file);
    const auto key = reference_key(machine_file);
    // 28 is the nonce plus the tag, so a file of 1028 bytes holds 1000 bytes of text. The file
    // must be at least 28 bytes long.
    const int length = static_cast<int>(bytes.size()) - 28;
    std::string plain(static_cast<std::size_t>(length), '\0');
    int out = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // No nonce length is set because 12 bytes is OpenSSL's default for GCM.
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), bytes.data());
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &out, bytes.data() + 12, length);
    // The expected tag has to be in place before the final call, which is where it is compared.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(bytes.data() + 12 + length));
    const bool ok = EVP_DecryptFinal_ex(ctx, nullptr, &out) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        std::fprintf(stderr, "reference: the tag does not verify\n");
        std::exit(1);
    }
    return nlohmann::json::parse(plain);
}

// Reads and parses the whole document for one value; a name that is not in it gives null.
Json reference_get(const fs::path& file, const fs::path& machine_file, const std::string& name) {
    const auto document = reference_read(file, machine_file);
    const auto it = document.find(name);
    return it == document.end() ? Json(nullptr) : Json(*it);
}

// Changing one value costs a full read, decryption, parse, serialization, encryption and write, so
// the time grows with the whole store and not with the value.
void reference_set(const fs::path& file, const fs::path& machine_file, const std::string& name, const Json& value,
                   bool flush) {
    auto document = reference_read(file, machine_file);
    document[name] = nlohmann::json(value);
    // Two-space indentation, with text outside ASCII left as UTF-8: a Cyrillic letter takes 2
    // bytes instead of a 6-character escape.
    const std::string text = document.dump(2, ' ', false);
    const auto key = reference_key(machine_file);
    // GCM ciphertext is as long as its plaintext, so the nonce and the tag are the only additions.
    std::vector<unsigned char> bytes(12 + text.size() + 16);
    // A new random nonce for each write, since the key stays the same and GCM must not repeat a
    // nonce under one key.
    RAND_bytes(bytes.data(), 12);
    int out = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), bytes.data());
    EVP_EncryptUpdate(ctx, bytes.data() + 12, &out, reinterpret_cast<const unsigned char*>(text.data()),
                      static_cast<int>(text.size()));
    EVP_EncryptFinal_ex(ctx, nullptr, &out);
    // The tag exists only after the final call, and goes right behind the ciphertext.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, bytes.data() + 12 + text.size());
    EVP_CIPHER_CTX_free(ctx);
    // Beside the target, so that the rename stays within one file system and replaces the old file
    // in one step.
    const std::string temporary = file.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The tests run in order: no write without an open file, and a short write counts as a
    // failure. The fsync comes before the rename, so the final name does not point at data that
    // has not reached the disk.
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || (flush && ::fsync(fd) != 0)) {
        std::fprintf(stderr, "reference: cannot write\n");
        std::exit(1);
    }
    ::close(fd);
    ::rename(temporary.c_str(), file.c_str());
    if (flush) {
        // The rename is a change to the folder, so the folder is flushed too for the new name to
        // last through a power loss.
        const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        ::fsync(dir);
        ::close(dir);
    }
}

// ---- Timing ----

struct Figures {
    double median_us;
    double p99_us;
};

// The call receives its round number so that a set can write a different value each time; the
// untimed warm-up gets -1.
Figures measure(int iterations, const std::function<void(int)>& call) {
    call(-1);  // warm-up
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(iterations));
    for (int i = 0; i < iterations; ++i) {
        const auto start = std::chrono::steady_clock::now();
        call(i);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // Picks the sorted time at position q times the count, rounded down: 400 times give indexes
    // 200 and 396, 50 times give 25 and 49.
    const auto at = [&](double q) { return times[std::min(times.size() - 1, static_cast<std::size_t>(q * static_cast<double>(times.size())))]; };
    return {at(0.5), at(0.99)};
}

// The last column divides the medians, launcher by reference, so 2.00 means the launcher takes
// twice as long.
void row(const char* what, Figures launcher, Figures reference) {
    std::printf("%-34s %10.1f %10.1f %12.1f %10.1f %8.2f\n", what, launcher.median_us, launcher.p99_us, reference.median_us,
                reference.p99_us, launcher.median_us / reference.median_us);
}

template <class T>
void check(const quill::Result<T>& result) {
    if (!result) {
        std::fprintf(stderr, "launcher: %s\n", result.error().message.c_str());
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;
    // Flushed writes wait for the disk, so they get an eighth of the rounds: 400 become 50, and
    // fewer than 8 still leave one.
    const int flushed_iterations = std::max(1, iterations / 8);
    const fs::path work = fs::temp_directory_path() / ("quill-bench-store-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const fs::path machine_file = work / "machine-id";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // store reads it.
    std::ofstream(machine_file) << "4f6c1e0a9b2d4c7e8f1a2b3c4d5e6f70\n";

    manager::PersistentStore store{.folder = work / "app", .key_source = {}, .diagnostics = nullptr,
                                   .flush = platform::Flush::Yes};
    store.key_source.machine.file = machine_file;
    std::copy(kConstant.begin(), kConstant.end(), store.key_source.constant.begin());
    // These five writes create the file. They have to come before the measurements, because the
    // reference functions only read or rewrite an existing one.
    check(manager::set_value(store, "accounts", accounts()));
    check(manager::set_value(store, "installed_clients", installed_clients()));
    check(manager::set_value(store, "selected_client", "build-7"));
    check(manager::set_value(store, "remember_password", true));
    check(manager::set_value(store, "last_account", 3));
    const fs::path file = work / "app" / manager::kStoreFileName;
    // The copy keeps the folder and the key source, so both stores work on the same file and
    // differ only in the flush.
    auto unflushed = store;
    unflushed.flush = platform::Flush::No;

    // Each launcher figure is followed at once by its reference on the same file, so the two meet
    // nearly the same document size.
    const auto get = measure(iterations, [&](int) { check(manager::get_value(store, "installed_clients")); });
    const auto get_ref = measure(iterations, [&](int) { (void)reference_get(file, machine_file, "installed_clients"); });
    const auto set_noflush = measure(iterations, [&](int i) { check(manager::set_value(unflushed, "last_account", i)); });
    const auto set_noflush_ref =
        measure(iterations, [&](int i) { reference_set(file, machine_file, "last_account", i, false); });
    const auto set_flush = measure(flushed_iterations, [&](int i) { check(manager::set_value(store, "last_account", i)); });
    const auto set_flush_ref =
        measure(flushed_iterations, [&](int i) { reference_set(file, machine_file, "last_account", i, true); });

    // The size is read after the runs, so it is that of the file as the last reference_set left
    // it.
    std::printf("store file: %ju bytes (20 accounts, 20 installed builds, 3 scalars)\n",
                static_cast<std::uintmax_t>(fs::file_size(file)));
    std::printf("%-34s %10s %10s %12s %10s %8s\n", "per call (us)", "median", "p99", "ref median", "ref p99", "ratio");
    row(("get_manager_value  (" + std::to_string(iterations) + " calls)").c_str(), get, get_ref);
    row(("set_manager_value, no flush (" + std::to_string(iterations) + ")").c_str(), set_noflush, set_noflush_ref);
    row(("set_manager_value, flushed (" + std::to_string(flushed_iterations) + ")").c_str(), set_flush, set_flush_ref);
    fs::remove_all(work);
    return 0;
}
