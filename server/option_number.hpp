#pragma once
// A whole number given on a server program's command line, held to its range.

#include <exception>
#include <optional>
#include <string>

namespace quill::server {

// Nothing for text that is not wholly one number between `min` and `max`.
inline std::optional<long> parse_number(const std::string& text, long min, long max) {
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used);
        if (used != text.size() || value < min || value > max) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace quill::server
