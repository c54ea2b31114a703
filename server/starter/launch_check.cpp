/*
 * Decodes a launch payload into its document text and, as a separate step, checks that text's JSON
 * shape. Decoding does not look at the content, so a payload can decode and still fail the check,
 * which answers with the first problem it finds.
 */
#include "launch_check.hpp"

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "crypto/base64.hpp"

namespace quill::server {

std::optional<std::string> decode_launch_payload(std::string_view payload) {
    const auto bytes = crypto::base64_decode(payload);
    if (!bytes) return std::nullopt;
    const std::size_t decoded = bytes->size();
    std::string document(decoded, '\0');
    for (std::size_t i = 0; i < decoded; ++i) {
        // The bytes 83 84 (hexadecimal) decode to "{}": the last, 84, inverts to 7B and XOR 0
        // keeps it, and the first, 83, inverts to 7C and XOR 1 makes it 7D.
        const auto unscrambled = static_cast<std::uint8_t>(~(*bytes)[decoded - 1 - i]) ^ static_cast<std::uint8_t>(i & 0xFF);
        document[i] = static_cast<char>(unscrambled);
    }
    return document;
}

std::optional<std::string> launch_document_problem(std::string_view document, const startup::LaunchMemberNames& names) {
    // With exceptions turned off, malformed text gives a discarded value instead of a throw.
    const auto parsed = nlohmann::json::parse(document, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return "the document is not a JSON object";
    const std::array<const std::string*, 5> expected{&names.output, &names.settings, &names.profile, &names.server,
                                                      &names.session};
    // Together with the lookups below, the equal count rules out extra members, provided the five
    // names differ.
    if (parsed.size() != expected.size()) return "the document does not have exactly five members";
    for (const std::string* name : expected) {
        if (!parsed.contains(*name)) return "the document lacks one of its five members";
    }
    const auto& profile = parsed.at(names.profile);
    if (!profile.is_object()) return "the profile is not an object";
    for (const char* secret : {"refresh", "token"}) {
        const auto it = profile.find(secret);
        // The type is tested before get(), which would throw for a value that is not a string.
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
