#pragma once
// The two ends the codec works on. A socket-backed pair is what the exchanges use; tests and fuzz
// targets plug in scripted or in-memory ends.

#include <cstdint>
#include <span>

#include "common/error.hpp"

namespace quill::stream {

class ByteReader {
public:
    virtual ~ByteReader() = default;
    // One receive call: at least one byte, or 0 when the peer has closed.
    virtual Result<std::size_t> receive(std::span<std::uint8_t> into) = 0;
};

class ByteWriter {
public:
    virtual ~ByteWriter() = default;
    // One send call: the number of bytes accepted.
    virtual Result<std::size_t> send(std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace quill::stream
