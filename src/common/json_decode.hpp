#pragma once
// Strict decoding of JSON values into plain records and primitives. A record is accepted as an
// object (every field present, any order, unknown members skipped; repeated members are caught by
// the parser) or as an array with exactly one element per field in declared order.

#include <cstdint>
#include <expected>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "common/json.hpp"

namespace quill {

struct DecodeError {
    std::string path;     // "network.range_kb"; empty for the value itself
    std::string problem;  // "expected a 32-bit integer, found floating point 4096.5"

    std::string text() const { return path.empty() ? problem : path + ": " + problem; }
    DecodeError within(std::string_view field) const {
        return DecodeError{path.empty() ? std::string(field) : std::string(field) + "." + path, problem};
    }
};

// Decoding's own result: the field path grows as the failure returns through the members. Code
// outside the decoders turns it into the launcher's one error value with `fail(error)`.
template <class T>
using Decoded = std::expected<T, DecodeError>;

inline std::unexpected<Error> fail(const DecodeError& error) { return fail(ErrorKind::InvalidData, error.text()); }

// Specialise `decode` of JsonDecoder<T> for every decodable type.
template <class T>
struct JsonDecoder;

template <class T>
Decoded<T> decode_json(const Json& value) {
    return JsonDecoder<T>::decode(value);
}

std::string describe_value(const Json& value);  // "floating point `4096.5`", "string \"x\"", ...

inline std::unexpected<DecodeError> decode_fail(std::string problem) {
    return std::unexpected(DecodeError{{}, std::move(problem)});
}

template <>
struct JsonDecoder<Json> {
    static Decoded<Json> decode(const Json& value) { return value; }
};

template <>
struct JsonDecoder<std::string> {
    static Decoded<std::string> decode(const Json& value) {
        if (!value.is_string()) return decode_fail("expected a string, found " + describe_value(value));
        return value.get<std::string>();
    }
};

template <>
struct JsonDecoder<bool> {
    static Decoded<bool> decode(const Json& value) {
        if (!value.is_boolean()) return decode_fail("expected a boolean, found " + describe_value(value));
        return value.get<bool>();
    }
};

// Whole numbers within [Min, Max]; fractions and other types are refused.
template <class Int>
struct IntegerDecoder {
    static Decoded<Int> decode(const Json& value, std::string_view expected) {
        const auto fail = [&] { return decode_fail("expected " + std::string(expected) + ", found " + describe_value(value)); };
        if (value.is_number_unsigned()) {
            const auto v = value.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return fail();
            return static_cast<Int>(v);
        }
        if (value.is_number_integer()) {
            const auto v = value.get<std::int64_t>();
            if (v < static_cast<std::int64_t>(std::numeric_limits<Int>::min()) ||
                (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))) {
                return fail();
            }
            return static_cast<Int>(v);
        }
        return fail();
    }
};

template <>
struct JsonDecoder<std::int32_t> {
    static Decoded<std::int32_t> decode(const Json& value) {
        return IntegerDecoder<std::int32_t>::decode(value, "a 32-bit integer");
    }
};

template <>
struct JsonDecoder<std::uint8_t> {
    static Decoded<std::uint8_t> decode(const Json& value) {
        return IntegerDecoder<std::uint8_t>::decode(value, "a byte value from 0 to 255");
    }
};

template <class T>
struct JsonDecoder<std::vector<T>> {
    static Decoded<std::vector<T>> decode(const Json& value) {
        if (!value.is_array()) return decode_fail("expected a list, found " + describe_value(value));
        std::vector<T> out;
        out.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            auto item = decode_json<T>(value[i]);
            if (!item) return std::unexpected(item.error().within(std::to_string(i)));
            out.push_back(std::move(*item));
        }
        return out;
    }
};

// The members of a record, in declared order, from either JSON form; nullptr for a member missing
// from the object form (reported when that field's turn comes, so that fields fail in order).
Decoded<std::vector<const Json*>> record_fields(const Json& value, std::string_view record,
                                                std::span<const std::string_view> fields);

// Decodes one field of a record, prefixing a failure with the field's name.
template <class T>
Decoded<T> decode_field(const Json* value, std::string_view field) {
    if (value == nullptr) return decode_fail("missing field `" + std::string(field) + "`");
    auto decoded = decode_json<T>(*value);
    if (!decoded) return std::unexpected(decoded.error().within(field));
    return decoded;
}

}  // namespace quill
