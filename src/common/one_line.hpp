#pragma once
// A text from outside (a server's file name, a catalogue's address) made safe for one line of the
// error stream: its control characters are written as \xNN, so that it can neither break the line
// nor forge another.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/hex.hpp"

namespace quill {

inline std::string one_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            out += c;
        } else {
            out += "\\x" + to_hex(std::span(&byte, 1));
        }
    }
    return out;
}

}  // namespace quill
