#include "startup/output_relay.hpp"

#include <array>
#include <string_view>

#include "common/utf8.hpp"

namespace quill::startup {
namespace {

void hand_on(std::string_view line, const LineSink& emit_line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (utf8_error(line)) return;
    emit_line(std::string(line));
}

// `at`, or the start of the character that `at` would cut through.
std::size_t cut_before_character(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t lead = at - 1;
    while (lead > 0 && at - 1 - lead < 3 && (byte(lead) & 0xC0) == 0x80) --lead;
    const unsigned char first = byte(lead);
    const std::size_t length = first < 0x80 ? 1 : (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xF8) == 0xF0 ? 4 : 1;
    return lead > 0 && lead + length > at ? lead : at;
}

}  // namespace

void relay_game_output(const ReadOutput& read, const LineSink& emit_line) {
    std::array<std::uint8_t, kRelayBufferBytes> buffer{};
    std::string pending;  // the start of a line whose line feed has not come yet
    for (;;) {
        auto got = read(buffer);
        if (!got || *got == 0) break;
        std::string_view chunk(reinterpret_cast<const char*>(buffer.data()), *got);
        for (auto feed = chunk.find('\n'); feed != std::string_view::npos; feed = chunk.find('\n')) {
            if (pending.empty()) {
                hand_on(chunk.substr(0, feed), emit_line);
            } else {
                pending.append(chunk.substr(0, feed));
                hand_on(pending, emit_line);
                pending.clear();
            }
            chunk.remove_prefix(feed + 1);
        }
        pending.append(chunk);
        // A game that prints without line feeds must not grow the launcher: a long line goes on
        // in pieces, each cut before a character, never inside one.
        while (pending.size() >= kMaxRelayedLine) {
            const std::size_t cut = cut_before_character(pending, kMaxRelayedLine);
            hand_on(std::string_view(pending).substr(0, cut), emit_line);
            pending.erase(0, cut);
        }
    }
    if (!pending.empty()) hand_on(pending, emit_line);
}

void drain_game_output(const ReadOutput& read) {
    std::array<std::uint8_t, kRelayBufferBytes> buffer{};
    for (;;) {
        auto got = read(buffer);
        if (!got || *got == 0) return;
    }
}

}  // namespace quill::startup
