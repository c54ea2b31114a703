#include "common/json.hpp"

#include <algorithm>

namespace quill {
namespace {

// Forwards every SAX event to nlohmann's own DOM builder and keeps, per open object, the set of
// member names seen so far.
class DuplicateTrackingSax {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit DuplicateTrackingSax(Json& root) : dom_(root, /*allow_exceptions=*/false) {}

    bool null() { return value(), dom_.null(); }
    bool boolean(bool v) { return value(), dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return value(), dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return value(), dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return value(), dom_.number_float(v, s); }
    bool string(string_t& v) { return value(), dom_.string(v); }
    bool binary(binary_t& v) { return value(), dom_.binary(v); }

    bool start_object(std::size_t n) {
        value();
        frames_.push_back(Frame{true, {}, {}, 0});
        return dom_.start_object(n);
    }
    bool key(string_t& k) {
        Frame& top = frames_.back();
        if (std::find(top.keys.begin(), top.keys.end(), k) != top.keys.end()) {
            JsonPath path = current_path();
            path.push_back(k);
            duplicates_.push_back(std::move(path));
        } else {
            top.keys.push_back(k);
        }
        top.segment = k;
        return dom_.key(k);
    }
    bool end_object() {
        frames_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) {
        value();
        frames_.push_back(Frame{false, {}, {}, 0});
        return dom_.start_array(n);
    }
    bool end_array() {
        frames_.pop_back();
        return dom_.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        error_ = e.what();
        return false;
    }

    const std::string& error() const { return error_; }
    std::vector<JsonPath> take_duplicates() { return std::move(duplicates_); }

private:
    struct Frame {
        bool is_object;
        std::vector<std::string> keys;  // objects here are small: a linear scan is enough
        std::string segment;            // current member name, or array index as text
        std::size_t next_index;
    };

    // Called before every value: inside an array, this value's index becomes the path segment.
    void value() {
        if (!frames_.empty() && !frames_.back().is_object) {
            frames_.back().segment = std::to_string(frames_.back().next_index++);
        }
    }
    JsonPath current_path() const {
        JsonPath path;
        // The innermost frame is the object holding the duplicate; its own segment is not part of
        // the path to it.
        for (std::size_t i = 0; i + 1 < frames_.size(); ++i) path.push_back(frames_[i].segment);
        return path;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::vector<Frame> frames_;
    std::vector<JsonPath> duplicates_;
    std::string error_;
};

}  // namespace

std::expected<ParsedJson, std::string> parse_json(std::string_view text) {
    ParsedJson parsed;
    DuplicateTrackingSax sax(parsed.value);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true);
    if (!ok) return std::unexpected(sax.error().empty() ? std::string("invalid JSON") : sax.error());
    parsed.duplicates = sax.take_duplicates();
    return parsed;
}

std::expected<Json, std::string> parse_json_strict(std::string_view text) {
    auto parsed = parse_json(text);
    if (!parsed) return std::unexpected(parsed.error());
    if (!parsed->duplicates.empty()) return std::unexpected(describe_duplicate(parsed->duplicates.front()));
    return std::move(parsed->value);
}

std::string describe_duplicate(const JsonPath& path) {
    std::string text = "duplicate field `" + (path.empty() ? std::string() : path.back()) + "`";
    if (path.size() > 1) {
        text += " at ";
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            if (i) text += '.';
            text += path[i];
        }
    }
    return text;
}

std::string json_kind(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer";
        case Json::value_t::number_float: return "floating point";
        case Json::value_t::string: return "string";
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

}  // namespace quill
