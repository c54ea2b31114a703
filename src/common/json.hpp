#pragma once
// The project's JSON value and its parser. Objects keep their members in insertion order, so a
// record is written with its fields in declared order. The parser also reports members given
// twice, which the DOM alone would silently collapse.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include "common/error.hpp"

namespace quill {

using Json = nlohmann::ordered_json;

// Where a duplicate member sits: the object keys and array indices leading to it, the last segment
// being the repeated member's own name.
using JsonPath = std::vector<std::string>;

struct ParsedJson {
    Json value;                       // the document; a repeated member keeps its last value
    std::vector<JsonPath> duplicates;  // every repeated member, in document order
};

// Fails with the parser's description for text that is not JSON.
Result<ParsedJson> parse_json(std::string_view text);

// Also fails when any member is given twice.
Result<Json> parse_json_strict(std::string_view text);

// "duplicate field `debug` at network" style text for one duplicate path.
std::string describe_duplicate(const JsonPath& path);

// Short name of a value's JSON type for error texts ("string", "integer", "floating point", ...).
std::string json_kind(const Json& value);

}  // namespace quill
