// Build-time tool: seals the configuration documents of a build into C++ source.
//
//   seal-config SETTINGS_DIR SERVER_KEY_DER UPDATE_SIGNING_KEY_DER OUT_DIR [SYSTEM]
//
// With SYSTEM (e.g. "windows"), the members of SETTINGS_DIR/hidden.SYSTEM.json, when that file
// exists, replace the same members of hidden.json: the texts that differ between systems (the
// hand-off channel, the starter's path) with the same fixed lengths.
//
// Reads app.json, protocol.json, build.json and hidden.json from SETTINGS_DIR, the server's public
// key and the public key that launcher updates are signed with (both DER SubjectPublicKeyInfo),
// checks that each document decodes as the program will decode it, enciphers each document and
// each hidden text with AES-256-CTR under a fresh random key and counter block, and writes
// OUT_DIR/sealed_documents.cpp (the stored bytes, and each key and block split into two constant
// halves that the program XORs together when it needs them; the store constant split the same way),
// OUT_DIR/quill_hidden_texts.hpp (one function per hidden text) and OUT_DIR/quill_build_settings.hpp.

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <openssl/rand.h>

#include "common/json.hpp"
#include "common/utf8.hpp"
#include "config/records.hpp"
#include "crypto/aes_ctr.hpp"
#include "crypto/rsa.hpp"

namespace fs = std::filesystem;
using namespace quill;

namespace {

[[noreturn]] void die(const std::string& message) {
    std::cerr << "seal-config: " << message << '\n';
    std::exit(1);
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class Record>
void check_document(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    auto json = parse_json_strict(std::string(bytes.begin(), bytes.end()));
    if (!json) die(path.string() + ": " + json.error().message);
    auto record = decode_json<Record>(*json);
    if (!record) die(path.string() + ": " + record.error().text());
}

template <std::size_t N>
std::array<std::uint8_t, N> random_bytes() {
    std::array<std::uint8_t, N> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(N)) != 1) die("no random bytes");
    return bytes;
}

std::string byte_list(std::span<const std::uint8_t> bytes) {
    std::ostringstream out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) out << "\n    ";
        out << static_cast<unsigned>(bytes[i]) << ',';
    }
    return out.str();
}

template <std::size_t N>
std::string split_constant(const std::string& name, const std::array<std::uint8_t, N>& secret) {
    const auto mask = random_bytes<N>();
    std::array<std::uint8_t, N> masked{};
    for (std::size_t i = 0; i < N; ++i) masked[i] = secret[i] ^ mask[i];
    return "constexpr std::array<std::uint8_t, " + std::to_string(N) + "> " + name + "_a{" + byte_list(mask) + "\n};\n" +
           "constexpr std::array<std::uint8_t, " + std::to_string(N) + "> " + name + "_b{" + byte_list(masked) + "\n};\n";
}

// The hidden texts every build must carry, with the exact length the program relies on (0: any).
// A new hidden text is one line here and one member in hidden.json.
struct HiddenText {
    std::string_view name;
    std::size_t length;
};
constexpr HiddenText kHiddenTexts[]{
    {"machine_id_path", 0},       // the machine identifier file (Linux)
    {"registry_sub_key", 31},     // the machine value's key under HKEY_LOCAL_MACHINE (Windows)
    {"registry_value_name", 11},  // and its value name
    {"launch_output_member", 6},     // the launch document's member names, agreed with the starter
    {"launch_settings_member", 8},
    {"launch_profile_member", 7},
    {"launch_server_member", 24},
    {"launch_session_member", 5},
    {"handoff_channel_path", 17},    // the channel the starter serves
    {"starter_relative_path", 18},   // the starter below the build's Java folder
};

constexpr std::size_t kStoreConstantLength = 32;

