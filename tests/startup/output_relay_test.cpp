/*
 * Feeds the output relay with scripted reads and compares the lines it hands to its callback. A
 * fake reader gives out one prepared piece for each call, so a test decides exactly where a line
 * ending or a character is split between reads. The cases cover line endings, invalid text,
 * overlong lines and the two ways a stream can end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "startup/output_relay.hpp"

using namespace quill;

namespace {

// Hands out the given pieces one per read, then the end (or an error).
startup::ReadOutput pieces(std::vector<std::string> parts, bool end_with_error = false) {
    // The lambda is not mutable, so the position sits behind a pointer it can still advance;
    // copies of the reader share it.
    auto next = std::make_shared<std::size_t>(0);
    return [parts = std::move(parts), next, end_with_error](std::span<std::uint8_t> into) -> Result<std::size_t> {
        if (*next == parts.size()) {
            if (end_with_error) return fail(ErrorKind::Os, "Input/output error (os error 5)");
            return std::size_t{0};
        }
        const std::string& part = parts[(*next)++];
        // A piece has to fit the buffer the relay offers, which is why long texts go through
        // split_reads first.
        EXPECT_LE(part.size(), into.size());
        std::memcpy(into.data(), part.data(), part.size());
        return part.size();
    };
}

std::vector<std::string> relayed(const startup::ReadOutput& read) {
    std::vector<std::string> lines;
    startup::relay_game_output(read, [&](const std::string& line) { lines.push_back(line); });
    return lines;
}

TEST(OutputRelay, LineRules) {
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        std::vector<std::string> lines;
    };
    // Line ends and UTF-8 are judged on the joined line, not on each read: "\xd0" alone is
    // invalid, but with "\xaf" from the next read it is one letter.
    const std::vector<Case> cases{
        {"LF and CR LF dropped, empty line kept", {"one\r\n\ntwo\n"}, {"one", "", "two"}},
        {"CR LF split over two reads", {"one\r", "\ntwo\n"}, {"one", "two"}},
        {"a line in many reads", {"a", "b", "c\n"}, {"abc"}},
        {"invalid UTF-8 skipped, the rest go on", {"ok\n\xff\xfe bad\nÿes\n"}, {"ok", "ÿes"}},
        {"a split multi-byte character is valid", {"\xd0", "\xaf\n"}, {"Я"}},
        {"a lone CR inside a line stays", {"a\rb\n"}, {"a\rb"}},
        {"a last line without LF", {"x\nlast"}, {"x", "last"}},
    };
    for (const Case& c : cases) EXPECT_EQ(relayed(pieces(c.reads)), c.lines) << c.what;
}

// In reads of the relay's buffer size.
std::vector<std::string> split_reads(const std::string& text) {
    std::vector<std::string> reads;
    for (std::size_t at = 0; at < text.size(); at += startup::kRelayBufferBytes) reads.push_back(text.substr(at, startup::kRelayBufferBytes));
    return reads;
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(OutputRelay, ALineWithoutEndGoesOnInBoundedPieces) {
    // A game printing without line feeds: pieces of at most kMaxRelayedLine, never inside a
    // character (here the cut would fall inside a two-byte letter, one byte earlier than the limit).
    const std::string text = "x" + repeated("я", 40000) + "\nend\n";
    const auto lines = relayed(pieces(split_reads(text)));
    ASSERT_EQ(lines.size(), 3u);
    // "x" and 32767 two-byte letters make 65535 bytes; one more letter would pass the limit by a
    // byte, so it opens the next piece.
    EXPECT_EQ(lines[0], "x" + repeated("я", 32767));
    EXPECT_EQ(lines[1], repeated("я", 40000 - 32767));
    EXPECT_EQ(lines[2], "end");
    // The text ends exactly on a limit with nothing left over, so no empty fourth line may follow.
    EXPECT_EQ(relayed(pieces(split_reads(repeated("a", 3 * startup::kMaxRelayedLine)))).size(), 3u);
}

TEST(OutputRelay, AReadErrorEndsTheStream) {
    // The unfinished "b" is still delivered: an error flushes the last line just as a normal end
    // does.
    EXPECT_EQ(relayed(pieces({"a\n", "b"}, true)), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
