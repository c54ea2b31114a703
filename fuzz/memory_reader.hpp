#pragma once
// An in-memory reading end that hands out at most `step` bytes per receive call, so that inputs
// also exercise reads split across calls.

#include <algorithm>
#include <cstdint>
#include <span>

#include "stream/byte_io.hpp"

namespace quill::fuzz {

class MemoryReader final : public stream::ByteReader {
public:
    MemoryReader(std::span<const std::uint8_t> data, std::size_t step) : data_(data), step_(step) {}
    Result<std::size_t> receive(std::span<std::uint8_t> into) override {
        const std::size_t n = std::min({into.size(), data_.size(), step_});
        std::copy_n(data_.begin(), n, into.begin());
        data_ = data_.subspan(n);
        return n;
    }
    bool empty() const { return data_.empty(); }

private:
    std::span<const std::uint8_t> data_;
    std::size_t step_;
};

}  // namespace quill::fuzz