std::string seal(const std::string& name, const std::vector<std::uint8_t>& plain) {
    const auto key = random_bytes<32>();
    auto block = random_bytes<16>();
    block[0] &= 0x7F;  // keeps the counter far from wrapping within any document
    auto stored = crypto::aes256_ctr(key, block, plain);
    if (!stored) die(name + ": " + stored.error().message);
    std::string out;
    out += "constexpr std::array<std::uint8_t, " + std::to_string(stored->size()) + "> " + name + "_stored{" +
           byte_list(*stored) + "\n};\n";
    out += split_constant(name + "_key", key);
    out += split_constant(name + "_block", block);
    out += "}  // namespace\n\nSealedDocument " + name + "() {\n    return SealedDocument{" + name + "_stored, join(" + name +
           "_key_a, " + name + "_key_b), join(" + name + "_block_a, " + name + "_block_b)};\n}\n\nnamespace {\n";
    return out;
}

void write_if_changed(const fs::path& path, const std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        const std::string old{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (old == content) return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) die("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) die("usage: seal-config SETTINGS_DIR SERVER_KEY_DER UPDATE_SIGNING_KEY_DER OUT_DIR [SYSTEM]");
    const fs::path settings = argv[1];
    const fs::path key_path = argv[2];
    const fs::path signing_key_path = argv[3];
    const fs::path out_dir = argv[4];

    const auto app = read_file(settings / "app.json");
    const auto protocol = read_file(settings / "protocol.json");
    const auto build = read_file(settings / "build.json");
    const auto hidden = read_file(settings / "hidden.json");
    const auto key_der = read_file(key_path);
    check_document<config::Config>(settings / "app.json", app);
    check_document<config::ProtocolEnv>(settings / "protocol.json", protocol);
    if (!crypto::parse_rsa_public_key_der(key_der)) die(key_path.string() + ": not an RSA SubjectPublicKeyInfo");
    const auto signing_key_der = read_file(signing_key_path);
    if (!crypto::parse_rsa_public_key_der(signing_key_der)) die(signing_key_path.string() + ": not an RSA SubjectPublicKeyInfo");

    auto build_json = parse_json_strict(std::string(build.begin(), build.end()));
    if (!build_json) die("build.json: " + build_json.error().message);
    const auto mask = build_json->find("handshake_mask");
    if (mask == build_json->end() || !mask->is_number_unsigned() || mask->get<std::uint64_t>() > 0xFFFF) {
        die("build.json: handshake_mask must be a whole number from 0 to 65535");
    }
    const auto store_constant = build_json->find("store_constant");
    if (store_constant == build_json->end() || !store_constant->is_string() ||
        store_constant->get_ref<const std::string&>().size() != kStoreConstantLength ||
        !std::ranges::all_of(store_constant->get_ref<const std::string&>(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
        die("build.json: store_constant must be a text of exactly 32 printable ASCII characters");
    }
    std::array<std::uint8_t, kStoreConstantLength> store_constant_bytes{};
    std::ranges::copy(store_constant->get_ref<const std::string&>(), store_constant_bytes.begin());

    auto hidden_json = parse_json_strict(std::string(hidden.begin(), hidden.end()));
    if (!hidden_json) die("hidden.json: " + hidden_json.error().message);
    if (!hidden_json->is_object()) die("hidden.json: expected an object of named texts");
    for (const auto& [name, value] : hidden_json->items()) {
        const bool known = std::ranges::any_of(kHiddenTexts, [&name](const HiddenText& text) { return text.name == name; });
        if (!known) die("hidden.json: unknown hidden text `" + name + "`");
    }
    if (argc == 6) {
        const std::string file = "hidden." + std::string(argv[5]) + ".json";
        if (fs::exists(settings / file)) {
            const auto system_hidden = read_file(settings / file);
            auto overrides = parse_json_strict(std::string(system_hidden.begin(), system_hidden.end()));
            if (!overrides) die(file + ": " + overrides.error().message);
            if (!overrides->is_object()) die(file + ": expected an object of named texts");
            for (const auto& [name, value] : overrides->items()) {
                if (!hidden_json->contains(name)) die(file + ": `" + name + "` replaces no text of hidden.json");
                (*hidden_json)[name] = value;
            }
        }
    }

    std::string sealed =
        "// Generated by seal-config from the build's settings folder. Do not edit.\n"
        "#include <array>\n#include <cstdint>\n#include <span>\n\n#include \"config/embedded.hpp\"\n#include \"quill_build_settings.hpp\"\n\n"
        "namespace quill::config::sealed {\nnamespace {\n\n"
        "template <std::size_t N>\nstd::array<std::uint8_t, N> join(const std::array<std::uint8_t, N>& a, "
        "const std::array<std::uint8_t, N>& b) {\n"
        "    std::array<std::uint8_t, N> out{};\n    for (std::size_t i = 0; i < N; ++i) out[i] = a[i] ^ b[i];\n"
        "    return out;\n}\n\n";
    sealed += seal("app_config", app);
    sealed += seal("server_key", key_der);
    sealed += seal("protocol", protocol);
    sealed += split_constant("store_constant", store_constant_bytes);
    sealed += "}  // namespace\n\nstd::array<std::uint8_t, 32> store_constant() {\n"
              "    return join(store_constant_a, store_constant_b);\n}\n\nnamespace {\n";

    std::string hidden_header =
        "// Generated by seal-config from the build's settings folder. Do not edit.\n#pragma once\n\n"
        "#include \"config/embedded.hpp\"\n\n"
        "// The build's hidden texts, sealed like the documents; config::reveal_text deciphers one.\n"
        "namespace quill::config::sealed::hidden {\n";
    sealed += "}  // namespace\n}  // namespace quill::config::sealed\n\nnamespace quill::config::sealed::hidden {\nnamespace {\n";
    for (const HiddenText& text : kHiddenTexts) {
        const std::string name(text.name);
        const auto member = hidden_json->find(name);
        if (member == hidden_json->end() || !member->is_string() || member->get_ref<const std::string&>().empty()) {
            die("hidden.json: `" + name + "` must be a non-empty text");
        }
        const std::string& value = member->get_ref<const std::string&>();
        if (utf8_error(value)) die("hidden.json: `" + name + "` is not UTF-8");
        if (text.length != 0 && value.size() != text.length) {
            die("hidden.json: `" + name + "` must be exactly " + std::to_string(text.length) + " characters");
        }
        sealed += seal(name, std::vector<std::uint8_t>(value.begin(), value.end()));
        hidden_header += "SealedDocument " + name + "();\n";
    }
    sealed += "}  // namespace\n}  // namespace quill::config::sealed::hidden\n";
    hidden_header += "}  // namespace quill::config::sealed::hidden\n";
    // The key lives here rather than in the header: a development build generates its own pair, and
    // only this one file should differ between two build trees.
    sealed += "\nnamespace quill::build_settings {\nnamespace {\n\n"
              "constexpr std::array<std::uint8_t, " + std::to_string(signing_key_der.size()) + "> kUpdateSigningKey{" +
              byte_list(signing_key_der) + "\n};\n\n}  // namespace\n\n"
              "std::span<const std::uint8_t> update_signing_key() { return kUpdateSigningKey; }\n\n"
              "}  // namespace quill::build_settings\n";

    const std::string header =
        "// Generated by seal-config from the build's settings folder. Do not edit.\n#pragma once\n\n#include <cstdint>\n#include <span>\n\n"
        "namespace quill::build_settings {\n\n"
        "// XORed into the two low bytes of the handshake value; shared with the launcher server.\n"
        "inline constexpr std::uint16_t kHandshakeMask = " +
        std::to_string(mask->get<std::uint64_t>()) + ";\n\n"
        "// The public key (DER SubjectPublicKeyInfo) that launcher updates must be signed with.\n"
        "std::span<const std::uint8_t> update_signing_key();\n\n}  // namespace quill::build_settings\n";

    fs::create_directories(out_dir);
    write_if_changed(out_dir / "sealed_documents.cpp", sealed);
    write_if_changed(out_dir / "quill_build_settings.hpp", header);
    write_if_changed(out_dir / "quill_hidden_texts.hpp", hidden_header);
    return 0;
}
