#pragma once
// A command argument that holds a secret (a password, a token). A value of the wrong type is
// refused by its type alone, so the value never reaches the failure text.

#include <string>

#include "common/json.hpp"
#include "common/json_decode.hpp"

namespace quill::commands {

struct SecretText {
    std::string value;
};

}  // namespace quill::commands

namespace quill {

template <>
struct JsonDecoder<commands::SecretText> {
    static Decoded<commands::SecretText> decode(const Json& v) {
        if (!v.is_string()) return decode_fail("expected a string, found " + json_kind(v));
        return commands::SecretText{v.get<std::string>()};
    }
};

}  // namespace quill
