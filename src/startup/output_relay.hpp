#pragma once
// The game's standard output: relayed line by line to the interface (debug on), or read and
// dropped (debug off) so that a talkative game never blocks on a full pipe.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/error.hpp"

namespace quill::startup {

// One read of the output: 0 at the end of the stream.
using ReadOutput = std::function<Result<std::size_t>(std::span<std::uint8_t>)>;
using LineSink = std::function<void(const std::string& line)>;

inline constexpr std::size_t kRelayBufferBytes = 8192;
// The longest line handed on whole; a longer one is handed on in pieces of at most this many bytes.
inline constexpr std::size_t kMaxRelayedLine = 64 * 1024;

// Reads until the end of the stream (a read error counts as the end), splits at each line feed,
// drops the line end (LF or CR LF) and hands on every line that is valid UTF-8, an empty one as "";
// a line that is not valid UTF-8 is skipped. A last line without a line feed is handed on too, and
// a line longer than kMaxRelayedLine in pieces (cut between characters).
void relay_game_output(const ReadOutput& read, const LineSink& emit_line);

// Reads until the end of the stream and keeps nothing.
void drain_game_output(const ReadOutput& read);

}  // namespace quill::startup
