#pragma once
// The MD5 digest of a text, as the catalogue announces a file's.

#include <cstdint>
#include <span>
#include <string_view>

#include "crypto/md5.hpp"

namespace quill::test {

inline crypto::Md5Digest md5_of(std::string_view bytes) {
    return crypto::md5(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())).value();
}

}  // namespace quill::test
