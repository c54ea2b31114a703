#pragma once
// The project's JSON value and its parser. Objects keep their members in insertion order, so a
// record is written with its fields in declared order. The parser also reports members given
// twice, which the DOM alone would silently collapse. Every parse is bounded (JsonLimits): each
// value costs a node and each open bracket a frame, so a peer's document of brackets must not cost
// gigabytes. A parse error never quotes the text it failed on: the text may hold a password.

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

// What one document may cost. The defaults hold for every document the launcher is handed from
// outside (a catalogue build, a game server's status, a stored value, a page call's arguments):
// no legitimate one nests more than a few levels, and a build of 90,000 files stays below the
// node count.
struct JsonLimits {
    std::size_t max_depth = 64;          // open objects and arrays at once
    std::size_t max_values = 2'097'152;  // values of every kind, containers included
};

// Fails with the parser's description (never the text around the fault) for text that is not
// JSON, and when the document goes past `limits`.
Result<ParsedJson> parse_json(std::string_view text, const JsonLimits& limits = {});

// Also fails when any member is given twice.
Result<Json> parse_json_strict(std::string_view text, const JsonLimits& limits = {});

// The same parse into nlohmann's plain JSON type, whose objects keep their members in byte order
// of the names (a repeated member keeps its last value).
Result<nlohmann::json> parse_sorted_json(std::string_view text, const JsonLimits& limits = {});

// "duplicate field `debug` at network" style text for one duplicate path.
std::string describe_duplicate(const JsonPath& path);

// Short name of a value's JSON type for error texts ("string", "integer", "floating point", ...).
std::string json_kind(const Json& value);

}  // namespace quill
