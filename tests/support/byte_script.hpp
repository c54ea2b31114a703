#pragma once
// In-memory ends for codec tests: a reader that hands out scripted chunks and counts its receive
// calls, and a writer that records what was sent.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "stream/byte_io.hpp"

namespace quill::test {

using Bytes = std::vector<std::uint8_t>;

class ScriptedReader final : public stream::ByteReader {
public:
    // Each chunk is what one receive call may return at most; after the last chunk the peer has
    // closed (receive returns 0).
    explicit ScriptedReader(std::deque<Bytes> chunks) : chunks_(std::move(chunks)) {}
    explicit ScriptedReader(Bytes all) { chunks_.push_back(std::move(all)); }

    Result<std::size_t> receive(std::span<std::uint8_t> into) override {
        ++calls;
        while (!chunks_.empty() && chunks_.front().empty()) chunks_.pop_front();
        if (chunks_.empty()) return 0;
        Bytes& front = chunks_.front();
        const std::size_t n = std::min(into.size(), front.size());
        std::copy_n(front.begin(), n, into.begin());
        front.erase(front.begin(), front.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }

    std::size_t remaining() const {
        std::size_t total = 0;
        for (const auto& c : chunks_) total += c.size();
        return total;
    }

    int calls = 0;

private:
    std::deque<Bytes> chunks_;
};

class RecordingWriter final : public stream::ByteWriter {
public:
    Result<std::size_t> send(std::span<const std::uint8_t> bytes) override {
        ++calls;
        if (accept_nothing) return 0;
        sent.insert(sent.end(), bytes.begin(), bytes.end());
        return bytes.size();
    }

    Bytes sent;
    int calls = 0;
    bool accept_nothing = false;
};

}  // namespace quill::test
