#include "commands/emit.hpp"

#include "common/unicode_alnum.hpp"
#include "common/utf8.hpp"

namespace quill::commands {

namespace {

// The next code point of valid UTF-8 at `at`, which it advances.
char32_t next_code_point(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t cp = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    return cp;
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
    // Letters and digits of every script: a build id such as "сборка1" names its progress events.
    if (name.empty() || utf8_error(name)) return false;
    for (std::size_t at = 0; at < name.size();) {
        const char32_t c = next_code_point(name, at);
        if (!is_unicode_letter_or_digit(c) && c != U'-' && c != U'/' && c != U':' && c != U'_') return false;
    }
    return true;
}

Result<void> emit(const EmitSink& sink, std::string_view name, const Json& payload) {
    if (!is_valid_event_name(name)) {
        return fail(ErrorKind::InvalidInput, "invalid event name `" + std::string(name) +
                    "`: only letters, digits, '-', '/', ':' and '_' are allowed");
    }
    if (sink) sink(std::string(name), payload);
    return {};
}

}  // namespace quill::commands
