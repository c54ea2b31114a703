#include "launch_check.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

namespace quill::server {
namespace {

bool is_base64_text(std::string_view text) {
    if (text.size() % 4 != 0) return false;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    for (std::size_t i = 0; i + padding < text.size(); ++i) {
        const char c = text[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> decode_launch_payload(std::string_view payload) {
    if (!is_base64_text(payload)) return std::nullopt;
    std::vector<std::uint8_t> bytes(payload.size() / 4 * 3 + 1);
    std::size_t decoded = 0;
    // EVP_DecodeBlock takes an int length: decode in whole 4-character groups.
    constexpr std::size_t kPiece = 4u << 20;
    for (std::size_t at = 0; at < payload.size(); at += kPiece) {
        const std::size_t take = std::min(kPiece, payload.size() - at);
        const int n = ::EVP_DecodeBlock(bytes.data() + decoded, reinterpret_cast<const unsigned char*>(payload.data() + at),
                                        static_cast<int>(take));
        if (n < 0) return std::nullopt;
        decoded += static_cast<std::size_t>(n);
    }
    // EVP_DecodeBlock counts the padding as zero bytes.
    if (payload.ends_with("==")) {
        decoded -= 2;
    } else if (payload.ends_with("=")) {
        decoded -= 1;
    }
    std::string document(decoded, '\0');
    for (std::size_t i = 0; i < decoded; ++i) {
        const auto unscrambled = static_cast<std::uint8_t>(~bytes[decoded - 1 - i]) ^ static_cast<std::uint8_t>(i & 0xFF);
        document[i] = static_cast<char>(unscrambled);
    }
    return document;
}

std::optional<std::string> launch_document_problem(std::string_view document, const startup::LaunchMemberNames& names) {
    const auto parsed = nlohmann::json::parse(document, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return "the document is not a JSON object";
    const std::array<const std::string*, 5> expected{&names.output, &names.settings, &names.profile, &names.server,
                                                      &names.session};
    if (parsed.size() != expected.size()) return "the document does not have exactly five members";
    for (const std::string* name : expected) {
        if (!parsed.contains(*name)) return "the document lacks one of its five members";
    }
    const auto& profile = parsed.at(names.profile);
    if (!profile.is_object()) return "the profile is not an object";
    for (const char* secret : {"refresh", "token"}) {
        const auto it = profile.find(secret);
        if (it == profile.end() || !it->is_string() || !it->get<std::string>().empty()) {
            return std::string("the profile's ") + secret + " is not an empty text";
        }
    }
    if (!parsed.at(names.server).is_string() || !parsed.at(names.session).is_string()) {
        return "the server or the session is not a text";
    }
    return std::nullopt;
}

}  // namespace quill::server
