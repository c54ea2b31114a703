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
